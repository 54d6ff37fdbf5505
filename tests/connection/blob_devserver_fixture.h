#pragma once

// A development server in a temporary folder and a connection logged on to it, for the suites of
// blobs, data sets, class queries, routines and server page files.

#include "connection/mconnect.h"
#include "support/devserver.h"
#include "support/recordingnotifier.h"
#include "support/wireclient.h"

#include <gtest/gtest.h>

namespace testsupport {

class ConnectedDevServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_START_DEVSERVER(server);
        Open(conn);
    }
    // Logs another connection on: another job of the same server.
    void Open(TMConnect &c)
    {
        PointAt(c, server.port());
        c.Authorization() = {true, "dev", "pw", "Developer"};
        c.SetActive(true);
        ASSERT_TRUE(c.Active());
    }

    DevServer server;
    TMConnect conn;
    RecordingNotifier notes{conn};
};

} // namespace testsupport
