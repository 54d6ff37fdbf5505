#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Whether a figure must stay at or below its goal (a cost, a ratio over a floor) or reach it
// (a share of the work done, a count of successes).
enum class GoalKind { AtMost, AtLeast };

// The verdicts of one benchmark program: every figure it prints with a goal is judged here, so
// that no goal is printed without "held" or "MISSED", and the program ends with one line naming
// the misses.
class Verdicts
{
public:
    // Prints "  label: value (goal <= goal) held" (or MISSED) and keeps the verdict. A figure
    // that could not be measured (not a number, or not above zero where a ratio is expected)
    // counts as missed: a goal that cannot be checked is not held.
    bool judge(const std::string &label, double value, double goal, GoalKind kind = GoalKind::AtMost,
               const char *unit = "")
    {
        const bool measured = value == value && value > 0;
        const bool held = measured && (kind == GoalKind::AtMost ? value <= goal : value >= goal);
        std::printf("  %s: %.3f%s (goal %s %.3g%s) %s\n", label.c_str(), value, unit,
                    kind == GoalKind::AtMost ? "<=" : ">=", goal, unit,
                    held ? "held" : (measured ? "MISSED" : "MISSED (not measured)"));
        FJudged.push_back(label);
        if (!held)
            FMissed.push_back(label);
        return held;
    }

    // A figure that must be at least a physical floor (a time over the bare transport's time):
    // below it the measurement itself is wrong, and it is reported as such.
    bool judgeAboveFloor(const std::string &label, double ratioOverFloor)
    {
        return judge(label + " over its floor", ratioOverFloor, 1.0, GoalKind::AtLeast);
    }

    // A condition the figures rest on (the work was done whole): "  label: held" or MISSED.
    bool require(const std::string &label, bool held)
    {
        std::printf("  %s: %s\n", label.c_str(), held ? "held" : "MISSED");
        FJudged.push_back(label);
        if (!held)
            FMissed.push_back(label);
        return held;
    }

    const std::vector<std::string> &missed() const { return FMissed; }

    // The last line of the program: how many goals held, and the name of each one missed.
    void printSummary() const
    {
        if (FMissed.empty()) {
            std::printf("\nAll %zu goals held.\n", FJudged.size());
            return;
        }
        std::printf("\n%zu of %zu goals MISSED:", FMissed.size(), FJudged.size());
        for (const std::string &label : FMissed)
            std::printf(" [%s]", label.c_str());
        std::printf("\n");
    }

private:
    std::vector<std::string> FJudged;
    std::vector<std::string> FMissed;
};

} // namespace testsupport
