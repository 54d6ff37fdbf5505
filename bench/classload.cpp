// Loading and saving a class of 200 members against the development server (a separate process,
// reached over loopback as the studio reaches it), each reported as requests per operation and
// time per request, next to a bare evaluation round trip measured in the same run. The ratio of
// time per request to the bare round trip is printed at the end (goal: at most 1.3).

#include "classmodel/cacheclass.h"
#include "classmodel/classloader.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"
#include "connection/mconnect.h"
#include "support/devserver.h"
#include "support/ratioreporter.h"
#include "support/wireclient.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QByteArray ClassName = "Bench.Wide";

struct Session
{
    testsupport::DevServer server;
    std::unique_ptr<TMConnect> connection;
};

Session *session = nullptr;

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

void Prepare(TCacheClass &c)
{
    c.Connection = session->connection.get();
    c.GetCacheVersion();
    c.GetVersion();
}

void BM_BareRoundTrip(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(session->connection->GetValue("1"));
}
BENCHMARK(BM_BareRoundTrip)->UseRealTime()->MinTime(2.0);

void BM_LoadClass(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        TCacheClass c;
        c.SetName(ClassName);
        Prepare(c);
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
BENCHMARK(BM_LoadClass)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveClass(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TCacheClass c;
        FillWideClass(c);
        Prepare(c);
        state.ResumeTiming();
        TClassRequests r(c.Connection);
        TClassSaver(c, r).Save();
        requests += r.RequestCount();
    }
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["per_request"] =
        benchmark::Counter(double(requests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveClass)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    session = &s;
    {
        TCacheClass c;
        FillWideClass(c);
        Prepare(c);
        c.SaveToServer();
    }

    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.secondsPerIteration("BM_BareRoundTrip");
    for (const char *name : {"BM_LoadClass", "BM_SaveClass"}) {
        const double perRequest = reporter.counter(name, "per_request");
        if (bare > 0 && perRequest > 0)
            std::printf("%s: %.0f requests, %.2f us per request, %.3f x the bare round trip (%.2f us)\n", name,
                        reporter.counter(name, "requests"), perRequest * 1e6, perRequest / bare, bare * 1e6);
    }
    s.connection->SetActive(false);
    s.server.stop();
    return 0;
}
