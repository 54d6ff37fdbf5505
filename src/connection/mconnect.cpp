#include "connection/mconnect.h"

#include "connection/cacheobjecterror.h"
#include "connection/framereader.h"
#include "connection/notifier.h"
#include "connection/socketerror.h"
#include "connection/tcpclient.h"
#include "listcodec/cachelist.h"
#include "platform/codepage.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcWire, "kestrin.connection.wire", QtWarningMsg)

const QByteArray kGoOn = "<GO ON>";
const QByteArray kOk = "<OK>";
const QByteArray kCallback = "<CALLBACK>";
const QByteArray kMsgCallback = "<ONMSGCALLBACK>";
const QByteArray kConnect = "<CONNECT>";
const QByteArray kInvalidType = "<INVALID TYPE>";

// Bytes for the log: printable ASCII as is, the rest as \xHH, long texts cut.
QByteArray printable(const QByteArray &data)
{
    QByteArray out;
    const qsizetype n = std::min<qsizetype>(data.size(), 200);
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(data[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out.append(char(c));
        else
            out.append("\\x").append(QByteArray::number(c, 16).rightJustified(2, '0'));
    }
    if (data.size() > n)
        out.append("...");
    return out;
}

QByteArray callbackAnswer(int id, const QByteArray &result)
{
    return kCallback + QByteArray::number(id) + ':' + QByteArray::number(result.size()) + '\0' + result;
}

QByteArray buildRequest(const char *command, const QList<QByteArray> &args)
{
    QList<TListValue> values;
    values.reserve(args.size());
    for (const QByteArray &a : args)
        values.append(TListValue(a));
    const QByteArray list = TCacheList::Build(values);
    return QByteArray(command) + ':' + QByteArray::number(list.size()) + '\0' + list;
}

} // namespace

// Marks a request (or connect, disconnect, pushed callback) as running for its duration.
class TMConnect::RunningScope
{
public:
    explicit RunningScope(TMConnect &c) : FConnect(c), FWas(c.FRunning) { c.FRunning = true; }
    ~RunningScope() { FConnect.FRunning = FWas; }

private:
    TMConnect &FConnect;
    bool FWas;
};

// SetBusy(True) / SetBusy(False) around a piece of work, also when it raises. The outermost
// scope tells the wait hook when the wait is over.
class TMConnect::BusyScope
{
public:
    explicit BusyScope(TMConnect &c) : FConnect(c) { c.SetBusy(true); }
    ~BusyScope()
    {
        FConnect.SetBusy(false);
        if (FConnect.FBusy == 0 && FConnect.FHookWaited) {
            FConnect.FHookWaited = false;
            if (FConnect.FWaitHook)
                FConnect.FWaitHook->done();
        }
    }

private:
    TMConnect &FConnect;
};

TMConnect::TMConnect(QObject *parent) : QObject(parent), FClient(new TTcpClient(this))
{
    FClient->OnError = [this](int code) { SocketError(code); };
    FClient->OnReadNotify = [this] { SocketRead(); };
}

TMConnect::~TMConnect()
{
    FClient->OnError = nullptr;
    FClient->OnReadNotify = nullptr;
    if (FActive && FClient->Connected())
        FClient->SendBuf("qt", 2);
    FClient->Close();
}

// ---- properties ----------------------------------------------------------------------------

bool TMConnect::PropertyLocked()
{
    if (!FActive)
        return false;
    RaiseError(TConnectError::ceCannotChangeProperty);
    return true;
}

void TMConnect::SetServerAddress(const QString &value)
{
    if (!PropertyLocked())
        FServerAddress = value;
}

void TMConnect::SetNameSpace(const QByteArray &value)
{
    if (!PropertyLocked())
        FNameSpace = value;
}

void TMConnect::SetHost(const QString &value)
{
    if (!PropertyLocked())
        FHost = value;
}

void TMConnect::SetServerPort(qint32 value)
{
    if (!PropertyLocked())
        FServerPort = value;
}

void TMConnect::SetTimeOut(qint32 minutes)
{
    if (minutes > 0)
        FTimeOut = std::min(minutes, 100) * 60000;
}

void TMConnect::SetTimeOutMilliseconds(qint32 ms)
{
    if (ms > 0)
        FTimeOut = ms;
}

void TMConnect::SetActive(bool value)
{
    FLost = false;
    if (value == FActive)
        return;
    CheckNotRunning();
    if (!value) {
        RunningScope running(*this);
        Disconnect();
        return;
    }
    if (OnBeginConnect)
        OnBeginConnect();
    try {
        RunningScope running(*this);
        Connect();
    } catch (const std::exception &) {
        if (OnEndConnect)
            OnEndConnect(FActive);
        throw;
    }
    if (OnEndConnect)
        OnEndConnect(FActive);
}

