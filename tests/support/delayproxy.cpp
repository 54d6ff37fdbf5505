/*
 * Runs all proxied connections on one thread, in a loop that first delivers the chunks that are
 * due, then drops dead links, and then polls for new bytes and new clients. Each chunk read is
 * stamped with its delivery time and queued in its direction, and the earliest stamp decides how
 * long poll may sleep. Closing travels through the same structures: an ended direction is shut
 * down only after its queue has drained.
 */
#include "support/delayproxy.h"

#include "support/fakelistener.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

struct Pending
{
    Clock::time_point due;
    QByteArray bytes;
};

// One direction of a proxied connection: bytes read from `from`, written to `to` when due.
struct Direction
{
    int from = -1;
    int to = -1;
    std::deque<Pending> queue;
    bool ended = false; // `from` closed: shut `to` down once the queue is empty
    bool shutDown = false;
};

// The two directions share one pair of sockets, each reading the descriptor the other writes.
// Closing both `from` descriptors therefore closes each socket exactly once.
struct Link
{
    Direction up; // client to server
    Direction down; // server to client
    bool dead = false;
};

// Turns off Nagle's algorithm, which could hold back small writes and add waiting time on top of
// the configured delay.
void NoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}


} // namespace

DelayProxy::DelayProxy(quint16 targetPort, int delayMs) : FTarget(targetPort), FDelayMs(delayMs)
{
    FServe.start([this] { run(); });
}

DelayProxy::~DelayProxy() = default;

void DelayProxy::run()
{
    std::vector<std::unique_ptr<Link>> links;
    const auto delay = std::chrono::milliseconds(FDelayMs);
    char buffer[65536];
    while (!FServe.stopping()) {
        // Deliver what is due, and find when the next delivery is.
        const Clock::time_point now = Clock::now();
        // With nothing queued the loop still wakes once a second; a queued chunk can only shorten
        // that.
        Clock::time_point next = now + std::chrono::seconds(1);
        for (auto &link : links) {
            for (Direction *d : {&link->up, &link->down}) {
                // The delay is the same for every chunk, so the front of the queue is the earliest
                // due and the chunks behind it need no look.
                while (!d->queue.empty() && d->queue.front().due <= now) {
                    if (!WriteAll(d->to, d->queue.front().bytes))
                        link->dead = true;
                    d->queue.pop_front();
                }
                if (!d->queue.empty())
                    next = std::min(next, d->queue.front().due);
                else if (d->ended && !d->shutDown) {
                    ::shutdown(d->to, SHUT_WR);
                    // Only the writing side is shut, so the other direction can still carry an
                    // answer. The link dies once both directions are shut down.
                    d->shutDown = true;
                }
            }
            if (link->up.shutDown && link->down.shutDown)
                link->dead = true;
        }
        // Dead links go before the poll list is built, because `readers` holds plain pointers into
        // the links for the rest of this turn.
        for (auto it = links.begin(); it != links.end();) {
            if ((*it)->dead) {
                ::close((*it)->up.from);
                ::close((*it)->down.from);
                it = links.erase(it);
            } else {
                ++it;
            }
        }

        std::vector<pollfd> fds{{FServe.listenFd(), POLLIN, 0}, {FServe.wakeFd(), POLLIN, 0}};
        std::vector<Direction *> readers;
        for (auto &link : links)
            for (Direction *d : {&link->up, &link->down})
                if (!d->ended) {
                    // An ended direction is left out: at end of stream its socket stays readable,
                    // and poll would return at once over and over.
                    fds.push_back({d->from, POLLIN, 0});
                    readers.push_back(d);
                }
        // Rounded down to whole milliseconds and held at zero or above, since a negative time-out
        // would make poll wait without limit.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        if (::poll(fds.data(), nfds_t(fds.size()), int(std::max<qint64>(0, wait))) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(FServe.listenFd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ConnectToLoopback(FTarget);
                if (server < 0) {
                    ::close(client);
                } else {
                    NoDelay(client);
                    NoDelay(server);
                    auto link = std::make_unique<Link>();
                    link->up.from = link->down.to = client;
                    link->up.to = link->down.from = server;
                    // The new link is first polled on the next turn. Links are held by pointer, so
                    // growth of this vector does not move the directions `readers` points to.
                    links.push_back(std::move(link));
                }
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // The first two poll entries are the listening and wake descriptors, so entry 2
            // belongs to reader 0.
            Direction *d = readers[i - 2];
            const ssize_t n = ::recv(d->from, buffer, sizeof buffer, 0);
            if (n > 0)
                d->queue.push_back({Clock::now() + delay, QByteArray(buffer, n)});
            else if (n == 0 || errno != EINTR)
                d->ended = true;
        }
    }
    for (auto &link : links) {
        ::close(link->up.from);
        ::close(link->down.from);
    }
}

} // namespace testsupport
