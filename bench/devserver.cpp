// Requests per second of the development server, each next to a bare loopback ping-pong that
// moves the same bytes in the same run; the ratios are printed at the end.
//
// The server runs in this process (the listener, a job per connection, the store in a
// temporary folder) and is reached over loopback TCP exactly as the studio reaches it.

#include "devserver/lang/job.h"
#include "devserver/limits.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"
#include "devserver/wire/jobhandler.h"
#include "devserver/wire/listener.h"

#include "../tests/devserver/wire_rawclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "procstatus.h"
#include "support/ratioreporter.h"
#include "verdicts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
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
        FEnv.fileRoot = FDir.path() + "/files";
        QDir().mkpath(FEnv.fileRoot);
        FEnv.locks = &FLocks;
        devserver::wire::Listener::Options options;
        options.port = 0;
        options.factory = FFactory;
        options.maxConnections = 1000; // the many-clients case logs 500 on at once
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
    QString fileRoot() const { return FEnv.fileRoot; }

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

std::unique_ptr<RawClient> loggedOn(int timeoutMs = 20000)
{
    auto client = std::make_unique<RawClient>();
    if (!client->connectTo(server().port(), "127.0.0.1", timeoutMs) || !client->logOn())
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

// The answer of code run as an "x" request without an error.
const QByteArray Ok("<OK>\0", 5);

// Runs code as an "x" request on client; ends the program, saying what failed, when it does not
// answer Ok.
void execute(RawClient &client, const QByteArray &code, const char *what)
{
    const QByteArray reply = client.call("x", {code}).value_or("");
    if (reply != Ok) {
        std::fprintf(stderr, "%s failed: %s\n", what, reply.constData());
        std::abort();
    }
}

void killNodes(RawClient &client) { execute(client, "k ^B", "killing the nodes"); }

// A counter of `perIteration` things done per second of the benchmark's time.
benchmark::Counter perSecond(const benchmark::State &state, double perIteration)
{
    return benchmark::Counter(double(state.iterations()) * perIteration, benchmark::Counter::kIsRate);
}

// The ping-pong of one "x" request of code, answered as the server answers it (Ok), beside the
// server's run of the same request; counted as `perIteration` things per exchange.
void PingPongOneRequest(benchmark::State &state, const QByteArray &code, const char *counter, double perIteration)
{
    PingPong peer({{int(RawClient::request("x", {code}).size()), int(Ok.size())}});
    for (auto _ : state)
        peer.exchange(0);
    state.counters[counter] = perSecond(state, perIteration);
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
    state.counters["requests/s"] = perSecond(state, 1);
}

void PingPongEvaluate(benchmark::State &state)
{
    auto client = loggedOn();
    const int request = int(RawClient::request("r", {"1"}).size());
    const int reply = int(client->call("r", {"1"}).value_or("").size());
    PingPong peer({{request, reply}});
    for (auto _ : state)
        peer.exchange(0);
    state.counters["requests/s"] = perSecond(state, 1);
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
            if (!client->send(setRequest(i)) || client->readReply().value_or("") != Ok)
                std::abort();
    }
    state.counters["nodes/s"] = perSecond(state, Nodes);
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
    state.counters["nodes/s"] = perSecond(state, Nodes);
}

// --- 100,000 sets in one request ---

void DevserverSetBulk(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state) {
        state.PauseTiming();
        killNodes(*client);
        state.ResumeTiming();
        execute(*client, BulkSet, "the bulk set");
    }
    state.counters["nodes/s"] = perSecond(state, Nodes);
}

void PingPongSetBulk(benchmark::State &state) { PingPongOneRequest(state, BulkSet, "nodes/s", Nodes); }

// --- 100,000 passes of interpreted commands and functions on locals ---

// Parsing, dispatch and evaluation without the store: commands, intrinsic functions,
// operators and special variables in a loop.
const QByteArray LocalLoop = "s t=0 f i=1:1:" + QByteArray::number(Nodes)
    + " s x=$p(\"a,b,c\",\",\",i#3+1),t=t+$l(x)+$e(i,1)+$s(i#2:1,1:0)+$a(x)+$t i i>0 s y=$g(y)_$c(65) k y";

void DevserverInterpret(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state)
        execute(*client, LocalLoop, "the interpreted loop");
    state.counters["passes/s"] = perSecond(state, Nodes);
}

void PingPongInterpret(benchmark::State &state) { PingPongOneRequest(state, LocalLoop, "passes/s", Nodes); }

