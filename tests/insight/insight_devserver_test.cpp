// Code insight against the development server: members of classes read from the server, and
// "$$$" macros of include routines saved there.
#include "editors/insight/completion.h"
#include "editors/insight/paramhint.h"
#include "editors/insight/serverinsight.h"
#include "editors/routines/routinestore.h"

#include "classmodel/cacheclass.h"

#include "classexplorer/members_fixture.h"

using namespace testsupport;

namespace {

// Adds the class list to the base fixture, as the model built from the explorer's workspace needs
// the loaded names.
class InsightDevServer : public InheritanceDevServer
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the class list is read through the explorer it
        // prepares.
        InheritanceDevServer::SetUp();
        explorer.LoadClassList();
    }
    // The caret stands at the end of the last line, so the texts here need no mark. The list must
    // not be empty.
    TInsightEditor Routine(const QStringList &lines)
    {
        TInsightEditor e;
        e.Lines = lines;
        e.CaretLine = int(lines.size()) - 1;
        e.CaretColumn = int(lines.last().size());
        return e;
    }
};

} // namespace

TEST_F(InsightDevServer, MembersOfAVariableCreatedFromAServerClass)
{
    const TInsightModel model = ServerInsightModel(explorer.Workspace(), inheritance);
    TCompletion completion;
    // The variable p gets its type from the assignment above the caret, and that type leads to the
    // members read from the server.
    const TCompletionList list =
        completion.Build(Routine({"Run", " s p=##class(Demo.Person).%New()", " w p."}), model);
    ASSERT_TRUE(list.CanExecute);
    // Own members first, sorted; the Get accessor of Age is left out.
    EXPECT_EQ(list.Items.mid(0, 7), (QStringList{"Age=property : %Integer", "DOB=property : %Date",
                                                 "Employer=property : Company",
                                                 "Greet=function (greeting:%String=\"Hello\"):%String",
                                                 "Home=property : Address", "Name=property : %String",
                                                 "Phones=property : Phone"}));
    // Inserts holds bare names, so the accessor would show up here wherever it stood in the list.
    EXPECT_FALSE(list.Inserts.contains("AgeGet"));
    // Then what %Persistent and its superclasses bring.
    EXPECT_TRUE(list.Inserts.contains("%Save"));
    EXPECT_TRUE(list.Inserts.contains("%OpenId"));
    // The positions in Inserts follow those in Items, so this checks that inherited members come
    // after own ones.
    EXPECT_GT(list.Inserts.indexOf("%Save"), list.Inserts.indexOf("Name"));
    // Building the list has loaded the class in the explorer as well, not just its name.
    EXPECT_TRUE(explorer.FindLoadedClass("Demo.Person")->Loaded);

    TParamHints hints;
    TInsightEditor call = Routine({" s p=##class(Demo.Person).%New()", " w p.Greet("});
    const TParamHint hint = hints.Request(call, model);
    EXPECT_TRUE(hint.Show);
    // The default value after "=" stays in the hint text, quotes included.
    EXPECT_EQ(hint.Text, "greeting:%String=\"Hello\"");
}

TEST_F(InsightDevServer, AClassTheServerDoesNotKnowOffersNothing)
{
    const TInsightModel model = ServerInsightModel(explorer.Workspace(), inheritance);
    TCompletion completion;
    // The assignment names a class, but it cannot be opened, so p has no type and there is no list
    // to show.
    EXPECT_FALSE(completion.Build(Routine({" s p=##class(No.Such).%New()", " w p."}), model).CanExecute);
}

TEST_F(InsightDevServer, MacrosOfAnIncludeRoutineOnTheServer)
{
    TRoutineStore store(conn, locks);
    // Has to be saved before Build, which reads the include from the server. The comment line
    // checks that a line without "#define" gives no item.
    store.WriteRoutine("DemoInc.INC", {"#define DEBUG", "#define Max(%a,%b) $s(%a>%b:%a,1:%b)", " ; no macro"});
    const TInsightModel model = ServerInsightModel(explorer.Workspace(), inheritance);

    TCompletion completion;
    // The include that does not exist on the server adds nothing and does not stop the others.
    // DEBUG is defined in the text and in DemoInc, and both entries stay, own text first.
    const TCompletionList list =
        completion.Build(Routine({"#include DemoInc", "#include Missing", "#define DEBUG", " w $$$"}), model);
    EXPECT_TRUE(list.CanExecute);
    EXPECT_EQ(list.Items, (QStringList{"$$$DEBUG=define     ", "$$$DEBUG=define    (DemoInc)",
                                       "$$$Max(%a,%b)=define    (DemoInc)"}));
    // Names are inserted without "$$$" and without parameters, so the two DEBUG entries insert the
    // same text.
    EXPECT_EQ(list.Inserts, (QStringList{"DEBUG", "DEBUG", "Max"}));

    TParamHints hints;
    const TParamHint hint = hints.Request(Routine({"#include DemoInc", " w $$$Max(1,"}), model);
    EXPECT_TRUE(hint.Show);
    EXPECT_EQ(hint.Text, "%a,%b");
    // The caret is behind the comma of "$$$Max(1,", which makes it the second argument.
    EXPECT_EQ(hint.Highlight, 2);
}
