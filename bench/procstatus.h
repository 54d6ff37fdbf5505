#pragma once

// A process's memory as Linux reports it, for the benchmarks' figures of peak memory.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace procstatus {

// A /proc/<pid>/status field in kB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline double fieldKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble();
    return 0;
}

} // namespace procstatus
