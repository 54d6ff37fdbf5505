// The explorer's state without a server: classes are listed and marked loaded by hand, so no
// selection goes to the server. Filters, the current class across rebuilds, and pending page
// edits on a selection change or a new filter.
#include "editors/classexplorer/classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "support/recordingnotifier.h"
#include "support/scopedenvdir.h"

#include <gtest/gtest.h>

using Answer = TClassExplorer::TAnswer;

namespace {

QByteArrayList RootCaptions(TClassTree &tree)
{
    QByteArrayList out;
    for (int i = 0; i < tree.RootCount(); ++i)
        out.append(tree.Root(i)->Text);
    return out;
}

// The editor pages stood in for: the pending edits of a class reach it through its document,
// which hands them to the editor installed on the loaded classes; a refusal raises.
class TPagesEditor : public TClassEditorHooks
{
public:
    QByteArrayList applied;
    bool failApply = false;

    bool BeforeSave(TClassDocument &) override { return true; }
    void Writing(TClassDocument &) override {}
    void Written(TClassDocument &, bool) override {}
    void ApplyPendingEdits(TClassDocument &document) override
    {
        if (failApply)
            throw ETolvanUserError(QStringLiteral("Value is not valid"));
        applied.append(document.Name());
    }
    void ReadAgain(TClassDocument &document) override { document.Load(false); }
};

class ExplorerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"Demo.Person", "Demo.Library", "%Library.String", "Other.Thing"}) {
            TCacheClass *c = explorer.AddListedClass(name);
            c->Loaded = true;
            c->AddProperty("Name");
        }
        explorer.ShowNodeDetails = [this](TClassNode *n) { shown.append(n ? n->Text : QByteArray("-")); };
        explorer.Classes().SetEditor(&pages);
        explorer.RebuildClassTree();
    }

    TClassNode *Root(const QByteArray &name) { return explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name); }

    TMConnect conn; // never connected: nothing here may reach a server
    testsupport::RecordingNotifier notes{conn};
    TObjectLocks locks{conn};
    TClassExplorer explorer{conn, locks, notes};
    TPagesEditor pages;
    QByteArrayList shown;
    QByteArrayList &applied = pages.applied;
    bool &failApply = pages.failApply;
};

} // namespace

TEST_F(ExplorerTest, FilterTextChoosesTheShownClasses)
{
    struct Case
    {
        QByteArray filter;
        QByteArrayList shown;
    };
    const QList<Case> cases = {
        {"", {"Demo.Library", "Demo.Person", "Other.Thing"}}, // '%' classes hidden
        {"lib", {"%Library.String", "Demo.Library"}}, // any letter case, '%' included
        {"PERSON", {"Demo.Person"}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.constData());
        ASSERT_TRUE(explorer.ApplyClassFilterText(c.filter));
        EXPECT_EQ(RootCaptions(explorer.Tree()), c.shown);
        EXPECT_EQ(explorer.ClassCommandsEnabled(), !c.shown.isEmpty());
    }
}

TEST_F(ExplorerTest, CurrentClassNodeSurvivesRebuilds)
{
    ASSERT_TRUE(explorer.Select(Root("Demo.Person")));
    ASSERT_EQ(explorer.CurrentClassName(), QByteArray("Demo.Person"));

    ASSERT_TRUE(explorer.ApplyClassFilterText("demo"));
    TClassNode *current = explorer.CurrentClassNode();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(explorer.Tree().Contains(current)) << "re-found, not the freed node";
    EXPECT_EQ(current->Text, QByteArray("Demo.Person"));
    EXPECT_EQ(explorer.Selected(), current) << "the selected class stays selected";
    EXPECT_TRUE(explorer.Tree().Contains(explorer.LastClassNode()));

    ASSERT_TRUE(explorer.ApplyClassFilterText("other"));
    EXPECT_EQ(explorer.CurrentClassNode(), nullptr) << "not shown: no node, never a dangling one";
    EXPECT_EQ(explorer.Selected(), nullptr);
    EXPECT_EQ(explorer.LastClassNode(), nullptr);

    ASSERT_TRUE(explorer.ApplyClassFilterText(""));
    ASSERT_NE(explorer.CurrentClassNode(), nullptr);
    EXPECT_EQ(explorer.CurrentClassNode()->Text, QByteArray("Demo.Person"));
}

