// The listener protocol, byte for byte, against a scripted request handler in place of a job.

#include "devserver/limits.h"
#include "devserver/wire/listener.h"
#include "devserver/wire/usertable.h"
#include "devserver/wire/wirelog.h"
#include "support/delayproxy.h"
#include "support/wirescript.h"
#include "wire_rawclient.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>

using namespace devserver;
using namespace devserver::wire;
using kestrin_test::RawClient;

using testsupport::B;

namespace {

// What the scripted handlers saw, shared with the test.
struct Record
{
    std::mutex mutex;
    std::map<QByteArray, QByteArray> variables;
    QByteArray clientAddress;
    QList<int> endedJobs;
};

// Runs small scripts instead of ObjectScript. A script is steps joined by '|':
// "write:TEXT", "error:TEXT", "event:NAME", "callback:COMMAND", "rows:A,B", "big:N", "bigrow:N".
class ScriptedHandler : public RequestHandler
{
public:
    ScriptedHandler(Record &record, int job) : FRecord(record), FJob(job) {}
    ~ScriptedHandler() override
    {
        std::lock_guard lock(FRecord.mutex);
        FRecord.endedJobs.append(FJob);
    }

    QByteArray evaluate(const QByteArray &expression, JobOutput &out) override
    {
        if (!expression.contains(':'))
            return "=" + expression;
        return run(expression, out);
    }
    void execute(const QByteArray &commandLine, JobOutput &out) override { run(commandLine, out); }
    void setVariable(const QByteArray &name, const QByteArray &value, JobOutput &) override
    {
        std::lock_guard lock(FRecord.mutex);
        FRecord.variables[name] = value;
    }
    void killVariable(const QByteArray &name, JobOutput &) override
    {
        std::lock_guard lock(FRecord.mutex);
        FRecord.variables.erase(name);
    }
    void setClientAddress(const QByteArray &address) override
    {
        std::lock_guard lock(FRecord.mutex);
        FRecord.clientAddress = address;
    }
    void interrupt() override { FInterrupted = true; }

private:
    QByteArray run(const QByteArray &script, JobOutput &out)
    {
        QByteArray value = "done";
        for (const QByteArray &step : script.split('|')) {
            const qsizetype colon = step.indexOf(':');
            const QByteArray verb = step.left(colon);
            const QByteArray arg = step.mid(colon + 1);
            Connection &connection = dynamic_cast<RequestOutput &>(out).connection();
            if (verb == "write")
                out.terminalText(arg);
            else if (verb == "error")
                throw ObjectScriptError(arg);
            else if (verb == "event")
                connection.serverEvent(arg, "params of " + arg);
            else if (verb == "callback")
                value = connection.callback(arg).value_or("<lost>");
            else if (verb == "rows")
                for (const QByteArray &row : arg.split(','))
                    out.rowChunk(row);
            else if (verb == "big")
                value = QByteArray(arg.toInt(), 'x');
            else if (verb == "bigrow")
                out.rowChunk(QByteArray(arg.toInt(), 'y'));
            else if (verb == "flood") // terminal lines until interrupted (or a cap far past any buffer)
                for (int i = 0; i < 1000000 && !FInterrupted; ++i) {
                    out.terminalText("\r\n" + QByteArray(1000, 'f'));
                    if (out.pendingBytes() > 65536) // sent between slices, as a job does
                        out.flush();
                }
        }
        return value;
    }

    Record &FRecord;
    int FJob;
    std::atomic_bool FInterrupted = false;
};

class ListenerTest : public ::testing::Test
{
protected:
    void start(UserTable *users = nullptr, WireLog *log = nullptr,
               const std::function<void(Listener::Options &)> &tune = {})
    {
        Listener::Options options;
        options.port = 0;
        options.users = users;
        options.log = log;
        options.factory = [this](int job, const QByteArray &ns) -> std::unique_ptr<RequestHandler> {
            if (ns != "USER" && ns != "%SYS")
                return nullptr;
            return std::make_unique<ScriptedHandler>(FRecord, job);
        };
        if (tune)
            tune(options);
        FListener = std::make_unique<Listener>(options);
        QString error;
        ASSERT_TRUE(FListener->listen(&error)) << error.toStdString();
        FThread = std::thread([this] { FListener->run(); });
    }

    void TearDown() override
    {
        if (FListener) {
            FListener->stop();
            FThread.join();
            FListener.reset();
        }
    }

