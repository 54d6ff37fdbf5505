#pragma once

#include "connection/connecterror.h"
#include "connection/framereader.h"
#include "connection/mauthorization.h"
#include "connection/serverversion.h"
#include "platform/waithook.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QBuffer;
class TNotifier;
class TTcpClient;

enum class TErrorHandler { htException, htEvent };

// What the last request's reply was: a value (data or "<OK>"), the server's error answer (a frame
// such as "<UNDEFINED>..."), or nothing at all (time-out, connection lost, not connected).
enum class TReplyKind { rkValue, rkError, rkNone };

// The connection to the server's listener: one TCP connection, logged on to a namespace, running
// one request at a time. A request is a short ObjectScript text; the reply comes back as frames
// that may carry data chunks, terminal text, callbacks and server events before the closing frame.
// Between requests the connection listens for callbacks and events that the server pushes.
//
// Requests never nest: an event handler called while a request runs (or while a pushed callback
// is handled) that starts another request gets ETolvanUserError and nothing is sent.
class TMConnect : public QObject
{
    Q_OBJECT

public:
    explicit TMConnect(QObject *parent = nullptr);
    ~TMConnect() override;

    // The time-out until one is written (the data module writes its own at start-up).
    static constexpr int DefaultTimeOutMs = 10000;

    TErrorHandler ErrorHandler() const { return FErrorHandler; }
    void SetErrorHandler(TErrorHandler h) { FErrorHandler = h; }

    // Locked while active: writing them then reports ceCannotChangeProperty.
    QString ServerAddress() const { return FServerAddress; }
    void SetServerAddress(const QString &value);
    QByteArray NameSpace() const { return FNameSpace; }
    void SetNameSpace(const QByteArray &value);
    QString Host() const { return FHost; }
    void SetHost(const QString &value);
    qint32 ServerPort() const { return FServerPort; }
    void SetServerPort(qint32 value);

    // Connected and logged on. Writing True connects (OnBeginConnect, connect, OnEndConnect even
    // when connecting raises); False sends the quit request and closes. A connection a socket
    // error took is inactive until the next request, which logs on again.
    bool Active() const { return FActive; }
    void SetActive(bool value);

    // Text of the last refusal of the connect request.
    QByteArray CacheError() const { return FCacheError; }

    // Written in minutes (capped at 100; 0 or less keeps the value), read in milliseconds. A
    // request (or a connect) that has not ended this long after it began is given up: "Server
    // does not response.", an empty result, and the connection is reset.
    qint32 TimeOut() const { return FTimeOut; }
    void SetTimeOut(qint32 minutes);
    // Sub-minute time-outs for tests and tools that must not wait a minute for a silent server.
    void SetTimeOutMilliseconds(qint32 ms);

    TMAuthorization &Authorization() { return FAuthorization; }
    const TMAuthorization &Authorization() const { return FAuthorization; }

    bool ActiveSession() const { return !FSessionId.isEmpty(); }
    QByteArray SessionId() const { return FSessionId; }
    QByteArray SessionKey() const { return FSessionKey; }
    int ConnectedPort() const { return FConnectedPort; }

    // Called with each chunk of a streamed reply but the last; cont = false stops the stream.
    using TChunkHandler = std::function<void(const QByteArray &chunk, bool &cont)>;

    // Requests. Each reports ceNotConnected when the connection is not active, before anything is
    // sent.
    //
    // The one error contract: these calls answer the value of a reply that ended with data or
    // "<OK>". The server's error answer (a closing frame such as "<UNDEFINED>...") raises
    // ECacheObjectError carrying the server's text; a reply that never came (time-out, Cancel,
    // the connection dropped) raises it with "Server does not response.". Nothing else is
    // reported for them, so a refused or cut-off step can never pass for one that ran.
    QByteArray GetValue(const QByteArray &expression);
    QByteArray Execute(const QByteArray &commandLine);
    QByteArray SetVar(const QByteArray &name, const QByteArray &value);
    QByteArray KillVar(const QByteArray &name);
    // The terminal text goes to OnTerminalOutput on the way.
    QByteArray ExecuteTerminal(const QByteArray &commandLine);
    // Chunks but the last go to onChunk (when given); the last chunk is the result.
    QByteArray CallFunction(const QByteArray &expression, const TChunkHandler &onChunk = {});

    // Probes: the questions whose error answer is itself an answer (is this routine, class or
    // method there; can this server do that). The value of a reply that ended with data or
    // "<OK>", or std::nullopt for the server's error answer. A reply that never came raises as
    // the checked calls do: silence is never an answer.
    std::optional<QByteArray> ProbeValue(const QByteArray &expression);
    std::optional<QByteArray> ProbeExecute(const QByteArray &commandLine);

