// kestrin-devserver as a process under load that must not take it down: endless requests,
// vanished peers, connections that never log on, too many connections, no file descriptors left.

#include "support/devserver.h"
#include "support/wirescript.h"
#include "wire_rawclient.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_TEST_SANITIZED
#endif
#endif

using kestrin_test::RawClient;
using testsupport::DevServer;

using testsupport::B;

namespace {

// Generous for a loaded machine, far below "never": a request that others hold up for the whole
// length of theirs fails here.
constexpr int ReplyWithinMs = 5000;

class ServerLimits : public ::testing::Test
{
protected:
    std::unique_ptr<RawClient> client(int timeoutMs = ReplyWithinMs)
    {
        auto c = std::make_unique<RawClient>();
        if (!c->connectTo(FServer.port(), "127.0.0.1", timeoutMs) || !c->logOn())
            return nullptr;
        return c;
    }
    // Retries a fresh logon for a while: the server frees what ended connections held on its own
    // schedule.
    bool servesAgain()
    {
        for (int i = 0; i < 50; ++i) {
            auto c = client(2000);
            if (c && c->evaluate("1+1").value_or("") == "2")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    QTemporaryDir FDir;
    DevServer FServer;
};

} // namespace

TEST_F(ServerLimits, EndlessRequestsHoldUpNoOtherJobAndEndWithTheirSocket)
{
    KESTRIN_START_DEVSERVER(FServer, FDir.filePath("data"));
    auto holder = client();
    auto spinner = client();
    ASSERT_TRUE(holder && spinner);
    ASSERT_EQ(holder->call("x", {"L +^HELD"}).value_or(""), B("<OK>\0"));
    // Neither request ever ends: one runs commands, one is a FOR without any.
    ASSERT_TRUE(holder->send(RawClient::request("x", {"f  s ^SPIN=$i(^SPIN)"})));
    ASSERT_TRUE(spinner->send(RawClient::request("x", {"f  "})));

    // Another user logs on, reads and writes within the reply bound.
    auto other = client();
    ASSERT_TRUE(other) << "logon was held up";
    EXPECT_EQ(other->evaluate("6*7").value_or("<no answer>"), "42");
    EXPECT_EQ(other->call("x", {"s ^OTHER=1"}).value_or("<no answer>"), B("<OK>\0"));

    // The holder's studio goes away mid-request: its job ends and the lock is free again.
    holder->close();
    EXPECT_EQ(other->call("x", {"L +^HELD:15"}).value_or("<no answer>"), B("<OK>\0"));
    EXPECT_EQ(other->evaluate("$T").value_or(""), "1");

    // A stop with a request still spinning ends every job.
    EXPECT_EQ(FServer.stopWith(SIGTERM), 0);
    EXPECT_FALSE(FServer.output().contains("did not end"));
}

// A studio that does not read its answer holds up nobody else: output goes out while the job
// does not hold the server lock. Commands without their argument answer an error.
TEST_F(ServerLimits, SlowReadersAndBareCommandsHoldUpNoOtherJob)
{
    KESTRIN_START_DEVSERVER(FServer, FDir.filePath("data"));
    auto reader = std::make_unique<RawClient>();
    ASSERT_TRUE(reader->connectTo(FServer.port(), "127.0.0.1", ReplyWithinMs));
    const int small = 4096;
    ::setsockopt(reader->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(reader->logOn());
    ASSERT_TRUE(reader->send(RawClient::request("t", {"f i=1:1:20000 w $j(\"\",1000),!"})));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto other = client();
    ASSERT_TRUE(other) << "logon was held up";
    EXPECT_EQ(other->evaluate("6*7").value_or("<no answer>"), "42");
    const struct
    {
        const char *code;
        const char *error;
    } bare[] = {{"zn", "<SYNTAX>"}, {"throw", "<COMMAND>"}, {"while", "<SYNTAX>"}};
    for (const auto &c : bare)
        EXPECT_TRUE(other->call("x", {c.code}).value_or("").startsWith(c.error)) << c.code;
    EXPECT_EQ(other->evaluate("1+1").value_or("<no answer>"), "2");
}

TEST_F(ServerLimits, ConnectionsThatDoNotLogOnAreClosed)
{
    KESTRIN_START_DEVSERVER(FServer, FDir.filePath("data"));
    // Silent: closed after the pre-logon time (a few seconds), well before the client gives up.
    RawClient silent;
    ASSERT_TRUE(silent.connectTo(FServer.port()));
    // Connected but never logged on.
    RawClient halfway;
    ASSERT_TRUE(halfway.connectTo(FServer.port()));
    ASSERT_TRUE(halfway.send(RawClient::connectRequest("USER")));
    ASSERT_TRUE(halfway.readToNul().value_or("").startsWith("<OK>:"));
    EXPECT_TRUE(silent.peerClosed());
    EXPECT_TRUE(halfway.peerClosed());
}

TEST_F(ServerLimits, ConnectionsAboveTheCapAreRefused)
{
    KESTRIN_START_DEVSERVER(FServer, FDir.filePath("data"), {"--max-connections", "2"});
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a && b);
    RawClient third;
    ASSERT_TRUE(third.connectTo(FServer.port()));
    EXPECT_TRUE(third.peerClosed());
    a.reset();
    EXPECT_TRUE(servesAgain());
    EXPECT_EQ(b->evaluate("1").value_or(""), "1");
}

TEST_F(ServerLimits, EndedConnectionsGiveTheirDescriptorsBackWhenAcceptFails)
{
#if defined(__SANITIZE_ADDRESS__) || defined(KESTRIN_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own to check memory";
#endif
    FServer.setOpenFileLimit(32);
    KESTRIN_START_DEVSERVER(FServer, FDir.filePath("data"));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 64; ++i) {
        auto c = client(1500);
        if (!c)
            break;
        clients.push_back(std::move(c));
    }
    ASSERT_GT(clients.size(), 0u);
    ASSERT_LT(clients.size(), 64u) << "the descriptor limit was never reached";
    clients.clear();
    EXPECT_TRUE(servesAgain()) << "the server stays out of descriptors after its connections ended";
}
