// Property help end to end: descriptions come from the control's server class or the first
// superclass that has the property.
#include "classexplorer/members_fixture.h"

#include "formdesign/propertyhelp.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST_F(InheritanceDevServer, PropertyHelpReadsTheFirstClassUpTheChainThatHasTheProperty)
{
    explorer.LoadClassList();
    // A class between the edit's server class and the base: the help walks up to it.
    MakeClass("Demo.TMEditBase", "%Library.TMPersistent");
    conn.ExecuteRaw("s p=##class(%Dictionary.PropertyDefinition).%New(\"Demo.TMEditBase:Hint\") "
                    "s p.Description=\"The hint from the base.\" d p.%Save()");
    conn.KillVarRaw("p");
    MakeClass("%Library.TMFancy", "Demo.TMEditBase");
    explorer.LoadClassList();

    TPropertyHelp help(explorer.Workspace(), inheritance);
    ASSERT_TRUE(help.Update("CEdit", "Color"));
    EXPECT_EQ(help.LastKey(), "%TMEdit.Color");
    EXPECT_EQ(help.Title(), "Color");
    EXPECT_TRUE(help.Description().startsWith("Color of type TColor")) << help.Description().toStdString();
    EXPECT_FALSE(help.Update("CEdit", "Color")) << "the same key is not read again";

    ASSERT_TRUE(help.Update("TDesignForm", "Caption"));
    EXPECT_EQ(help.LastKey(), "%TMForm.Caption");

    ASSERT_TRUE(help.Update("CFancy", "Hint"));
    EXPECT_EQ(help.Description(), "The hint from the base.");
    ASSERT_TRUE(help.Update("CFancy", "Nothing"));
    EXPECT_EQ(help.Title(), "Nothing");
    EXPECT_TRUE(help.Description().isEmpty());

    // No server class: the pane and the key stay.
    EXPECT_FALSE(help.Update("CNoSuchControl", "Color"));
    EXPECT_EQ(help.LastKey(), "%TMFancy.Nothing");
}
