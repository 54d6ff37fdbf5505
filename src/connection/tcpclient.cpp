/*
 * Holds one IPv4 TCP connection, moves bytes over it and reports trouble through callbacks. Open
 * creates the socket, resolves the host and connects; Close takes this down again and may be
 * called in any state. FHandle and FConnected are separate state, because a handle can exist
 * without a connection. A failing system call leaves its reason in errno, which ErrorCheck turns
 * into a table code and Fail hands to OnError, so nothing may change errno in between. Consumed
 * bytes pass through NoteReceived; peeked ones do not, or they would be counted twice.
 */
#include "connection/tcpclient.h"

#include "connection/socketerror.h"
#include "listcodec/tolvanerror.h"

#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

QByteArray dotted(const in_addr &addr)
{
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &addr, text, sizeof text))
        return {};
    return QByteArray(text);
}

// recv() that resumes after a signal.
qint64 recvRetry(int fd, char *buf, qint64 size, int flags)
{
    qint64 r;
    do
        r = ::recv(fd, buf, size_t(size), flags);
    while (r < 0 && errno == EINTR);
    return r;
}

// poll() that resumes after a signal with the time that is left.
int pollOne(int fd, short events, short &revents, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0 || errno != EINTR) {
            revents = p.revents;
            return r;
        }
    }
}

} // namespace

TTcpClient::TTcpClient(QObject *parent) : QObject(parent) {}

TTcpClient::~TTcpClient()
{
    // No handler may raise out of a destructor.
    OnError = nullptr;
    Close();
}

// A handler that raises ends the failing call here. If it returns, or none is set, -1 travels back
// and the caller has to stop by itself, as Open does after each failure.
qint64 TTcpClient::Fail(int code)
{
    if (OnError)
        OnError(code);
    return -1;
}

qint64 TTcpClient::ErrorCheck(qint64 result)
{
    if (result == -1)
        return Fail(SocketErrorFromErrno(errno));
    return result;
}

