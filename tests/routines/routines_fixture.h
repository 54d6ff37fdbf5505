#pragma once

// A development server, a logged-on connection, its lock list and a routine store; the wire log
// of what the studio sent is kept for the tests of request order.

#include "workspace/objectlocks.h"
#include "editors/routines/routinestore.h"

#include "connection/blob_devserver_fixture.h"
#include "support/sentlog.h"

namespace testsupport {

class RoutineServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        locks = std::make_unique<TObjectLocks>(conn);
        store = std::make_unique<TRoutineStore>(conn, *locks);
    }
    QByteArray Value(const QByteArray &expression) { return conn.GetValueRaw(expression); }

    std::unique_ptr<TObjectLocks> locks;
    std::unique_ptr<TRoutineStore> store;
};

} // namespace testsupport