// --- a user's pace while another client's long work runs ---

// Probes: a small request ("r 1") every ProbeIntervalMs, as a user's studio sends them, on a
// client of its own. Idle, then while another client runs a 200,000-row scan, a class query over
// 200,000 rows or a large XML import; the long work is also timed alone, so the printed ratios
// are the latency over idle and the long work's time with probes over its time alone.

constexpr int ScannedNodes = 200000;
constexpr int ProbeIntervalMs = 5;
constexpr int LongRuns = 3; // runs of the long work, alone and with probes

struct Pace
{
    double medianUs = 0, p95Us = 0, p99Us = 0, worstUs = 0; // probe latency
    std::vector<double> p95ByTenthUs; // of the probes in each tenth of the run, in order
    double aloneMs = 0, withProbesMs = 0; // median run of the long work
};
std::map<std::string, Pace> paces; // per case; "idle" has latencies only

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

// Probes at the user's pace until stop; their latencies in microseconds.
std::vector<double> probe(RawClient &client, const std::atomic_bool &stop)
{
    std::vector<double> samples;
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(ProbeIntervalMs);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<QByteArray> reply = client.call("r", {"1"});
        if (!reply || !reply->startsWith("<GO ON>:1"))
            std::abort();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return samples;
}

void UserPaceIdle(benchmark::State &state)
{
    auto client = loggedOn();
    for (auto _ : state) {
        std::atomic_bool stop = false;
        std::thread timer([&] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            stop = true;
        });
        const std::vector<double> samples = probe(*client, stop);
        timer.join();
        paces["idle"].medianUs = percentile(samples, 0.5);
        paces["idle"].p95Us = percentile(samples, 0.95);
    }
    state.counters["median_us"] = paces["idle"].medianUs;
    state.counters["p95_us"] = paces["idle"].p95Us;
}

