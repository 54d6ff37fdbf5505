#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

namespace testsupport {

// A console reporter that keeps each benchmark's real time per iteration, so that a program can
// print ratios of benchmarks measured in the same run after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred)
                continue;
            // Benchmarks with arguments are kept as "name/args", e.g. "BM_Load/1".
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args);
            FTimes[name] = run.real_accumulated_time / double(run.iterations);
            for (const auto &[key, counter] : run.counters)
                FCounters[name + "/" + key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of a benchmark function; 0 when it did not run.
    double secondsPerIteration(const std::string &name) const
    {
        const auto it = FTimes.find(name);
        return it == FTimes.end() ? 0 : it->second;
    }

    // A counter of a benchmark function as reported (rates already divided by the time); 0 when
    // it did not run.
    double counter(const std::string &name, const std::string &key) const
    {
        const auto it = FCounters.find(name + "/" + key);
        return it == FCounters.end() ? 0 : it->second;
    }

    // Prints "label: measured / reference" with both times; nothing when either did not run.
    void printRatio(const char *label, const std::string &measured, const std::string &reference) const
    {
        const double m = secondsPerIteration(measured), r = secondsPerIteration(reference);
        if (m <= 0 || r <= 0)
            return;
        std::printf("%s: %.3f  (%.2f us vs %.2f us per iteration)\n", label, m / r, m * 1e6, r * 1e6);
    }

private:
    std::map<std::string, double> FTimes;
    std::map<std::string, double> FCounters;
};

// One ratio a benchmark program prints after its table: "label: measured / reference".
struct BenchmarkRatio
{
    const char *label;
    std::string measured;
    std::string reference;
};

// The main of a benchmark program that prints ratios: reads the benchmark arguments, runs
// before (when given) and the benchmarks, then prints each ratio.
inline int RunRatioBenchmarks(int &argc, char **argv, std::initializer_list<BenchmarkRatio> ratios,
                              const std::function<void()> &before = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (before)
        before();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const BenchmarkRatio &ratio : ratios)
        reporter.printRatio(ratio.label, ratio.measured, ratio.reference);
    return 0;
}

} // namespace testsupport