    // The raw forms, for the few callers that expect an error answer and read it as text (the
    // terminal, probes of what the server offers): the result of an error answer is that frame's
    // header text and LastReplyKind() says rkError; a reply that never came is reported through
    // the notifier ("Server does not response.") and answers an empty result with rkNone.
    QByteArray GetValueRaw(const QByteArray &expression);
    QByteArray SetVarRaw(const QByteArray &name, const QByteArray &value);
    QByteArray ExecuteRaw(const QByteArray &commandLine);
    QByteArray KillVarRaw(const QByteArray &name);
    // The terminal text goes to OnTerminalOutput on the way.
    QByteArray ExecuteTerminalRaw(const QByteArray &commandLine);
    QByteArray CallFunctionRaw(const QByteArray &expression, const TChunkHandler &onChunk = {});
    // How the last request's reply ended (see TReplyKind).
    TReplyKind LastReplyKind() const { return FLastReply; }

    // Where this connection and the work done through it report to the user (messages, questions,
    // progress); not owned. Without one, the log (LoggingNotifier()). Answers the previous one.
    TNotifier *SetNotifier(TNotifier *notifier) { return std::exchange(FNotifier, notifier); }
    TNotifier &Notify() const;

    // The server's version, asked once per logon: the answer of $$GetVersion^%apiOBJ() is kept
    // from the first question after a logon until the next logon, and every layer reads it here
    // (the workspace's server facts hand it to the areas). A server without the routine answers an
    // error: that is kept too, as no version. A reply that never came raises as a checked request
    // does, and the next question asks again.
    QByteArray ServerVersionAnswer();
    // Major and minor as numbers ({0, 0} when the answer holds none).
    TServerVersion ServerVersion() { return TServerVersion::FromAnswer(ServerVersionAnswer()); }
    // The major version; 4 when the answer holds none.
    int GetServerVersion() { return VersionFromText(ServerVersionAnswer()); }
    // The answer kept for this logon, without asking: empty until it was asked.
    QByteArray KeptServerVersionAnswer() const { return FVersionAnswer.value_or(QByteArray()); }
    // The major version kept for this logon without asking: 4 until it was asked.
    int KeptServerMajorVersion() const { return VersionFromText(KeptServerVersionAnswer()); }
    // Takes an answer as the server's for this logon (work done without a server, tests).
    void AssumeServerVersionAnswer(const QByteArray &answer) { FVersionAnswer = answer; }
    // Counts this connection's logons, so that what was learnt about the server goes with it.
    int LogonCount() const { return FLogonCount; }

    // Blobs in ^BLOB. Reading, writing and deleting run under the blob's lock ^BLOB(Id), waited
    // for at most BlobLockTimeOut seconds; they answer Id, or -1 when the lock was not obtained
    // or the server refused the work (reported through the notifier; nothing is moved then).
    // Streams are read and written from position 0 and left at position 0.
    // The new blob's id; 0 when the server's answer is not a number.
    qint32 CreateBlob(const QByteArray &name);
    // Raw or inflated, as the blob's compression flag on the server says.
    qint32 ReadBlob(qint32 id, QBuffer &stream);
    qint32 ReadRawBlob(qint32 id, QBuffer &stream);
    // The stored blocks are a zlib stream; an inflate error raises ETolvanUserError and leaves
    // the raw bytes in the stream.
    qint32 ReadCompressedBlob(qint32 id, QBuffer &stream);
    // The studio never compresses: this is WriteRawBlob.
    qint32 WriteBlob(qint32 id, QBuffer &stream);
    // Replaces the blob's blocks with the stream's bytes. An id of 0 or less (a create that
    // failed) is refused before anything is sent.
    qint32 WriteRawBlob(qint32 id, QBuffer &stream);
    qint32 DeleteBlob(qint32 id);
    // Copies a server stream object, given by its reference text, into stream. Leaves the server
    // variable TempStream set.
    void ReadObjectStream(const QByteArray &oref, QBuffer &stream);

    // Seconds a blob operation waits for the blob's lock; 10 unless changed.
    int BlobLockTimeOut() const { return FBlobLockTimeOut; }
    void SetBlobLockTimeOut(int seconds) { FBlobLockTimeOut = seconds < 0 ? 0 : seconds; }

    // Called while a request waits (not owned; nullptr: none). Cancel from it ends the request
    // as the time-out does.
    void SetWaitHook(TWaitHook *hook) { FWaitHook = hook; }
    TWaitHook *WaitHook() const { return FWaitHook; }

    bool IsBusy() const { return FBusy > 0; }
    void SetBusy(bool flag);
    // True while a request, a connect, a disconnect or a pushed callback is being handled.
    bool IsRequestRunning() const { return FRunning; }

    // Major version from the answer of $$GetVersion^%apiOBJ(): its fourth space-separated word,
    // the part before the first '.'; 4 when that is not a number.
    static int VersionFromText(const QByteArray &answer);