    quint16 port() const { return FListener->port(); }

    // Logs on with a small receive buffer, so that unread answers stall soon; the job number.
    int logOnSmallReader(RawClient &client)
    {
        if (!client.connectTo(port()))
            return 0;
        const int small = 4096;
        ::setsockopt(client.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        client.send(RawClient::connectRequest("USER"));
        const QByteArray reply = client.readToNul().value_or("");
        client.send("lg:" + reply.mid(5, reply.size() - 6) + '\0');
        const QByteArray logon = client.readToNul().value_or("");
        return logon.startsWith("<OK>:") ? logon.mid(5, logon.size() - 6).toInt() : 0;
    }

    // Waits until the job's handler has been destroyed (its connection ended).
    bool jobEnded(int job)
    {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(FRecord.mutex);
                if (FRecord.endedJobs.contains(job))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Record FRecord;
    std::unique_ptr<Listener> FListener;
    std::thread FThread;
};

TEST_F(ListenerTest, ConnectAndLogonAnswerSessionKeyAndSessionId)
{
    start();
    for (bool withLogon : {false, true}) {
        RawClient client;
        ASSERT_TRUE(client.connectTo(port()));
        ASSERT_TRUE(
            client.send(withLogon ? RawClient::connectRequest("USER", "me", "pw") : RawClient::connectRequest("USER")));
        const QByteArray reply = client.readToNul().value_or("");
        ASSERT_TRUE(reply.startsWith("<OK>:")) << reply.constData();
        const QByteArray key = reply.mid(5, reply.size() - 6);
        // The studio splits the connect reply on ':' and expects exactly two tokens.
        EXPECT_EQ(key.size(), 32);
        EXPECT_FALSE(key.contains(':'));
        ASSERT_TRUE(client.send("lg:" + key + '\0'));
        const QByteArray logon = client.readToNul().value_or("");
        ASSERT_TRUE(logon.startsWith("<OK>:")) << logon.constData();
        bool isNumber = false;
        logon.mid(5, logon.size() - 6).toInt(&isNumber);
        EXPECT_TRUE(isNumber) << logon.constData();
    }
}

TEST_F(ListenerTest, RequestsAnswerByteForByte)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.logOn());

    // Largest chunk a 32768-byte frame holds: "<GO ON>:32754" and its NUL take 14 bytes.
    const QByteArray fullChunk = "<GO ON>:32754" + B("\0") + QByteArray(32754, 'x') + B("<OK>\0");
    const struct
    {
        QByteArray command;
        QList<QByteArray> arguments;
        QByteArray expected;
    } cases[] = {
        {"r", {"abc"}, B("<GO ON>:4\0=abc<OK>\0")},
        {"r", {""}, B("<GO ON>:1\0=<OK>\0")},
        {"r", {}, B("<GO ON>:1\0=<OK>\0")},
        {"x", {"write:ignored"}, B("<OK>\0")},
        {"w", {"MVAR", "v1"}, B("<OK>\0")},
        {"k", {"MVAR"}, B("<OK>\0")},
        {"si", {"192.168.1.20"}, B("<OK>\0")},
        {"fl", {"rows:a,bc"}, B("<GO ON>:1\0a<GO ON>:2\0bc<GO ON>:4\0done<OK>\0")},
        {"t", {"write:\r\nline 1|write:\r\nline 2"}, B("\r\nline 1\r\nline 2\0<OK>\0")},
        {"t", {B("write:a\0b|error:<SYNTAX>")}, B("ab\0<SYNTAX>\0")},
        {"r", {"error:<UNDEFINED>zGet+1^%ZKVTRN *x"}, B("<UNDEFINED>zGet+1^%ZKVTRN *x\0")},
        {"x", {"error:<DIVIDE>"}, B("<DIVIDE>\0")},
        {"fl", {"rows:a|error:<SUBSCRIPT>"}, B("<GO ON>:1\0a<SUBSCRIPT>\0")},
        {"r", {"big:32754"}, fullChunk},
        {"r", {"big:32755"}, B("<MAXSTRING>\0")},
        {"fl", {"rows:a|bigrow:32755"}, B("<GO ON>:1\0a<MAXSTRING>\0")},
        {"zz", {"x"}, B("<INVALID TYPE>\0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command.toStdString() + " " + c.arguments.value(0).left(40).toStdString());
        const std::optional<QByteArray> reply = client.call(c.command, c.arguments);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, c.expected);
    }
    std::lock_guard lock(FRecord.mutex);
    EXPECT_EQ(FRecord.clientAddress, "192.168.1.20");
    EXPECT_FALSE(FRecord.variables.count("MVAR")); // set, then killed
}

TEST_F(ListenerTest, SetVariableReachesTheJob)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.logOn());
    ASSERT_EQ(client.call("w", {"MITEMINFO", QByteArray("a\0b", 3)}).value_or(""), B("<OK>\0"));
    std::lock_guard lock(FRecord.mutex);
    EXPECT_EQ(FRecord.variables["MITEMINFO"], QByteArray("a\0b", 3));
}

