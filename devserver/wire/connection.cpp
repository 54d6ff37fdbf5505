#include "devserver/wire/connection.h"

#include "devserver/wire/usertable.h"
#include "devserver/wire/wireformat.h"
#include "devserver/wire/wirelog.h"

#include "listcodec/cachelist.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace devserver::wire {

namespace {

// A header longer than this is not the studio talking; the connection is dropped.
using limits::MaxHeaderSize;
// Before logon only the connect request and the logon come: a namespace, a session key, and a
// list of user name, password and application. Anything longer is refused unread.
using limits::MaxLogonListSize;
using limits::MaxPreLogonHeaderSize;
// The studio builds argument lists of at most 32768 bytes; allow room, refuse the absurd.
using limits::MaxArgumentListSize;
// Terminal text is sent a line at a time; a line that never ends is sent in pieces.
constexpr int MaxTerminalPiece = 16384;
// How much of one reply goes into the wire log.
constexpr int LoggedReplyBytes = 1024;

QByteArray okFrame() { return headerFrame(TagOk); }

QByteArray newSessionKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

} // namespace

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RequestOutput::terminalText(const QByteArray &text)
{
    if (FMode == Terminal)
        FConnection.writeTerminal(text);
    // Output of other requests has nowhere to go on this protocol: it is dropped.
}

void RequestOutput::rowChunk(const QByteArray &row)
{
    if (FMode != Rows)
        return;
    const QByteArray frame = chunkFrame(row);
    if (frame.isEmpty())
        throw ObjectScriptError(TagMaxString);
    FConnection.keep(frame);
}

qint64 RequestOutput::pendingBytes() const { return FConnection.FKeptBytes; }

void RequestOutput::flush() { FConnection.sendKept(); }

bool RequestOutput::serverEvent(const QByteArray &name, const QByteArray &parameters)
{
    FConnection.serverEvent(name, parameters);
    return true;
}

Connection::Connection(int fd, int jobNumber, Settings settings)
    : FFd(fd), FJobNumber(jobNumber), FSettings(std::move(settings))
{
    if (FSettings.preLogonMs > 0)
        FPreLogonDeadline = monotonicMs() + FSettings.preLogonMs;
    if (FSettings.preLogonSilentMs > 0)
        FSilentDeadline = monotonicMs() + FSettings.preLogonSilentMs;
}

bool Connection::heardFrom() const
{
    if (FHeard)
        return true;
    int waiting = 0;
    return ::ioctl(FFd, FIONREAD, &waiting) == 0 && waiting > 0;
}

Connection::~Connection()
{
    FHandler.reset();
    if (FFd >= 0)
        ::close(FFd);
}

void Connection::shutdown()
{
    FClosed = true;
    ::shutdown(FFd, SHUT_RDWR);
    interrupt();
}

void Connection::interrupt()
{
    std::lock_guard lock(FHandlerMutex);
    if (FHandler)
        FHandler->interrupt();
}

void Connection::setHandler(std::unique_ptr<RequestHandler> handler)
{
    {
        std::lock_guard lock(FHandlerMutex);
        FHandler.swap(handler);
    }
    // The old job (if any) ends here, outside the lock: its end may wait for the server mutex.
}

bool Connection::fill()
{
    if (FClosed)
        return false;
    char buffer[65536];
    for (;;) {
        if ((FPreLogonDeadline > 0 || FSilentDeadline > 0) && !FLoggedOn) {
            // Until logon, the whole exchange must be over within the pre-logon time, and the
            // first bytes must come within the shorter silent time.
            qint64 deadline = FPreLogonDeadline;
            if (!FHeard && FSilentDeadline > 0 && (deadline <= 0 || FSilentDeadline < deadline))
                deadline = FSilentDeadline;
            const qint64 left = deadline - monotonicMs();
            pollfd p{FFd, POLLIN, 0};
            const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                FClosed = true;
                return false;
            }
        }
        const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
        if (n > 0) {
            FIn.append(buffer, n);
            FHeard = true;
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        FClosed = true;
        return false;
    }
}

std::optional<QByteArray> Connection::readHeader()
{
    qsizetype searched = 0;
    for (;;) {
        const qsizetype nul = FIn.indexOf('\0', searched);
        if (nul >= 0) {
            QByteArray header = FIn.left(nul);
            FIn.remove(0, nul + 1);
            return header;
        }
        searched = FIn.size();
        if (FIn.size() > (FLoggedOn ? MaxHeaderSize : MaxPreLogonHeaderSize) || !fill())
            return std::nullopt;
    }
}

