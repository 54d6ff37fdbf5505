#pragma once

// What the form generation benchmarks share: a form text read and a form class generated from it,
// a small form `perTurn` times against a large form once, the four sides in turns (see
// interleaved.h), so that both sizes' turns do the same work under the machine's changing load.

#include "interleaved.h"
#include "platform/forms/formtext.h"
#include "support/ratioreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

namespace readgenerate {

inline void Read(const QByteArray &text)
{
    const TFormObject form = TFormText::Read(text);
    benchmark::DoNotOptimize(form.Children.size());
}

// Runs the four sides in turns within one benchmark iteration. generateSmall and generateLarge
// answer whether the form class came out whole; a miss skips the benchmark with `failure`. The
// counters hold the medians in seconds (read and generate per small form, read_large and
// generate_large), the rounds, and the medians of the rounds' ratios: generated_per_read at the
// small size, read_scaling and generate_scaling (the large form's turn over the small forms').
inline void InTurns(benchmark::State &state, int perTurn, const QByteArray &small, const QByteArray &large,
                    const std::function<bool()> &generateSmall, const std::function<bool()> &generateLarge,
                    const char *failure, int minRounds = interleaved::MinRounds)
{
    bool whole = true;
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::Run({[&] {
                                       for (int i = 0; i < perTurn; ++i)
                                           Read(small);
                                   },
                                   [&] {
                                       for (int i = 0; i < perTurn; ++i)
                                           whole = generateSmall() && whole;
                                   },
                                   [&] { Read(large); }, [&] { whole = generateLarge() && whole; }},
                                  interleaved::MinSeconds, minRounds);
    if (!whole)
        state.SkipWithError(failure);
    state.counters["read"] = result.medians[0] / perTurn;
    state.counters["generate"] = result.medians[1] / perTurn;
    state.counters["read_large"] = result.medians[2];
    state.counters["generate_large"] = result.medians[3];
    state.counters["rounds"] = result.rounds;
    // The small turns hold perTurn forms: both sides of a ratio did the same work.
    state.counters["generated_per_read"] = interleaved::MedianRatio(result, 1, 0);
    state.counters["read_scaling"] = interleaved::MedianRatio(result, 2, 0);
    state.counters["generate_scaling"] = interleaved::MedianRatio(result, 3, 1);
}

// Prints the medians of the benchmark `name` that ran InTurns, the sizes named as given.
inline void PrintMedians(const testsupport::RatioReporter &reporter, const char *name, const std::string &small,
                         const std::string &large)
{
    const auto median = [&](const char *key) { return reporter.counter(name, key); };
    std::printf("%s, medians of %.0f rounds in turns: read %.1f ms, generated %.1f ms (%s); read %.1f ms, generated "
                "%.1f ms (%s)\n",
                name, median("rounds"), median("read") * 1e3, median("generate") * 1e3, small.c_str(),
                median("read_large") * 1e3, median("generate_large") * 1e3, large.c_str());
}

} // namespace readgenerate
