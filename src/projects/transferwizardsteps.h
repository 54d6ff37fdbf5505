#pragma once
// The step logic of the project export and import wizards, without widgets. Both walk the same
// ten steps; the selection steps show one list each and are passed over, both ways, while their
// list is empty. The welcome, file, summary and progress steps are never passed over.
#include <array>

enum TTransferStep {
    StepWelcome = 0,
    StepFile = 1,
    StepClasses = 2,
    StepIncludes = 3,
    StepRoutines = 4,
    StepGlobals = 5,
    StepCSPs = 6,
    StepPictures = 7,
    StepSummary = 8,
    StepProgress = 9,
};
inline constexpr int TransferStepCount = 10;

// The number of rows of each selection list, indexed by step - StepClasses.
using TSelectionSizes = std::array<int, 6>;

// True for the steps that show a selection list.
bool IsSelectionStep(int step);

// The step Next moves to from step. Export: "without data" jumps from the file step straight to
// the summary. Steps past the progress step stay there.
int NextTransferStep(int step, const TSelectionSizes &sizes, bool withoutData = false);
// The step Back moves to from step. Export: "without data" jumps from the summary back to the
// file step. Back on the welcome step stays there.
int PreviousTransferStep(int step, const TSelectionSizes &sizes, bool withoutData = false);
