#pragma once

#include "support/fakelistener.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

// A TCP proxy on 127.0.0.1 for one connection to a port of this host that counts the client's
// requests and can drop the connection after a given one, as a network that fails in the middle
// of an operation. The studio sends one request and waits for the whole answer before the next,
// so a request is counted at the first client bytes after the server last sent some (or at the
// start). When the count would pass the cut, both sockets are closed and those bytes never reach
// the server: the requests up to the cut were answered, the rest never ran. Once its connection
// is in, the proxy refuses any other, so a client that reconnects learns at once that it cannot.
class CutProxy
{
public:
    explicit CutProxy(quint16 targetPort);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    // The port to connect to; 0 when the proxy could not listen.
    quint16 port() const { return FServe.port(); }
    // Requests passed on so far (the connect and logon count too).
    int requests() const { return FRequests; }
    // Drops the connection when the client starts the request after request number `last`
    // (counted as requests() counts); a negative number never cuts.
    void cutAfter(int last) { FCutAfter = last; }
    // The connection was dropped by a cut.
    bool cut() const { return FCut; }
    // Called on the proxy's thread as each request starts, before its first bytes are passed on,
    // with its number (as requests() counts it) and those bytes: a test kills the server there.
    // Set it before the client connects.
    void onRequest(std::function<void(int request, const QByteArray &firstBytes)> hook) { FOnRequest = std::move(hook); }

private:
    void run();

    quint16 FTarget;
    std::atomic<int> FRequests{0};
    std::atomic<int> FCutAfter{-1};
    std::atomic<bool> FCut{false};
    std::function<void(int, const QByteArray &)> FOnRequest;
    LoopbackServerThread FServe; // last: stopped before the rest goes
};

} // namespace testsupport
