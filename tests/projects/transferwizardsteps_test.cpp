/*
 * Checks the order of the transfer wizard's pages as NextTransferStep and PreviousTransferStep
 * work it out from the sizes of six selection lists. Two helpers walk from one end to the other by
 * feeding each returned step back in, and the tests compare whole walks or single moves. A page
 * whose list is empty is passed over in both directions, and the withoutData flag passes over the
 * selection pages even when their lists are filled.
 */
#include "projects/transferwizardsteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The steps Next visits from the welcome step until the progress step, and Back from there.
std::vector<int> ForwardWalk(const TSelectionSizes &sizes, bool withoutData = false)
{
    // The walk ends only at StepProgress: a step function that returned an earlier step unchanged
    // would keep this loop running forever.
    std::vector<int> steps{StepWelcome};
    while (steps.back() != StepProgress)
        steps.push_back(NextTransferStep(steps.back(), sizes, withoutData));
    return steps;
}

std::vector<int> BackwardWalk(const TSelectionSizes &sizes, bool withoutData = false)
{
    std::vector<int> steps{StepProgress};
    while (steps.back() != StepWelcome)
        steps.push_back(PreviousTransferStep(steps.back(), sizes, withoutData));
    return steps;
}

TEST(TransferWizardSteps, EmptySelectionPagesArePassedOverBothWays)
{
    struct Case
    {
        const char *what;
        TSelectionSizes sizes;
        std::vector<int> forward;
    };
    // In the numbers, 0 is the welcome step, 1 the file, 8 the summary and 9 the progress. Sizes
    // {0, 0, 4, 0, 1, 0} fill the third and fifth lists, so the walk is 0, 1, routines, CSP pages,
    // 8, 9.
    const std::vector<Case> cases = {
        {"every list filled", {1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"classes and pictures only", {3, 0, 0, 0, 0, 2}, {0, 1, StepClasses, StepPictures, 8, 9}},
        {"no items at all", {0, 0, 0, 0, 0, 0}, {0, StepFile, StepSummary, 9}},
        {"routines and CSP pages", {0, 0, 4, 0, 1, 0}, {0, 1, StepRoutines, StepCSPs, 8, 9}},
        {"pictures only", {0, 0, 0, 0, 0, 5}, {0, 1, StepPictures, 8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ForwardWalk(c.sizes), c.forward);
        EXPECT_EQ(BackwardWalk(c.sizes), std::vector<int>(c.forward.rbegin(), c.forward.rend()));
    }
}

TEST(TransferWizardSteps, ClassPageGoesStraightToPicturesAndBack)
{
    const TSelectionSizes sizes{2, 0, 0, 0, 0, 1};
    EXPECT_EQ(NextTransferStep(StepClasses, sizes), StepPictures);
    EXPECT_EQ(PreviousTransferStep(StepPictures, sizes), StepClasses);
}

TEST(TransferWizardSteps, WithoutDataJumpsBetweenFileAndSummary)
{
    const TSelectionSizes sizes{1, 1, 1, 1, 1, 1};
    EXPECT_EQ(NextTransferStep(StepFile, sizes, true), StepSummary);
    EXPECT_EQ(PreviousTransferStep(StepSummary, sizes, true), StepFile);
    EXPECT_EQ(ForwardWalk(sizes, true), (std::vector<int>{0, StepFile, StepSummary, StepProgress}));
    // Other steps move one by one as usual.
    EXPECT_EQ(NextTransferStep(StepWelcome, sizes, true), StepFile);
    EXPECT_EQ(PreviousTransferStep(StepProgress, sizes, true), StepSummary);
}

TEST(TransferWizardSteps, EndsStayPut)
{
    // The ends return themselves, so one more Back or Next never leaves the range of steps.
    const TSelectionSizes sizes{};
    EXPECT_EQ(PreviousTransferStep(StepWelcome, sizes), StepWelcome);
    EXPECT_EQ(NextTransferStep(StepProgress, sizes), StepProgress);
    EXPECT_FALSE(IsSelectionStep(StepFile));
    EXPECT_FALSE(IsSelectionStep(StepSummary));
    EXPECT_TRUE(IsSelectionStep(StepPictures));
}

} // namespace
