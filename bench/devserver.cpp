// Requests per second of the development server, each next to a bare loopback ping-pong that
// moves the same bytes in the same run; the ratios are printed at the end.
//
// The server runs in this process (the listener, a job per connection, the store in a
// temporary folder) and is reached over loopback TCP exactly as the studio reaches it.

#include "devserver/lang/job.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"
#include "devserver/wire/jobhandler.h"
#include "devserver/wire/listener.h"

#include "../tests/devserver/wire_rawclient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "support/ratioreporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using kestrin_test::RawClient;

namespace {

constexpr int Nodes = 100000;

// The server under test, shared by every benchmark.
class Server
{
public:
    Server() : FStore(FDir.path()), FFactory(devserver::wire::JobHandler::factory(FEnv))
    {
        devserver::seedStore(FStore);
        FEnv.store = &FStore;
        FEnv.locks = &FLocks;
        devserver::wire::Listener::Options options;
        options.port = 0;
        options.factory = FFactory;
        FListener = std::make_unique<devserver::wire::Listener>(options);
        QString error;
        if (!FListener->listen(&error)) {
            std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
            std::abort();
        }
        FThread = std::thread([this] { FListener->run(); });
    }
    ~Server()
    {
        FListener->stop();
        FThread.join();
    }
    quint16 port() const { return FListener->port(); }

private:
    QTemporaryDir FDir;
    devserver::Store FStore;
    devserver::LockTable FLocks;
    devserver::Environment FEnv;
    devserver::wire::HandlerFactory FFactory;
    std::unique_ptr<devserver::wire::Listener> FListener;
    std::thread FThread;
};

Server &server()
{
    static Server instance;
    return instance;
}

std::unique_ptr<RawClient> loggedOn()
{
    auto client = std::make_unique<RawClient>();
    if (!client->connectTo(server().port()) || !client->logOn())
        std::abort();
    return client;
}

// A loopback peer that reads each request's bytes and answers with as many bytes as the
// server answered, following a fixed pattern of (request size, reply size).
class PingPong
{
public:
    explicit PingPong(std::vector<std::pair<int, int>> pattern) : FPattern(std::move(pattern))
    {
        FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FListenFd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(FListenFd, 1) != 0)
            std::abort();
        getsockname(FListenFd, reinterpret_cast<sockaddr *>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { serve(); });
        if (!FClient.connectTo(FPort))
            std::abort();
    }
    ~PingPong()
    {
        FClient.close();
        FThread.join();
        ::close(FListenFd);
    }
    // One exchange of the pattern, from the client's side.
    void exchange(int index)
    {
        const auto &[request, reply] = FPattern[size_t(index) % FPattern.size()];
        if (!FClient.send(QByteArray(request, 'r')) || !FClient.readExact(reply))
            std::abort();
    }

private:
    void serve()
    {
        const int fd = ::accept(FListenFd, nullptr, nullptr);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        QByteArray buffer;
        for (size_t i = 0;; ++i) {
            const auto &[request, reply] = FPattern[i % FPattern.size()];
            char chunk[65536];
            while (buffer.size() < request) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                buffer.append(chunk, n);
            }
            buffer.remove(0, request);
            const QByteArray answer(reply, 'a');
            if (::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) != answer.size()) {
                ::close(fd);
                return;
            }
        }
    }

    std::vector<std::pair<int, int>> FPattern;
    int FListenFd = -1;
    quint16 FPort = 0;
    std::thread FThread;
    RawClient FClient;
};

QByteArray setRequest(int i)
{
    return RawClient::request("x", {"s ^B(" + QByteArray::number(i) + ")=" + QByteArray::number(i)});
}

const QByteArray BulkSet = "f i=1:1:" + QByteArray::number(Nodes) + " s ^B(i)=i";

void killNodes(RawClient &client)
{
    if (client.call("x", {"k ^B"}).value_or("") != QByteArray("<OK>\0", 5))
        std::abort();
}

// --- evaluation of "1" ---

