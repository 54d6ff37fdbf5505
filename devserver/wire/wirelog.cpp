/*
 * Writes the wire traffic as text lines to an append-only file shared by the connection threads.
 * The public calls turn their bytes into printable text and pass it to write(), which adds time
 * stamp, job and direction and is the one place that takes the lock. Until open() has succeeded,
 * lines are dropped silently.
 */
#include "devserver/wire/wirelog.h"

#include "devserver/wire/wireformat.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devserver::wire {

namespace {

QByteArray quoted(const QByteArray &text)
{
    // Quotes are doubled before printable() runs, so its byte limit and size note count the
    // doubled ones. Line breaks come out as \x0A, which keeps an entry on one line.
    QByteArray escaped = text;
    escaped.replace('"', "\"\"");
    return '"' + printable(escaped) + '"';
}

} // namespace

bool WireLog::open(const QString &fileName, QString *error)
{
    // Created readable by its owner alone: the log shows every request the studio sends.
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // open() keeps the mode of a log that exists: it is made owner-only as well.
    if (fd >= 0)
        ::fchmod(fd, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // On success FFile owns the descriptor and closes it; on failure it is still ours to close.
    if (!FFile.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = FFile.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

QByteArray WireLog::requestText(const QByteArray &header, const QList<QByteArray> &arguments)
{
    QByteArray text = printable(header);
    for (const QByteArray &argument : arguments)
        text += ' ' + quoted(argument);
    return text;
}

QByteArray WireLog::maskedLogon(const QList<QByteArray> &logon)
{
    QList<QByteArray> masked = logon;
    // The password is the second element. Only the copy is changed, so the caller can still check
    // the logon with its own list.
    if (masked.size() >= 2)
        masked[1] = "***";
    QByteArray text;
    for (const QByteArray &element : masked)
        text += ' ' + quoted(element);
    return text;
}

void WireLog::request(int job, const QByteArray &header, const QList<QByteArray> &arguments)
{
    write(job, '>', requestText(header, arguments));
}

void WireLog::connectRequest(int job, const QByteArray &header, const QList<QByteArray> &logon)
{
    write(job, '>', printable(header) + maskedLogon(logon));
}

void WireLog::reply(int job, const QByteArray &head, qint64 totalSize)
{
    // The limit is the size of head, so printable() adds no note of its own and the one below
    // gives the size of the whole reply.
    QByteArray text = printable(head, int(head.size()));
    if (totalSize > head.size())
        text += "...(" + QByteArray::number(totalSize) + " bytes)";
    write(job, '<', text);
}

void WireLog::write(int job, char direction, const QByteArray &text)
{
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1() + " job "
        + QByteArray::number(job) + ' ' + direction + ' ' + text + '\n';
    // Held over write and flush, so lines of two threads never mix. The time stamp is taken before
    // the lock, so neighbouring lines may be slightly out of time order.
    std::lock_guard lock(FMutex);
    if (!FFile.isOpen())
        return;
    FFile.write(line);
    FFile.flush();
}

} // namespace devserver::wire