TEST_F(ListenerTest, RequestsBeforeLogonAreRefusedAndEndTheConnection)
{
    start();
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "after the connect request" : "first thing");
        RawClient client;
        ASSERT_TRUE(client.connectTo(port()));
        if (connected) {
            ASSERT_TRUE(client.send(RawClient::connectRequest("USER")));
            ASSERT_TRUE(client.readToNul().value_or("").startsWith("<OK>:"));
        }
        EXPECT_EQ(client.call("x", {"write:x"}).value_or(""), B("<NO SESSION>\0"));
        EXPECT_TRUE(client.peerClosed());
    }
}

TEST_F(ListenerTest, BeforeLogonOnlyALogonSizedExchangeWithinTheTimeIsTaken)
{
    start(nullptr, nullptr, [](Listener::Options &o) { o.preLogonMs = 300; });
    const struct
    {
        const char *name;
        QByteArray bytes; // sent, then the connection must end
        QByteArray reply;
    } cases[] = {
        {"nothing", {}, {}},
        {"connect, no logon", RawClient::connectRequest("USER"), "<OK>:"},
        {"a logon list far larger than a logon", "KV:cr:USER:5000" + B("\0") + QByteArray(5000, 'x'),
         B("<INVALID TYPE>\0")},
        {"a header that never ends", QByteArray(4000, 'K'), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client;
        ASSERT_TRUE(client.connectTo(port()));
        if (!c.bytes.isEmpty())
            client.send(c.bytes);
        if (!c.reply.isEmpty()) {
            EXPECT_TRUE(client.readToNul().value_or("").startsWith(c.reply));
        }
        EXPECT_TRUE(client.peerClosed());
    }
    // Within the time a logon still works.
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.logOn());
    EXPECT_EQ(client.evaluate("1").value_or(""), "=1");
}

TEST_F(ListenerTest, AStudioThatStopsReadingIsDroppedAndItsRequestEnds)
{
    start(nullptr, nullptr, [](Listener::Options &o) { o.sendTimeoutMs = 300; });
    RawClient client;
    const int job = logOnSmallReader(client);
    ASSERT_GT(job, 0);
    // Endless terminal text that is never read: the sends stall, the connection is dropped and
    // the request is told to end, so its job ends while the client still holds the socket.
    ASSERT_TRUE(client.send(RawClient::request("t", {"flood:"})));
    EXPECT_TRUE(jobEnded(job));
}