void TMConnect::SetBusy(bool flag)
{
    if (flag)
        ++FBusy;
    else if (FBusy > 0)
        --FBusy;
    // Blocking while busy (the reply is read here); notifications only while idle.
    try {
        FClient->SetBlockMode(FBusy > 0 ? TBlockMode::bmBlocking : TBlockMode::bmNonBlocking);
    } catch (const ETolvanException &) {
        Notify().message(QStringLiteral("Failed to change blockmode!"));
    }
}

// ---- errors --------------------------------------------------------------------------------

void TMConnect::RaiseError(TConnectError code)
{
    if (FErrorHandler == TErrorHandler::htException)
        throw EMConnectError(code);
    if (OnConnectError)
        OnConnectError(code);
}

bool TMConnect::CheckActive()
{
    if (FActive)
        return true;
    RaiseError(TConnectError::ceNotConnected);
    return false;
}

void TMConnect::CheckNotRunning() const
{
    if (FRunning)
        throw ETolvanUserError(
            QStringLiteral("A request to the server is still running; a new one cannot start until it ends."));
}

void TMConnect::SocketError(int code)
{
    // A connection that was active is lost, not ended: the next request tries to log on again, so
    // a server down for a while is reached once it is back, whatever was tried meanwhile. A
    // first connect that fails leaves the connection inactive.
    if (FActive)
        FLost = true;
    ResetConnection();
    FActive = false;
    RaiseSocketError(code);
}

void TMConnect::ResetConnection()
{
    FClient->Close();
    FReader.Clear();
}

// ---- connecting ----------------------------------------------------------------------------

void TMConnect::OpenSocket(int port)
{
    ResetConnection();
    FClient->SetRemotePort(QString::number(port));
    FClient->SetRemoteHost(FHost.isEmpty() ? FServerAddress : FHost);
    FClient->SetBlockMode(TBlockMode::bmBlocking);
    FClient->Open();
}

void TMConnect::Connect()
{
    BusyScope busy(*this);
    try {
        OpenSocket(FServerPort);
        Handshake();
    } catch (const std::exception &) {
        if (!FActive)
            ResetConnection();
        throw;
    }
    // A refused or failed connect leaves no socket behind.
    if (!FActive)
        ResetConnection();
}

void TMConnect::Handshake()
{
    StartRequestClock();
    QByteArray request = "KV:cr:" + FNameSpace;
    if (FAuthorization.Active) {
        const QByteArray list =
            TCacheList::Build({FAuthorization.UserName, FAuthorization.Password, FAuthorization.Application});
        SendRaw(request + ':' + QByteArray::number(list.size()) + '\0' + list, request + ":<logon data>");
    } else {
        SendRaw(request + '\0');
    }
    ReadConnectReply();
}

void TMConnect::ReadConnectReply()
{
    QByteArray reply;
    if (!ReceiveReply(reply)) {
        // The silence has been reported; the connection stays inactive.
        FActive = false;
        return;
    }
    const qsizetype lt = reply.indexOf('<');
    if (lt > 0)
        reply.remove(0, lt);
    reply.chop(1);
    const QList<QByteArray> tokens = reply.split(':');

    if (tokens.size() == 1) {
        static const struct
        {
            const char *tag;
            TConnectError code;
        } refusals[] = {
            {"<INVALID TYPE>", TConnectError::ceInvalidType},
            {"<NO JOB>", TConnectError::ceNoJob},
            {"<NO LICENSE>", TConnectError::ceNoServerLicense},
            {"<NO SESSION>", TConnectError::ceNoSession},
            {"<CONNECT>", TConnectError::ceUnknown},
        };
        FActive = false;
        for (const auto &r : refusals) {
            if (reply.startsWith(r.tag)) {
                FCacheError = r.tag;
                RaiseError(r.code);
                return;
            }
        }
        FCacheError = "Unknown format of received data.";
        RaiseError(TConnectError::ceBadFormat);
        return;
    }
    if (tokens.size() == 2 && tokens[0] == kOk) {
        FSessionKey = tokens[1];
        FConnectedPort = FClient->RemotePort().toInt();
        FActive = FClient->Connected();
        if (FActive)
            Login();
        return;
    }
    if (tokens.size() == 3 && tokens[0] == kConnect) {
        // The listener hands the studio over to another port of the same host.
        ResetConnection();
        FClient->SetRemotePort(QString::fromLatin1(tokens[1]));
        FSessionKey = tokens[2];
        FClient->Open();
        FConnectedPort = FClient->RemotePort().toInt();
        FActive = FClient->Connected();
        if (FActive)
            Login();
        return;
    }
    ResetConnection();
    FActive = false;
}

