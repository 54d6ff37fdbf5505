// Every request ends: at the time-out counted from its start however the server trickles or
// stalls, at a frame larger than the protocol allows, or when the wait hook cancels it, which
// ends it as the time-out does.
#include "connection/mconnect.h"
#include "support/devserver.h"
#include "support/fakelistener.h"
#include "support/recordingnotifier.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace testsupport;

namespace {

const QString TimeOutMessage = QStringLiteral("Server does not response.");
const QString TooLong = QStringLiteral(
    "The server sent a frame longer than the 32768 bytes the protocol allows; the connection was reset.");

// Records the calls and cancels once the wait has lasted cancelAfterMs (never when negative).
class RecordingWaitHook : public TWaitHook
{
public:
    explicit RecordingWaitHook(int cancelAfterMs = -1) : FCancelAfterMs(cancelAfterMs) {}
    bool waiting(int elapsedMs) override
    {
        ++calls;
        lastElapsedMs = elapsedMs;
        return FCancelAfterMs < 0 || elapsedMs < FCancelAfterMs;
    }
    void done() override { ++dones; }

    int calls = 0;
    int dones = 0;
    int lastElapsedMs = -1;

private:
    int FCancelAfterMs;
};

// A listener that logs the studio on, then answers the first request with `abandon`, and
// answers a second connection's request properly.
QList<QList<Step>> AbandonThenFresh(const QList<Step> &abandon)
{
    return {LogonScript("USER") + QList<Step>{expect(WireRequest("r", {"$H"}))} + abandon,
            LogonScript("USER") + QList<Step>{expect(WireRequest("r", {"$H"})), send(GoOn("FRESH") + B("<OK>\0"))}
                + QuitScript()};
}

} // namespace

TEST(RequestDeadline, TrickledOrOversizedRepliesEndTheRequestAndTheConnectionIsRenewed)
{
    constexpr int TimeOutMs = 600;
    // A byte every 100 ms for four seconds: never silent for a whole time-out.
    QList<int> cuts;
    for (int i = 1; i < 40; ++i)
        cuts.append(i);
    const QByteArray slow = GoOn(QByteArray(100, 's')) + B("<OK>\0");
    const struct
    {
        const char *name;
        QList<Step> abandon;
        QString message;
    } cases[] = {
        {"trickled", splitSend(slow.left(40), cuts, 100), TimeOutMessage},
        {"oversized", {send(B("<GO ON>:1099511627776\0xxxx"))}, TooLong},
        {"header without end", {send(QByteArray(40000, 'h'))}, TooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeListener listener(AbandonThenFresh(c.abandon));
        TMConnect connection;
        RecordingNotifier notes{connection};
        PointAt(connection, listener.port());
        connection.SetTimeOutMilliseconds(TimeOutMs);
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(connection.GetValueRaw("$H"), QByteArray());
        // Generous for a loaded machine; the trickle alone lasts four seconds.
        EXPECT_LT(clock.elapsed(), TimeOutMs + 2500);
        EXPECT_EQ(notes.messages, QStringList{c.message});
        // The scripted listener takes the next connection once the first script has run out.
        connection.SetTimeOutMilliseconds(10000);
        EXPECT_EQ(connection.GetValueRaw("$H"), QByteArray("FRESH"));
        connection.SetActive(false);
    }
}

class StalledServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_REQUIRE_DEVSERVER();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        PointAt(connection, server.port());
        connection.SetTimeOutMilliseconds(TimeOutMs);
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
    }
    void TearDown() override { server.signal(SIGCONT); }

    static constexpr int TimeOutMs = 1500;
    DevServer server;
    TMConnect connection;
    RecordingNotifier notes{connection};
};

TEST_F(StalledServer, AStoppedServerEndsTheRequestAtTheTimeOut)
{
    RecordingWaitHook hook;
    connection.SetWaitHook(&hook);
    server.signal(SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(connection.ExecuteTerminalRaw("w 1"), QByteArray());
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(notes.messages, QStringList{TimeOutMessage});
    EXPECT_GE(elapsed, TimeOutMs - 50);
    EXPECT_LE(elapsed, TimeOutMs + 1000);
    // The window was kept alive meanwhile, and told when the wait ended.
    EXPECT_GE(hook.calls, 1);
    EXPECT_EQ(hook.dones, 1);
    server.signal(SIGCONT);
    EXPECT_EQ(connection.GetValueRaw("1+1"), QByteArray("2"));
}

TEST_F(StalledServer, CancelEndsALongRequestAsTheTimeOutDoes)
{
    connection.SetTimeOutMilliseconds(20000);
    RecordingWaitHook hook(300);
    connection.SetWaitHook(&hook);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(connection.ExecuteRaw("h 5"), QByteArray());
    EXPECT_LT(clock.elapsed(), 4000) << "the request ran to its end";
    EXPECT_GE(hook.lastElapsedMs, 300);
    EXPECT_EQ(hook.dones, 1);
    EXPECT_EQ(notes.messages, QStringList{TimeOutMessage});
    // The late reply of the cancelled request never answers the next one.
    EXPECT_EQ(connection.GetValueRaw("6*7"), QByteArray("42"));
    EXPECT_TRUE(connection.Active());
}
