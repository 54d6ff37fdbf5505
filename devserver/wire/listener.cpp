#include "devserver/wire/listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <tuple>

namespace devserver::wire {

namespace {

QByteArray numericHost(const sockaddr *address, socklen_t length)
{
    char host[NI_MAXHOST] = {};
    if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QByteArray(host);
}

} // namespace

Listener::Listener(Options options) : FOptions(std::move(options))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        FWakeRead = fds[0];
        FWakeWrite = fds[1];
    }
}

Listener::~Listener()
{
    // Every connection thread refers to this object; wait for all of them. A job that does not
    // end is the caller's to handle before this point (see unfinishedConnections).
    {
        std::lock_guard lock(FMutex);
        for (Slot &slot : FSlots)
            slot.connection->shutdown();
    }
    for (Slot &slot : FSlots)
        if (slot.thread.joinable())
            slot.thread.join();
    if (FListenFd >= 0)
        ::close(FListenFd);
    if (FWakeRead >= 0)
        ::close(FWakeRead);
    if (FWakeWrite >= 0)
        ::close(FWakeWrite);
}

bool Listener::isLoopback(const QByteArray &numericAddress)
{
    in_addr v4{};
    if (inet_pton(AF_INET, numericAddress.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, numericAddress.constData(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

bool Listener::listen(QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (FWakeRead < 0)
        return fail(QStringLiteral("cannot make the stop pipe: %1").arg(QString::fromLocal8Bit(strerror(errno))));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(FOptions.port);
    const int rc = getaddrinfo(FOptions.bindAddress.constData(), service.constData(), &hints, &found);
    if (rc != 0)
        return fail(QStringLiteral("cannot resolve %1: %2")
                        .arg(QString::fromLocal8Bit(FOptions.bindAddress), QString::fromLocal8Bit(gai_strerror(rc))));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, freeaddrinfo);

    const QByteArray numeric = numericHost(found->ai_addr, found->ai_addrlen);
    if (!FOptions.users && !isLoopback(numeric))
        return fail(QStringLiteral("refusing to listen on %1 without --users: any login would be accepted")
                        .arg(QString::fromLocal8Bit(numeric)));

    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0)
        return fail(QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(QString::fromLocal8Bit(numeric))
                        .arg(FOptions.port)
                        .arg(reason));
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    FPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    FAddress = numeric;
    FListenFd = fd;
    return true;
}

void Listener::stop()
{
    const char byte = 's';
    if (FWakeWrite >= 0) {
        [[maybe_unused]] ssize_t n = ::write(FWakeWrite, &byte, 1);
    }
}

int Listener::reap()
{
    std::lock_guard lock(FMutex);
    int running = 0;
    for (auto it = FSlots.begin(); it != FSlots.end();) {
        if (it->done) {
            it->thread.join();
            it = FSlots.erase(it);
        } else {
            ++running;
            ++it;
        }
    }
    return running;
}

void Listener::configureAccepted(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Probe after a minute of silence, every ten seconds, three times: a vanished peer is
    // known within about 90 seconds.
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    const int idle = 60, interval = 10, count = 3;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

void Listener::accept()
{
    sockaddr_storage peerAddress{};
    socklen_t peerLength = sizeof peerAddress;
    const int fd = ::accept4(FListenFd, reinterpret_cast<sockaddr *>(&peerAddress), &peerLength, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            FAcceptPausedUntil = monotonicMs() + 50; // let connections end and be reaped
        return;
    }
    const QByteArray peer = numericHost(reinterpret_cast<const sockaddr *>(&peerAddress), peerLength);
    std::lock_guard lock(FMutex);
    int running = 0, preLogon = 0;
    std::map<QByteArray, int> preLogonAt; // connections not logged on, per address
    for (const Slot &slot : FSlots) {
        // A stranger dropped for a newer one is on its way out and holds no place, though its
        // thread may not have ended yet.
        if (slot.done || slot.dropped)
            continue;
        ++running;
        if (!slot.connection->loggedOn()) {
            ++preLogon;
            ++preLogonAt[slot.peer];
        }
    }
    if (running >= FOptions.maxConnections) {
        ::close(fd); // refused: the peer sees the connection end at once
        return;
    }
    // Users who logged on keep their places: only strangers count against the pre-logon caps,
    // and a full cap closes a stranger to let the new one in (see evictionFor), or else the new
    // one.
    const int here = preLogonAt[peer] + 1;
    if (here > FOptions.maxPreLogonPerAddress || preLogon >= FOptions.maxPreLogon) {
        Slot *victim = evictionFor(peer, here, preLogonAt);
        if (!victim) {
            ::close(fd);
            return;
        }
        victim->dropped = true;
        victim->connection->shutdown();
    }
    configureAccepted(fd);
    auto connection = std::make_shared<Connection>(
        fd, FNextJob++,
        Connection::Settings{FOptions.factory, FOptions.users, FOptions.log, FOptions.preLogonMs,
                             FOptions.preLogonSilentMs, FOptions.sendTimeoutMs, FOptions.minSendBytesPerSecond});
    Slot &slot = FSlots.emplace_back();
    slot.connection = connection;
    slot.peer = peer;
    slot.thread = std::thread([this, connection, &slot] {
        connection->run();
        std::lock_guard ending(FMutex);
        slot.done = true;
        FSlotDone.notify_all();
    });
}

Listener::Slot *Listener::evictionFor(const QByteArray &peer, int here, const std::map<QByteArray, int> &preLogonAt)
{
    // The place is taken from the address holding the most connections not logged on, the new
    // one's own first when it holds as many (over its own cap, only its own): a client that
    // holds few, such as a slow user's studio waiting for its first bytes, is never cut while
    // strangers cycle many. Nor is one whose connect request was accepted: it has its time to
    // log on. Of an address, the oldest that has sent nothing goes first, else the oldest.
    const bool ownOnly = here > FOptions.maxPreLogonPerAddress;
    const auto heldBy = [&](const QByteArray &address) {
        if (address == peer)
            return here;
        const auto it = preLogonAt.find(address);
        return it == preLogonAt.end() ? 0 : it->second;
    };
    Slot *victim = nullptr;
    std::tuple<int, bool, bool> best;
    for (Slot &slot : FSlots) { // oldest first: a later one must rank higher to be chosen
        if (slot.done || slot.dropped || slot.connection->loggedOn() || slot.connection->connectAccepted())
            continue;
        const int held = heldBy(slot.peer);
        if (slot.peer != peer && (ownOnly || held < here))
            continue;
        const auto ranked = std::tuple(held, slot.peer == peer, !slot.connection->heardFrom());
        if (!victim || ranked > best) {
            victim = &slot;
            best = ranked;
        }
    }
    return victim;
}

void Listener::interruptGone(const std::vector<pollfd> &fds, const std::vector<std::shared_ptr<Connection>> &watched)
{
    std::lock_guard lock(FMutex);
    for (size_t i = 0; i < watched.size(); ++i) {
        if (!(fds[i + 2].revents & (POLLRDHUP | POLLHUP | POLLERR)))
            continue;
        watched[i]->interrupt();
        for (Slot &slot : FSlots)
            if (slot.connection == watched[i])
                slot.interrupted = true;
    }
}

void Listener::run()
{
    if (FListenFd < 0)
        return;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Connection>> watched;
    for (;;) {
        // Every pass: ended connections give their descriptors back, also when accept fails.
        reap();
        fds.assign({{FListenFd, POLLIN, 0}, {FWakeRead, POLLIN, 0}});
        watched.clear();
        {
            // A peer that closes while its request runs (an endless loop, a LOCK wait) is
            // noticed here; the request is interrupted so the job ends and frees its locks.
            std::lock_guard lock(FMutex);
            for (const Slot &slot : FSlots) {
                if (slot.done || slot.interrupted)
                    continue;
                fds.push_back({slot.connection->fd(), POLLRDHUP, 0});
                watched.push_back(slot.connection);
            }
        }
        const qint64 paused = FAcceptPausedUntil - monotonicMs();
        if (paused > 0)
            fds[0].events = 0;
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), paused > 0 ? int(paused) : 250);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        if (ready > 0)
            interruptGone(fds, watched);
        if (fds[0].revents & POLLIN)
            accept();
    }

    ::close(FListenFd);
    FListenFd = -1;
    {
        std::unique_lock lock(FMutex);
        for (Slot &slot : FSlots)
            slot.connection->shutdown();
        FSlotDone.wait_for(lock, std::chrono::milliseconds(FOptions.stopGraceMs), [this] {
            for (const Slot &slot : FSlots)
                if (!slot.done)
                    return false;
            return true;
        });
    }
    const int unfinished = reap();
    std::lock_guard lock(FMutex);
    FUnfinished = unfinished;
}

int Listener::unfinishedConnections() const
{
    std::lock_guard lock(FMutex);
    return FUnfinished;
}

void Listener::broadcastEvent(const QByteArray &name, const QByteArray &parameters)
{
    // Sent outside the lock: a studio that does not read must not hold up the accept loop.
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(FMutex);
        for (Slot &slot : FSlots)
            if (!slot.done && slot.connection->loggedOn())
                targets.push_back(slot.connection);
    }
    for (const auto &connection : targets)
        connection->serverEvent(name, parameters);
}

} // namespace devserver::wire
