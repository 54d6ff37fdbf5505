#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// One step of a scripted peer.
struct Step
{
    enum Kind { Expect, Send, Sleep, Close, ExpectClosed };
    Kind kind;
    QByteArray bytes;
    int ms = 0;
};

// Reads exactly these bytes (within timeoutMs) and records a mismatch as an error.
Step expect(const QByteArray &bytes, int timeoutMs = 5000);
Step send(const QByteArray &bytes);
Step sleep(int ms);
Step close();
// Waits until the peer closes the connection; any byte received meanwhile is an error.
Step expectClosed(int timeoutMs = 5000);
// Sends bytes in pieces cut at the given offsets, pausing delayMs between pieces, so that the
// peer receives them in separate segments.
QList<Step> splitSend(const QByteArray &bytes, const QList<int> &cuts, int delayMs = 60);

// A scripted listener on 127.0.0.1 and a free port. A background thread accepts connections one
// after the other; connection i follows scripts[i]. Every byte received is recorded. A script that
// ends without Close leaves its connection open, and bytes arriving on it are still recorded.
class FakeListener
{
public:
    // port: 0 for a free one, or one a listener before this one had (a server that is back).
    explicit FakeListener(QList<QList<Step>> scripts, quint16 port = 0);
    ~FakeListener();
    FakeListener(const FakeListener &) = delete;
    FakeListener &operator=(const FakeListener &) = delete;

    quint16 port() const { return FPort; }

    // Waits until every script has run to its end; false on time-out.
    bool wait(int timeoutMs = 10000);
    // Script mismatches, each with the connection and step.
    QStringList errors() const;
    // Bytes received on one connection, or on all of them in order when -1.
    QByteArray received(int connection = -1) const;
    int connectionCount() const;

private:
    void run();
    bool runScript(int index, int fd);
    bool readExact(int index, int fd, qsizetype n, int timeoutMs, QByteArray &got);
    void record(int index, const char *data, qsizetype n);
    void fail(int index, int step, const QString &what);

    QList<QList<Step>> FScripts;
    int FListenFd = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    std::condition_variable FDoneCv;
    bool FDone = false;
    QStringList FErrors;
    std::vector<QByteArray> FReceived;
    std::thread FThread;
};

// A listening TCP socket on 127.0.0.1: at *port when it is not 0 (a port listened on before,
// taken again), else at a free port written to *port; -1 on failure.
int ListenOnLoopback(quint16 *port, int backlog = 8);
// A listening socket on 127.0.0.1 with a free port, a wake pipe and the thread that serves them,
// for the test proxies. Destruction asks the thread to stop (stopping(), and a byte on the wake
// pipe that its poll sees), joins it and closes the sockets: declare it after what run() uses.
class LoopbackServerThread
{
public:
    LoopbackServerThread() = default;
    ~LoopbackServerThread();
    LoopbackServerThread(const LoopbackServerThread &) = delete;
    LoopbackServerThread &operator=(const LoopbackServerThread &) = delete;

    // Listens and starts run on the thread; false (port 0) when it could not listen.
    bool start(std::function<void()> run, int backlog = 8);
    quint16 port() const { return FPort; }
    int listenFd() const { return FListenFd; }
    int wakeFd() const { return FWakePipe[0]; }
    bool stopping() const { return FStop; }

private:
    int FListenFd = -1;
    quint16 FPort = 0;
    int FWakePipe[2] = {-1, -1};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A socket connected to a port of 127.0.0.1; -1 on failure.
int ConnectToLoopback(quint16 port);
// Sends all of bytes (blocking); false when the peer is gone.
bool WriteAll(int fd, const QByteArray &bytes);

// A printable form of bytes for failure messages.
QByteArray escaped(const QByteArray &bytes);

} // namespace testsupport
