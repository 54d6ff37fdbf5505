// Loading and saving a class of 200 members against the development server (a separate process,
// reached over loopback as the studio reaches it), each reported as requests per operation, next
// to a bare evaluation round trip measured in the same run. The same operations run again through
// a proxy that delays every byte by 5 ms each way, the latency of a server across a network:
// there the time is set against the physical limit (the operation's round trips times the delayed
// bare round trip, plus its time without the delay) and against the round-trip budget of the
// operation (40 for a load, 60 for a save; goal: within 1.5 times the budget's delayed time).

#include "classmodel/cacheclass.h"
#include "classmodel/classloader.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"
#include "connection/mconnect.h"
#include "support/delayproxy.h"
#include "support/devserver.h"
#include "support/ratioreporter.h"
#include "support/wireclient.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QByteArray ClassName = "Bench.Wide";

const int OneWayDelayMs = 5;
const double LoadBudget = 40;
const double SaveBudget = 60;

struct Session
{
    testsupport::DevServer server;
    std::unique_ptr<testsupport::DelayProxy> proxy;
    std::unique_ptr<TMConnect> connection;
    std::unique_ptr<TMConnect> delayed;
};

Session *session = nullptr;

TMConnect *ConnectionFor(const benchmark::State &state)
{
    return state.range(0) ? session->delayed.get() : session->connection.get();
}

// 100 properties, 60 methods of ten lines, 20 parameters, 10 indices and 10 queries.
void FillWideClass(TCacheClass &c)
{
    c.SetName(ClassName);
    c.Super = "%Persistent";
    c.Description = "A class of 200 members";
    for (int i = 0; i < 100; ++i) {
        TCacheProperty *p = c.AddProperty("P" + QByteArray::number(i));
        p->Type = i % 2 ? "%String" : "%Integer";
        p->Description = "property " + QByteArray::number(i);
        if (i % 4 == 0)
            p->Parameters = {"MAXLEN=" + QByteArray::number(i + 10)};
    }
    for (int i = 0; i < 60; ++i) {
        TCacheMethod *m = c.AddMethod("M" + QByteArray::number(i));
        m->FormalSpec = "a,b";
        for (int line = 0; line < 10; ++line)
            m->Code.append(" s x(" + QByteArray::number(line) + ")=\"" + QByteArray(40, 'v') + "\"");
    }
    for (int i = 0; i < 20; ++i)
        c.AddParameter("PARAM" + QByteArray::number(i))->Default = QByteArray::number(i);
    for (int i = 0; i < 10; ++i)
        c.AddIndex("I" + QByteArray::number(i))->Properties = "P" + QByteArray::number(i);
    for (int i = 0; i < 10; ++i) {
        TCacheQuery *q = c.AddQuery("Q" + QByteArray::number(i));
        q->Type = "%SQLQuery";
        q->SqlQuery = "SELECT P1 FROM Bench.Wide";
    }
}

void Prepare(TCacheClass &c, TMConnect *connection)
{
    c.Connection = connection;
    c.GetCacheVersion();
    c.GetVersion();
}

void BM_BareRoundTrip(benchmark::State &state)
{
    TMConnect *connection = ConnectionFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(connection->GetValueRaw("1"));
}
BENCHMARK(BM_BareRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->MinTime(1.0);

void BM_LoadClass(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        TCacheClass c;
        c.SetName(ClassName);
        Prepare(c, ConnectionFor(state));
        TClassRequests r(c.Connection);
        TClassLoader(c, r).Load(false);
        requests += r.RequestCount();
        if (c.Properties.Count() != 100) {
            state.SkipWithError("the class did not load whole");
            break;
        }
    }
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["per_request"] =
        benchmark::Counter(double(requests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadClass)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SaveClass(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TCacheClass c;
        FillWideClass(c);
        Prepare(c, ConnectionFor(state));
        state.ResumeTiming();
        TClassRequests r(c.Connection);
        TClassSaver(c, r).Save();
        requests += r.RequestCount();
    }
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["per_request"] =
        benchmark::Counter(double(requests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveClass)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Session s;
    if (!s.server.start()) {
        std::fprintf(stderr, "development server did not start: %s\n", qPrintable(s.server.error()));
        return 1;
    }
    s.connection = std::make_unique<TMConnect>();
    testsupport::PointAt(*s.connection, s.server.port());
    s.connection->SetTimeOutMilliseconds(60000);
    s.connection->SetActive(true);
    s.proxy = std::make_unique<testsupport::DelayProxy>(s.server.port(), OneWayDelayMs);
    s.delayed = std::make_unique<TMConnect>();
    testsupport::PointAt(*s.delayed, s.proxy->port());
    s.delayed->SetTimeOutMilliseconds(60000);
    s.delayed->SetActive(true);
    session = &s;
    {
        TCacheClass c;
        FillWideClass(c);
        Prepare(c, s.connection.get());
        c.SaveToServer();
    }

    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.secondsPerIteration("BM_BareRoundTrip/0");
    const double bareDelayed = reporter.secondsPerIteration("BM_BareRoundTrip/1");
    const struct
    {
        const char *name;
        double budget;
    } operations[] = {{"BM_LoadClass", LoadBudget}, {"BM_SaveClass", SaveBudget}};
    for (const auto &op : operations) {
        const std::string direct = std::string(op.name) + "/0", delayed = std::string(op.name) + "/1";
        const double requests = reporter.counter(direct, "requests");
        const double time = reporter.secondsPerIteration(direct);
        const double timeDelayed = reporter.secondsPerIteration(delayed);
        if (bare <= 0 || bareDelayed <= 0 || time <= 0 || timeDelayed <= 0)
            continue;
        const double limit = requests * bareDelayed + time;
        const double budget = op.budget * bareDelayed;
        std::printf("%s: %.0f requests (budget %.0f); %.2f ms direct (bare round trip %.1f us); "
                    "%.2f ms with %d ms each way: %.3f x the physical limit (%.2f ms), %.3f x the "
                    "budget's round trips (%.2f ms)\n",
                    op.name, requests, op.budget, time * 1e3, bare * 1e6, timeDelayed * 1e3, OneWayDelayMs,
                    timeDelayed / limit, limit * 1e3, timeDelayed / budget, budget * 1e3);
    }
    s.connection->SetActive(false);
    s.delayed->SetActive(false);
    s.server.stop();
    return 0;
}
