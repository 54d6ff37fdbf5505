#pragma once

// A stand-in for the player program that records how it was started: a shell script named
// KPlayer in a folder of its own that writes its arguments, its own /proc command line and its
// standard input to files beside it, then a "done" mark.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace testsupport {

class PlayerDouble
{
public:
    PlayerDouble()
    {
        QFile script(program());
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\n"
                     "d=$(dirname \"$0\")\n"
                     "printf '%s\\0' \"$@\" > \"$d/args.rec\"\n"
                     "cat /proc/$$/cmdline > \"$d/cmdline.rec\"\n"
                     "cat > \"$d/stdin.rec\"\n"
                     ": > \"$d/done\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString folder() const { return FDir.path(); }
    QString program() const { return FDir.filePath(QStringLiteral("KPlayer")); }

    // Waits until the double has run to its end; false when it did not within timeoutMs.
    bool waitDone(int timeoutMs = 10000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!QFileInfo::exists(FDir.filePath(QStringLiteral("done")))) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return true;
    }
    bool started() const { return QFileInfo::exists(FDir.filePath(QStringLiteral("args.rec"))); }

    QStringList arguments() const
    {
        QStringList list = QString::fromUtf8(read("args.rec")).split(QChar(0));
        if (!list.isEmpty() && list.last().isEmpty())
            list.removeLast();
        return list;
    }
    QByteArray commandLine() const { return read("cmdline.rec"); }
    QByteArray standardInput() const { return read("stdin.rec"); }

private:
    QByteArray read(const char *name) const
    {
        QFile file(FDir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

} // namespace testsupport