void DevserverEvaluate(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state) {
        const std::optional<QByteArray> reply = client->call("r", {"1"});
        if (!reply || !reply->startsWith("<GO ON>:1"))
            std::abort();
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void PingPongEvaluate(benchmark::State &state)
{
    auto client = loggedOn();
    const int request = int(RawClient::request("r", {"1"}).size());
    const int reply = int(client->call("r", {"1"}).value_or("").size());
    PingPong peer({{request, reply}});
    for (auto _ : state)
        peer.exchange(0);
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// --- 100,000 sets, one request each ---

void DevserverSetPerRequest(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state) {
        state.PauseTiming();
        killNodes(*client);
        state.ResumeTiming();
        for (int i = 1; i <= Nodes; ++i)
            if (!client->send(setRequest(i)) || client->readReply().value_or("") != QByteArray("<OK>\0", 5))
                std::abort();
    }
    state.counters["nodes/s"] = benchmark::Counter(double(state.iterations()) * Nodes, benchmark::Counter::kIsRate);
}

void PingPongSetPerRequest(benchmark::State &state)
{
    std::vector<std::pair<int, int>> pattern;
    for (int i = 1; i <= Nodes; ++i)
        pattern.emplace_back(int(setRequest(i).size()), 5);
    PingPong peer(pattern);
    for (auto _ : state)
        for (int i = 0; i < Nodes; ++i)
            peer.exchange(i);
    state.counters["nodes/s"] = benchmark::Counter(double(state.iterations()) * Nodes, benchmark::Counter::kIsRate);
}

// --- 100,000 sets in one request ---

void DevserverSetBulk(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state) {
        state.PauseTiming();
        killNodes(*client);
        state.ResumeTiming();
        if (client->call("x", {BulkSet}).value_or("") != QByteArray("<OK>\0", 5))
            std::abort();
    }
    state.counters["nodes/s"] = benchmark::Counter(double(state.iterations()) * Nodes, benchmark::Counter::kIsRate);
}

void PingPongSetBulk(benchmark::State &state)
{
    PingPong peer({{int(RawClient::request("x", {BulkSet}).size()), 5}});
    for (auto _ : state)
        peer.exchange(0);
    state.counters["nodes/s"] = benchmark::Counter(double(state.iterations()) * Nodes, benchmark::Counter::kIsRate);
}

// --- 100,000 passes of interpreted commands and functions on locals ---

// Parsing, dispatch and evaluation without the store: commands, intrinsic functions,
// operators and special variables in a loop.
const QByteArray LocalLoop = "s t=0 f i=1:1:" + QByteArray::number(Nodes)
    + " s x=$p(\"a,b,c\",\",\",i#3+1),t=t+$l(x)+$e(i,1)+$s(i#2:1,1:0)+$a(x)+$t i i>0 s y=$g(y)_$c(65) k y";

void DevserverInterpret(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state)
        if (client->call("x", {LocalLoop}).value_or("") != QByteArray("<OK>\0", 5))
            std::abort();
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()) * Nodes, benchmark::Counter::kIsRate);
}

void PingPongInterpret(benchmark::State &state)
{
    PingPong peer({{int(RawClient::request("x", {LocalLoop}).size()), 5}});
    for (auto _ : state)
        peer.exchange(0);
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()) * Nodes, benchmark::Counter::kIsRate);
}

// --- evaluation of "1" while another client scans 200,000 nodes ---

constexpr int ScannedNodes = 200000;
constexpr int LatencySamples = 2000;
std::map<std::string, double> medianLatencyUs; // per benchmark

// The median time of LatencySamples evaluations of "1".
double medianEvaluateUs(RawClient &client)
{
    std::vector<double> samples;
    samples.reserve(LatencySamples);
    for (int i = 0; i < LatencySamples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<QByteArray> reply = client.call("r", {"1"});
        if (!reply || !reply->startsWith("<GO ON>:1"))
            std::abort();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + LatencySamples / 2, samples.end());
    return samples[LatencySamples / 2];
}

void EvaluateLatencyIdle(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state)
        medianLatencyUs["idle"] = medianEvaluateUs(*client);
    state.counters["median_us"] = medianLatencyUs["idle"];
}

