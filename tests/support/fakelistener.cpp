#include "support/fakelistener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

qint64 msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

// A field that a kind of step does not use stays empty or 0; runScript() reads only those its kind
// needs.
Step expect(const QByteArray &bytes, int timeoutMs) { return {Step::Expect, bytes, timeoutMs}; }
Step send(const QByteArray &bytes) { return {Step::Send, bytes, 0}; }
Step sleep(int ms) { return {Step::Sleep, {}, ms}; }
Step close() { return {Step::Close, {}, 0}; }
Step expectClosed(int timeoutMs) { return {Step::ExpectClosed, {}, timeoutMs}; }

// Offsets count from the start of bytes and must ascend, as each piece is cut - from long.
// "abcdef" with cuts {2, 4} gives send "ab", sleep, send "cd", sleep, send "ef".
QList<Step> splitSend(const QByteArray &bytes, const QList<int> &cuts, int delayMs)
{
    QList<Step> steps;
    int from = 0;
    for (int cut : cuts) {
        steps.append(send(bytes.mid(from, cut - from)));
        steps.append(sleep(delayMs));
        from = cut;
    }
    steps.append(send(bytes.mid(from)));
    return steps;
}

LoopbackServerThread::~LoopbackServerThread()
{
    // Set before the wake byte is written, so that a thread woken by it already finds stopping()
    // true.
    FStop = true;
    if (FWakePipe[1] >= 0)
        (void)::write(FWakePipe[1], "x", 1);
    // Not joinable when start() was never called or failed.
    if (FThread.joinable())
        FThread.join();
    // Closed only after the join: the thread may still be polling these descriptors until then.
    for (int fd : {FListenFd, FWakePipe[0], FWakePipe[1]})
        if (fd >= 0)
            ::close(fd);
}

bool LoopbackServerThread::start(std::function<void()> run, int backlog)
{
    FListenFd = ListenOnLoopback(&FPort, backlog);
    // The port is reset because ListenOnLoopback() has already filled it in when only the pipe
    // fails; the listening socket is left to the destructor.
    if (FListenFd < 0 || ::pipe2(FWakePipe, O_CLOEXEC) < 0) {
        FPort = 0;
        return false;
    }
    // Started last, so that run finds the port, socket and pipe already set.
    FThread = std::thread(std::move(run));
    return true;
}

int ConnectToLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One send may take only part of the data: of 10 bytes, if 6 go out first, the next call starts at
// offset 6 with 4 left. Empty input succeeds without touching the socket.
bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
        // default end the test process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

int ListenOnLoopback(quint16 *port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(*port);
    socklen_t len = sizeof addr;
    // Must be set before bind: it lets a port be taken again while old connections on it linger in
    // TIME_WAIT.
    const int reuse = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // When port 0 was asked for, getsockname() is what tells the port the kernel chose. On success
    // the caller owns the socket.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 || ::listen(fd, backlog) < 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) < 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// The backslash is escaped too, so that a literal one cannot be mistaken for an escape: the bytes
// 'a', newline, backslash become a\x0a\x5c.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    for (char ch : bytes) {
        const uchar c = uchar(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out.append(ch);
        else
            out.append("\\x").append(QByteArray::number(c, 16).rightJustified(2, '0'));
    }
    return out;
}

FakeListener::FakeListener(QList<QList<Step>> scripts, quint16 port) : FScripts(std::move(scripts)), FPort(port)
{
    // Listening before the thread starts means port() is valid once the constructor returns, and
    // early clients queue in the backlog.
    FListenFd = ListenOnLoopback(&FPort);
    FThread = std::thread([this] { run(); });
}

// May block for the rest of a running Sleep step, since FStop is tested between steps and between
// short polls.
FakeListener::~FakeListener()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    ::close(FListenFd);
}

bool FakeListener::wait(int timeoutMs)
{
    std::unique_lock lock(FMutex);
    return FDoneCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FDone; });
}

QStringList FakeListener::errors() const
{
    std::lock_guard lock(FMutex);
    return FErrors;
}

QByteArray FakeListener::received(int connection) const
{
    std::lock_guard lock(FMutex);
    if (connection >= 0)
        return connection < int(FReceived.size()) ? FReceived[size_t(connection)] : QByteArray();
    QByteArray all;
    for (const QByteArray &r : FReceived)
        all += r;
    return all;
}

// Counts accepted connections, even silent ones: run() adds an entry on accept.
int FakeListener::connectionCount() const
{
    std::lock_guard lock(FMutex);
    return int(FReceived.size());
}

void FakeListener::record(int index, const char *data, qsizetype n)
{
    std::lock_guard lock(FMutex);
    FReceived[size_t(index)].append(data, n);
}

void FakeListener::fail(int index, int step, const QString &what)
{
    std::lock_guard lock(FMutex);
    // The text goes in last, so that a "%1" among the received bytes is not taken for a
    // placeholder.
    FErrors.append(QStringLiteral("connection %1, step %2: %3").arg(index).arg(step).arg(what));
}

