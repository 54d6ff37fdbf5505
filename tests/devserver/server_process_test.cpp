// kestrin-devserver as a process: start-up, stop, logons, jobs, locks and persistence, driven
// through a raw socket client.

#include "support/devserver.h"
#include "support/wirescript.h"
#include "wire_rawclient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using kestrin_test::RawClient;
using testsupport::DevServer;

using testsupport::B;

namespace {

class ServerProcess : public ::testing::Test
{
protected:
    QString dataDir() const { return FDir.filePath("data"); }

    // A client connected and logged on to the running server.
    std::unique_ptr<RawClient> client(const QByteArray &nameSpace = "USER")
    {
        auto c = std::make_unique<RawClient>();
        if (!c->connectTo(FServer.port()) || !c->logOn(nameSpace))
            return nullptr;
        return c;
    }

    QTemporaryDir FDir;
    DevServer FServer;
};

TEST_F(ServerProcess, StartupLineAndCleanStopOnSignals)
{
    ASSERT_TRUE(DevServer::runToEnd({"--users", FDir.filePath("users"), "--add-user", "ann"}, "pw\n", nullptr, nullptr)
                == 0);
    const struct
    {
        int signal;
        bool withUsers;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        ASSERT_TRUE(
            FServer.start(dataDir(), c.withUsers ? QStringList{"--users", FDir.filePath("users")} : QStringList{}));
        const QString expected =
            QStringLiteral("kestrin-devserver listening on 127.0.0.1:%1, data in %2%3")
                .arg(FServer.port())
                .arg(QDir(dataDir()).absolutePath(), c.withUsers ? QString() : QStringLiteral(", any login accepted"));
        EXPECT_EQ(FServer.startupLine(), expected);
        // A connected, idle studio does not hold the stop up.
        RawClient idle;
        ASSERT_TRUE(idle.connectTo(FServer.port()));
        ASSERT_TRUE(c.withUsers ? idle.logOn("USER", QByteArray("ann"), "pw") : idle.logOn());
        EXPECT_EQ(FServer.stopWith(c.signal), 0);
        EXPECT_TRUE(idle.peerClosed());
    }
}

TEST_F(ServerProcess, NonLoopbackBindNeedsUsers)
{
    QByteArray out, err;
    const int code = DevServer::runToEnd({"--port", "0", "--data", dataDir(), "--bind", "0.0.0.0"}, {}, &out, &err);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(out.contains("listening on"));
    EXPECT_TRUE(err.contains("--users")) << err.constData();
}

TEST_F(ServerProcess, AddUserFromStandardInputThenLogOn)
{
    const QString users = FDir.filePath("users");
    QByteArray out;
    ASSERT_EQ(DevServer::runToEnd({"--users", users, "--add-user", "ann"}, "horse battery\n", &out, nullptr), 0);
    EXPECT_EQ(DevServer::runToEnd({"--users", users, "--add-user", "bob"}, "", nullptr, nullptr), 1); // no password
    QFile file(users);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("ann:"));
    EXPECT_FALSE(content.contains("horse"));

    const QString log = FDir.filePath("wire.log");
    ASSERT_TRUE(FServer.start(dataDir(), {"--users", users, "--log", log}));
    RawClient good, bad;
    ASSERT_TRUE(good.connectTo(FServer.port()));
    EXPECT_TRUE(good.logOn("USER", QByteArray("ann"), "horse battery"));
    ASSERT_TRUE(bad.connectTo(FServer.port()));
    EXPECT_FALSE(bad.logOn("USER", QByteArray("ann"), "horse staple"));
    EXPECT_EQ(good.evaluate("1+2").value_or(""), "3");
    good.send("qt");
    EXPECT_TRUE(good.peerClosed());
    EXPECT_EQ(FServer.stopWith(SIGTERM), 0);

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray logged = logFile.readAll();
    EXPECT_TRUE(logged.contains("\"ann\" \"***\" \"Developer\"")) << logged.constData();
    EXPECT_FALSE(logged.contains("horse")) << logged.constData();
}

