#pragma once

// The listener: a TCP socket that accepts studio connections and serves each on a thread of
// its own. run() is the accept loop; stop() ends it from anywhere, a signal handler included.

#include "devserver/limits.h"
#include "devserver/wire/connection.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct pollfd;

namespace devserver::wire {

class Listener
{
public:
    static constexpr int DefaultMaxConnections = limits::MaxConnections;

    struct Options
    {
        QByteArray bindAddress = "127.0.0.1";
        quint16 port = 7000; // 0: any free port
        HandlerFactory factory;
        UserTable *users = nullptr; // nullptr: any login is accepted, and only loopback binds
        WireLog *log = nullptr;
        int stopGraceMs = 3000; // how long stop waits for jobs to end their request
        int maxConnections = DefaultMaxConnections; // connections above it are closed at once
        int preLogonMs = limits::PreLogonMs; // a connection that has not logged on by then is closed
        int preLogonSilentMs = limits::PreLogonSilentMs; // one that has sent nothing by then too
        // A reply the studio takes at less than minSendBytesPerSecond over this long drops it.
        int sendTimeoutMs = limits::SendWindowMs;
        int minSendBytesPerSecond = limits::MinSendBytesPerSecond;
        // Connections not logged on yet, in all and from one address. A new one over a cap takes
        // the place of one from the address holding the most (see Listener::evictionFor), which
        // is closed: strangers cannot take the places of users who log on, nor keep new users
        // out, however slowly those log on.
        int maxPreLogon = limits::MaxPreLogonConnections;
        int maxPreLogonPerAddress = limits::MaxPreLogonPerAddress;
    };

    explicit Listener(Options options);
    ~Listener();

    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Binds and listens; false with a reason. Without a users table a non-loopback address is
    // refused: anyone who reaches the port could otherwise run code on this machine.
    bool listen(QString *error);
    QByteArray address() const { return FAddress; } // numeric, as bound
    quint16 port() const { return FPort; }

    // Accepts connections until stop(); then ends every connection and waits for their jobs.
    void run();
    // Async-signal-safe: only writes a byte to a pipe.
    void stop();
    // Connections whose job did not end within the grace period of stop (a request that runs
    // on); the caller should then leave without destroying what those jobs use.
    int unfinishedConnections() const;

    // Pushes a server event to every logged-on connection.
    void broadcastEvent(const QByteArray &name, const QByteArray &parameters);

    static bool isLoopback(const QByteArray &numericAddress);
    // What every accepted socket gets: no delay for small frames, and TCP keep-alive so that a
    // peer that vanished without a word is found out and its job (and locks) end.
    static void configureAccepted(int fd);

private:
    struct Slot
    {
        std::shared_ptr<Connection> connection;
        std::thread thread;
        bool done = false;
        bool interrupted = false; // its peer is gone and its request was told to end
        QByteArray peer; // the peer's address, for the pre-logon caps
        bool dropped = false; // closed to make room before logon; no longer counted
    };
    int reap(); // joins the ended connections; the number still running
    void accept();
    // The stranger to close so that a new connection from peer fits the pre-logon caps, peer
    // then holding `here` of them with the new one; nullptr when none may go.
    Slot *evictionFor(const QByteArray &peer, int here, const std::map<QByteArray, int> &preLogonAt);
    // Interrupts the request of every connection whose peer has closed or failed.
    void interruptGone(const std::vector<pollfd> &fds, const std::vector<std::shared_ptr<Connection>> &watched);

    Options FOptions;
    int FListenFd = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    QByteArray FAddress;
    quint16 FPort = 0;
    int FNextJob = 1;

    mutable std::mutex FMutex;
    std::condition_variable FSlotDone;
    std::list<Slot> FSlots;
    int FUnfinished = 0;
    qint64 FAcceptPausedUntil = 0; // after running out of file descriptors (monotonic ms)
};

} // namespace devserver::wire