void TMConnect::Login()
{
    StartRequestClock();
    FActive = false;
    SendRaw("lg:" + FSessionKey + '\0', "lg:<session key>");
    QByteArray reply;
    if (!ReceiveReply(reply))
        return;
    const QByteArray header = FrameHeader(reply);
    const QByteArray tag = FrameTag(header);
    if (tag == kOk) {
        const qsizetype colon = header.indexOf(':');
        FSessionId = colon < 0 ? QByteArray() : header.mid(colon + 1);
        FActive = true;
        ++FLogonCount;
        FVersionAnswer.reset();
        SendClientInfo();
    } else if (tag == kInvalidType) {
        RaiseError(TConnectError::ceBadFormat);
    } else {
        RaiseError(TConnectError::ceInvalidType);
    }
}

void TMConnect::SendClientInfo()
{
    // The address the server sees us by: the local end of this very connection.
    RunRequest(buildRequest("si", {FClient->LocalAddress()}), false);
}

void TMConnect::Disconnect()
{
    BusyScope busy(*this);
    if (FClient->Connected()) {
        try {
            SendRaw("qt");
        } catch (const ETolvanException &) {
            // The connection is gone already; disconnecting has nothing left to do.
        }
    }
    ResetConnection();
    FActive = false;
    FSessionId.clear();
    FSessionKey.clear();
}

// ---- requests ------------------------------------------------------------------------------

QByteArray TMConnect::GetValueRaw(const QByteArray &expression) { return Request("r", {expression}); }

QByteArray TMConnect::SetVarRaw(const QByteArray &name, const QByteArray &value) { return Request("w", {name, value}); }

QByteArray TMConnect::ExecuteRaw(const QByteArray &commandLine) { return Request("x", {commandLine}); }

QByteArray TMConnect::KillVarRaw(const QByteArray &name) { return Request("k", {name}); }

QByteArray TMConnect::ExecuteTerminalRaw(const QByteArray &commandLine) { return Request("t", {commandLine}, true); }

QByteArray TMConnect::CallFunctionRaw(const QByteArray &expression, const TChunkHandler &onChunk)
{
    return Request("fl", {expression}, false, onChunk);
}

TNotifier &TMConnect::Notify() const { return FNotifier ? *FNotifier : LoggingNotifier(); }

QByteArray TMConnect::Checked(const QByteArray &result) const
{
    if (FLastReply == TReplyKind::rkError)
        throw ECacheObjectError(ToUnicode(result));
    if (FLastReply == TReplyKind::rkNone)
        throw ECacheObjectError(FSilence.isEmpty() ? QStringLiteral("Server does not response.") : FSilence);
    return result;
}

QByteArray TMConnect::CheckedRequest(const char *command, const QList<QByteArray> &args, const TChunkHandler &onChunk,
                                     bool terminal)
{
    // Not a nested request: the flag belongs to the one that runs.
    CheckNotRunning();
    const bool was = FSilenceRaised;
    FSilenceRaised = true;
    QByteArray result;
    try {
        result = Request(command, args, terminal, onChunk);
    } catch (const std::exception &) {
        FSilenceRaised = was;
        throw;
    }
    FSilenceRaised = was;
    return Checked(result);
}

QByteArray TMConnect::GetValue(const QByteArray &expression) { return CheckedRequest("r", {expression}); }

QByteArray TMConnect::Execute(const QByteArray &commandLine) { return CheckedRequest("x", {commandLine}); }

QByteArray TMConnect::SetVar(const QByteArray &name, const QByteArray &value)
{
    return CheckedRequest("w", {name, value});
}

QByteArray TMConnect::KillVar(const QByteArray &name) { return CheckedRequest("k", {name}); }

QByteArray TMConnect::ExecuteTerminal(const QByteArray &commandLine)
{
    return CheckedRequest("t", {commandLine}, {}, true);
}

QByteArray TMConnect::CallFunction(const QByteArray &expression, const TChunkHandler &onChunk)
{
    return CheckedRequest("fl", {expression}, onChunk);
}

std::optional<QByteArray> TMConnect::ProbeRequest(const char *command, const QByteArray &arg)
{
    try {
        return CheckedRequest(command, {arg});
    } catch (const ECacheObjectError &) {
        if (FLastReply == TReplyKind::rkError)
            return std::nullopt;
        throw;
    }
}