TEST_F(ServerProcess, RequestsThroughTheJob)
{
    ASSERT_TRUE(FServer.start(dataDir()));
    auto c = client();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->call("r", {"1+1"}).value_or(""),
              B("<GO ON>:1\0"
                "2<OK>\0"));
    EXPECT_EQ(c->call("w", {"MVAR", "some value"}).value_or(""), B("<OK>\0"));
    EXPECT_EQ(c->evaluate("MVAR").value_or(""), "some value");
    EXPECT_EQ(c->call("k", {"MVAR"}).value_or(""), B("<OK>\0"));
    EXPECT_TRUE(c->evaluate("MVAR").value_or("").startsWith("<UNDEFINED>"));
    EXPECT_TRUE(c->evaluate("1+").value_or("").startsWith("<SYNTAX>"));
    EXPECT_EQ(c->call("x", {"s MX=41,MX=MX+1"}).value_or(""), B("<OK>\0"));
    EXPECT_EQ(c->evaluate("MX").value_or(""), "42");
    // A terminal request: the raw text, its NUL, then the closing frame.
    const QByteArray terminal = c->call("t", {"w !,\"hello\",!,\"world\""}).value_or("");
    EXPECT_TRUE(terminal.endsWith(B("\0<OK>\0"))) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("hello") && terminal.contains("world")) << terminal.toStdString();
    // Past one frame: refused, and the job goes on.
    EXPECT_EQ(c->call("r", {"$J(\"\",32760)"}).value_or(""), B("<MAXSTRING>\0"));
    EXPECT_EQ(c->evaluate("$L($J(\"\",32000))").value_or(""), "32000");
}

TEST_F(ServerProcess, EachConnectionIsAJob)
{
    ASSERT_TRUE(FServer.start(dataDir()));
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a && b);
    const QByteArray jobA = a->evaluate("$J").value_or("");
    const QByteArray jobB = b->evaluate("$J").value_or("");
    EXPECT_FALSE(jobA.isEmpty());
    EXPECT_NE(jobA, jobB);
    ASSERT_EQ(a->call("x", {"s MLOCAL=1,^MSHARED=2"}).value_or(""), B("<OK>\0"));
    EXPECT_TRUE(b->evaluate("MLOCAL").value_or("").startsWith("<UNDEFINED>"));
    EXPECT_EQ(b->evaluate("^MSHARED").value_or(""), "2");
}

TEST_F(ServerProcess, LocksAreSharedAndReleasedWhenTheJobEnds)
{
    ASSERT_TRUE(FServer.start(dataDir()));
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->call("x", {"L +^LCK(1)"}).value_or(""), B("<OK>\0"));
    ASSERT_EQ(b->call("x", {"L +^LCK(1):0"}).value_or(""), B("<OK>\0"));
    EXPECT_EQ(b->evaluate("$T").value_or(""), "0");
    ASSERT_EQ(b->call("x", {"L +^LCK(2):0"}).value_or(""), B("<OK>\0"));
    EXPECT_EQ(b->evaluate("$T").value_or(""), "1");
    ASSERT_TRUE(a->send("qt"));
    EXPECT_TRUE(a->peerClosed());
    ASSERT_EQ(b->call("x", {"L +^LCK(1):5"}).value_or(""), B("<OK>\0"));
    EXPECT_EQ(b->evaluate("$T").value_or(""), "1");
}

// Deep recursion with deeply nested expressions at every level, in a connection's own thread:
// an error answer, and the server goes on.
TEST_F(ServerProcess, DeepCodeAnswersFrameStackAndTheServerStays)
{
    ASSERT_TRUE(FServer.start());
    auto c = client();
    ASSERT_TRUE(c);
    const QByteArray line = "r(n) q:n<1 0 q " + QByteArray(100, '-') + "$$r(n-1)";
    ASSERT_EQ(c->call("x", {"s ^ROUTINE(\"NEST\",0,0)=1,^ROUTINE(\"NEST\",0,1)=\"" + line + "\""}).value_or(""),
              B("<OK>\0"));
    EXPECT_TRUE(c->evaluate("$$r^NEST(299)").value_or("").startsWith("<FRAMESTACK>"));
    EXPECT_EQ(c->evaluate("$$r^NEST(5)").value_or(""), "0");
    auto other = client();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->evaluate("1+1").value_or(""), "2");
}

