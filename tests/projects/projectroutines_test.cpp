// The project's own routines: the pre/post-action template and the hook routine test.

#include "projects/projectroutines.h"

#include <gtest/gtest.h>

namespace {

// A valid hook routine in seven lines: six labels, with the body of PreRead on a line of its own.
// That shows a label need not have its code beside it.
const QList<QByteArray> HookLines{"PostRead(User,Name,Type,Mode,Msg) q 0", "PreRead(User,Name,Type,Mode,Msg)",
                                  " q 0", "PreSave(User,Name,Type,Mode,Msg) q 0",
                                  "PostSave(User,Name,Type,Mode,Msg) q 0", "PostModify(User,Name,Type,Mode,Msg) q 0",
                                  "PostClose(User,Name,Type,Mode,Msg) q 0"};

TEST(ProjectRoutines, AHookRoutineNeedsEverySixLabelsAtALineStart)
{
    EXPECT_TRUE(IsValidHookRoutineText(HookLines));
    for (int i = 0; i < HookLines.size(); ++i) {
        // The indented line is a body and not a label, so taking it away says nothing about the
        // label check.
        if (HookLines[i].startsWith(' '))
            continue;
        QList<QByteArray> missing = HookLines;
        missing.removeAt(i);
        EXPECT_FALSE(IsValidHookRoutineText(missing)) << HookLines[i].constData();
        QList<QByteArray> indented = HookLines;
        // Prepending one space turns the label into ordinary code of the label above it, although
        // its text is still in the routine.
        indented[i].prepend(' '); // a label must begin the line
        EXPECT_FALSE(IsValidHookRoutineText(indented)) << HookLines[i].constData();
    }
    EXPECT_FALSE(IsValidHookRoutineText({}));
    EXPECT_FALSE(IsValidHookRoutineText(QByteArray(PrePostRoutineTemplate).split('\n')));
}

TEST(ProjectRoutines, PrePostTemplateHasFourLabelsQuittingWithZero)
{
    const QList<QByteArray> lines = QByteArray(PrePostRoutineTemplate).split('\n');
    // Four labels with one body line each. Splitting at the line feed leaves the carriage return
    // at the end of each line but the last, which has no line end.
    ASSERT_EQ(lines.size(), 8);
    const char *labels[] = {"PreImport", "PostImport", "PreExport", "PostExport"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[2 * i], QByteArray(labels[i]) + "(ProjectName)\r");
        EXPECT_EQ(lines[2 * i + 1], i == 3 ? QByteArray(" q 0") : QByteArray(" q 0\r"));
    }
}

} // namespace