// A studio that reads, but a trickle, is dropped as one that does not read at all: progress
// alone does not keep a send alive.
TEST_F(ListenerTest, AStudioThatReadsATrickleIsDropped)
{
    start(nullptr, nullptr, [](Listener::Options &o) {
        o.sendTimeoutMs = 1000;
        o.minSendBytesPerSecond = 200000;
    });
    RawClient client;
    const int job = logOnSmallReader(client);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(client.send(RawClient::request("t", {"flood:"})));
    // 2 KB every 50 ms: 40 KB/s, a fifth of the minimum.
    std::atomic_bool done = false;
    std::thread reader([&] {
        char buffer[2048];
        while (!done && ::recv(client.fd(), buffer, sizeof buffer, 0) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    EXPECT_TRUE(jobEnded(job));
    done = true;
    ::shutdown(client.fd(), SHUT_RDWR);
    reader.join();
}

// Strangers who connect and never log on take only their share of the places: users from
// elsewhere still log on, and a stranger's answer to a callback nobody asked is not read.
TEST_F(ListenerTest, ConnectionsBeforeLogonAreCappedPerAddressAndInAll)
{
    start(nullptr, nullptr, [](Listener::Options &o) {
        o.maxConnections = 30;
        o.maxPreLogonPerAddress = 8;
        o.maxPreLogon = 20;
    });
    std::vector<std::unique_ptr<RawClient>> strangers;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<RawClient>();
        ASSERT_TRUE(s->connectTo(port(), "127.0.0.1", 2000, "127.0.0.2"));
        strangers.push_back(std::move(s));
    }
    // The newest from that address was let in and can still log on (asked first: the checks
    // below may wait on a loaded machine, and the newest falls silent too while they do).
    ASSERT_TRUE(strangers.back()->logOn());
    EXPECT_EQ(strangers.back()->evaluate("1").value_or(""), "=1");
    // Each one over the cap of its address took the place of the oldest, which was closed.
    EXPECT_TRUE(strangers.front()->peerClosed());
    EXPECT_TRUE(strangers[31]->peerClosed());
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        RawClient user;
        ASSERT_TRUE(user.connectTo(port()));
        ASSERT_TRUE(user.logOn());
        EXPECT_EQ(user.evaluate("1").value_or(""), "=1");
    }
    // One that never says anything is closed after the short silent time, within the 2 s its
    // read waits, long before the logon time.
    EXPECT_TRUE(strangers[32]->peerClosed());

    RawClient early;
    ASSERT_TRUE(early.connectTo(port(), "127.0.0.1", 2000));
    ASSERT_TRUE(early.send(B("<CALLBACK>1:1048576\0") + QByteArray(65536, 'z')));
    EXPECT_TRUE(early.peerClosed()); // at once, not after the pre-logon time
}

// One client holding 8 x 40 sockets that never log on, from the address real users log on from,
// and opening a new one whenever the server closes one, keeps none of them out: a user's new
// socket takes the place of an old silent one.
TEST_F(ListenerTest, SocketsCycledBeforeLogonDoNotLockUsersOut)
{
    start();
    std::atomic_bool stop = false;
    std::vector<std::thread> cyclers;
    for (int t = 0; t < 8; ++t)
        cyclers.emplace_back([&] {
            std::vector<std::unique_ptr<RawClient>> batch(40);
            while (!stop)
                for (auto &c : batch) {
                    char byte;
                    if (c && ::recv(c->fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN)
                        continue; // still open
                    c = std::make_unique<RawClient>();
                    c->connectTo(port(), "127.0.0.1", 1000);
                }
        });
    int loggedOn = 0;
    for (int i = 0; i < 60; ++i) {
        RawClient user;
        if (user.connectTo(port(), "127.0.0.1", devserver::limits::PreLogonMs) && user.logOn()
            && user.evaluate("1").value_or("") == "=1")
            ++loggedOn;
    }
    stop = true;
    for (std::thread &t : cyclers)
        t.join();
    EXPECT_GE(loggedOn, 58);
}

// Strangers from four other machines hold every place before logon, each socket sending the
// first byte of a connect request and reconnecting as soon as it is cut. Users whose network adds
// 50 or 200 ms each way (a proxy), and who are therefore silent at first and slow to log on,
// still log on nearly every time: their address holds the fewest places, and once their connect
// request is accepted they keep their place until their logon is due. Ten users log on at once,
// six times each, so that the case takes seconds, not minutes.
TEST_F(ListenerTest, SlowUsersLogOnWhileStrangersCycleSocketsFromOtherAddresses)
{
    start();
    std::atomic_bool stop = false;
    std::atomic<int> opened = 0;
    std::vector<std::thread> strangers;
    for (const char *from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        strangers.emplace_back([&, from] {
            std::vector<std::unique_ptr<RawClient>> sockets(static_cast<size_t>(limits::MaxPreLogonPerAddress));
            while (!stop) {
                for (auto &c : sockets) {
                    char byte;
                    if (c && ::recv(c->fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN)
                        continue; // still open
                    c = std::make_unique<RawClient>();
                    if (c->connectTo(port(), "127.0.0.1", 1000, from) && c->send("K"))
                        ++opened;
                }
                // Until one of them is cut.
                std::vector<pollfd> fds;
                for (auto &c : sockets)
                    fds.push_back({c->fd(), POLLIN | POLLRDHUP, 0});
                ::poll(fds.data(), nfds_t(fds.size()), 20);
            }
        });
    // Until the strangers hold every place; each user's connection then cuts one of them.
    while (opened < limits::MaxPreLogonConnections)
        std::this_thread::yield();
    constexpr int Users = 10, Attempts = 6;
    for (const int delayMs : {50, 200}) {
        SCOPED_TRACE(delayMs);
        testsupport::DelayProxy proxy(port(), delayMs);
        ASSERT_NE(proxy.port(), 0);
        std::atomic<int> loggedOn = 0;
        std::vector<std::thread> users;
        for (int u = 0; u < Users; ++u)
            users.emplace_back([&] {
                for (int i = 0; i < Attempts; ++i) {
                    RawClient user;
                    if (user.connectTo(proxy.port(), "127.0.0.1", limits::PreLogonMs) && user.logOn())
                        ++loggedOn;
                }
            });
        for (std::thread &t : users)
            t.join();
        EXPECT_GE(loggedOn.load(), 58) << "of " << Users * Attempts;
    }
    stop = true;
    for (std::thread &t : strangers)
        t.join();
}

TEST(ListenerSockets, AcceptedSocketsProbeTheirPeer)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    RawClient client;
    ASSERT_TRUE(client.connectTo(ntohs(address.sin_port)));
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    Listener::configureAccepted(fd);
    auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        ::getsockopt(fd, level, name, &value, &size);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
    // A vanished peer is found out within minutes, not the system default of hours.
    EXPECT_LE(option(IPPROTO_TCP, TCP_KEEPIDLE) + option(IPPROTO_TCP, TCP_KEEPINTVL) * option(IPPROTO_TCP, TCP_KEEPCNT),
              300);
    ::close(fd);
    ::close(listener);
}

TEST_F(ListenerTest, RefusedConnectsEndTheConnection)
{
    start();
    const struct
    {
        QByteArray request;
        QByteArray expected;
    } cases[] = {
        {RawClient::connectRequest("NOSUCH"), B("<NO JOB>\0")},
        {RawClient::connectRequest("NOSUCH", "me", "pw"), B("<NO JOB>\0")},
        {B("KV:cr:USER:9\0abc"), B("<INVALID TYPE>\0")}, // list shorter than announced: cut off below
        {B("KV:cr:USER:3\0\x05\x01zz"), B("<INVALID TYPE>\0")}, // element runs past the list
        {B("lg:0123\0"), B("<NO SESSION>\0")},
        {B("GET / HTTP/1.0\r\n\r\n\0"), B("<INVALID TYPE>\0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        RawClient client;
        ASSERT_TRUE(client.connectTo(port()));
        if (c.request.endsWith("abc")) {
            // The announced list never arrives in full: the connection is dropped without a reply.
            ASSERT_TRUE(client.send(c.request));
            ::shutdown(client.fd(), SHUT_WR);
            EXPECT_TRUE(client.peerClosed());
            continue;
        }
        ASSERT_TRUE(client.send(c.request));
        EXPECT_EQ(client.readToNul().value_or("<nothing>"), c.expected);
        EXPECT_TRUE(client.peerClosed());
    }
}

TEST_F(ListenerTest, WrongSessionKeyIsRefused)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.send(RawClient::connectRequest("USER")));
    ASSERT_TRUE(client.readToNul().value_or("").startsWith("<OK>:"));
    ASSERT_TRUE(client.send(B("lg:00000000000000000000000000000000\0")));
    EXPECT_EQ(client.readToNul().value_or(""), B("<NO SESSION>\0"));
    EXPECT_TRUE(client.peerClosed());
}

TEST_F(ListenerTest, QuitOrEndOfSocketEndsTheJob)
{
    start();
    for (bool quit : {true, false}) {
        RawClient client;
        ASSERT_TRUE(client.connectTo(port()));
        ASSERT_TRUE(client.send(RawClient::connectRequest("USER")));
        const QByteArray reply = client.readToNul().value_or("");
        ASSERT_TRUE(client.send("lg:" + reply.mid(5, reply.size() - 6) + '\0'));
        const QByteArray logon = client.readToNul().value_or("");
        const int job = logon.mid(5, logon.size() - 6).toInt();
        ASSERT_GT(job, 0);
        {
            std::lock_guard lock(FRecord.mutex);
            ASSERT_FALSE(FRecord.endedJobs.contains(job));
        }
        if (quit) {
            ASSERT_TRUE(client.send("qt"));
            EXPECT_TRUE(client.peerClosed());
        } else {
            client.close();
        }
        EXPECT_TRUE(jobEnded(job));
    }
}

TEST_F(ListenerTest, TwoConnectionsAreTwoJobs)
{
    start();
    RawClient a, b;
    ASSERT_TRUE(a.connectTo(port()));
    ASSERT_TRUE(b.connectTo(port()));
    ASSERT_TRUE(a.logOn());
    ASSERT_TRUE(b.logOn("%SYS"));
    // Interleaved requests are each answered on their own connection.
    ASSERT_TRUE(a.send(RawClient::request("r", {"from a"})));
    ASSERT_TRUE(b.send(RawClient::request("r", {"from b"})));
    EXPECT_EQ(RawClient::valueOf(b.readReply().value_or("")), "=from b");
    EXPECT_EQ(RawClient::valueOf(a.readReply().value_or("")), "=from a");
    a.send("qt");
    EXPECT_TRUE(a.peerClosed());
    EXPECT_EQ(b.evaluate("still here").value_or(""), "=still here");
}

TEST_F(ListenerTest, CallbackIsSentAndItsAnswerRead)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.logOn());
    ASSERT_TRUE(client.send(RawClient::request("r", {"callback:GetName|callback:again"})));
    EXPECT_EQ(client.readFrame().value_or(""), B("<CALLBACK>1:7\0GetName"));
    // A late answer to an id the server is not waiting for is skipped.
    ASSERT_TRUE(client.send(B("<CALLBACK>9:1\0z<CALLBACK>1:3\0abc")));
    EXPECT_EQ(client.readFrame().value_or(""), B("<CALLBACK>2:5\0again"));
    ASSERT_TRUE(client.send(B("<CALLBACK>2:4\0last")));
    EXPECT_EQ(client.readReply().value_or(""), B("<GO ON>:4\0last<OK>\0"));
}

TEST_F(ListenerTest, CallbackInTerminalRequestEndsTheTextFirst)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.logOn());
    ASSERT_TRUE(client.send(RawClient::request("t", {"write:\r\nbefore|callback:Ask|write:\r\nlost"})));
    EXPECT_EQ(client.readToNul().value_or(""), B("\r\nbefore\0"));
    EXPECT_EQ(client.readFrame().value_or(""), B("<CALLBACK>1:3\0Ask"));
    ASSERT_TRUE(client.send(B("<CALLBACK>1:0\0")));
    EXPECT_EQ(client.readReply().value_or(""), B("<OK>\0"));
}