void TTcpClient::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TTcpClient::Open()
{
    // A failed connect leaves the handle in place. The next Open reuses it and skips the counter
    // reset and OnCreateHandle.
    if (FHandle < 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (ErrorCheck(fd) < 0)
            return;
        FHandle = fd;
        // A new socket has no receive timeout yet. -1 differs from every value SetReceiveTimeout
        // can want (0 or more), so its first call really sets the option.
        FReceiveTimeout = -1;
        FBytesReceived = FBytesSent = 0;
        if (OnCreateHandle)
            OnCreateHandle();
    }
    if (FConnected)
        return;

    const QByteArray host = LookupHostAddr(FRemoteHost);
    if (host.isEmpty())
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(LookupPort(FRemotePort));
    inet_pton(AF_INET, host.constData(), &addr.sin_addr);
    // Linux would take the unspecified address as this host; it names no server.
    if (addr.sin_addr.s_addr == htonl(INADDR_ANY)) {
        Fail(SocketCode::AddressNotAvailable);
        return;
    }

    int r = ::connect(FHandle, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    if (r < 0 && errno == EINTR) {
        // The connection goes on in the background: wait for it and read its outcome.
        short revents = 0;
        pollOne(FHandle, POLLOUT, revents, -1);
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(FHandle, SOL_SOCKET, SO_ERROR, &err, &len);
        r = err ? -1 : 0;
        // getsockopt delivers the outcome in err, while ErrorCheck below reads errno, so it is
        // copied over.
        errno = err;
    }
    FConnected = r == 0;
    if (!FConnected) {
        ErrorCheck(-1);
        return;
    }
    // Requests and replies are small and answered at once: do not hold them back.
    const int one = 1;
    ::setsockopt(FHandle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Must follow the setting of FConnected, since ApplyBlockMode does nothing without a
    // connection. A mode chosen before Open takes effect here.
    if (FBlockMode == TBlockMode::bmNonBlocking)
        ApplyBlockMode();
    if (OnConnect)
        OnConnect();
}

void TTcpClient::Close()
{
    if (FConnected) {
        // Cleared before the handler runs, so that a Close called from OnDisconnect skips this
        // block and does not notify twice.
        FConnected = false;
        // A peer that already reset the connection makes shutdown fail; the socket closes anyway.
        ::shutdown(FHandle, SHUT_RDWR);
        if (OnDisconnect)
            OnDisconnect();
    }
    if (FHandle >= 0) {
        // The notifier goes before the descriptor: after close the system may give the same number
        // to another file, which the notifier would then watch.
        delete FReadNotifier;
        FReadNotifier = nullptr;
        ::close(FHandle);
        FHandle = -1;
        if (OnDestroyHandle)
            OnDestroyHandle();
    }
}

void TTcpClient::SetRemoteHost(const QString &host)
{
    if (host == FRemoteHost)
        return;
    Close();
    FRemoteHost = host;
}

void TTcpClient::SetRemotePort(const QString &port)
{
    if (port == FRemotePort)
        return;
    Close();
    FRemotePort = port;
}

void TTcpClient::SetBlockMode(TBlockMode mode)
{
    if (mode == FBlockMode)
        return;
    FBlockMode = mode;
    if (FHandle >= 0)
        ApplyBlockMode();
}

void TTcpClient::ApplyBlockMode()
{
    // Blocking mode needs nothing here: a notification that still comes is switched off then.
    if (FBlockMode != TBlockMode::bmNonBlocking || !FConnected)
        return;
    if (!FReadNotifier) {
        FReadNotifier = new QSocketNotifier(qintptr(FHandle), QSocketNotifier::Read, this);
        connect(FReadNotifier, &QSocketNotifier::activated, this, &TTcpClient::ReadNotified);
    }
    if (!FReadNotifier->isEnabled())
        FReadNotifier->setEnabled(true);
}

void TTcpClient::ReadNotified()
{
    if (FBlockMode == TBlockMode::bmBlocking) {
        // The notifier fires again for as long as bytes wait unread, so leaving it on would keep
        // the event loop busy during blocking use. Switching back to non-blocking mode enables it
        // through ApplyBlockMode.
        FReadNotifier->setEnabled(false);
        return;
    }
    if (OnReadNotify)
        OnReadNotify();
}

bool TTcpClient::SetReceiveTimeout(int timeoutMs)
{
    // SO_RCVTIMEO takes zero as no limit, so a negative time becomes 0 and a time of 0 becomes 1
    // ms. 2500 is split below into 2 s and 500000 microseconds.
    const int wanted = timeoutMs < 0 ? 0 : std::max(timeoutMs, 1);
    if (wanted == FReceiveTimeout)
        return true;
    timeval tv{};
    tv.tv_sec = wanted / 1000;
    tv.tv_usec = (wanted % 1000) * 1000;
    if (::setsockopt(FHandle, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0)
        return ErrorCheck(-1) >= 0;
    FReceiveTimeout = wanted;
    return true;
}

qint64 TTcpClient::ReceiveWithin(char *buf, qint64 size, int timeoutMs)
{
    if (!SetReceiveTimeout(timeoutMs))
        return -1;
    const qint64 r = recvRetry(FHandle, buf, size, 0);
    // Running out of time shows as EAGAIN and leaves before ErrorCheck, so OnError is not called
    // for it.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return -1;
    return NoteReceived(buf, ErrorCheck(r));
}

qint64 TTcpClient::NoteReceived(const char *buf, qint64 n)
{
    if (n < 0)
        return -1;
    if (OnReceive)
        OnReceive(buf, n);
    FBytesReceived += n;
    return n;
}

qint64 TTcpClient::ReceiveBuf(char *buf, qint64 size, int flags)
{
    return NoteReceived(buf, ErrorCheck(recvRetry(FHandle, buf, size, flags)));
}

qint64 TTcpClient::PeekBuf(char *buf, qint64 size) { return ErrorCheck(recvRetry(FHandle, buf, size, MSG_PEEK)); }

QByteArray TTcpClient::ReceiveAvailable()
{
    int count = 0;
    // The count is 0 for a quiet connection and for one the peer has closed, so an empty result
    // does not tell them apart. With a count above 0 the recv below finds bytes waiting and does
    // not block.
    if (FHandle < 0 || ::ioctl(FHandle, FIONREAD, &count) < 0 || count <= 0)
        return {};
    QByteArray data(count, Qt::Uninitialized);
    const qint64 r = recvRetry(FHandle, data.data(), count, 0);
    if (r <= 0)
        return {};
    data.resize(r);
    NoteReceived(data.constData(), r);
    return data;
}

qint64 TTcpClient::SendBuf(const char *buf, qint64 len)
{
    if (OnSend)
        OnSend(buf, len);
    qint64 done = 0;
    while (done < len) {
        // send may take only a part: if it accepts 600 of 1000 bytes, the next round sends 400
        // from buf + 600. MSG_NOSIGNAL turns a broken connection into an EPIPE error; SIGPIPE
        // would by default end the process.
        const qint64 r = ::send(FHandle, buf + done, size_t(len - done), MSG_NOSIGNAL);
        if (r >= 0) {
            done += r;
            continue;
        }
        if (errno == EINTR)
            continue;
        FBytesSent += done;
        return ErrorCheck(-1);
    }
    FBytesSent += done;
    return done;
}

bool TTcpClient::Select(bool *readReady, bool *writeReady, bool *exceptFlag, int timeoutMs)
{
    short events = 0;
    if (readReady)
        events |= POLLIN;
    if (writeReady)
        events |= POLLOUT;
    if (exceptFlag)
        events |= POLLPRI;
    short revents = 0;
    int r = pollOne(FHandle, events, revents, timeoutMs < 0 ? -1 : timeoutMs);
    try {
        // An ETolvanException raised by OnError stops here and becomes false; the caller's flags
        // then keep their old values.
        r = int(ErrorCheck(r));
    } catch (const ETolvanException &) {
        return false;
    }
    // A closed or failed connection reads as readable: the next receive reports it.
    if (readReady)
        *readReady = revents & (POLLIN | POLLHUP | POLLERR);
    if (writeReady)
        *writeReady = revents & (POLLOUT | POLLERR);
    if (exceptFlag)
        *exceptFlag = revents & (POLLPRI | POLLERR);
    return r > 0;
}

bool TTcpClient::WaitForData(int timeoutMs)
{
    // A closed connection also polls as readable, but the peek then returns 0 instead of 1. The
    // peeked byte stays in the socket for the next receive.
    bool readable = false, failed = false;
    if (!Select(&readable, nullptr, &failed, timeoutMs) || !readable || failed)
        return false;
    char c;
    return PeekBuf(&c, 1) == 1;
}

QByteArray TTcpClient::LocalAddress() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (FHandle < 0 || !FConnected || ::getsockname(FHandle, reinterpret_cast<sockaddr *>(&addr), &len) < 0
        || addr.sin_family != AF_INET)
        return {};
    return dotted(addr.sin_addr);
}

QByteArray TTcpClient::LocalHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) < 0)
        return {};
    return QByteArray(name);
}

