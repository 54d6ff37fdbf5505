#pragma once

#include "support/fakelistener.h"

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace testsupport {

// A TCP proxy on 127.0.0.1 that forwards every connection to a port of this host, holding the
// bytes of both directions for a fixed delay before passing them on: a network link with that
// one-way latency, for measuring how many round trips an operation costs in time. Bytes keep
// their order; a side that closes closes the other once what it sent has been delivered.
class DelayProxy
{
public:
    DelayProxy(quint16 targetPort, int delayMs);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    // The port to connect to; 0 when the proxy could not listen.
    quint16 port() const { return FServe.port(); }

private:
    void run();

    quint16 FTarget;
    int FDelayMs;
    LoopbackServerThread FServe; // last: stopped before the rest goes
};

} // namespace testsupport
