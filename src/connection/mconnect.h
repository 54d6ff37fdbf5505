#pragma once

#include "connection/connecterror.h"
#include "connection/framereader.h"
#include "connection/mauthorization.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class TTcpClient;

enum class TErrorHandler { htException, htEvent };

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
    // when connecting raises); False sends the quit request and closes.
    bool Active() const { return FActive; }
    void SetActive(bool value);

    // Text of the last refusal of the connect request.
    QByteArray CacheError() const { return FCacheError; }

    // Written in minutes (capped at 100; 0 or less keeps the value), read in milliseconds.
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

    // Requests. Each reports ceNotConnected when the connection is not active, before anything is
    // sent. The result of a reply that is neither data nor "<OK>" (an error such as
    // "<UNDEFINED>...") is that frame's header text.
    QByteArray GetValue(const QByteArray &expression);
    QByteArray SetVar(const QByteArray &name, const QByteArray &value);
    QByteArray Execute(const QByteArray &commandLine);
    QByteArray KillVar(const QByteArray &name);
    // The terminal text goes to OnTerminalOutput on the way.
    QByteArray ExecuteTerminal(const QByteArray &commandLine);
    // Every chunk but the last goes to OnGroupRead; the last is the result.
    QByteArray CallFunction(const QByteArray &expression);
    // The server's major version, asked anew on every call; 4 when the answer has none.
    int GetServerVersion();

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
    std::function<void(const QByteArray &value, bool &cont)> OnGroupRead;
    std::function<void(const QByteArray &value)> OnTerminalOutput;
    std::function<void(TConnectError error)> OnConnectError;
    std::function<void(const QByteArray &command, QByteArray &callbackResult)> OnCallback;

    // The TCP client underneath (for the blob operations and tests).
    TTcpClient &Client() { return *FClient; }

private:
    class RunningScope;
    class BusyScope;

    QByteArray Request(const char *command, const QList<QByteArray> &args, bool terminal = false);
    QByteArray RunRequest(const QByteArray &request, bool terminal);
    bool SendRequest(const QByteArray &request);
    bool ReceiveReply(QByteArray &reply);
    bool ReceiveMore();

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

    TTcpClient *FClient;
    TMAuthorization FAuthorization;
    TErrorHandler FErrorHandler = TErrorHandler::htException;
    QString FServerAddress;
    QByteArray FNameSpace = "%SYS";
    QString FHost;
    qint32 FServerPort = 0;
    bool FActive = false;
    QByteArray FCacheError;
    qint32 FTimeOut = DefaultTimeOutMs;

    QByteArray FSessionKey;
    int FConnectedPort = 0;
    // Received bytes not yet handled, cut into frames.
    TFrameReader FReader;
    int FBusy = 0;
    bool FRunning = false;
    QByteArray FSessionId;
};
