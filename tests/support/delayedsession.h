#pragma once

// A development server with two logged-on connections: one direct, one through a proxy that
// delays every byte by a fixed time each way. For benchmarks that set an operation's time over a
// network link against its time on loopback.

#include "connection/mconnect.h"
#include "support/delayproxy.h"
#include "support/devserver.h"
#include "support/wireclient.h"

#include <cstdio>
#include <memory>

namespace testsupport {

struct DelayedSession
{
    DevServer server;
    std::unique_ptr<DelayProxy> proxy;
    std::unique_ptr<TMConnect> connection;
    std::unique_ptr<TMConnect> delayed;

    // False (with a line on stderr) when the server does not start.
    bool Start(int oneWayDelayMs)
    {
        if (!server.start()) {
            std::fprintf(stderr, "development server did not start: %s\n", qPrintable(server.error()));
            return false;
        }
        proxy = std::make_unique<DelayProxy>(server.port(), oneWayDelayMs);
        connection = Connect(server.port());
        delayed = Connect(proxy->port());
        return true;
    }
    void Stop()
    {
        connection->SetActive(false);
        delayed->SetActive(false);
        server.stop();
    }

private:
    static std::unique_ptr<TMConnect> Connect(quint16 port)
    {
        auto c = std::make_unique<TMConnect>();
        PointAt(*c, port);
        c->SetTimeOutMilliseconds(60000);
        c->SetActive(true);
        return c;
    }
};

} // namespace testsupport
