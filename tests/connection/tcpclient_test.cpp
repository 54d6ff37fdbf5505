// The TCP client under the connection, and the socket error table it reports with.
#include "connection/socketerror.h"
#include "connection/tcpclient.h"
#include "listcodec/tolvanerror.h"
#include "support/fakelistener.h"
#include "support/wirescript.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

using namespace testsupport;

namespace {

// A client whose error handler records codes instead of raising.
struct RecordingClient
{
    explicit RecordingClient(quint16 port)
    {
        client.SetRemoteHost(QStringLiteral("127.0.0.1"));
        client.SetRemotePort(QString::number(port));
        client.OnError = [this](int code) { errors.append(code); };
    }
    TTcpClient client;
    QList<int> errors;
};

} // namespace

TEST(SocketErrors, PosixAndResolverCodesMapOntoTheTable)
{
    struct Case
    {
        int code;
        QString message;
    };
    const QList<Case> cases = {
        {SocketErrorFromErrno(ECONNREFUSED),
         "Socket error. Code 10061: Connection refused. Can't establish connection with "
         "database.\rCheck if Cache' or %ZKVTRN server is running."},
        {SocketErrorFromErrno(ECONNRESET), "Socket error. Code 10054: Connection reset by peer."},
        {SocketErrorFromErrno(EPIPE), "Socket error. Code 10058: Cannot send after socket shutdown."},
        {SocketErrorFromErrno(ETIMEDOUT), "Socket error. Code 10060: Connection timed out."},
        {SocketErrorFromErrno(EHOSTUNREACH), "Socket error. Code 10065: No route to host."},
        {SocketErrorFromErrno(ENETUNREACH), "Socket error. Code 10051: Network is unreachable."},
        {SocketErrorFromErrno(EADDRNOTAVAIL), "Socket error. Code 10049: Cannot assign requested address."},
        {SocketErrorFromResolver(EAI_NONAME), "Socket error. Code 11001: Host not found."},
        {SocketErrorFromResolver(EAI_AGAIN), "Socket error. Code 11002: Non-authoritative host not found."},
        {SocketErrorFromErrno(ENOENT), QStringLiteral("Socket error. Code %1: Unknown error code.").arg(ENOENT)},
        {10092, "Socket error. Code 10092: WINSOCK.DLL version out of range."},
    };
    for (const Case &c : cases) {
        try {
            RaiseSocketError(c.code);
            ADD_FAILURE() << "nothing raised for " << c.code;
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(TcpClient, WaitForDataTellsDataFromAClosedPeer)
{
    FakeListener listener({{send("hi"), sleep(300), close()}});
    RecordingClient r(listener.port());
    r.client.Open();
    ASSERT_TRUE(r.client.Connected());
    EXPECT_EQ(r.client.LocalAddress(), QByteArray("127.0.0.1"));
    EXPECT_TRUE(r.client.WaitForData(5000));
    // The peek left the bytes in place.
    char buf[8] = {};
    EXPECT_EQ(r.client.ReceiveBuf(buf, sizeof buf), 2);
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("hi"));
    EXPECT_EQ(r.client.BytesReceived(), 2);
    // After the peer closed: false without waiting out the time-out.
    ASSERT_TRUE(listener.wait());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(r.client.WaitForData(20000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST(TcpClient, ReadNotificationOnlyInNonBlockingMode)
{
    FakeListener listener({{expect("ping"), send("pong"), expect("bye"), send("more"), expect("end")}});
    RecordingClient r(listener.port());
    // Stored while closed, in force from the open on.
    r.client.SetBlockMode(TBlockMode::bmNonBlocking);
    EXPECT_EQ(r.client.BlockMode(), TBlockMode::bmNonBlocking);
    EXPECT_FALSE(r.client.Active());
    QList<QByteArray> notified;
    r.client.OnReadNotify = [&] { notified.append(r.client.ReceiveAvailable()); };
    r.client.Open();
    ASSERT_TRUE(r.client.Connected());
    EXPECT_EQ(r.client.SendBuf("ping"), 4);
    EXPECT_TRUE(SpinUntil([&] { return !notified.isEmpty(); }));
    EXPECT_EQ(notified, QList<QByteArray>{"pong"});

    // Blocking: data that arrives is left to the owner, even while the event loop runs.
    r.client.SetBlockMode(TBlockMode::bmBlocking);
    EXPECT_EQ(r.client.SendBuf("bye"), 3);
    ASSERT_TRUE(r.client.WaitForData(5000));
    SpinUntil([] { return false; }, 200);
    EXPECT_EQ(notified.size(), 1);
    char buf[8];
    EXPECT_EQ(r.client.ReceiveWithin(buf, sizeof buf, 1000), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("more"));
    // Nothing more within the time: -1 and no error.
    EXPECT_EQ(r.client.ReceiveWithin(buf, sizeof buf, 50), -1);
    EXPECT_EQ(r.client.SendBuf("end"), 3);
    ASSERT_TRUE(listener.wait());
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
    EXPECT_EQ(r.client.BytesSent(), 10);
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST(TcpClient, OpenAndCloseEvents)
{
    FakeListener listener({{expectClosed()}, {expectClosed()}});
    RecordingClient r(listener.port());
    QStringList events;
    r.client.OnCreateHandle = [&] { events << "create"; };
    r.client.OnConnect = [&] { events << "connect"; };
    r.client.OnDisconnect = [&] { events << "disconnect"; };
    r.client.OnDestroyHandle = [&] { events << "destroy"; };
    r.client.SetActive(true);
    // The same port keeps the socket; another one closes it.
    r.client.SetRemotePort(QString::number(listener.port()));
    EXPECT_TRUE(r.client.Connected());
    r.client.SetRemotePort(QStringLiteral("1"));
    EXPECT_FALSE(r.client.Active());
    r.client.SetRemotePort(QString::number(listener.port()));
    r.client.Open();
    r.client.Close();
    r.client.Close();
    EXPECT_EQ(
        events,
        (QStringList{"create", "connect", "disconnect", "destroy", "create", "connect", "disconnect", "destroy"}));
    ASSERT_TRUE(listener.wait());
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
}

TEST(TcpClient, LookupOfHostsAndPorts)
{
    struct HostCase
    {
        QString name;
        QByteArray address;
        QList<int> errors;
    };
    const QList<HostCase> hosts = {
        {"127.0.0.1", "127.0.0.1", {}}, {"localhost", "127.0.0.1", {}},        {"", "", {11001}},
        {"1.2.3", "", {11001}},         {"no-such-host.invalid", "", {11001}},
    };
    for (const HostCase &c : hosts) {
        RecordingClient r(0);
        EXPECT_EQ(r.client.LookupHostAddr(c.name), c.address) << c.name.toStdString();
        EXPECT_EQ(r.errors, c.errors) << c.name.toStdString();
    }
    struct PortCase
    {
        QString service;
        quint16 port;
    };
    const QList<PortCase> ports = {{"7000", 7000}, {"0", 0}, {"70000", 0}, {"no-such-service", 0}, {"", 0}};
    for (const PortCase &c : ports)
        EXPECT_EQ(TTcpClient::LookupPort(c.service), c.port) << c.service.toStdString();
}
