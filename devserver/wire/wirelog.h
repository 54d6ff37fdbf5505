#pragma once

// The wire log (--log FILE): one line per request and one per reply, written by every
// connection thread. The logon list's password never reaches it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <mutex>

namespace devserver::wire {

class WireLog
{
public:
    WireLog() = default;
    // Opens the file for appending; false with a reason when it cannot be opened.
    bool open(const QString &fileName, QString *error);

    // A request as the studio sent it: the header before the NUL and its decoded arguments.
    void request(int job, const QByteArray &header, const QList<QByteArray> &arguments);
    // The connect request: the logon list is written with its password element as "***".
    void connectRequest(int job, const QByteArray &header, const QList<QByteArray> &logon);
    // What the listener sent in answer to one request: its first bytes and its whole size.
    void reply(int job, const QByteArray &head, qint64 totalSize);

    // The text of a request line without time stamp, as request() writes it.
    static QByteArray requestText(const QByteArray &header, const QList<QByteArray> &arguments);
    static QByteArray maskedLogon(const QList<QByteArray> &logon);

private:
    void write(int job, char direction, const QByteArray &text);

    std::mutex FMutex;
    QFile FFile;
};

} // namespace devserver::wire