TEST_F(ExplorerTest, PendingEditsAreAskedAboutBeforeAFilterOrASelection)
{
    ASSERT_TRUE(explorer.Select(Root("Demo.Person")));
    TClassNode *person = explorer.Selected();
    explorer.SetPaneChanged(true);

    // Cancel: nothing moves, nothing is dropped.
    notes.choice = Answer::Cancel;
    EXPECT_FALSE(explorer.ApplyClassFilterText("other"));
    EXPECT_EQ(explorer.FilterText(), QByteArray());
    EXPECT_FALSE(explorer.Select(Root("Demo.Library")));
    EXPECT_EQ(explorer.Selected(), person);
    EXPECT_TRUE(explorer.PaneChanged());
    EXPECT_EQ(notes.questions,
              (QStringList{QStringLiteral("Save changes you made?"), QStringLiteral("Save changes you made?")}));

    // A failing apply is shown and the selection stays, with the edits.
    notes.choice = Answer::Yes;
    failApply = true;
    EXPECT_FALSE(explorer.Select(Root("Demo.Library")));
    EXPECT_EQ(explorer.Selected(), person);
    EXPECT_TRUE(explorer.PaneChanged());
    EXPECT_EQ(notes.messages, QStringList{QStringLiteral("Value is not valid")});

    // Yes applies to the node the edits belong to, then the selection moves.
    failApply = false;
    EXPECT_TRUE(explorer.Select(Root("Demo.Library")));
    EXPECT_EQ(applied, QByteArrayList{"Demo.Person"});
    EXPECT_FALSE(explorer.PaneChanged());
    EXPECT_EQ(explorer.CurrentClassName(), QByteArray("Demo.Library"));

    // No refills the pages from the model for the node left behind before the filter applies.
    explorer.SetPaneChanged(true);
    notes.choice = Answer::No;
    shown.clear();
    EXPECT_TRUE(explorer.ApplyClassFilterText("demo"));
    EXPECT_EQ(shown.value(0), QByteArray("Demo.Library"));
    EXPECT_FALSE(explorer.PaneChanged());
    EXPECT_TRUE(applied.size() == 1);
}

TEST_F(ExplorerTest, SettingsDecideWhichSystemClassesAreVisible)
{
    testsupport::ScopedEnvDir config("XDG_CONFIG_HOME");
    TVRegistry settings;
    settings.Load();
    TClassExplorer withSettings(conn, locks, notes, &settings);
    TCacheClass plain, system, datatype;
    system.System = true;
    datatype.System = true;
    datatype.DataType = true;
    // Defaults: Datatype on, System off.
    EXPECT_TRUE(withSettings.IsClassVisible(plain));
    EXPECT_FALSE(withSettings.IsClassVisible(system));
    EXPECT_TRUE(withSettings.IsClassVisible(datatype));
    settings.WriteValue(QStringLiteral("System"), true, QStringLiteral("ClassExplorer"));
    settings.WriteValue(QStringLiteral("Datatype"), false, QStringLiteral("ClassExplorer"));
    EXPECT_TRUE(withSettings.IsClassVisible(system));
    EXPECT_FALSE(withSettings.IsClassVisible(datatype));

    // With "Project" on, an open project with classes shows only those.
    settings.WriteValue(QStringLiteral("Project"), true, QStringLiteral("ClassExplorer"));
    plain.SetName("Demo.Person");
    withSettings.ProjectClassNames = [] { return std::optional<QByteArrayList>(QByteArrayList{"Demo.Other"}); };
    EXPECT_FALSE(withSettings.IsClassVisible(plain));
    withSettings.ProjectClassNames = [] { return std::optional<QByteArrayList>(QByteArrayList{"Demo.Person"}); };
    EXPECT_TRUE(withSettings.IsClassVisible(plain));
}

TEST_F(ExplorerTest, RemovingAClassTakesItsNodesAndKeepsTheIndex)
{
    TCacheClass *library = explorer.FindLoadedClass("Demo.Library");
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(explorer.Select(Root("Demo.Library")));
    // The server delete needs a connection: the class is only dropped from the list here.
    explorer.Tree().DeleteNode(Root("Demo.Library"));
    EXPECT_EQ(explorer.Selected(), nullptr);
    EXPECT_EQ(explorer.CurrentClassNode(), nullptr);
    EXPECT_EQ(explorer.LastClassNode(), nullptr);

    explorer.Classes().Remove(library);
    EXPECT_EQ(explorer.FindLoadedClass("Demo.Library"), nullptr);
    for (const char *name : {"Demo.Person", "%Library.String", "Other.Thing"})
        ASSERT_NE(explorer.FindLoadedClass(name), nullptr) << name;
    EXPECT_EQ(explorer.Classes().LoadedClassNames(), QByteArray("Demo.Person\r\n%Library.String\r\nOther.Thing"));
    // %CacheString means %String as a version 4 server lists it.
    EXPECT_EQ(explorer.FindLoadedClass("%CacheString"), explorer.FindLoadedClass("%Library.String"));
}