QByteArray TTcpClient::LocalHostAddr() { return LookupHostAddr(QString::fromLocal8Bit(LocalHostName())); }

QByteArray TTcpClient::LookupHostAddr(const QString &name)
{
    if (name.isEmpty()) {
        Fail(SocketCode::HostNotFound);
        return {};
    }
    const QByteArray host = name.toLocal8Bit();
    if (name.at(0).isDigit()) {
        in_addr addr{};
        if (inet_pton(AF_INET, host.constData(), &addr) == 1)
            return dotted(addr);
        Fail(SocketCode::HostNotFound);
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        Fail(SocketErrorFromResolver(rc != 0 ? rc : EAI_NONAME));
        return {};
    }
    const QByteArray text = dotted(reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr);
    ::freeaddrinfo(found);
    return text;
}

quint16 TTcpClient::LookupPort(const QString &service)
{
    bool ok = false;
    const uint n = service.toUInt(&ok);
    // "1972" gives 1972 and "70000", being out of range, gives 0. Other text is looked up as a
    // service name, whose port arrives in network byte order.
    if (ok)
        return n <= 65535 ? quint16(n) : 0;
    if (service.isEmpty())
        return 0;
    const servent *s = ::getservbyname(service.toLatin1().constData(), nullptr);
    return s ? ntohs(quint16(s->s_port)) : 0;
}
