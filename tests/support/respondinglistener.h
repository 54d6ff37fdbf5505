#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

// One request of the studio as the listener decodes it: the command ("r", "x", "w", "k", "t",
// "fl") and its arguments.
struct WireCall
{
    QByteArray command;
    QList<QByteArray> args;
    // "x s A=1", "w Name value": the command and its arguments, non-printable bytes as \xHH.
    QByteArray line() const;
};

// A fake listener that answers each request through a function rather than from a fixed script,
// and records every request after the logon, for tests that check a whole request sequence
// (against a recorded golden file) or answer according to what was asked. It takes one
// connection: the logon without a logon list (session key KEY1, session id 77), the client info,
// then requests until the quit.
class RespondingListener
{
public:
    // The bytes answering one request: Value(), Error() or frames of one's own.
    using Responder = std::function<QByteArray(const WireCall &call)>;
    explicit RespondingListener(Responder responder);
    ~RespondingListener();
    RespondingListener(const RespondingListener &) = delete;
    RespondingListener &operator=(const RespondingListener &) = delete;

    quint16 port() const { return FPort; }
    // Waits for the quit (or the connection's end); false on time-out.
    bool wait(int timeoutMs = 10000);
    QList<WireCall> calls() const;
    // The recorded requests, one line() each, ending with a newline.
    QByteArray transcript() const;
    // What went wrong on the wire (a request that could not be decoded), empty when nothing.
    QByteArray error() const;

    // The answer of a value (data, or "<OK>" alone for an empty one) and of a server error.
    static QByteArray Value(const QByteArray &value);
    static QByteArray Error(const QByteArray &text);
    // An answer that sends bytes (a frame cut short, or nothing) and then closes the connection,
    // as a server that dies in the middle of a reply.
    static QByteArray Drop(const QByteArray &sentFirst = {});

private:
    void run();

    Responder FResponder;
    int FListenFd = -1;
    quint16 FPort = 0;
    mutable std::mutex FMutex;
    QList<WireCall> FCalls;
    QByteArray FError;
    bool FDone = false;
    std::thread FThread;
};

// Compares a transcript with the golden file at path; with KESTRIN_UPDATE_GOLDEN=1 in the
// environment the file is written instead (for reviewing the change in version control).
// Answers an empty text when they match, else a description of the first difference.
QByteArray CompareWithGolden(const QByteArray &transcript, const QString &path);

} // namespace testsupport
