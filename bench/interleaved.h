#pragma once

// A subject measured against its baseline in one run, the sides taking turns: each round times
// one turn of every side (the order reversed every other round), so that a load on the machine
// that comes and goes weighs on all sides alike. After one round that warms up and is not
// counted, rounds go on until there are at least five and two seconds have passed; each side
// reports the median of its rounds, which a few rounds disturbed by other programs do not move.
// A ratio of two sides is best taken per round (the two turns ran side by side) and then its
// median over the rounds (MedianRatio): a load that changes between rounds then cancels out.

#include "verdicts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace interleaved {

constexpr int MinRounds = 5;
constexpr double MinSeconds = 2.0;

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The seconds of one turn of a side.
inline double Time(const std::function<void()> &turn)
{
    const auto start = std::chrono::steady_clock::now();
    turn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result
{
    std::vector<double> medians; // seconds per turn, by side
    std::vector<std::vector<double>> times; // by side, by round
    int rounds = 0;
};

// The median over the rounds of side a's time / side b's time (each scaled), 0 without rounds.
inline double MedianRatio(const Result &r, size_t a, size_t b, double scaleA = 1, double scaleB = 1)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < r.times[a].size() && i < r.times[b].size(); ++i)
        if (r.times[b][i] > 0)
            ratios.push_back(r.times[a][i] * scaleA / (r.times[b][i] * scaleB));
    return Median(ratios);
}

// Runs the sides in turns as above, each turn giving its own figure (a time it measured itself,
// leaving out what it does first); minSeconds is the least time of all the rounds together.
inline Result RunSelfTimed(const std::vector<std::function<double()>> &sides, double minSeconds = MinSeconds,
                           int minRounds = MinRounds)
{
    std::vector<std::vector<double>> times(sides.size());
    for (const auto &side : sides)
        side();
    const auto start = std::chrono::steady_clock::now();
    int round = 0;
    for (;; ++round) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round >= minRounds && elapsed >= minSeconds)
            break;
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t s = round % 2 ? sides.size() - 1 - k : k;
            times[s].push_back(sides[s]());
        }
    }
    Result result;
    result.rounds = round;
    for (const auto &t : times)
        result.medians.push_back(Median(t));
    result.times = std::move(times);
    return result;
}

// Runs the sides in turns as above, each turn timed whole.
inline Result Run(const std::vector<std::function<void()>> &sides, double minSeconds = MinSeconds,
                  int minRounds = MinRounds)
{
    std::vector<std::function<double()>> timed;
    for (const auto &side : sides)
        timed.push_back([&side] { return Time(side); });
    return RunSelfTimed(timed, minSeconds, minRounds);
}

// Runs subject and baseline in turns (each turn giving its own seconds, see RunSelfTimed), prints
// their medians and judges the median over the rounds of subject / baseline against goal; the
// ratio, 0 when it could not be measured.
inline double JudgeRatio(testsupport::Verdicts &verdicts, const std::string &label,
                         const std::function<double()> &subject, const std::function<double()> &baseline, double goal)
{
    const Result result = RunSelfTimed({subject, baseline});
    std::printf("%s, medians of %d rounds in turns: %.3f ms against %.3f ms\n", label.c_str(), result.rounds,
                result.medians[0] * 1e3, result.medians[1] * 1e3);
    const double ratio = MedianRatio(result, 0, 1);
    verdicts.judge(label, ratio, goal);
    return ratio;
}

// A turn timed whole, for JudgeRatio.
inline std::function<double()> Timed(std::function<void()> turn)
{
    return [turn = std::move(turn)] { return Time(turn); };
}

// The end of a program that judges one ratio, of subject and baseline each timed whole, on the
// condition that the turns did their work whole (`whole`, read once the rounds are over): prints
// the figure, the condition and the summary line, and answers the program's exit code.
inline int JudgeOneRatio(const std::string &label, std::function<void()> subject, std::function<void()> baseline,
                         double goal, const std::string &condition, const bool &whole)
{
    testsupport::Verdicts verdicts;
    JudgeRatio(verdicts, label, Timed(std::move(subject)), Timed(std::move(baseline)), goal);
    verdicts.require(condition, whole);
    verdicts.printSummary();
    return 0;
}

} // namespace interleaved