std::optional<QByteArray> TMConnect::ProbeValue(const QByteArray &expression) { return ProbeRequest("r", expression); }

std::optional<QByteArray> TMConnect::ProbeExecute(const QByteArray &commandLine)
{
    return ProbeRequest("x", commandLine);
}

QByteArray TMConnect::ServerVersionAnswer()
{
    if (FVersionAnswer)
        return *FVersionAnswer;
    // A server without the routine answers an error: no version, the oldest then. No answer at
    // all raises as any checked request raises it, and is not kept.
    const std::optional<QByteArray> answer = ProbeValue("$$GetVersion^%apiOBJ()");
    FVersionAnswer = answer.value_or(QByteArray());
    return *FVersionAnswer;
}

int TMConnect::VersionFromText(const QByteArray &answer)
{
    const QList<QByteArray> words = answer.split(' ');
    if (words.size() < 4)
        return 4;
    QByteArray word = words[3];
    const qsizetype dot = word.indexOf('.');
    if (dot >= 0)
        word.truncate(dot);
    bool ok = false;
    const int version = word.toInt(&ok);
    return ok ? version : 4;
}

QByteArray TMConnect::Request(const char *command, const QList<QByteArray> &args, bool terminal,
                              const TChunkHandler &onChunk)
{
    CheckNotRunning();
    FLastReply = TReplyKind::rkNone;
    FSilence.clear();
    // A lost connection's socket is closed: the request opens a fresh one and logs on again (a
    // socket error or a refusal on the way loses it again).
    if (FLost) {
        FActive = true;
        FLost = false;
    }
    if (!CheckActive())
        return {};
    const QByteArray request = buildRequest(command, args);
    RunningScope running(*this);
    return RunRequest(request, terminal, onChunk);
}

QByteArray TMConnect::RunRequest(const QByteArray &request, bool terminal, const TChunkHandler &onChunk)
{
    BusyScope busy(*this);
    const TChunkHandler &chunkHandler = onChunk;
    StartRequestClock();
    if (OnRequestStarted)
        OnRequestStarted();
    if (!SendRequest(request))
        return {};
    FReader.SetTerminal(terminal);
    try {
        QByteArray current, stopResult, frame;
        bool haveChunk = false, stopped = false;
        for (;;) {
            if (!ReceiveReply(frame))
                return {};
            const QByteArray header = FrameHeader(frame);
            if (header.isEmpty())
                continue;
            const QByteArray tag = FrameTag(header);
            if (tag == kGoOn) {
                // After the handler said stop, the rest of the reply is read and dropped so that
                // it cannot answer the next request.
                if (stopped)
                    continue;
                const QByteArray chunk = FramePayload(frame);
                if (haveChunk && chunkHandler) {
                    bool cont = true;
                    chunkHandler(current, cont);
                    if (!cont) {
                        stopped = true;
                        stopResult = frame;
                        continue;
                    }
                }
                current = chunk;
                haveChunk = true;
                continue;
            }
            if (tag == kOk) {
                FReader.SetTerminal(false);
                FLastReply = TReplyKind::rkValue;
                if (stopped)
                    return stopResult;
                return current;
            }
            if (tag == TFrameReader::TerminalTag) {
                if (OnTerminalOutput)
                    OnTerminalOutput(FramePayload(frame));
                continue;
            }
            if (HandlePushedFrame(tag, frame))
                continue;
            FReader.SetTerminal(false);
            // Anything else closing the reply is the server's error answer.
            FLastReply = TReplyKind::rkError;
            return stopped ? stopResult : header;
        }
    } catch (const std::exception &) {
        // A request abandoned half way leaves frames behind that would answer the next one.
        if (FClient->Active())
            ResetConnection();
        throw;
    }
}

bool TMConnect::SendRequest(const QByteArray &request)
{
    if (!FClient->Connected()) {
        // A fresh socket is a new job for the listener, which expects the connect request first:
        // reopen with the whole connect and logon, at the listener's own port.
        OpenSocket(FServerPort);
        Handshake();
        if (!FActive || !FClient->Connected()) {
            // Lost, not ended: the next request tries again.
            FActive = false;
            FLost = true;
            ResetConnection();
            // A checked request tells why the server could not be reached again: its silence.
            if (FSilenceRaised && !FSilence.isEmpty())
                throw ECacheObjectError(FSilence);
            RaiseError(TConnectError::ceSocketNotConnected);
            return false;
        }
    }
    SendRaw(request);
    return true;
}

