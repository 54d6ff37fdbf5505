// Round trips of GetValue through the connection against a minimal loopback listener, next to a
// bare socket ping-pong of the very same request and reply bytes with the same listener, in the
// same run. The ratio (connection / bare) is printed at the end; the goal is at most 1.2. Besides
// the two plain benchmarks, one benchmark alternates short batches of both, so that a machine
// whose load changes during the run weighs on both sides alike; its ratio is the one printed.

#include "connection/mconnect.h"
#include "support/fakelistener.h"
#include "support/ratioreporter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kReply = QByteArray("<GO ON>:1\0"
                                     "2"
                                     "<OK>\0",
                                     16);

// Answers the connect, the logon, the client info and every request with kReply, each connection
// on its own thread. The bytes are cut into requests as the studio writes them.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        FFd = testsupport::ListenOnLoopback(&FPort);
        FThread = std::thread([this] { run(); });
    }
    ~LoopbackListener()
    {
        FStop = true;
        FThread.join();
        ::close(FFd);
    }
    quint16 port() const { return FPort; }

private:
    void run()
    {
        while (!FStop) {
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            FServing.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
        for (std::thread &t : FServing)
            t.join();
    }

    void serve(int fd)
    {
        QByteArray buf;
        char chunk[65536];
        for (;;) {
            // Answer every complete request held.
            for (;;) {
                if (buf.startsWith("qt"))
                    return;
                const qsizetype nul = buf.indexOf('\0');
                if (nul < 0)
                    break;
                const QByteArray header = buf.left(nul);
                qsizetype total = nul + 1;
                QByteArray answer;
                if (header.startsWith("KV:")) {
                    const QList<QByteArray> parts = header.split(':');
                    total += parts.size() > 3 ? parts[3].toInt() : 0;
                    answer = QByteArray("<OK>:KEY\0", 9);
                } else if (header.startsWith("lg:")) {
                    answer = QByteArray("<OK>:1\0", 7);
                } else {
                    total += header.mid(header.indexOf(':') + 1).toInt();
                    answer = header.startsWith("si:") ? QByteArray("<OK>\0", 5) : kReply;
                }
                if (buf.size() < total)
                    break;
                buf.remove(0, total);
                ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buf.append(chunk, n);
        }
    }

    int FFd = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::vector<std::thread> FServing;
};

LoopbackListener &Listener()
{
    static LoopbackListener listener;
    return listener;
}

// The request bytes of GetValue("1+1"), as the connection writes them.
const QByteArray kRequest = QByteArray("r:5\0\x05\x01"
                                       "1+1",
                                       9);

// A plain blocking socket that sends kRequest and reads kReply.
class BareClient
{
public:
    BareClient()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(Listener().port());
        FConnected = ::connect(FFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        const int one = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~BareClient()
    {
        ::send(FFd, "qt", 2, MSG_NOSIGNAL);
        ::close(FFd);
    }
    bool connected() const { return FConnected; }

    bool roundTrip()
    {
        char buf[256];
        ::send(FFd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL);
        qsizetype got = 0;
        while (got < kReply.size()) {
            const ssize_t n = ::recv(FFd, buf + got, sizeof buf - size_t(got), 0);
            if (n <= 0)
                return false;
            got += n;
        }
        return QByteArray(buf, got) == kReply;
    }

private:
    int FFd = -1;
    bool FConnected = false;
};

void ConnectForBench(TMConnect &connection)
{
    connection.SetHost(QStringLiteral("127.0.0.1"));
    connection.SetServerPort(Listener().port());
    connection.SetActive(true);
}

void GetValueRoundTrip(benchmark::State &state)
{
    TMConnect connection;
    ConnectForBench(connection);
    for (auto _ : state) {
        const QByteArray value = connection.GetValueRaw("1+1");
        if (value != "2") {
            state.SkipWithError("unexpected answer");
            break;
        }
    }
    connection.SetActive(false);
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BarePingPong(benchmark::State &state)
{
    BareClient bare;
    if (!bare.connected()) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        if (!bare.roundTrip()) {
            state.SkipWithError("unexpected answer");
            break;
        }
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Alternating batches of both; counters give each side's mean microseconds and their ratio.
void Interleaved(benchmark::State &state)
{
    constexpr int Batch = 50;
    TMConnect connection;
    ConnectForBench(connection);
    BareClient bare;
    double wireSeconds = 0, bareSeconds = 0;
    qint64 rounds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Batch; ++i)
            if (connection.GetValueRaw("1+1") != "2")
                state.SkipWithError("unexpected answer");
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < Batch; ++i)
            if (!bare.roundTrip())
                state.SkipWithError("unexpected answer");
        auto t2 = std::chrono::steady_clock::now();
        wireSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        rounds += Batch;
    }
    connection.SetActive(false);
    if (rounds > 0 && bareSeconds > 0) {
        state.counters["wire_us"] = wireSeconds / double(rounds) * 1e6;
        state.counters["bare_us"] = bareSeconds / double(rounds) * 1e6;
        state.counters["ratio"] = wireSeconds / bareSeconds;
    }
}

BENCHMARK(GetValueRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Interleaved)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("Separate runs, GetValue round trip / bare ping-pong", "GetValueRoundTrip", "BarePingPong");
    if (const double ratio = reporter.counter("Interleaved", "ratio"); ratio > 0)
        std::printf("Interleaved, GetValue round trip / bare ping-pong: %.3f  (%.2f us vs %.2f us; "
                    "goal <= 1.2)\n",
                    ratio, reporter.counter("Interleaved", "wire_us"), reporter.counter("Interleaved", "bare_us"));
    benchmark::Shutdown();
    return 0;
}
