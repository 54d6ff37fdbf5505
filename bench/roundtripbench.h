#pragma once

// What the benchmarks of server operations share: a development server reached directly and
// through a proxy that delays every byte by 5 ms each way, the bare round trip on both, and the
// report of each operation's requests and time against its round trips.

#include "connection/mconnect.h"
#include "interleaved.h"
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

// ---- An operation measured in turns with the bare round trip

// Bare round trips per turn: enough for a turn to outlast the clock's noise.
constexpr int BareTurnDirect = 200;
constexpr int BareTurnDelayed = 5;

// Runs operation on the direct and on the delayed connection in turns with the bare round trip
// on both (see interleaved.h), within one benchmark iteration; the counters hold the medians
// (seconds), the operation's requests as its connection counts them (in its last run, once
// what a first run asks is known), and the rounds. PrintGoals reads them. Register it with
// Iterations(1).
inline void MeasureInTurns(benchmark::State &state, const std::function<void(TMConnect &)> &operation)
{
    TMConnect &direct = *session->connection;
    TMConnect &delayed = *session->delayed;
    qint64 requests = 0;
    interleaved::Result result;
    for (auto _ : state) {
        result = interleaved::Run({
            [&] {
                for (int i = 0; i < BareTurnDirect; ++i)
                    benchmark::DoNotOptimize(direct.GetValueRaw("1"));
            },
            [&] {
                for (int i = 0; i < BareTurnDelayed; ++i)
                    benchmark::DoNotOptimize(delayed.GetValueRaw("1"));
            },
            [&] {
                RequestCounter counter(direct);
                operation(direct);
                requests = counter.count;
            },
            [&] { operation(delayed); },
        });
    }
    state.counters["bare"] = result.medians[0] / BareTurnDirect;
    state.counters["bare_delayed"] = result.medians[1] / BareTurnDelayed;
    state.counters["direct"] = result.medians[2];
    state.counters["delayed"] = result.medians[3];
    state.counters["requests"] = double(requests);
    state.counters["rounds"] = result.rounds;
}

// What one operation must keep to: its requests, and its delayed time against (each when given)
// its round-trip floor (requests x the delayed bare round trip), the physical limit (the floor
// plus its direct time) and the time of a budget of round trips.
struct Goals
{
    const char *name; // the benchmark function that ran MeasureInTurns
    double requests;
    double floor = 0; // none when 0
    double limit = 0;
    double budgetTrips = 0;
    double budget = 0;
};

// Prints each operation's figures (medians of rounds taken in turns) with the goals beside them.
inline void PrintGoals(const testsupport::RatioReporter &reporter, std::initializer_list<Goals> operations)
{
    for (const Goals &op : operations) {
        const auto value = [&](const char *key) { return reporter.counter(op.name, key); };
        const double requests = value("requests"), bareDelayed = value("bare_delayed");
        const double direct = value("direct"), delayed = value("delayed");
        if (requests <= 0 || bareDelayed <= 0 || delayed <= 0) {
            std::printf("%s: did not run\n", op.name);
            continue;
        }
        const double floor = requests * bareDelayed;
        std::printf("%s, medians of %.0f rounds in turns: %.2f ms direct (bare round trip %.1f us); %.2f ms with %d ms "
                    "each way (bare round trip %.2f ms): floor %.2f ms, physical limit %.2f ms\n",
                    op.name, value("rounds"), direct * 1e3, value("bare") * 1e6, delayed * 1e3, OneWayDelayMs,
                    bareDelayed * 1e3, floor * 1e3, (floor + direct) * 1e3);
        const std::string label = op.name;
        interleaved::PrintGoal((label + ": requests").c_str(), requests, op.requests);
        if (op.floor > 0)
            interleaved::PrintGoal((label + ": delayed time / round-trip floor").c_str(), delayed / floor, op.floor);
        if (op.limit > 0)
            interleaved::PrintGoal((label + ": delayed time / physical limit").c_str(), delayed / (floor + direct),
                                   op.limit);
        if (op.budget > 0)
            interleaved::PrintGoal(
                (label + ": delayed time / " + std::to_string(int(op.budgetTrips)) + " round trips").c_str(),
                delayed / (op.budgetTrips * bareDelayed), op.budget);
    }
}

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
