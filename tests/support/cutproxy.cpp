/*
 * Relays bytes between one accepted client and one connection to the target port, on the thread
 * started by the constructor. The thread sleeps in poll until a socket or the wake descriptor has
 * something, and a flag for who spoke last turns the byte stream into counted requests. The
 * counters are atomic because the test's thread reads and sets them while the relay runs.
 */
#include "support/cutproxy.h"

#include "support/fakelistener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

CutProxy::CutProxy(quint16 targetPort) : FTarget(targetPort)
{
    FServe.start([this] { run(); }, 1);
}

CutProxy::~CutProxy() = default;

void CutProxy::run()
{
    int client = -1;
    {
        pollfd fds[2] = {{FServe.listenFd(), POLLIN, 0}, {FServe.wakeFd(), POLLIN, 0}};
        while (!FServe.stopping() && client < 0) {
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            client = ::accept4(FServe.listenFd(), nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    // One connection only: a client that connects again after a cut (or a killed server) is
    // refused at once instead of waiting out its time-out in the backlog.
    ::shutdown(FServe.listenFd(), SHUT_RDWR);
    const int server = ConnectToLoopback(FTarget);
    bool serverSpokeLast = true; // the first client bytes start a request
    char buffer[65536];
    while (!FServe.stopping() && server >= 0) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {FServe.wakeFd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0)
            continue;
        if (fds[2].revents)
            break;
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (serverSpokeLast) {
                const int cut = FCutAfter;
                // With cutAfter(2), requests 1 and 2 find counts of 0 and 1 and pass; the first
                // bytes of the third find 2 >= 2 and are dropped. With cutAfter(0) not even the
                // first request passes.
                if (cut >= 0 && FRequests >= cut) {
                    FCut = true;
                    break;
                }
                // Counted before the hook runs, so the first request is reported as 1. Further
                // chunks of the same request skip this block, as the server has not spoken in
                // between.
                ++FRequests;
                serverSpokeLast = false;
                if (FOnRequest)
                    FOnRequest(FRequests, QByteArray(buffer, n));
            }
            if (!WriteAll(server, QByteArray(buffer, n)))
                break;
        }
        if (fds[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            serverSpokeLast = true;
            if (!WriteAll(client, QByteArray(buffer, n)))
                break;
        }
    }
    // When the target could not be reached, server is -1 and the relay loop never ran; the client
    // is still closed here, so it sees its connection drop.
    for (int fd : {client, server})
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
}

} // namespace testsupport
