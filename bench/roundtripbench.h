#pragma once

// What the benchmarks of server operations share: a development server reached directly and
// through a proxy that delays every byte by 5 ms each way, each operation measured in turns with
// the bare round trip on both, and the verdicts on its requests and time against its round trips.

#include "connection/mconnect.h"
#include "interleaved.h"
#include "support/delayedsession.h"
#include "support/ratioreporter.h"
#include "verdicts.h"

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
// what a first run asks is known), and the rounds. JudgeGoals reads them. Register it with
// Iterations(1). prepare, when given, runs first in each turn of the operation, untimed and
// with its requests not counted.
inline void MeasureInTurns(benchmark::State &state, const std::function<void(TMConnect &)> &operation,
                           const std::function<void(TMConnect &)> &prepare = {})
{
    TMConnect &direct = *session->connection;
    TMConnect &delayed = *session->delayed;
    qint64 requests = 0;
    const auto turn = [&](TMConnect &connection, bool count) {
        if (prepare)
            prepare(connection);
        RequestCounter counter(connection);
        const double seconds = interleaved::Time([&] { operation(connection); });
        if (count)
            requests = counter.count;
        return seconds;
    };
    interleaved::Result result;
    for (auto _ : state) {
        result = interleaved::RunSelfTimed({
            interleaved::Timed([&] {
                for (int i = 0; i < BareTurnDirect; ++i)
                    benchmark::DoNotOptimize(direct.GetValueRaw("1"));
            }),
            interleaved::Timed([&] {
                for (int i = 0; i < BareTurnDelayed; ++i)
                    benchmark::DoNotOptimize(delayed.GetValueRaw("1"));
            }),
            [&] { return turn(direct, true); },
            [&] { return turn(delayed, false); },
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

// Prints each operation's figures (medians of rounds taken in turns) and judges them against its
// goals. The bare round trips were taken in turns with the operation, so the delayed time cannot
// be below its round-trip floor unless the measurement is wrong: that is judged too.
inline void JudgeGoals(const testsupport::RatioReporter &reporter, testsupport::Verdicts &verdicts,
                       std::initializer_list<Goals> operations)
{
    for (const Goals &op : operations) {
        const auto value = [&](const char *key) { return reporter.counter(op.name, key); };
        const double requests = value("requests"), bareDelayed = value("bare_delayed");
        const double direct = value("direct"), delayed = value("delayed");
        const std::string label = op.name;
        if (requests <= 0 || bareDelayed <= 0 || delayed <= 0) {
            verdicts.judge(label + ": requests (did not run)", 0, op.requests);
            continue;
        }
        const double floor = requests * bareDelayed;
        std::printf("%s, medians of %.0f rounds in turns: %.2f ms direct (bare round trip %.1f us); %.2f ms with %d ms "
                    "each way (bare round trip %.2f ms): floor %.2f ms, physical limit %.2f ms\n",
                    op.name, value("rounds"), direct * 1e3, value("bare") * 1e6, delayed * 1e3, OneWayDelayMs,
                    bareDelayed * 1e3, floor * 1e3, (floor + direct) * 1e3);
        verdicts.judge(label + ": requests", requests, op.requests);
        verdicts.judgeAboveFloor(label + ": delayed time", delayed / floor);
        if (op.floor > 0)
            verdicts.judge(label + ": delayed time / round-trip floor", delayed / floor, op.floor);
        if (op.limit > 0)
            verdicts.judge(label + ": delayed time / physical limit", delayed / (floor + direct), op.limit);
        if (op.budget > 0)
            verdicts.judge(label + ": delayed time / " + std::to_string(int(op.budgetTrips)) + " round trips",
                           delayed / (op.budgetTrips * bareDelayed), op.budget);
    }
}

// As JudgeGoals, for a program that judges nothing else: its own summary line follows.
inline void PrintGoals(const testsupport::RatioReporter &reporter, std::initializer_list<Goals> operations)
{
    testsupport::Verdicts verdicts;
    JudgeGoals(reporter, verdicts, operations);
    verdicts.printSummary();
}

// The main of a round-trip benchmark: starts the session, lets prepare store what the operations
// read (on the direct connection), runs the benchmarks and judges the operations measured with
// MeasureInTurns against their goals (with a summary line of their own), then runs what `more`
// reports of the same run.
inline int Main(int argc, char **argv, const std::function<void(TMConnect &)> &prepare,
                std::initializer_list<Goals> operations,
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
    if (operations.size() > 0)
        PrintGoals(reporter, operations);
    if (more)
        more(reporter);
    s.Stop();
    session = nullptr;
    return 0;
}

} // namespace roundtrip
