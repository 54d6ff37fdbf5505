// The label list of a routine text and the label hint text taken from it.
#include "editors/insight/labels.h"

#include <gtest/gtest.h>

TEST(RoutineLabels, LabelLinesAndFormalLists)
{
    // The list mixes label lines with lines that give no label: ones starting with a space, a tab,
    // # or a parenthesis, and an empty one.
    const QStringList labels = RoutineLabels({
        "Zeta(a,b) ; last by name",
        " s x=1",
        "\tq",
        "#include MyInc",
        "(x) ; no label",
        "",
        "Start",
        "%Run(x,y",
        "ab-c() q",
        "Метка(п)",
        "lower q",
    });
    // The order ignores case, so lower comes before Start. The unclosed list of %Run still gives
    // x,y, and the hyphen of ab-c drops out of the name.
    EXPECT_EQ(labels, (QStringList{"%Run=x,y", "abc=", "lower=", "Start=", "Zeta=a,b", "Метка=п"}));
}

TEST(RoutineLabels, HintText)
{
    const QStringList labels = RoutineLabels({"Fmt(val,len)", "Run()", "Plain q"});
    EXPECT_EQ(LabelHintText(labels, "$$Fmt"), "val,len");
    EXPECT_EQ(LabelHintText(labels, "Fmt"), "val,len");
    // A known label without parameters gives "none"; an unknown name, or one in another case,
    // gives an empty text.
    EXPECT_EQ(LabelHintText(labels, "Run"), "none");
    EXPECT_EQ(LabelHintText(labels, "Plain"), "none");
    EXPECT_EQ(LabelHintText(labels, "fmt"), "");
    EXPECT_EQ(LabelHintText(labels, "Missing"), "");
}
