// The member area built alone on the area shell, the class pages stood in for by a fake that
// holds the class editor's pages, against the development server: the Class menu's New member
// commands and Delete as a user runs them, the New dialogs of the class's pages (from a member
// node too), a class held read-only or by another user that takes none of them, and the class
// hierarchy dock with what reaches the user when superclasses lead back to the class.
#include "editors/memberedit/view/memberarea.h"
#include "editors/memberedit/view/memberdialogs.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classpages/classeditor.h"
#include "editors/hierarchy/hierarchyview.h"
#include "support/areafakes.h"
#include "support/classareasuite.h"
#include "workspace/classdocument.h"

#include <QAction>
#include <QDockWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class MemberAreaTest : public FakeClassPagesSuite
{
protected:
    void SetUp() override
    {
        FakeClassPagesSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The class editor's pages show the class of the node chosen, as the class pages do.
        editor = std::make_unique<TClassEditor>(shell->EditorPages(), &conn);
        editor->IsCurrentObjectLocked = [this] { return classPages->ReadOnly; };
        editor->Hooks().FindLoadedClass = [this](const QByteArray &name) { return Explorer().FindLoadedClass(name); };
        Explorer().ShowNodeDetails = [this](TClassNode *node) {
            if (!node)
                editor->Clear();
            else if (node->Data.Kind == ckClass)
                editor->ShowClass(node->Data.Class);
            else if (IsMemberKind(node->Data.Kind))
                editor->ShowMember(node->Data.Class, node->Data.Member, node->Data.Inherited);
        };
        classPages->Editor = editor.get();
        area = std::make_unique<TMemberArea>(*shell, *classPages, *classPages, *classPages);
        person = Select("Demo.Person");
        ASSERT_NE(person, nullptr);
        cls = person->Data.Class;
        ASSERT_NE(cls, nullptr);
        ASSERT_TRUE(cls->Loaded);
    }
    void TearDown() override
    {
        area.reset();
        if (classPages)
            classPages->Editor = nullptr;
        editor.reset();
        FakeClassPagesSuite::TearDown();
    }
    TClassNode *Member(quint8 kind, const QByteArray &name)
    {
        return Explorer().Tree().FindClassTreeNode(kind, cls->Name, person, name);
    }
    QString CurrentEditorPage() { return shell->EditorPages()->currentWidget()->objectName(); }

    std::unique_ptr<TClassEditor> editor;
    std::unique_ptr<TMemberArea> area;
    TClassNode *person = nullptr;
    TCacheClass *cls = nullptr;
};