void TMConnect::SendRaw(const QByteArray &data, const QByteArray &logText)
{
    qCDebug(lcWire).noquote() << "send" << printable(logText.isEmpty() ? data : logText);
    FClient->SendBuf(data);
}

// ---- receiving -----------------------------------------------------------------------------

void TMConnect::StartRequestClock() { FRequestClock.start(); }

bool TMConnect::ReceiveReply(QByteArray &reply)
{
    reply.clear();
    while (!FReader.Next(reply)) {
        if (FReader.Failed()) {
            // A listener never sends this: whatever follows cannot be read in step any more.
            qCDebug(lcWire).noquote() << "frame too long:" << FReader.FailedSize() << "bytes";
            ReportSilence(QStringLiteral("The server sent a frame longer than the %1 bytes the protocol "
                                         "allows; the connection was reset.")
                              .arg(TFrameReader::MaxFrameSize));
            ResetConnection();
            return false;
        }
        if (!ReceiveMore()) {
            // Silent or gone: nothing further of this reply may answer a later request.
            ReportSilence(QStringLiteral("Server does not response."));
            ResetConnection();
            return false;
        }
    }
    qCDebug(lcWire).noquote() << "frame" << printable(reply);
    return true;
}

bool TMConnect::ReceiveMore()
{
    if (!FClient->Connected())
        return false;
    // The time-out counts from the start of the request, however the server trickles its bytes.
    // Meanwhile the wait hook runs every slice and may cancel, which ends the wait as the
    // time-out does.
    if (!FRequestClock.isValid())
        FRequestClock.start();
    for (;;) {
        const qint64 left = FTimeOut - FRequestClock.elapsed();
        if (left <= 0)
            return false;
        const int slice = FWaitHook ? int(std::min<qint64>(left, TWaitHook::WaitSliceMs)) : int(left);
        qsizetype space = 0;
        char *into = FReader.ReceiveSpace(space);
        const qint64 n = FClient->ReceiveWithin(into, space, slice);
        FReader.Received(n);
        if (n >= 0)
            return n > 0; // data, or the end of the connection (0)
        if (FWaitHook && !FClient->Connected())
            return false;
        if (FWaitHook) {
            FHookWaited = true;
            if (!FWaitHook->waiting(int(FRequestClock.elapsed())))
                return false;
        }
    }
}

void TMConnect::ReportSilence(const QString &text)
{
    FSilence = text;
    // A checked request raises it to its caller instead, once the socket is reset.
    if (!FSilenceRaised)
        Notify().message(text);
}

// ---- callbacks, events and the idle path ---------------------------------------------------

bool TMConnect::HandlePushedFrame(const QByteArray &tag, const QByteArray &frame)
{
    const QByteArray header = FrameHeader(frame);
    if (tag == kCallback) {
        const int id = FrameCallbackId(header);
        QByteArray result;
        if (OnCallback)
            OnCallback(FramePayload(frame), result);
        if (id >= 1)
            SendRaw(callbackAnswer(id, result));
        return true;
    }
    if (tag == kMsgCallback) {
        const int id = FrameCallbackId(header);
        const TCacheList list(FramePayload(frame));
        if (OnServerEvent)
            OnServerEvent(list.Item(1), list.Item(2));
        if (id >= 1)
            SendRaw(callbackAnswer(id, {}));
        return true;
    }
    return false;
}

void TMConnect::SocketRead()
{
    if (FBusy > 0 || FRunning)
        return;
    // This runs from the event loop: report failures here rather than raise into it.
    try {
        const QByteArray data = FClient->ReceiveAvailable();
        if (data.isEmpty()) {
            // Readable with nothing to read: the server closed the connection. The next request
            // opens a new one.
            ResetConnection();
            return;
        }
        qCDebug(lcWire).noquote() << "idle" << printable(data);
        FReader.Append(data);
        HandleAsyncData();
    } catch (const ETolvanException &e) {
        Notify().message(e.message());
    } catch (const std::exception &e) {
        Notify().message(QString::fromLocal8Bit(e.what()));
    }
}

void TMConnect::HandleAsyncData()
{
    // Handlers may not start requests while the server waits for their answer; the socket stays
    // blocking meanwhile so that no notification re-enters.
    RunningScope running(*this);
    BusyScope busy(*this);
    QByteArray frame;
    // A frame cut between two notifications stays in the buffer and is completed by the next.
    while (FReader.Next(frame)) {
        const QByteArray tag = FrameTag(FrameHeader(frame));
        HandlePushedFrame(tag, frame); // other frames are not expected between requests
    }
}
