#pragma once

#include <QByteArray>
#include <QtGlobal>

// The points in the life of an edited object at which the site's source-control routine is
// called. The numbers are fixed; the text is the label called in the hook routine.
enum class THookEvent : quint8 {
    PostRead = 0,
    PreRead = 1,
    PreSave = 2,
    PostSave = 3,
    PostModify = 4,
    PostClose = 5,
};

inline QByteArray HookEventName(THookEvent event)
{
    static const char *const names[] = {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"};
    return names[int(event)];
}