// Runs `request` over and over on a client of its own (after `setup` there) while the median
// latency of another client's evaluations is measured, stored under `name`.
void EvaluateLatencyWhileBusy(benchmark::State &state, const char *name, const QList<QByteArray> &setup,
                              const QByteArray &request)
{
    auto busy = loggedOn();
    for (const QByteArray &code : setup)
        if (busy->call("x", {code}).value_or("") != QByteArray("<OK>\0", 5)) {
            std::fprintf(stderr, "set-up failed: %s\n", code.constData());
            std::abort();
        }
    std::atomic_bool stop = false;
    std::atomic_int runs = 0;
    std::atomic<double> runMs = 0;
    std::thread running([&] {
        while (!stop) {
            const auto start = std::chrono::steady_clock::now();
            const QByteArray reply = busy->call("x", {request}).value_or("");
            if (reply != QByteArray("<OK>\0", 5)) {
                std::fprintf(stderr, "%s failed: %s\n", name, reply.constData());
                std::abort();
            }
            runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ++runs;
        }
    });
    auto client = loggedOn();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the other request is under way
    for (auto _ : state)
        medianLatencyUs[name] = medianEvaluateUs(*client);
    stop = true;
    running.join();
    state.counters["median_us"] = medianLatencyUs[name];
    state.counters["runs"] = double(runs.load());
    state.counters["run_ms"] = runMs.load();
}

void EvaluateLatencyWhileScanning(benchmark::State &state)
{
    EvaluateLatencyWhileBusy(state, "scanning",
                             {"k ^S f i=1:1:" + QByteArray::number(ScannedNodes) + " s ^S(i)=i"},
                             "s k=\"\",n=0 f  s k=$o(^S(k)) q:k=\"\"  s n=n+1");
}

// The same with an SQL query over ScannedNodes rows of a persistent class (a scan of its data,
// a condition per row and a sort), run through a result set as the studio runs class queries.
void EvaluateLatencyWhileQuerying(benchmark::State &state)
{
    const QList<QByteArray> setup = {
        "s c=##class(%Dictionary.ClassDefinition).%New(\"Bench.Row\") s c.Super=\"%Persistent\""
        " s p=##class(%Dictionary.PropertyDefinition).%New() s p.Name=\"Val\" s p.Type=\"%Integer\""
        " d c.Properties.Insert(p) s q=##class(%Dictionary.QueryDefinition).%New() s q.Name=\"Big\""
        " s q.Type=\"%SQLQuery\" s q.SqlQuery=\"SELECT ID,Val FROM Bench.Row WHERE Val > 0 ORDER BY Val DESC\""
        " d c.Queries.Insert(q) d c.%Save() d CompileList^%apiOBJ(\"Bench.Row\",\"ck\",.r) k c,p,q",
        "k ^Bench.RowD f i=1:1:" + QByteArray::number(ScannedNodes) + " s ^Bench.RowD(i)=$lb(\"\",i)",
    };
    EvaluateLatencyWhileBusy(state, "querying", setup,
                             "s rs=##class(%ResultSet).%New(\"Bench.Row:Big\") d rs.Execute() s n=0"
                             " f  q:'rs.Next()  s n=n+1");
}

BENCHMARK(DevserverEvaluate)->UseRealTime();
BENCHMARK(PingPongEvaluate)->UseRealTime();
BENCHMARK(DevserverSetPerRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PingPongSetPerRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DevserverSetBulk)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PingPongSetBulk)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DevserverInterpret)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PingPongInterpret)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluateLatencyIdle)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EvaluateLatencyWhileScanning)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EvaluateLatencyWhileQuerying)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDevelopment server time over bare loopback ping-pong of the same bytes:\n");
    for (const char *name : {"Evaluate", "SetPerRequest", "SetBulk", "Interpret"})
        reporter.printRatio(name, std::string("Devserver") + name, std::string("PingPong") + name);
    const struct
    {
        const char *name;
        const char *what;
    } busyCases[] = {{"scanning", "walks %d nodes with $ORDER"}, {"querying", "runs an SQL query over %d rows"}};
    for (const auto &b : busyCases)
        if (medianLatencyUs.count("idle") && medianLatencyUs.count(b.name) && medianLatencyUs["idle"] > 0) {
            std::printf("Median latency of an evaluation while another client ");
            std::printf(b.what, ScannedNodes);
            std::printf(", over idle: %.2f (goal 5)\n", medianLatencyUs[b.name] / medianLatencyUs["idle"]);
        }
    benchmark::Shutdown();
    return 0;
}
