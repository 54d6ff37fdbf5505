#pragma once

#include "connection/cacheroutine.h"
#include "support/routinesource.h"

#include <gtest/gtest.h>

namespace testsupport {

// Installs the source-control hook routine with a label per event, each answering the open mode
// stored in ^KHook(event) (0 when unset) and the status "0".
inline void InstallHooks(TMConnect &c)
{
    QList<QByteArray> lines{"KestrinHooks ; test hooks"};
    for (const char *event : {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"}) {
        lines.append(QByteArray(event) + "(UserName,ObjectName,ObjectType,OpenMode,Message)");
        lines.append(" s OpenMode=$g(^KHook(\"" + QByteArray(event) + "\"),0) q 0");
    }
    PutMacroRoutine(c, "KestrinHooks", lines);
    ASSERT_TRUE(TCacheRoutine::Compile(c, "KestrinHooks.MAC"));
}

} // namespace testsupport