TEST_F(MemberAreaTest, ClassMenuNewMembersAndDeleteChangeTheClassChosen)
{
    const struct
    {
        TCommandId command;
        quint8 kind;
    } cases[] = {
        {CommandId::miNewProperty, ckProperty},
        {CommandId::miNewMethod, ckMethod},
        {CommandId::miNewParameter, ckParameter},
        {CommandId::miNewQuery, ckQuery},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command.Name().toStdString());
        ASSERT_TRUE(Explorer().Select(person));
        ASSERT_TRUE(Run(c.command));
        // The new member is chosen in the tree, under its class.
        TClassNode *added = Explorer().Selected();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Data.Kind, c.kind);
        EXPECT_EQ(added->Data.Class, cls);
        EXPECT_TRUE(ClassModified(*cls));
        const QByteArray name = added->Text;
        ASSERT_NE(Member(c.kind, name), nullptr);

        // Delete on the Classes page asks first (through the notifier): No keeps the member, Yes
        // takes it away.
        notes.questions.clear();
        notes.answers = {false};
        ASSERT_TRUE(Run(CommandId::miDelete));
        EXPECT_EQ(notes.questions.size(), 1);
        EXPECT_NE(Member(c.kind, name), nullptr);
        notes.answers = {true};
        ASSERT_TRUE(Run(CommandId::tbDelete));
        EXPECT_EQ(notes.questions.size(), 2);
        EXPECT_EQ(Member(c.kind, name), nullptr);
    }
    // The Delete key on the class tree deletes the member chosen there.
    TClassNode *dob = Member(ckProperty, "DOB");
    ASSERT_NE(dob, nullptr);
    ASSERT_TRUE(Explorer().Select(dob));
    shell->Widget().show();
    shell->Widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell->Widget()));
    panel->Tree()->setFocus();
    notes.questions.clear();
    notes.answers = {true};
    QTest::keyClick(panel->Tree(), Qt::Key_Delete);
    EXPECT_EQ(notes.questions, QStringList{"Are you sure you want to delete property \"DOB\"?"});
    EXPECT_EQ(Member(ckProperty, "DOB"), nullptr);
    EXPECT_EQ(cls->GetProperty("DOB"), nullptr);
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MemberAreaTest, ClassMenuNewIndexFromAMemberNodeShowsTheClassAndAddsTheIndexOnOK)
{
    TClassNode *dob = Member(ckProperty, "DOB");
    ASSERT_NE(dob, nullptr);
    ASSERT_TRUE(Explorer().Select(dob));
    const int indices = cls->Indices.Count();
    {
        TModalScript cancel({TModalScript::Reject()});
        ASSERT_TRUE(Run(CommandId::mmiNewIndex));
        EXPECT_EQ(cancel.Seen(), 1);
    }
    // The class node is chosen first, so that its pages show, and its indices come to the front.
    EXPECT_EQ(Explorer().Selected(), person);
    EXPECT_EQ(CurrentEditorPage(), QStringLiteral("tsClassIndex"));
    EXPECT_EQ(cls->Indices.Count(), indices);
    EXPECT_FALSE(ClassModified(*cls));
    {
        TModalScript ok({TModalScript::Accept()});
        ASSERT_TRUE(Run(CommandId::mmiNewIndex));
        EXPECT_EQ(ok.Seen(), 1);
    }
    EXPECT_EQ(cls->Indices.Count(), indices + 1);
    EXPECT_EQ(area->Dialogs().IndicesList()->topLevelItemCount(), indices + 1);
    EXPECT_TRUE(ClassModified(*cls));

    // New Projection brings its page and the Classes page to the front.
    shell->ShowNavigatorPage(TNavigatorPage::Globals);
    {
        TModalScript cancel({TModalScript::Reject()});
        ASSERT_TRUE(Run(CommandId::mmiNewProjection));
        EXPECT_EQ(cancel.Seen(), 1);
    }
    EXPECT_EQ(shell->CurrentPage(), TNavigatorPage::Classes);
    EXPECT_EQ(CurrentEditorPage(), QStringLiteral("tsProjections"));
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(MemberAreaTest, AClassHeldReadOnlyTakesNoNewOrDeletedMember)
{
    classPages->ReadOnly = true;
    for (const TCommandId command : {CommandId::miNewProperty, CommandId::miNewMethod, CommandId::miNewParameter,
                                     CommandId::miNewQuery, CommandId::mmiNewIndex, CommandId::mmiNewForeignKey,
                                     CommandId::mmiNewSQLTrigger, CommandId::mmiNewProjection})
        EXPECT_FALSE(Enabled(command)) << command;
    ASSERT_TRUE(Explorer().Select(Member(ckProperty, "DOB")));
    EXPECT_FALSE(Enabled(CommandId::miDelete));
    // The tree's pop-up and Delete key follow: off once the choice moves.
    panel->Tree()->setCurrentItem(panel->Tree()->topLevelItem(0));
    EXPECT_FALSE(area->Actions().DeleteAction()->isEnabled());
    EXPECT_FALSE(area->Actions().NewPropertyAction()->isEnabled());
    EXPECT_FALSE(ClassModified(*cls));

    classPages->ReadOnly = false;
    ASSERT_TRUE(Explorer().Select(Member(ckProperty, "DOB")));
    EXPECT_TRUE(Enabled(CommandId::miNewProperty));
    EXPECT_TRUE(Enabled(CommandId::miDelete));
}

TEST_F(MemberAreaTest, AClassAnotherUserHoldsIsNotChangedByTheClassMenuOrItsDialogs)
{
    TMConnect other;
    Open(other);
    other.Execute("Lock +^oddDEF(\"Demo.Person\"):0");
    const int properties = cls->Properties.Count();
    const int indices = cls->Indices.Count();
    const struct
    {
        const char *name;
        TCommandId command;
        QByteArray chosen;
        TModalScript::TStep answer;
    } cases[] = {
        {"New Property", CommandId::miNewProperty, {}, {}},
        {"Delete, answered Yes", CommandId::miDelete, "DOB", {}},
        {"New Index, answered OK", CommandId::mmiNewIndex, {}, TModalScript::Accept()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notes.messages.clear();
        notes.answer = true; // Delete's question
        ASSERT_TRUE(Explorer().Select(c.chosen.isEmpty() ? person : Member(ckProperty, c.chosen)));
        TModalScript user(c.answer ? QList<TModalScript::TStep>{c.answer} : QList<TModalScript::TStep>{});
        ASSERT_TRUE(Run(c.command));
        EXPECT_TRUE(user.Done());
        // The refusal is said, and the class is as it was.
        EXPECT_EQ(notes.messages, QStringList{"Can not edit class \"Demo.Person\" - it is being edited by another user."});
        EXPECT_EQ(cls->Properties.Count(), properties);
        EXPECT_NE(cls->GetProperty("DOB"), nullptr);
        EXPECT_EQ(cls->Indices.Count(), indices);
        EXPECT_FALSE(ClassModified(*cls));
    }
}

TEST_F(MemberAreaTest, TheHierarchyDockFollowsTheCurrentClassAndReportsASuperclassCycleOnce)
{
    auto *dock = shell->Widget().findChild<QDockWidget *>(QStringLiteral("dockHierarchy"));
    ASSERT_NE(dock, nullptr);
    QAction *toggle = dock->toggleViewAction();
    EXPECT_EQ(toggle->objectName(), QStringLiteral("miHierarchy"));
    EXPECT_TRUE(area->Hierarchy().ShownClass().isEmpty());
    shell->Widget().show();
    toggle->trigger();
    ASSERT_TRUE(dock->isVisible());
    EXPECT_EQ(area->Hierarchy().ShownClass(), "Demo.Person");
    ASSERT_GT(area->Hierarchy().topLevelItemCount(), 0);
    EXPECT_EQ(area->Hierarchy().topLevelItem(0)->text(0), QStringLiteral("Demo.Person"));

    // Another class chosen in the tree: the dock follows.
    TClassNode *company = Root("Demo.Company");
    ASSERT_NE(company, nullptr);
    panel->Tree()->setCurrentItem(panel->Tree()->topLevelItem(0));
    ASSERT_TRUE(Explorer().Select(company));
    emit panel->Tree()->currentItemChanged(nullptr, nullptr);
    EXPECT_EQ(area->Hierarchy().ShownClass(), "Demo.Company");
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();

    // Superclass lists that lead back to the class (a server's classes can): the dock shows what
    // it can and says so once.
    toggle->trigger();
    ASSERT_FALSE(dock->isVisible());
    ASSERT_NE(company->Data.Class, nullptr);
    ASSERT_TRUE(company->Data.Class->Loaded);
    cls->Super = "Demo.Company";
    company->Data.Class->Super = "Demo.Person";
    ASSERT_TRUE(Explorer().Select(person));
    toggle->trigger();
    EXPECT_EQ(area->Hierarchy().ShownClass(), "Demo.Person");
    ASSERT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(notes.messages.first().startsWith(QStringLiteral("The superclass list of class \"")))
        << notes.messages.first().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