TEST_F(ListenerTest, ServerEventsDuringTerminalTextWaitForItsEnd)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.logOn());
    const QByteArray event = TCacheList::Build({TListValue("DEBUGEVENT"), TListValue("params of DEBUGEVENT")});
    const QByteArray eventFrame = "<ONMSGCALLBACK>0:" + QByteArray::number(event.size()) + B("\0") + event;

    // Inside raw terminal text a frame would read as text: it follows the text's NUL.
    EXPECT_EQ(client.call("t", {"write:\r\nfirst|event:DEBUGEVENT|write:\r\nsecond"}).value_or(""),
              B("\r\nfirst\r\nsecond\0") + eventFrame + B("<OK>\0"));
    // During other requests it goes out at once, before the closing frame.
    EXPECT_EQ(client.call("x", {"event:DEBUGEVENT"}).value_or(""), eventFrame + B("<OK>\0"));
    // Between requests, pushed to every logged-on connection.
    FListener->broadcastEvent("DEBUGEVENT", "params of DEBUGEVENT");
    EXPECT_EQ(client.readFrame().value_or(""), eventFrame);
    // An answer to an event (studios answer ids of 1 or more) is consumed without a reply.
    ASSERT_TRUE(client.send(B("<CALLBACK>0:0\0")));
    EXPECT_EQ(client.evaluate("next").value_or(""), "=next");
}

