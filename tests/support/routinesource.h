#pragma once

#include "connection/mconnect.h"

#include <QByteArray>
#include <QList>

namespace testsupport {

// Stores a macro routine's source on the server as the routine editor saves it.
inline void PutMacroRoutine(TMConnect &c, const QByteArray &name, const QList<QByteArray> &lines)
{
    c.ExecuteRaw("k ^rMAC(\"" + name + "\")");
    c.ExecuteRaw("s ^rMAC(\"" + name + "\",0,0)=" + QByteArray::number(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        c.SetVarRaw("KLine", lines[i]);
        c.ExecuteRaw("s ^rMAC(\"" + name + "\",0," + QByteArray::number(i + 1) + ")=KLine");
    }
}

} // namespace testsupport