std::optional<QByteArray> Connection::readBytes(qint64 count)
{
    while (FIn.size() < count)
        if (!fill())
            return std::nullopt;
    QByteArray bytes = FIn.left(count);
    FIn.remove(0, count);
    return bytes;
}

bool Connection::send(const QByteArray &bytes)
{
    std::lock_guard lock(FSendMutex);
    if (FSettings.log) {
        if (FReplyLog.size() < LoggedReplyBytes)
            FReplyLog += bytes.left(LoggedReplyBytes - FReplyLog.size());
        FReplySize += bytes.size();
    }
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    bool waited = false;
    const qint64 window = FSettings.sendTimeoutMs;
    while (left > 0 && !FClosed) {
        const ssize_t n = ::send(FFd, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            left -= n;
            FSlowBytes += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        bool drop = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        if (!drop) {
            // The studio is not taking the bytes as fast as they come. Over each window of
            // the send time-out it must take a minimum, or it is dropped: a trickle of reads
            // must not keep the request (and what it holds) alive.
            waited = true;
            const qint64 now = monotonicMs();
            if (FSlowSince == 0) {
                FSlowSince = now;
                FSlowBytes = 0;
            } else if (window > 0 && now - FSlowSince >= window) {
                drop = FSlowBytes < qint64(FSettings.minSendBytesPerSecond) * window / 1000;
                FSlowSince = now;
                FSlowBytes = 0;
            }
            if (!drop) {
                pollfd pfd{FFd, POLLOUT, 0};
                const qint64 wait = window > 0 ? std::max<qint64>(1, FSlowSince + window - now) : 1000;
                ::poll(&pfd, 1, int(std::min<qint64>(wait, 1000)));
                continue;
            }
        }
        // Gone, or not reading: the connection is dropped and its request ends, so it holds
        // nothing up.
        FClosed = true;
        ::shutdown(FFd, SHUT_RDWR);
        interrupt();
        return false;
    }
    if (!waited)
        FSlowSince = 0; // the studio keeps up again
    return left == 0;
}

void Connection::keep(const QByteArray &piece)
{
    FKept.append(piece);
    FKeptBytes += piece.size();
}

void Connection::sendKept()
{
    QList<QByteArray> pieces;
    pieces.swap(FKept);
    FKeptBytes = 0;
    // Terminal text goes out a piece (a line) at a time, as the studio reads it.
    for (const QByteArray &piece : pieces)
        if (!send(piece))
            return;
}

void Connection::pushFrame(const QByteArray &frame)
{
    {
        std::lock_guard lock(FSendMutex);
        if (FTerminalText) {
            // Inside raw terminal text a frame would be read as text: hold it back.
            FHeld += frame;
            return;
        }
    }
    send(frame);
}

void Connection::writeTerminal(const QByteArray &text)
{
    QList<QByteArray> pieces;
    {
        std::lock_guard lock(FSendMutex);
        if (!FTerminalText)
            return; // the text already ended (a callback came in between); nothing can follow it
        QByteArray clean = text;
        clean.replace('\0', QByteArray()); // a NUL would end the terminal text early
        FTerminalLine += clean;
        // Each line goes out with the CR LF that starts it, as the studio expects a line per read.
        for (qsizetype next; (next = FTerminalLine.indexOf("\r\n", 1)) > 0;) {
            pieces.append(FTerminalLine.left(next));
            FTerminalLine.remove(0, next);
        }
        if (FTerminalLine.size() > MaxTerminalPiece) {
            pieces.append(FTerminalLine);
            FTerminalLine.clear();
        }
    }
    for (const QByteArray &piece : pieces)
        keep(piece);
}

void Connection::endTerminalText(QByteArray &reply)
{
    std::lock_guard lock(FSendMutex);
    if (!FTerminalText)
        return;
    reply.prepend(FTerminalLine + '\0' + FHeld);
    FTerminalLine.clear();
    FHeld.clear();
    FTerminalText = false;
}

std::optional<QByteArray> Connection::callback(const QByteArray &command)
{
    const int id = FNextCallbackId++;
    sendKept(); // what the request wrote comes first
    QByteArray bytes = callbackFrame(TagCallback, id, command);
    endTerminalText(bytes);
    if (!send(bytes))
        return std::nullopt;
    for (;;) {
        const std::optional<QByteArray> header = readHeader();
        int answerId = 0;
        qint64 length = 0;
        if (!header || !header->startsWith(TagCallback) || !parseCallbackHeader(*header, answerId, length)
            || length > MaxArgumentListSize) {
            // Anything but a callback answer here means the studio lost step: drop it.
            shutdown();
            return std::nullopt;
        }
        std::optional<QByteArray> result = readBytes(length);
        if (!result)
            return std::nullopt;
        if (answerId == id)
            return result;
        // A late answer to an earlier callback: skip it.
    }
}

void Connection::notify(const QByteArray &command) { pushFrame(callbackFrame(TagCallback, 0, command)); }

void Connection::serverEvent(const QByteArray &name, const QByteArray &parameters)
{
    pushFrame(callbackFrame(TagServerEvent, 0, TCacheList::Build({TListValue(name), TListValue(parameters)})));
}

void Connection::logReply(const QByteArray &shown)
{
    if (!FSettings.log)
        return;
    QByteArray head;
    qint64 size = 0;
    {
        std::lock_guard lock(FSendMutex);
        head.swap(FReplyLog);
        size = FReplySize;
        FReplySize = 0;
    }
    if (!shown.isNull()) {
        head = shown;
        size = shown.size();
    }
    FSettings.log->reply(FJobNumber, head, size);
}

bool Connection::handleConnect(const QByteArray &header)
{
    // "KV:cr:" namespace, then either nothing (no logon data) or ':' and the logon list's length.
    const QByteArray rest = header.mid(6);
    const qsizetype colon = rest.indexOf(':');
    const QByteArray nameSpace = colon < 0 ? rest : rest.left(colon);
    QList<QByteArray> logon;
    bool haveLogon = false;
    bool wellFormed = true;
    if (colon >= 0) {
        qint64 length = 0;
        wellFormed = parseLength(rest.mid(colon + 1), length) && length <= MaxLogonListSize;
        const std::optional<QByteArray> list = wellFormed ? readBytes(length) : std::nullopt;
        wellFormed = list && decodeArguments(*list, logon);
        haveLogon = wellFormed;
    }
    if (FSettings.log)
        FSettings.log->connectRequest(FJobNumber, header, logon);

    auto refuse = [this](const char *tag) {
        send(headerFrame(tag));
        logReply();
        return false;
    };
    if (FClosed)
        return false; // the socket ended inside the request: nobody to answer
    if (!wellFormed || FHandler)
        return refuse(TagInvalidType);
    if (FSettings.users) {
        const QByteArray user = logon.value(0);
        const QByteArray password = logon.value(1);
        if (!haveLogon || !FSettings.users->verify(user, password))
            return refuse(TagNoSession);
    }
    std::unique_ptr<RequestHandler> handler;
    try {
        handler = FSettings.factory(FJobNumber, nameSpace);
    } catch (const std::exception &) {
        handler.reset();
    }
    if (!handler)
        return refuse(TagNoJob);
    setHandler(std::move(handler));
    // The logon that follows gets its own pre-logon time: the password check may have waited
    // for its turn.
    if (FSettings.preLogonMs > 0)
        FPreLogonDeadline = monotonicMs() + FSettings.preLogonMs;
    FSessionKey = newSessionKey();
    FConnectAccepted = true;
    send(headerFrame(QByteArray(TagOk) + ':' + FSessionKey));
    // The session key is as good as a password until logon: the log shows it masked.
    logReply(headerFrame(QByteArray(TagOk) + ":***"));
    return true;
}

bool Connection::handleLogon(const QByteArray &header)
{
    if (FSettings.log)
        FSettings.log->request(FJobNumber, "lg:***", {});
    const QByteArray key = header.mid(3);
    if (!FHandler || FLoggedOn || !UserTable::equalConstantTime(key, FSessionKey)) {
        send(headerFrame(TagNoSession));
        logReply();
        return false;
    }
    FLoggedOn = true;
    send(headerFrame(QByteArray(TagOk) + ':' + QByteArray::number(FJobNumber)));
    logReply();
    return true;
}

void Connection::handleRequest(const QByteArray &command, const QList<QByteArray> &arguments)
{
    const QByteArray first = arguments.value(0);
    QByteArray reply;
    try {
        if (command == "r" || command == "fl") {
            RequestOutput out(*this, command == "r" ? RequestOutput::Discard : RequestOutput::Rows);
            const QByteArray value = FHandler->evaluate(first, out);
            reply = chunkFrame(value);
            reply = reply.isEmpty() ? headerFrame(TagMaxString) : reply + okFrame();
        } else if (command == "x") {
            RequestOutput out(*this, RequestOutput::Discard);
            FHandler->execute(first, out);
            reply = okFrame();
        } else if (command == "t") {
            RequestOutput out(*this, RequestOutput::Terminal);
            {
                std::lock_guard lock(FSendMutex);
                FTerminalText = true;
            }
            FHandler->execute(first, out);
            reply = okFrame();
        } else if (command == "w") {
            RequestOutput out(*this, RequestOutput::Discard);
            FHandler->setVariable(first, arguments.value(1), out);
            reply = okFrame();
        } else if (command == "k") {
            RequestOutput out(*this, RequestOutput::Discard);
            FHandler->killVariable(first, out);
            reply = okFrame();
        } else if (command == "si") {
            FHandler->setClientAddress(first);
            reply = okFrame();
        } else {
            reply = headerFrame(TagInvalidType);
        }
    } catch (const ObjectScriptError &e) {
        reply = headerFrame(e.text().left(MaxFrameSize - 1));
    } catch (const std::exception &e) {
        // Not an ObjectScript error (the store failed, memory ran out): still one closing frame,
        // so the studio's request ends and the connection stays usable.
        reply = headerFrame(QByteArray("<INTERNAL> ") + QByteArray(e.what()).left(1024));
    } catch (...) {
        reply = headerFrame("<INTERNAL>");
    }
    // The request is over and the server mutex free: what it wrote goes out, then the answer.
    sendKept();
    endTerminalText(reply);
    send(reply);
    logReply();
}

void Connection::run()
{
    while (!FClosed) {
        // The quit request is the only one without a NUL.
        if (FIn.isEmpty() && !fill())
            break;
        while (FIn.size() < 2 && FIn.startsWith('q'))
            if (!fill())
                break;
        if (FIn.startsWith("qt")) {
            if (FSettings.log)
                FSettings.log->request(FJobNumber, "qt", {});
            break;
        }
        const std::optional<QByteArray> header = readHeader();
        if (!header)
            break;
        if (header->startsWith("KV:cr:")) {
            if (!handleConnect(*header))
                break;
            continue;
        }
        if (header->startsWith("lg:")) {
            if (!handleLogon(*header))
                break;
            continue;
        }
        QByteArray command;
        qint64 length = 0;
        if (header->startsWith('<')) {
            // A late callback answer (the studio answers events whose id is 1 or more): skip it.
            // Before logon there was no callback to answer: the socket is closed unread.
            if (!FLoggedOn)
                break;
            int id = 0;
            if (!parseCallbackHeader(*header, id, length) || length > MaxArgumentListSize || !readBytes(length))
                break;
            continue;
        }
        if (!parseRequestHeader(*header, command, length) || length > MaxArgumentListSize) {
            if (FSettings.log)
                FSettings.log->request(FJobNumber, *header, {});
            send(headerFrame(TagInvalidType));
            logReply();
            break;
        }
        if (!FLoggedOn) {
            // Only the connect request and the logon may come first: the socket is closed
            // without reading the request's arguments.
            if (FSettings.log)
                FSettings.log->request(FJobNumber, *header, {});
            send(headerFrame(TagNoSession));
            logReply();
            break;
        }
        const std::optional<QByteArray> list = readBytes(length);
        if (!list)
            break;
        QList<QByteArray> arguments;
        const bool decoded = decodeArguments(*list, arguments);
        if (FSettings.log)
            FSettings.log->request(FJobNumber, *header, arguments);
        if (!decoded) {
            send(headerFrame(TagInvalidType));
            logReply();
            continue;
        }
        handleRequest(command, arguments);
    }
    // The job ends with its connection: its locks go with it.
    setHandler(nullptr);
    FClosed = true;
    ::shutdown(FFd, SHUT_RDWR);
}

} // namespace devserver::wire