TEST(WireLogFile, AnExistingLogBecomesTheOwnersOnly)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("wire.log"));
    {
        QFile old(dir.filePath("wire.log"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older run\n");
    }
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    WireLog log;
    ASSERT_TRUE(log.open(dir.filePath("wire.log"), nullptr));
    struct stat info
    {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ListenerTest, WireLogMasksThePasswordAndSessionKeyAndIsTheOwners)
{
    QTemporaryDir dir;
    WireLog log;
    ASSERT_TRUE(log.open(dir.filePath("wire.log"), nullptr));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("wire.log")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    start(nullptr, &log);
    RawClient client;
    ASSERT_TRUE(client.connectTo(port()));
    ASSERT_TRUE(client.send(RawClient::connectRequest("USER", "studio", "s3cr\"et!")));
    const QByteArray connected = client.readToNul().value_or("");
    const QByteArray key = connected.mid(5, connected.size() - 6);
    ASSERT_EQ(key.size(), 32);
    ASSERT_TRUE(client.send("lg:" + key + '\0'));
    ASSERT_TRUE(client.readToNul().value_or("").startsWith("<OK>:"));
    ASSERT_EQ(client.evaluate("$H").value_or(""), "=$H");
    ASSERT_TRUE(client.send("qt"));
    EXPECT_TRUE(client.peerClosed());

    QFile file(dir.filePath("wire.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray all = lines.join('\n');
    EXPECT_FALSE(all.contains("s3cr")) << all.constData();
    EXPECT_FALSE(all.contains(key)) << all.constData();
    EXPECT_TRUE(all.contains("KV:cr:USER:") && all.contains("\"studio\" \"***\" \"Developer\"")) << all.constData();
    EXPECT_TRUE(all.contains("> r:4 \"$H\"")) << all.constData();
    EXPECT_TRUE(all.contains("< <GO ON>:3\\0=$H<OK>\\0")) << all.constData();
    // One line for each request and each reply: connect, logon, r and quit; three replies.
    int requests = 0, replies = 0;
    for (const QByteArray &line : lines) {
        requests += line.contains(" > ");
        replies += line.contains(" < ");
    }
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(replies, 3);
}

TEST_F(ListenerTest, UsersFileDecidesTheLogon)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("users");
    ASSERT_TRUE(UserTable::addUser(fileName, "ann", "right horse", nullptr));
    UserTable users;
    ASSERT_TRUE(users.load(fileName, nullptr));
    start(&users);
    const struct
    {
        std::optional<QByteArray> user;
        QByteArray password;
        bool accepted;
    } cases[] = {
        {QByteArray("ann"), "right horse", true},
        {QByteArray("ann"), "wrong horse", false},
        {QByteArray("bob"), "right horse", false},
        {QByteArray("ann"), "", false},
        {std::nullopt, "", false}, // no logon list at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.value_or("<none>").toStdString() + "/" + c.password.toStdString());
        RawClient client;
        ASSERT_TRUE(client.connectTo(port()));
        ASSERT_TRUE(client.send(c.user ? RawClient::connectRequest("USER", *c.user, c.password)
                                       : RawClient::connectRequest("USER")));
        const QByteArray reply = client.readToNul().value_or("");
        if (c.accepted) {
            EXPECT_TRUE(reply.startsWith("<OK>:")) << reply.constData();
        } else {
            EXPECT_EQ(reply, B("<NO SESSION>\0"));
            EXPECT_TRUE(client.peerClosed());
        }
    }
}

TEST(ListenerBind, NonLoopbackNeedsAUsersFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(UserTable::addUser(dir.filePath("users"), "ann", "pw", nullptr));
    UserTable users;
    ASSERT_TRUE(users.load(dir.filePath("users"), nullptr));
    const struct
    {
        QByteArray address;
        bool withUsers;
        bool listens;
    } cases[] = {
        {"127.0.0.1", false, true}, {"127.0.0.2", false, true}, {"localhost", false, true},
        {"0.0.0.0", false, false},  {"0.0.0.0", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Listener::Options options;
        options.bindAddress = c.address;
        options.port = 0;
        options.users = c.withUsers ? &users : nullptr;
        Listener listener(options);
        QString error;
        EXPECT_EQ(listener.listen(&error), c.listens) << error.toStdString();
        if (!c.listens) {
            EXPECT_TRUE(error.contains("--users")) << error.toStdString();
        }
    }
}

TEST(ListenerBind, LoopbackAddresses)
{
    const struct
    {
        QByteArray address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},  {"127.255.0.9", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
        {"0.0.0.0", false},   {"10.0.0.1", false},   {"::", false}, {"::ffff:10.0.0.1", false},
        {"128.0.0.1", false}, {"localhost", false}, // names are resolved before this check
    };
    for (const auto &c : cases)
        EXPECT_EQ(Listener::isLoopback(c.address), c.loopback) << c.address.toStdString();
}

} // namespace
