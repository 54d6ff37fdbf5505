#pragma once

// What the benchmarks of server operations share: a development server reached directly and
// through a proxy that delays every byte by 5 ms each way, the bare round trip on both, and the
// report of each operation's requests and time against its round trips.

#include "connection/mconnect.h"
#include "support/delayedsession.h"
#include "support/ratioreporter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace roundtrip {

const int OneWayDelayMs = 5;

// The development server reached directly and through the delaying proxy.
struct Session : testsupport::DelayedSession
{
    bool Start() { return DelayedSession::Start(OneWayDelayMs); }
};

inline Session *session = nullptr;

// Argument 0: the direct connection; 1: the delayed one.
inline TMConnect *ConnectionFor(const benchmark::State &state)
{
    return state.range(0) ? session->delayed.get() : session->connection.get();
}

inline void BM_BareRoundTrip(benchmark::State &state)
{
    TMConnect *connection = ConnectionFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(connection->GetValueRaw("1"));
}
BENCHMARK(BM_BareRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->MinTime(1.0);

struct Operation
{
    const char *name; // benchmark function, run with arguments 0 and 1, with a "requests" counter
    double budget; // round trips the operation may take
};

// For each operation: its requests and times, and the delayed time against its round-trip floor
// (requests x the delayed bare round trip), the physical limit (the floor plus its direct time)
// and the budget's round trips. Goal: within 1.5 times the floor.
inline void PrintReport(const testsupport::RatioReporter &reporter, std::initializer_list<Operation> operations)
{
    const double bare = reporter.secondsPerIteration("BM_BareRoundTrip/0");
    const double bareDelayed = reporter.secondsPerIteration("BM_BareRoundTrip/1");
    for (const Operation &op : operations) {
        const std::string direct = std::string(op.name) + "/0", delayed = std::string(op.name) + "/1";
        const double requests = reporter.counter(direct, "requests");
        const double time = reporter.secondsPerIteration(direct);
        const double timeDelayed = reporter.secondsPerIteration(delayed);
        if (bare <= 0 || bareDelayed <= 0 || time <= 0 || timeDelayed <= 0)
            continue;
        const double floor = requests * bareDelayed;
        const double limit = floor + time;
        const double budget = op.budget * bareDelayed;
        std::printf("%s: %.0f requests (budget %.0f); %.2f ms direct (bare round trip %.1f us); %.2f ms with %d ms "
                    "each way: %.3f x its round-trip floor (%.2f ms), %.3f x the physical limit (%.2f ms), %.3f x "
                    "the budget's round trips (%.2f ms)\n",
                    op.name, requests, op.budget, time * 1e3, bare * 1e6, timeDelayed * 1e3, OneWayDelayMs,
                    timeDelayed / floor, floor * 1e3, timeDelayed / limit, limit * 1e3, timeDelayed / budget,
                    budget * 1e3);
    }
}

// An operation's requests per iteration, the counter PrintReport reads, and the time per request.
inline void CountRequests(benchmark::State &state, qint64 requests)
{
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["per_request"] =
        benchmark::Counter(double(requests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Counts the requests of one connection while it lives.
struct RequestCounter
{
    explicit RequestCounter(TMConnect &c) : connection(c)
    {
        connection.OnRequestStarted = [this] { ++count; };
    }
    ~RequestCounter() { connection.OnRequestStarted = nullptr; }
    TMConnect &connection;
    qint64 count = 0;
};

// The main of a round-trip benchmark: starts the session, lets prepare store what the operations
// read (on the direct connection), runs the benchmarks and prints the report of the operations,
// then what `more` reports of the same run.
inline int Main(int argc, char **argv, const std::function<void(TMConnect &)> &prepare,
                std::initializer_list<Operation> operations,
                const std::function<void(const testsupport::RatioReporter &)> &more = {})
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Session s;
    if (!s.Start())
        return 1;
    session = &s;
    prepare(*s.connection);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintReport(reporter, operations);
    if (more)
        more(reporter);
    s.Stop();
    session = nullptr;
    return 0;
}

} // namespace roundtrip