// The time-out covers the whole read, not each piece. On failure got keeps what did arrive, for
// the error message.
bool FakeListener::readExact(int index, int fd, qsizetype n, int timeoutMs, QByteArray &got)
{
    const auto t0 = std::chrono::steady_clock::now();
    got.clear();
    while (got.size() < n && !FStop) {
        pollfd p{fd, POLLIN, 0};
        const int left = int(timeoutMs - msSince(t0));
        if (left <= 0)
            return false;
        // Waits in slices of at most 50 ms to notice FStop: with 120 ms left, about 50, 50 and 20.
        if (::poll(&p, 1, std::min(left, 50)) <= 0)
            continue;
        char buf[65536];
        // Never asks for more than is missing, so that bytes beyond n stay in the socket for the
        // next step.
        const qsizetype want = std::min<qsizetype>(n - got.size(), qsizetype(sizeof buf));
        const ssize_t r = ::recv(fd, buf, size_t(want), 0);
        if (r <= 0)
            return false;
        record(index, buf, r);
        got.append(buf, r);
    }
    return got.size() == n;
}

// True means the connection stays open and run() keeps recording it; false means run() closes it,
// after a Close or ExpectClosed step or a mismatch. Steps after that point are not played.
bool FakeListener::runScript(int index, int fd)
{
    const QList<Step> &script = FScripts[index];
    for (int i = 0; i < script.size() && !FStop; ++i) {
        const Step &s = script[i];
        switch (s.kind) {
        case Step::Expect: {
            QByteArray got;
            if (!readExact(index, fd, s.bytes.size(), s.ms, got) || got != s.bytes) {
                fail(index, i,
                     QStringLiteral("expected \"%1\", got \"%2\"")
                         .arg(QString::fromLatin1(escaped(s.bytes)), QString::fromLatin1(escaped(got))));
                return false;
            }
            break;
        }
        case Step::Send:
            // The peer may have gone away on purpose (late frames after its time-out).
            ::send(fd, s.bytes.constData(), size_t(s.bytes.size()), MSG_NOSIGNAL);
            break;
        case Step::Sleep:
            std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
            break;
        case Step::Close:
            return false;
        case Step::ExpectClosed: {
            const auto t0 = std::chrono::steady_clock::now();
            QByteArray extra;
            bool closed = false;
            while (!closed && msSince(t0) < s.ms && !FStop) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                char buf[4096];
                const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
                // An orderly close (0) and an error such as a reset (-1) both count as closed.
                if (r <= 0) {
                    closed = true;
                } else {
                    record(index, buf, r);
                    extra.append(buf, r);
                }
            }
            if (!extra.isEmpty())
                fail(index, i, QStringLiteral("unexpected bytes \"%1\"").arg(QString::fromLatin1(escaped(extra))));
            if (!closed)
                fail(index, i, QStringLiteral("the peer did not close the connection"));
            return false;
        }
        }
    }
    return true;
}

// Scripts run one at a time on this thread, so bytes on connections left open wait in the kernel
// until the current script returns.
void FakeListener::run()
{
    // Connections whose script ended without closing them: (socket, connection index).
    std::vector<std::pair<int, int>> open;
    int next = 0;
    // With no scripts no accept would ever set FDone, and wait() would run into its time-out.
    if (FScripts.isEmpty()) {
        std::lock_guard lock(FMutex);
        FDone = true;
        FDoneCv.notify_all();
    }
    while (!FStop) {
        std::vector<pollfd> fds;
        // Once each script has its connection the listening socket is no longer polled, and
        // further clients are not accepted.
        if (next < FScripts.size())
            fds.push_back({FListenFd, POLLIN, 0});
        for (const auto &o : open)
            fds.push_back({o.first, POLLIN, 0});
        if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (p.fd == FListenFd) {
                const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                // Without Nagle's delay small pieces leave at once, which splitSend() needs to
                // keep them apart.
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                const int index = next++;
                {
                    // The entry must exist before runScript(), as record() indexes it; the lock is
                    // needed because resizing can move the arrays a test is reading.
                    std::lock_guard lock(FMutex);
                    FReceived.resize(size_t(next));
                }
                if (runScript(index, fd))
                    open.emplace_back(fd, index);
                else
                    ::close(fd);
                // Scripts do not overlap, so the end of the last one accepted means all have
                // ended. The loop still goes on, to record bytes on open connections.
                if (next == FScripts.size()) {
                    std::lock_guard lock(FMutex);
                    FDone = true;
                    FDoneCv.notify_all();
                }
                continue;
            }
            const auto it = std::find_if(open.begin(), open.end(), [&](const auto &o) { return o.first == p.fd; });
            if (it == open.end())
                continue;
            char buf[4096];
            const ssize_t r = ::recv(p.fd, buf, sizeof buf, 0);
            // A closed peer must leave open, or poll would report its socket again on every pass.
            if (r > 0) {
                record(it->second, buf, r);
            } else {
                ::close(p.fd);
                open.erase(it);
            }
        }
    }
    for (const auto &o : open)
        ::close(o.first);
}

} // namespace testsupport
