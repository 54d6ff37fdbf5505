#pragma once

// One studio connection on the listener: the connect request, the logon, then requests until
// the quit request or the end of the socket. Runs on its own thread (Connection::run) and
// calls its job through a RequestHandler. Callbacks and server events are pushed from here.

#include "devserver/limits.h"
#include "devserver/wire/requesthandler.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace devserver::wire {

class Connection;
class UserTable;
class WireLog;

// Milliseconds on the steady clock, for deadlines.
qint64 monotonicMs();

// The output of one request. Library code that runs inside a request reaches the studio
// through it: `dynamic_cast<RequestOutput *>(&out)->connection().callback(...)`.
class RequestOutput : public JobOutput
{
public:
    enum Mode { Discard, Terminal, Rows };

    RequestOutput(Connection &connection, Mode mode) : FConnection(connection), FMode(mode) {}
    // Both keep what they would send until flush(): the job flushes between two slices, the
    // connection after the request, so no send happens while the server mutex is held.
    void terminalText(const QByteArray &text) override;
    void rowChunk(const QByteArray &row) override;
    qint64 pendingBytes() const override;
    void flush() override;
    bool serverEvent(const QByteArray &name, const QByteArray &parameters) override;
    Connection &connection() const { return FConnection; }
    Mode mode() const { return FMode; }

private:
    Connection &FConnection;
    Mode FMode;
};

class Connection
{
public:
    struct Settings
    {
        HandlerFactory factory;
        UserTable *users = nullptr; // nullptr: any login is accepted
        WireLog *log = nullptr;
        // A connection that has not logged on within this time is closed.
        int preLogonMs = 5000;
        // A connection that sends nothing within this time is closed (0: only preLogonMs).
        int preLogonSilentMs = limits::PreLogonSilentMs;
        // A send that moves fewer than minSendBytesPerSecond over this long (the studio
        // stopped reading, or reads a trickle) drops the connection; 0 waits without limit.
        int sendTimeoutMs = limits::SendWindowMs;
        int minSendBytesPerSecond = limits::MinSendBytesPerSecond;
    };

    // Takes ownership of the connected socket fd.
    Connection(int fd, int jobNumber, Settings settings);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Serves the studio until it quits or the socket ends; the job ends with it (its locks
    // are released) before run() returns.
    void run();
    // From any thread: ends the socket and interrupts the request in progress, so run()
    // returns soon.
    void shutdown();
    // From any thread: the peer is gone; the request in progress ends with <INTERRUPT> at its
    // next step or wait, so its locks are released with the job.
    void interrupt();
    int fd() const { return FFd; }

    int jobNumber() const { return FJobNumber; }
    bool loggedOn() const { return FLoggedOn; }
    // From any thread: the peer has sent something (read, or waiting on the socket).
    bool heardFrom() const;
    // From any thread: the connect request was accepted (with a users table, its password
    // matched), so the peer is on its way to log on within its time.
    bool connectAccepted() const { return FConnectAccepted; }

    // Sends "<CALLBACK>" with the command to the studio and waits for its answer. Only on the
    // connection's thread while a request runs. Returns nullopt when the socket ended.
    std::optional<QByteArray> callback(const QByteArray &command);
    // A callback the studio is not to answer (id 0).
    void notify(const QByteArray &command);
    // Pushes a server event ("<ONMSGCALLBACK>" with $LB(name, parameters), id 0) from any
    // thread; between requests the studio takes it from its idle notification. During
    // terminal text it is held back until the text's closing NUL.
    void serverEvent(const QByteArray &name, const QByteArray &parameters);

private:
    friend class RequestOutput;

    // Reading, on the connection's thread only.
    bool fill();
    std::optional<QByteArray> readHeader();
    std::optional<QByteArray> readBytes(qint64 count);

    // Sending, from any thread; whole frames never interleave.
    bool send(const QByteArray &bytes);
    // Output of the running request kept for later (see RequestOutput), on the connection's
    // thread only; sent in the order it came.
    void keep(const QByteArray &piece);
    void sendKept();
    void pushFrame(const QByteArray &frame);

    bool handleConnect(const QByteArray &header);
    bool handleLogon(const QByteArray &header);
    void handleRequest(const QByteArray &command, const QList<QByteArray> &arguments);
    void writeTerminal(const QByteArray &text);
    void endTerminalText(QByteArray &reply);
    void logReply(const QByteArray &shown = {});
    void setHandler(std::unique_ptr<RequestHandler> handler);

    int FFd;
    const int FJobNumber;
    Settings FSettings;
    std::unique_ptr<RequestHandler> FHandler;
    std::mutex FHandlerMutex; // guards FHandler against interrupt() from other threads
    qint64 FPreLogonDeadline = 0; // monotonic ms; fill() gives up past it until logon
    QByteArray FSessionKey;
    std::atomic_bool FLoggedOn = false;
    std::atomic_bool FHeard = false;
    std::atomic_bool FConnectAccepted = false;
    qint64 FSilentDeadline = 0; // monotonic ms; fill() gives up past it until the first bytes
    std::atomic_bool FClosed = false;
    int FNextCallbackId = 1;

    QByteArray FIn;

    QList<QByteArray> FKept; // see keep()
    qint64 FKeptBytes = 0;
    // A send that has to wait: since when, and what it moved since (see Settings).
    qint64 FSlowSince = 0;
    qint64 FSlowBytes = 0;

    std::mutex FSendMutex;
    bool FTerminalText = false; // the raw text of a terminal request is being sent
    QByteArray FTerminalLine; // terminal text not yet sent: the line being written
    QByteArray FHeld; // frames pushed during terminal text
    QByteArray FReplyLog; // the start of the current reply, for the wire log
    qint64 FReplySize = 0;
};

} // namespace devserver::wire