TEST_F(ServerProcess, AnsweredRequestsSurviveAKill)
{
    ASSERT_TRUE(FServer.start(dataDir()));
    {
        auto c = client();
        ASSERT_TRUE(c);
        ASSERT_EQ(c->call("x", {"s ^P(1)=\"one\",^P(\"a\",2)=3,^%P=\"sys\""}).value_or(""), B("<OK>\0"));
        ASSERT_EQ(c->call("x", {"f i=1:1:200 s ^P(\"n\",i)=i*i"}).value_or(""), B("<OK>\0"));
        FServer.kill(); // no chance to close anything: only committed requests remain
    }
    ASSERT_TRUE(FServer.start(dataDir()));
    auto c = client();
    ASSERT_TRUE(c);
    const struct
    {
        QByteArray expression, value;
    } cases[] = {
        {"^P(1)", "one"}, {"$D(^P(\"a\"))", "10"}, {"^P(\"a\",2)", "3"}, {"^P(\"n\",200)", "40000"}, {"^%P", "sys"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(c->evaluate(k.expression).value_or(""), k.value) << k.expression.constData();
    auto sys = client("%SYS");
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->evaluate("^%P").value_or(""), "sys"); // ^% globals live in %SYS
}

// A request that sets and kills 100,000 nodes (its commit goes in pieces beside other users),
// the server killed at moments spread over the request and its commit: the next start reads
// every node of it or none, and the answered request before it whole.
TEST_F(ServerProcess, ALargeRequestKilledAnywhereLeavesAllOfItOrNone)
{
    constexpr int Nodes = 100000;
    ASSERT_TRUE(FServer.start(dataDir()));
    auto c = client();
    ASSERT_TRUE(c);
    // The request's nodes alone, and with a value of the longest string among them (kept out of
    // its node's row, written and replaced a piece at a time).
    for (const bool withLong : {false, true}) {
        SCOPED_TRACE(withLong ? "with a long value" : "nodes");
        const QByteArray g = withLong ? "^KM" : "^KL";
        const auto write = [&](const QByteArray &value) {
            return "k " + g + "(\"gone\")" + (withLong ? " s " + g + "(0)=$j(\"" + value + "\",3641144)" : QByteArray())
                + " f i=1:1:" + QByteArray::number(Nodes) + " s " + g + "(i)=\"" + value + "\"";
        };
        // What the server holds: every node of one value, or "mixed".
        const auto state = [&](RawClient &client) {
            return client
                .evaluate(
                    "$s($d(" + g + "(\"gone\")):\"gone \",1:\"\")_$g(" + g + "(1))_$s($g(" + g + "("
                    + QByteArray::number(Nodes) + "))'=$g(" + g + "(1)):\" mixed\","
                    + (withLong ? "$g(" + g + "(0))'=$j($g(" + g + "(1)),3641144):\" mixed long\"," : QByteArray())
                    + "1:\"\")")
                .value_or("none");
        };
        ASSERT_EQ(c->call("x", {"f i=1:1:50 s " + g + "(\"gone\",i)=i"}).value_or(""), B("<OK>\0"));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(c->call("x", {write("v0")}).value_or(""), B("<OK>\0"));
        // The moment of the kill: half the first write's time, then later after a kill that left
        // nothing and sooner after one that left everything, so that the kills fall both inside
        // the request and past its end however fast the machine runs it (a restarted store is
        // cold, a warm one up to twice as fast).
        auto delay = (std::chrono::steady_clock::now() - start) / 2;
        int none = 0, all = 0;
        for (int run = 1; run <= 12; ++run) {
            SCOPED_TRACE(run);
            ASSERT_EQ(c->call("x", {"s " + g + "(\"gone\")=1"}).value_or(""), B("<OK>\0"));
            const QByteArray before = state(*c);
            ASSERT_EQ(before, "gone v" + QByteArray::number(run - 1));
            ASSERT_TRUE(c->send(RawClient::request("x", {write("v" + QByteArray::number(run))})));
            std::this_thread::sleep_for(delay);
            FServer.kill();
            ASSERT_TRUE(FServer.start(dataDir()));
            c = client();
            ASSERT_TRUE(c);
            const QByteArray after = state(*c);
            const QByteArray written = "v" + QByteArray::number(run);
            ASSERT_TRUE(after == before || after == written) << after.constData();
            ++(after == before ? none : all);
            delay = after == before ? delay * 3 / 2 : delay * 2 / 3;
            if (after == before) {
                ASSERT_EQ(c->call("x", {write(written)}).value_or(""), B("<OK>\0"));
            }
        }
        EXPECT_GT(none, 0);
        EXPECT_GT(all, 0);
    }
}

// The file of a studio's XML import that a stopped server did not see to its end is gone at the
// next start; every other file in the working folder stays.
TEST_F(ServerProcess, ImportFilesOfTheLastRunAreClearedAtStart)
{
    ASSERT_TRUE(FServer.start(dataDir()));
    FServer.kill();
    const QString work = dataDir() + "/files/Work";
    ASSERT_TRUE(QDir().mkpath(work + "/TmpFile0123456789abcdef0123456789abcdef.xml.d"));
    const QString hex32 = "0123456789abcdef0123456789ABCDEF";
    const QStringList leftovers = {"TmpFile" + hex32 + ".xml", "TmpFile" + QString(32, 'f') + ".xml"};
    const QStringList kept = {"TmpFile" + hex32 + ".xml.bak",
                              "TmpFile" + hex32.left(31) + ".xml",
                              "TmpFile" + hex32.left(31) + "g.xml",
                              "TmpFileNotes.xml",
                              "mine.xml",
                              "TmpFile0123456789abcdef0123456789abcdef.xml.d/TmpFile" + hex32 + ".xml"};
    for (const QString &name : leftovers + kept) {
        QFile file(work + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("<Export/>");
    }
    ASSERT_TRUE(FServer.start(dataDir()));
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(work + '/' + name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(work + '/' + name)) << name.toStdString();
}

} // namespace

// Servers started on a fresh folder begin with a copy of the data seeded once per build: the
// demo data is there, and what one server writes reaches neither the other nor the template.
TEST_F(ServerProcess, FreshFoldersStartFromACopyOfTheSeededData)
{
    KESTRIN_REQUIRE_DEVSERVER();
    const QString seeded = DevServer::seededTemplate();
    ASSERT_FALSE(seeded.isEmpty());
    QFile templateFile(seeded + "/globals.db");
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    const QByteArray templateBytes = templateFile.readAll();
    templateFile.close();

    DevServer other;
    ASSERT_TRUE(FServer.start(dataDir())); // a folder that does not exist yet
    // Compile stamps count whole seconds: had each server seeded its own data, a second apart,
    // their stamps would differ.
    QThread::sleep(1);
    ASSERT_TRUE(other.start()); // a temporary folder
    EXPECT_NE(other.dataDir(), dataDir());
    auto a = client();
    RawClient b;
    ASSERT_TRUE(a);
    ASSERT_TRUE(b.connectTo(other.port()) && b.logOn("USER"));
    for (RawClient *c : {a.get(), &b})
        EXPECT_EQ(c->evaluate("$LG(^Demo.PersonD(1),2)").value_or(""), "Ann Smith");
    const QByteArray stamp = a->evaluate("^oddCOM(\"Demo.Person\")").value_or("");
    EXPECT_TRUE(stamp.contains(',')) << stamp.toStdString();
    EXPECT_EQ(b.evaluate("^oddCOM(\"Demo.Person\")").value_or(""), stamp);
    ASSERT_EQ(a->call("x", {"s ^Demo.PersonD(1)=$LB(\"\",\"Changed\"),^ONLYA=1"}).value_or(""), B("<OK>\0"));
    EXPECT_EQ(a->evaluate("$LG(^Demo.PersonD(1),2)").value_or(""), "Changed");
    EXPECT_EQ(b.evaluate("$LG(^Demo.PersonD(1),2)").value_or(""), "Ann Smith");
    EXPECT_EQ(b.evaluate("$D(^ONLYA)").value_or(""), "0");

    // A folder with data in it is the server's own: it is never replaced by the template.
    FServer.stop();
    ASSERT_TRUE(FServer.start(dataDir()));
    a = client();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->evaluate("$D(^ONLYA)").value_or(""), "1");

    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(templateFile.readAll() == templateBytes) << "the seeded template was written to";
}