// The median time of LongRuns runs of request on client.
double runLong(RawClient &client, const char *name, const QByteArray &request)
{
    std::vector<double> times;
    for (int run = 0; run < LongRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        execute(client, request, name);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return percentile(times, 0.5);
}

// Runs `request` on a client of its own (after `setup` there), alone and then while another
// client probes at a user's pace; stored under `name`.
void UserPaceWhileBusy(benchmark::State &state, const char *name, const QList<QByteArray> &setup,
                       const QByteArray &request)
{
    auto busy = loggedOn(600000); // long work, which a profiler slows past a client's usual patience
    for (const QByteArray &code : setup)
        execute(*busy, code, "set-up");
    auto client = loggedOn();
    Pace &pace = paces[name];
    for (auto _ : state) {
        pace.aloneMs = runLong(*busy, name, request);
        std::atomic_bool stop = false;
        std::thread running([&] {
            pace.withProbesMs = runLong(*busy, name, request);
            stop = true;
        });
        const std::vector<double> samples = probe(*client, stop);
        running.join();
        pace.medianUs = percentile(samples, 0.5);
        pace.p95Us = percentile(samples, 0.95);
        pace.p99Us = percentile(samples, 0.99);
        pace.worstUs = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
        pace.p95ByTenthUs.clear();
        for (size_t tenth = 0; tenth < 10; ++tenth)
            pace.p95ByTenthUs.push_back(percentile({samples.begin() + long(samples.size() * tenth / 10),
                                                    samples.begin() + long(samples.size() * (tenth + 1) / 10)},
                                                   0.95));
    }
    state.counters["median_us"] = pace.medianUs;
    state.counters["p95_us"] = pace.p95Us;
    state.counters["p99_us"] = pace.p99Us;
    state.counters["alone_ms"] = pace.aloneMs;
    state.counters["with_probes_ms"] = pace.withProbesMs;
}

void UserPaceWhileScanning(benchmark::State &state)
{
    UserPaceWhileBusy(state, "scanning", {"k ^S f i=1:1:" + QByteArray::number(ScannedNodes) + " s ^S(i)=i"},
                      "s k=\"\",n=0 f  s k=$o(^S(k)) q:k=\"\"  s n=n+1");
}

// An SQL query over ScannedNodes rows of a persistent class (a scan of its data, a condition per
// row and a sort), run through a result set as the studio runs class queries.
void UserPaceWhileQuerying(benchmark::State &state)
{
    const QList<QByteArray> setup = {
        "s c=##class(%Dictionary.ClassDefinition).%New(\"Bench.Row\") s c.Super=\"%Persistent\""
        " s p=##class(%Dictionary.PropertyDefinition).%New() s p.Name=\"Val\" s p.Type=\"%Integer\""
        " d c.Properties.Insert(p) s q=##class(%Dictionary.QueryDefinition).%New() s q.Name=\"Big\""
        " s q.Type=\"%SQLQuery\" s q.SqlQuery=\"SELECT ID,Val FROM Bench.Row WHERE Val > 0 ORDER BY Val DESC\""
        " d c.Queries.Insert(q) d c.%Save() d CompileList^%apiOBJ(\"Bench.Row\",\"ck\",.r) k c,p,q",
        "k ^Bench.RowD f i=1:1:" + QByteArray::number(ScannedNodes) + " s ^Bench.RowD(i)=$lb(\"\",i)",
    };
    UserPaceWhileBusy(state, "querying", setup,
                      "s rs=##class(%ResultSet).%New(\"Bench.Row:Big\") d rs.Execute() s n=0"
                      " f  q:'rs.Next()  s n=n+1");
}

// A 60 MB export document: a global of nodes with 100-byte values, loaded with $system.OBJ.Load.
void UserPaceWhileImporting(benchmark::State &state)
{
    QFile file(server().fileRoot() + "/big.xml");
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("<?xml version=\"1.0\"?><Export><Global><Node><Sub>^BenchImport</Sub>");
    const QByteArray value(100, 'v');
    for (int k = 1; file.size() < 60 * 1000 * 1000; ++k)
        file.write("<Node><Sub>" + QByteArray::number(k) + "</Sub><Data>" + value + "</Data></Node>");
    file.write("</Node></Global></Export>");
    file.close();
    UserPaceWhileBusy(state, "importing", {}, "d $system.OBJ.Load(\"C:\\big.xml\",\"\")");
}

// --- many users at once ---

// Clients, each on a connection of its own, looping over small requests on nodes of their own as
// studios do (4 sets, 4 $GET, a $ORDER and a kill, one request each) for a fixed time. Every
// request touches one node, so the server's throughput should not fall as users are added, and
// with turns handed out in order no request should wait far longer than the others.

constexpr int ManyClientsSeconds = 5;
constexpr int ManyClientsAnswerMs = 30000; // a request not answered by then counts as unanswered

struct ManyClientsRun
{
    double requestsPerSecond = 0;
    double medianMs = 0, p99Ms = 0; // per request
    long sent = 0, unanswered = 0;
};
std::map<int, ManyClientsRun> manyClientsRuns; // per number of clients

// The loop of one client until stop, keeping its latencies in milliseconds; a request without its
// answer within the time counts as unanswered and ends the client.
void clientLoop(RawClient &client, int id, const std::atomic_bool &stop, std::vector<double> &latencies, long &sent,
                long &unanswered)
{
    const QByteArray node = "^ManyClients(" + QByteArray::number(id) + ",";
    for (int pass = 0; !stop; ++pass) {
        QList<std::pair<QByteArray, QByteArray>> requests;
        for (int k = 1; k <= 4; ++k)
            requests.append({"x", "s " + node + QByteArray::number(k) + ")=" + QByteArray::number(pass)});
        for (int k = 1; k <= 4; ++k)
            requests.append({"r", "$g(" + node + QByteArray::number(k) + "))"});
        requests.append({"r", "$o(" + node + "\"\"))"});
        requests.append({"x", "k " + node + "1)"});
        for (const auto &[command, code] : requests) {
            const auto start = std::chrono::steady_clock::now();
            ++sent;
            const std::optional<QByteArray> reply = client.call(command, {code});
            if (!reply) {
                ++unanswered;
                return;
            }
            if (command == "x" ? *reply != Ok : !reply->endsWith(Ok)) {
                std::fprintf(stderr, "%s failed: %s\n", code.constData(), reply->constData());
                std::abort();
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
}

void ManyClients(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Logged on one after another: the listener takes only a few connections at once before logon.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < count; ++i) {
        auto client = std::make_unique<RawClient>();
        if (!client->connectTo(server().port(), "127.0.0.1", ManyClientsAnswerMs) || !client->logOn()) {
            state.SkipWithError("a client could not log on");
            return;
        }
        clients.push_back(std::move(client));
    }
    ManyClientsRun &run = manyClientsRuns[count];
    for (auto _ : state) {
        std::atomic_bool stop = false;
        const auto clientCount = static_cast<size_t>(count);
        std::vector<std::vector<double>> latencies(clientCount);
        std::vector<long> sent(clientCount), unanswered(clientCount);
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                clientLoop(*clients[size_t(i)], i, stop, latencies[size_t(i)], sent[size_t(i)], unanswered[size_t(i)]);
            });
        std::this_thread::sleep_for(std::chrono::seconds(ManyClientsSeconds));
        stop = true;
        // Requests answered after the stop still count: each client ends with its request.
        for (std::thread &t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<double> all;
        for (const auto &l : latencies)
            all.insert(all.end(), l.begin(), l.end());
        run.sent = std::accumulate(sent.begin(), sent.end(), 0L);
        run.unanswered = std::accumulate(unanswered.begin(), unanswered.end(), 0L);
        run.requestsPerSecond = double(all.size()) / seconds;
        run.medianMs = percentile(all, 0.5);
        run.p99Ms = percentile(all, 0.99);
    }
    state.counters["requests/s"] = run.requestsPerSecond;
    state.counters["median_ms"] = run.medianMs;
    state.counters["p99_ms"] = run.p99Ms;
    state.counters["unanswered"] = double(run.unanswered);
}

// --- a large class opened, compiled and imported while another user probes ---

// Each case runs the long work with UserPaceWhileBusy (alone, then beside the prober) and
// records the process's peak memory over its memory before, against the class's text: the
// server runs in this process, and the prober and the client hold next to nothing.
struct ClassWork
{
    double textMb = 0, peakOverText = 0;
};
std::map<std::string, ClassWork> classWorks;

// A field of this process's /proc status in kB.
double statusKb(const char *field) { return procstatus::fieldKb(QCoreApplication::applicationPid(), field); }

// Starts the peak (VmHWM) again from the memory in use now.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "cannot reset the peak memory\n");
}

// Writes an export document into the server's file root; answers its size.
qint64 writeDocument(const char *name, const std::function<void(QFile &)> &write)
{
    QFile file(server().fileRoot() + '/' + name);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("<?xml version=\"1.0\"?><Export>");
    write(file);
    file.write("</Export>");
    return file.size();
}

// A class with one method of about 1 MB of short lines.
qint64 writeLongMethod(QFile &file)
{
    const qint64 start = file.size();
    file.write("<Class name=\"Bench.LongMethod\"><Super>%RegisteredObject</Super>"
               "<Method name=\"Big\"><Implementation><![CDATA[");
    for (int k = 1; file.size() - start < 1000 * 1000; ++k)
        file.write(" s x" + QByteArray::number(k % 100) + "=" + QByteArray::number(k) + "+$g(y)\r\n");
    file.write(" q]]></Implementation></Method></Class>");
    return file.size() - start;
}

// A persistent class of 100,000 properties.
qint64 writeManyMembers(QFile &file)
{
    const qint64 start = file.size();
    file.write("<Class name=\"Bench.Members\"><Super>%Persistent</Super>\n");
    for (int k = 1; k <= 100000; ++k)
        file.write("<Property name=\"P" + QByteArray::number(k) + "\"><Type>%String</Type></Property>\n");
    file.write("</Class>");
    return file.size() - start;
}

// A class whose description is `bytes` of text.
qint64 writeDescription(QFile &file, qint64 bytes)
{
    const qint64 start = file.size();
    file.write("<Class name=\"Bench.Described\"><Description><![CDATA[");
    const QByteArray line =
        QByteArray("A line of the class's description, as long as many others. ").repeated(4) + '\n';
    for (qint64 left = bytes; left > 0; left -= line.size())
        file.write(line.left(left));
    file.write("]]></Description></Class>");
    return file.size() - start;
}
// 20 MB: longer than a string, refused once the loader has read past the limit.
qint64 writeLongDescription(QFile &file) { return writeDescription(file, 20 * 1000 * 1000); }
// The longest description a class may have: one string.
qint64 writeLongestDescription(QFile &file) { return writeDescription(file, devserver::limits::MaxStringLength); }

// The long work `request` after `setup`, alone and beside the prober, with the peak memory it
// takes over the class's text (`textBytes`).
void ClassWorkWhileProbed(benchmark::State &state, const char *name, const QList<QByteArray> &setup,
                          const QByteArray &request, qint64 textBytes)
{
    {
        auto client = loggedOn(600000);
        for (const QByteArray &code : setup)
            execute(*client, code, "set-up");
    }
    resetPeakMemory();
    const double before = statusKb("VmRSS:");
    UserPaceWhileBusy(state, name, {}, request);
    ClassWork &work = classWorks[name];
    work.textMb = double(textBytes) / 1e6;
    work.peakOverText = (statusKb("VmHWM:") - before) * 1024 / double(textBytes);
    state.counters["peak_over_text"] = work.peakOverText;
}

// The long work of a case on its class: the class opened or compiled after its document was
// loaded (or compiled with its storage and values written anew each run, as the first compile
// writes them), or the document imported (the studio's import always compiles, "c").
enum class Work { Open, Compile, CompileStorageAnew, Import };

// One case: the document (its file and writer), the class it holds and the long work.
struct ClassCase
{
    const char *name;
    const char *file;
    qint64 (*write)(QFile &);
    const char *className;
    Work work;
};

QByteArray loadRequest(const char *file, const char *flags)
{
    return "d $system.OBJ.Load(\"C:\\" + QByteArray(file) + "\",\"" + flags + "\")";
}

void ClassWorkCase(benchmark::State &state, const ClassCase &c)
{
    qint64 text = 0;
    writeDocument(c.file, [&](QFile &f) { text = c.write(f); });
    const QByteArray className(c.className);
    QList<QByteArray> setup;
    if (c.work != Work::Import)
        setup.append(loadRequest(c.file, ""));
    const QByteArray compile = "d CompileList^%apiOBJ(\"" + className + "\",\"ck\",.r)";
    const QByteArray request = c.work == Work::Open
        ? "s c=##class(%Dictionary.ClassDefinition).%OpenId(\"" + className + "\") k c"
        : c.work == Work::Compile            ? compile
        : c.work == Work::CompileStorageAnew ? "k ^oddDEF(\"" + className + "\",\"s\") " + compile
                                             : loadRequest(c.file, "c");
    ClassWorkWhileProbed(state, c.name, setup, request, text);
}

const ClassCase ClassCases[] = {
    {"open 1 MB method", "longmethod.xml", writeLongMethod, "Bench.LongMethod", Work::Open},
    {"compile 1 MB method", "longmethod.xml", writeLongMethod, "Bench.LongMethod", Work::Compile},
    {"open 100,000 members", "members.xml", writeManyMembers, "Bench.Members", Work::Open},
    {"compile 100,000 members", "members.xml", writeManyMembers, "Bench.Members", Work::Compile},
    {"compile 100,000 members, storage anew", "members.xml", writeManyMembers, "Bench.Members",
     Work::CompileStorageAnew},
    {"import 20 MB description (refused)", "described.xml", writeLongDescription, "Bench.Described", Work::Import},
    {"import description of the longest string", "longest.xml", writeLongestDescription, "Bench.Described",
     Work::Import},
};

// After the cases above, so that the idle figure is there.
void registerClassCases()
{
    for (const ClassCase &c : ClassCases)
        benchmark::RegisterBenchmark((std::string("ClassWork/") + c.name).c_str(), ClassWorkCase, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

// Judges the class cases: the prober's p95 over its idle median, its p99, and the peak memory
// over the class's text.
void judgeClassWork(testsupport::Verdicts &verdicts)
{
    const Pace idle = paces["idle"];
    if (classWorks.empty())
        return;
    std::printf("\nA user's small request every %d ms while another opens, compiles or imports a large class:\n",
                ProbeIntervalMs);
    for (const auto &[name, work] : classWorks) {
        const Pace &p = paces[name];
        std::printf(" %s (%.1f MB of class text; alone %.0f ms, with probes %.0f ms):\n", name.c_str(), work.textMb,
                    p.aloneMs, p.withProbesMs);
        verdicts.judge(name + ": prober p95 over idle", idle.medianUs > 0 ? p.p95Us / idle.medianUs : 0, 10);
        verdicts.judge(name + ": prober p99", p.p99Us / 1000, 50, testsupport::GoalKind::AtMost, " ms");
        verdicts.judge(name + ": peak memory over class text", work.peakOverText, 4);
    }
}

// --- another user's single-node write while one user commits the largest writes ---

// One request of 5 million sets, and a transaction of as many over two requests committed by a
// TCOMMIT; then a transaction that writes past the limit of held writes and is dropped with
// <STORE>. Meanwhile another client sets one node every ProbeIntervalMs; its worst wait counts
// (the long work's interpretation, its commit in pieces and the drop of what it held included).
constexpr int CommittedNodes = 5000000;

struct CommitWait
{
    double worstMs = 0, p99Ms = 0;
    QByteArray answer; // the long work's last answer
};
std::map<std::string, CommitWait> commitWaits;

// Sets one node at the user's pace until stop; the latencies in milliseconds.
std::vector<double> probeWrites(RawClient &client, const std::atomic_bool &stop)
{
    std::vector<double> samples;
    auto next = std::chrono::steady_clock::now();
    for (int n = 1; !stop; ++n) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(ProbeIntervalMs);
        const auto start = std::chrono::steady_clock::now();
        execute(client, "s ^BenchProbe=" + QByteArray::number(n), "the probe's write");
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return samples;
}

void UserWriteWhileCommitting(benchmark::State &state, const char *name, const QList<QByteArray> &requests)
{
    auto busy = loggedOn(600000); // a request of millions of nodes takes longer than a client's usual patience
    auto client = loggedOn();
    CommitWait &wait = commitWaits[name];
    for (auto _ : state) {
        std::atomic_bool stop = false;
        std::thread running([&] {
            for (const QByteArray &request : requests)
                wait.answer = busy->call("x", {request}).value_or("");
            stop = true;
        });
        const std::vector<double> samples = probeWrites(*client, stop);
        running.join();
        wait.worstMs = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
        wait.p99Ms = percentile(samples, 0.99);
        state.PauseTiming();
        execute(*busy, "TROLLBACK  k ^BenchCommit", "the roll-back");
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = wait.worstMs;
    state.counters["p99_ms"] = wait.p99Ms;
}

const QByteArray HalfCommit = "f i=1:1:" + QByteArray::number(CommittedNodes / 2) + " s ^BenchCommit(i)=i";
const QByteArray OtherHalfCommit = "f i=" + QByteArray::number(CommittedNodes / 2 + 1)
    + ":1:" + QByteArray::number(CommittedNodes) + " s ^BenchCommit(i)=i";

void UserWriteWhileCommittingARequest(benchmark::State &state)
{
    UserWriteWhileCommitting(state, "request",
                             {"f i=1:1:" + QByteArray::number(CommittedNodes) + " s ^BenchCommit(i)=i"});
}

void UserWriteWhileCommittingATransaction(benchmark::State &state)
{
    // The TCOMMIT before the loop (a FOR takes the rest of its line): the request publishes the
    // transaction with what it writes after it.
    UserWriteWhileCommitting(state, "transaction", {"TSTART  " + HalfCommit, "TCOMMIT  " + OtherHalfCommit});
}

void UserWriteWhileOverflowingATransaction(benchmark::State &state)
{
    // 100-byte values: the limit comes before the third request ends.
    const QByteArray third =
        "f i=1:1:" + QByteArray::number(CommittedNodes * 3 / 10) + " s ^BenchCommit(\"%s\",i)=$j(i,100)";
    QList<QByteArray> requests = {"TSTART"};
    for (const char *part : {"a", "b", "c"})
        requests.append(QByteArray(third).replace("%s", part));
    UserWriteWhileCommitting(state, "over the limit", requests);
}

BENCHMARK(DevserverEvaluate)->UseRealTime();
BENCHMARK(PingPongEvaluate)->UseRealTime();
BENCHMARK(DevserverSetPerRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PingPongSetPerRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DevserverSetBulk)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PingPongSetBulk)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DevserverInterpret)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PingPongInterpret)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UserPaceIdle)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UserPaceWhileScanning)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UserPaceWhileQuerying)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UserPaceWhileImporting)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ManyClients)->Arg(50)->Arg(250)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The user's pace while another client's long work runs, against idle.
void judgeUserPace(testsupport::Verdicts &verdicts)
{
    if (!paces.count("idle"))
        return;
    const Pace idle = paces["idle"];
    std::printf("\nA user's small request every %d ms while another client's long work runs "
                "(idle: median %.0f us, p95 %.0f us):\n",
                ProbeIntervalMs, idle.medianUs, idle.p95Us);
    for (const auto &[name, what] :
         {std::pair<const char *, const char *>{"scanning", "a $ORDER walk of 200,000 nodes"},
          {"querying", "a class query over 200,000 rows"},
          {"importing", "an XML import of a 60 MB document"}}) {
        if (!paces.count(name))
            continue;
        const Pace &p = paces[name];
        // A figure without its reference is not a number, which the verdict counts as missed.
        const double idleUs = idle.medianUs > 0 ? idle.medianUs : std::nan("");
        const double aloneMs = p.aloneMs > 0 ? p.aloneMs : std::nan("");
        const std::string label(what);
        verdicts.judge(label + ": median over idle", p.medianUs / idleUs, 3);
        verdicts.judge(label + ": p95 over idle", p.p95Us / idleUs, 10);
        if (std::string(name) == "importing") {
            // The import's end (its commit in pieces) included.
            verdicts.judge(label + ": p99", p.p99Us / 1000, 50, testsupport::GoalKind::AtMost, " ms");
            std::printf("    (worst %.1f ms; p95 over idle by tenth of the run:", p.worstUs / 1000);
            for (const double us : p.p95ByTenthUs)
                std::printf(" %.1f", us / idleUs);
            std::printf(")\n");
        }
        verdicts.judge(label + ": long work with probes over alone", p.withProbesMs / aloneMs, 1.1);
    }
}

