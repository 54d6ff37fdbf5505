// Round trips of GetValue through the connection against a minimal loopback listener, next to a
// bare socket ping-pong of the very same request and reply bytes with the same listener, in
// turns within one run (see interleaved.h), so that a machine whose load changes weighs on both
// sides alike. A round is four turns: the bare ping-pong twice (the second is the baseline
// alone: no other connection spoke since its last turn), GetValue, and the bare ping-pong again
// (the baseline in turns with GetValue). Each turn first makes a few round trips it does not
// time: a socket that was quiet during the other turns wakes its threads again there. Goals:
// GetValue within 1.2 times the baseline in turns and not below it (it sends the same bytes
// through more code), the baseline in turns within 1.2 times the baseline alone (so the turns do
// not disturb what they compare with), and the baseline itself, a loopback round trip, within
// BareCeilingUs: a baseline slow in every turn would make any ratio over it look held.

#include "connection/mconnect.h"
#include "interleaved.h"
#include "support/fakelistener.h"
#include "support/ratioreporter.h"
#include "verdicts.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Round trips per turn: the first ones wake the turn's socket and are not timed.
constexpr int WarmTrips = 20;
constexpr int TimedTrips = 500;
// A bare loopback round trip takes 14-19 us on the machines the benchmarks run on.
constexpr double BareCeilingUs = 25;

// One turn of round trips; seconds per timed round trip, or a negative figure when an answer was
// wrong.
template <class Trip> double Turn(Trip trip)
{
    for (int i = 0; i < WarmTrips; ++i)
        if (!trip())
            return -1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < TimedTrips; ++i)
        if (!trip())
            return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / TimedTrips;
}

void BM_WireInTurns(benchmark::State &state)
{
    TMConnect connection;
    ConnectForBench(connection);
    BareClient bare;
    if (!bare.connected()) {
        state.SkipWithError("cannot connect");
        return;
    }
    const auto bareTurn = [&] { return Turn([&] { return bare.roundTrip(); }); };
    const auto wireTurn = [&] { return Turn([&] { return connection.GetValueRaw("1+1") == "2"; }); };
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::RunSelfTimed({bareTurn, bareTurn, wireTurn, bareTurn});
    connection.SetActive(false);
    if (*std::min_element(result.medians.begin(), result.medians.end()) <= 0) {
        state.SkipWithError("unexpected answer");
        return;
    }
    state.counters["bare_alone_us"] = result.medians[1] * 1e6;
    state.counters["wire_us"] = result.medians[2] * 1e6;
    state.counters["bare_us"] = result.medians[3] * 1e6;
    state.counters["rounds"] = result.rounds;
    state.counters["wire_per_bare"] = interleaved::MedianRatio(result, 2, 3);
    state.counters["bare_per_alone"] = interleaved::MedianRatio(result, 3, 1);
}

BENCHMARK(BM_WireInTurns)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto median = [&](const char *key) { return reporter.counter("BM_WireInTurns", key); };
    const double wire = median("wire_us"), bare = median("bare_us"), alone = median("bare_alone_us");
    std::printf("\nmedians of %.0f rounds in turns: GetValue %.2f us, bare ping-pong %.2f us in turns with it, "
                "%.2f us alone\n",
                median("rounds"), wire, bare, alone);
    testsupport::Verdicts verdicts;
    verdicts.judge("bare ping-pong round trip, in turns with GetValue", bare, BareCeilingUs,
                   testsupport::GoalKind::AtMost, " us");
    verdicts.judge("bare ping-pong in turns with GetValue / alone", median("bare_per_alone"), 1.2);
    verdicts.judge("GetValue round trip / bare ping-pong", median("wire_per_bare"), 1.2);
    verdicts.judgeAboveFloor("GetValue round trip / bare ping-pong", median("wire_per_bare"));
    verdicts.printSummary();
    return 0;
}
