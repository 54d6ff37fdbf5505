#pragma once

// The project's own routines: the text of a new pre/post-action routine (called around export and
// import with the project's name) and the test that a routine can serve as the source-control hook
// routine.

#include <QByteArray>
#include <QList>

// Four labels taking ProjectName, each quitting with 0, joined by CR LF.
extern const char PrePostRoutineTemplate[];
// True when each of the hook labels PostRead, PreRead, PreSave, PostSave, PostModify and
// PostClose begins at least one of the lines.
bool IsValidHookRoutineText(const QList<QByteArray> &lines);
// The text of a new source-control hook routine: one label per hook event, each quitting with 0,
// with comments saying when it is called; lines joined by CR LF.
extern const char HookRoutineTemplate[];