// Throughput as clients are added, against the run with the fewest, and each run's spread.
void judgeManyClients(testsupport::Verdicts &verdicts)
{
    if (manyClientsRuns.empty())
        return;
    const auto &[fewest, base] = *manyClientsRuns.begin();
    std::printf("\nClients looping over one-node requests for %d s each:\n", ManyClientsSeconds);
    for (const auto &[count, run] : manyClientsRuns) {
        std::printf("  %d clients: %.0f requests/s, median %.2f ms, p99 %.2f ms, %ld of %ld unanswered\n", count,
                    run.requestsPerSecond, run.medianMs, run.p99Ms, run.unanswered, run.sent);
        const std::string at = " at " + std::to_string(count) + " clients";
        if (count != fewest)
            verdicts.judge("throughput" + at + " over " + std::to_string(fewest),
                           run.requestsPerSecond / base.requestsPerSecond, 0.8, testsupport::GoalKind::AtLeast);
        verdicts.judge("p99 over median" + at, run.p99Ms / run.medianMs, 4);
        verdicts.judge("requests answered" + at,
                       run.sent > 0 ? double(run.sent - run.unanswered) / double(run.sent) : 0, 1,
                       testsupport::GoalKind::AtLeast);
    }
}

BENCHMARK(UserWriteWhileCommittingARequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UserWriteWhileCommittingATransaction)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UserWriteWhileOverflowingATransaction)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Another user's single-node write while one user commits 5 million nodes or is dropped at the
// limit of held writes.
void judgeCommitWaits(testsupport::Verdicts &verdicts)
{
    if (commitWaits.empty())
        return;
    std::printf("\nA user's single-node write every %d ms while another client commits %d nodes:\n", ProbeIntervalMs,
                CommittedNodes);
    for (const auto &[name, what] : {std::pair<const char *, const char *>{"request", "in one request"},
                                     {"transaction", "by a TCOMMIT of two requests' writes"},
                                     {"over the limit", "and a transaction past the limit is dropped"}}) {
        if (!commitWaits.count(name))
            continue;
        const CommitWait &w = commitWaits[name];
        const bool refused = w.answer.contains("<STORE>");
        if (std::string(name) == "over the limit")
            verdicts.judge(std::string(what) + ": answered <STORE>", refused ? 1 : 0, 1,
                           testsupport::GoalKind::AtLeast);
        else
            verdicts.judge(std::string(what) + ": committed", w.answer == Ok ? 1 : 0, 1,
                           testsupport::GoalKind::AtLeast);
        verdicts.judge(std::string(what) + ": worst write", w.worstMs, 1000, testsupport::GoalKind::AtMost, " ms");
        std::printf("    (p99 %.1f ms; answer %s)\n", w.p99Ms, w.answer.left(60).replace('\0', ' ').constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerClassCases();
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDevelopment server time over bare loopback ping-pong of the same bytes:\n");
    for (const char *name : {"Evaluate", "SetPerRequest", "SetBulk", "Interpret"})
        reporter.printRatio(name, std::string("Devserver") + name, std::string("PingPong") + name);
    testsupport::Verdicts verdicts;
    judgeUserPace(verdicts);
    judgeManyClients(verdicts);
    judgeClassWork(verdicts);
    judgeCommitWaits(verdicts);
    verdicts.printSummary();
    benchmark::Shutdown();
    return 0;
}
