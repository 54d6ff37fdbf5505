/*
 * Computes the neighbouring wizard step from the current step and the selection list sizes,
 * keeping no state.
 */
#include "projects/transferwizardsteps.h"

namespace {

bool PassedOver(int step, const TSelectionSizes &sizes)
{
    // IsSelectionStep is tested first, which keeps the index within 0 to 5.
    return IsSelectionStep(step) && sizes[static_cast<std::size_t>(step - StepClasses)] == 0;
}

} // namespace

bool IsSelectionStep(int step)
{
    return step >= StepClasses && step <= StepPictures;
}

int NextTransferStep(int step, const TSelectionSizes &sizes, bool withoutData)
{
    if (step >= StepProgress)
        return StepProgress;
    if (step == StepFile && withoutData)
        return StepSummary;
    int next = step + 1;
    // Ends at StepSummary at the latest; with only globals listed, StepFile leads to StepGlobals.
    while (PassedOver(next, sizes))
        ++next;
    return next;
}

int PreviousTransferStep(int step, const TSelectionSizes &sizes, bool withoutData)
{
    if (step <= StepWelcome)
        return StepWelcome;
    if (step == StepSummary && withoutData)
        return StepFile;
    int previous = step - 1;
    while (PassedOver(previous, sizes))
        --previous;
    return previous;
}