    // Events.
    std::function<void(const QByteArray &eventName, const QByteArray &eventParams)> OnServerEvent;
    std::function<void()> OnBeginConnect;
    std::function<void(bool connected)> OnEndConnect;
    std::function<void(const QByteArray &value)> OnTerminalOutput;
    // Each request, just before it is sent (terminal output that follows belongs to it).
    std::function<void()> OnRequestStarted;
    std::function<void(TConnectError error)> OnConnectError;
    std::function<void(const QByteArray &command, QByteArray &callbackResult)> OnCallback;
    // After a blob's raw blocks were read (before inflating), and before a blob is written; the
    // handler may replace the stream's contents.
    std::function<void(QBuffer &stream)> OnBlobRead;
    std::function<void(QBuffer &stream)> OnBlobWrite;

    // The TCP client underneath (for the blob operations and tests).
    TTcpClient &Client() { return *FClient; }

private:
    class RunningScope;
    class BusyScope;

    QByteArray Request(const char *command, const QList<QByteArray> &args, bool terminal = false,
                       const TChunkHandler &onChunk = {});
    // A request under the one error contract: raises for an error answer or a missing one.
    QByteArray CheckedRequest(const char *command, const QList<QByteArray> &args,
                              const TChunkHandler &onChunk = {}, bool terminal = false);
    // A checked request whose error answer is std::nullopt.
    std::optional<QByteArray> ProbeRequest(const char *command, const QByteArray &arg);
    // Raises ECacheObjectError for the last reply unless it was a value; answers result otherwise.
    QByteArray Checked(const QByteArray &result) const;
    QByteArray RunRequest(const QByteArray &request, bool terminal, const TChunkHandler &onChunk = {});
    bool SendRequest(const QByteArray &request);
    bool ReceiveReply(QByteArray &reply);
    bool ReceiveMore();
    // Why the reply never came: kept for Checked(), and told through the notifier unless a checked
    // request raises it.
    void ReportSilence(const QString &text);
    // The clock of the request that starts now: its replies must be in by the time-out.
    void StartRequestClock();

    void Connect();
    void OpenSocket(int port);
    // Sends the connect request (with the logon list when the authorization is active) and
    // reads its reply.
    void Handshake();
    void ReadConnectReply();
    void Login();
    void SendClientInfo();
    void Disconnect();
    void ResetConnection();
    // Sends bytes as they are; the log shows logText in their place when given (logon data and
    // session keys are never logged).
    void SendRaw(const QByteArray &data, const QByteArray &logText = {});

    // Callbacks and events, during a request and between requests. Returns false for other tags.
    bool HandlePushedFrame(const QByteArray &tag, const QByteArray &frame);
    void SocketRead();
    void HandleAsyncData();
    void SocketError(int code);
    // Reports an error the way ErrorHandler says; returns only under htEvent.
    void RaiseError(TConnectError code);
    bool CheckActive();
    bool PropertyLocked();
    void CheckNotRunning() const;

    enum class TBlobWork { Read, Write, Delete };
    // Runs work under the lock of blob id; -1 when the lock was not obtained or work answered
    // false.
    qint32 WithBlobLock(qint32 id, TBlobWork kind, const std::function<bool()> &work);
    // An Execute whose reply must be a value; false (reported) when the server answered an error.
    bool BlobStep(const QByteArray &commandLine, qint32 blobId, const char *doing);

    TTcpClient *FClient;
    TMAuthorization FAuthorization;
    TErrorHandler FErrorHandler = TErrorHandler::htException;
    QString FServerAddress;
    QByteArray FNameSpace = "%SYS";
    QString FHost;
    qint32 FServerPort = 0;
    bool FActive = false;
    // The connection was active and a socket error took it (the server down, its port refusing):
    // the next request logs on again, as after a server that closed the socket. SetActive ends it.
    bool FLost = false;
    int FLogonCount = 0;
    std::optional<QByteArray> FVersionAnswer; // this logon's answer, once asked
    QByteArray FCacheError;
    qint32 FTimeOut = DefaultTimeOutMs;

    QByteArray FSessionKey;
    int FConnectedPort = 0;
    // Received bytes not yet handled, cut into frames.
    TFrameReader FReader;
    int FBusy = 0;
    bool FRunning = false;
    QByteArray FSessionId;
    int FBlobLockTimeOut = 10;
    TReplyKind FLastReply = TReplyKind::rkNone;
    TNotifier *FNotifier = nullptr;
    TWaitHook *FWaitHook = nullptr;
    QElapsedTimer FRequestClock; // since the request (or connect) began
    bool FHookWaited = false; // the hook has been called for this request
    // A checked request is running: its silence is raised to the caller, not reported.
    bool FSilenceRaised = false;
    // Why the last reply never came ("Server does not response." or the frame-size refusal).
    QString FSilence;
};
