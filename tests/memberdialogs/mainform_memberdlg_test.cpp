// The member area inside the main window: the member dialogs on the class editor's pages, the View
// menu's navigator items (the shell's) and the Class menu's New commands run as a user runs them.

#include "mainwindow/mainform_fixture.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classpages/classeditor.h"
#include "editors/memberedit/view/memberarea.h"
#include "editors/memberedit/view/memberdialogs.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>

using namespace mainformtest;

namespace {

// The window shown with Demo.Person chosen on the Classes page.
class MemberAreaOnPerson : public MainFormWithServer
{
protected:
    void SetUp() override
    {
        MainFormWithServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Window = std::make_unique<TMainForm>(connection, vr);
        person = OpenClassInWindow(*Window, "Demo.Person");
        ASSERT_NE(person, nullptr);
        cls = person->Data.Class;
        ASSERT_NE(cls, nullptr);
    }
    void TearDown() override
    {
        Window.reset();
        MainFormWithServer::TearDown();
    }

    std::unique_ptr<TMainForm> Window;
    TClassNode *person = nullptr;
    TCacheClass *cls = nullptr;
};

} // namespace

TEST_F(MainFormTest, ViewItemsBringTheirNavigatorPageToTheFrontAndClassMenuNewsExist)
{
    // The Globals page loads its list when it is first shown.
    FakeListener listener({LogonScript() + CreationScript() + GlobalListScript() + QuitScript()});
    TMConnect connection;
    PointAt(connection, listener.port());
    connection.SetActive(true);
    ASSERT_TRUE(connection.Active());
    {
        TMainForm form(connection, vr);
        // The member dialogs sit on the window's class editor, once.
        EXPECT_NE(form.MemberArea().Dialogs().IndicesList(), nullptr);
        EXPECT_EQ(form.EditorPages()->findChildren<QPushButton *>(QStringLiteral("NewIndexSB")).size(), 1);

        for (const TCommandId name : {CommandId::mmiNewIndex, CommandId::mmiNewForeignKey, CommandId::mmiNewSQLTrigger,
                                      CommandId::mmiNewProjection})
            EXPECT_EQ(form.findChildren<QAction *>(name.Name()).size(), 1) << name;
        // Without a class being edited the New commands of the Classes page do nothing.
        {
            TModalScript script({TModalScript::Reject()});
            form.Command(CommandId::mmiNewIndex)->trigger();
            form.Command(CommandId::mmiNewProjection)->trigger();
            EXPECT_EQ(script.Seen(), 0);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        }

        // The Project item is offered while a project is open.
        form.Projects().SetProject(std::make_unique<TTolvanProject>(&connection, "Open", form.Workspace().Facts().KnownFormSupportClass()));
        form.UpdateCommands();
        const struct
        {
            TCommandId action;
            const char *page;
        } views[] = {
            {CommandId::Project1, "tsProject"},       {CommandId::Classes1, "tsClasses"},
            {CommandId::Routines1, "tsRoutinesList"}, {CommandId::Globals1, "tsGlobals"},
            {CommandId::CSPfiles1, "tsCSPs"},
        };
        for (const auto &v : views) {
            const auto found = form.findChildren<QAction *>(v.action.Name());
            ASSERT_EQ(found.size(), 1) << v.action;
            found.front()->trigger();
            EXPECT_EQ(Navigator(form)->currentWidget()->objectName(), v.page) << v.action;
            EXPECT_TRUE(found.front()->isChecked());
        }
        // The shell's View menu has the navigator items: none are added a second time.
        EXPECT_TRUE(form.findChildren<QAction *>(QStringLiteral("miViewProject")).isEmpty());

    }
    connection.SetActive(false);
    ExpectScriptKept(listener);
}

TEST_F(MemberAreaOnPerson, ClassMenuNewIndexFromAMemberShowsTheClassIndicesAndAddsWhatTheDialogTakes)
{
    TMainForm &form = *Window;
    // From a member node: the class node is selected first, so that the class pages show.
    TClassNode *member = MemberNode(person, ckProperty, "DOB");
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(form.Explorer().Select(member));
    const int indices = cls->Indices.Count();

    {
        // Cancel leaves the class as it was.
        TModalScript script({TModalScript::Reject()});
        QAction *newIndex = form.Command(CommandId::mmiNewIndex);
        ASSERT_TRUE(newIndex->isEnabled());
        newIndex->trigger();
        EXPECT_EQ(script.Seen(), 1);
        EXPECT_EQ(form.Explorer().Selected(), person);
        EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), "tsClassIndex");
        EXPECT_EQ(cls->Indices.Count(), indices);
        EXPECT_FALSE(cls->Modified());
    }
    {
        // OK adds the index to the class and its list, and marks the class modified.
        TModalScript script({TModalScript::Accept()});
        form.Command(CommandId::mmiNewIndex)->trigger();
        EXPECT_EQ(script.Seen(), 1);
        EXPECT_EQ(cls->Indices.Count(), indices + 1);
        EXPECT_EQ(form.MemberArea().Dialogs().IndicesList()->topLevelItemCount(), indices + 1);
        EXPECT_TRUE(cls->Modified());
    }
    {
        // New Projection brings its page and the Classes page to the front.
        ShowPage(form, "tsGlobals");
        ShowPage(form, "tsClasses");
        TModalScript script({TModalScript::Reject()});
        form.Command(CommandId::mmiNewProjection)->trigger();
        EXPECT_EQ(script.Seen(), 1);
        EXPECT_EQ(Navigator(form)->currentWidget()->objectName(), "tsClasses");
        EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), "tsProjections");
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MemberAreaOnPerson, ClassMenuNewXDataTakesTheNameTypedInItsBox)
{
    TMainForm &form = *Window;
    auto *classMenu = form.findChild<QMenu *>(QStringLiteral("mmiClass"));
    ASSERT_NE(classMenu, nullptr);
    QAction *newXData = nullptr;
    for (QAction *action : classMenu->actions())
        if (action->objectName() == "actNewXData")
            newXData = action;
    ASSERT_NE(newXData, nullptr);
    emit classMenu->aboutToShow();
    ASSERT_TRUE(newXData->isEnabled());

    TModalScript script({[](QWidget *box) {
        auto *input = qobject_cast<QInputDialog *>(box);
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->textValue().isEmpty()) << "a free name is proposed";
        input->setTextValue(QStringLiteral("Notes"));
        input->accept();
    }});
    newXData->trigger();
    EXPECT_EQ(script.Seen(), 1);
    EXPECT_NE(cls->GetXData("Notes"), nullptr);
    EXPECT_TRUE(cls->Modified());
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    EXPECT_EQ(form.Explorer().Selected()->Text, QByteArray("Notes"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Every member kind the class pages list, added through the Class menu's New dialogs and deleted
// through the list's button as a user does, is taken back by one Undo of the Edit menu, which
// leaves the class as modified as it was before the edit.
TEST_F(MemberAreaOnPerson, EachMemberDialogEditIsOneUndoAndUndoGivesBackTheModifiedState)
{
    TMainForm &form = *Window;
    TMemberDialogs &dialogs = form.MemberArea().Dialogs();
    ASSERT_TRUE(form.Explorer().Select(person));
    ASSERT_FALSE(cls->Modified());
    const auto undo = [&form] {
        // As after a click on the class tree: no text field has the focus, so Undo is the class's.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        form.Command(CommandId::miUndo)->trigger();
    };
    const struct
    {
        const char *what;
        TCommandId command;
        const char *deleteButton;
        QTreeWidget *list;
        std::function<int()> count;
    } kinds[] = {
        {"index", CommandId::mmiNewIndex, "DelIndexSB", dialogs.IndicesList(), [this] { return cls->Indices.Count(); }},
        {"foreign key", CommandId::mmiNewForeignKey, "DelForeignKeySB", dialogs.ForeignKeysList(),
         [this] { return cls->ForeignKeys.Count(); }},
        {"SQL trigger", CommandId::mmiNewSQLTrigger, "sbDelete", dialogs.TriggersList(),
         [this] { return cls->Triggers.Count(); }},
        {"projection", CommandId::mmiNewProjection, "sbDeleteProjection", dialogs.ProjectionsList(),
         [this] { return cls->Projections.Count(); }},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.list, nullptr);
        const int before = k.count();
        const int undoBefore = cls->Undo.Count();
        {
            TModalScript script({TModalScript::Accept()});
            form.Command(k.command)->trigger();
            EXPECT_EQ(script.Seen(), 1);
        }
        ASSERT_EQ(k.count(), before + 1);
        EXPECT_EQ(cls->Undo.Count(), undoBefore + 1) << "one entry for the one edit";
        EXPECT_TRUE(cls->Modified());
        EXPECT_FALSE(form.Explorer().PaneChanged()) << "nothing is left pending on the pages";

        // Undo takes it out of the class and of the list, and the class is clean again.
        undo();
        EXPECT_EQ(k.count(), before);
        EXPECT_EQ(k.list->topLevelItemCount(), before);
        EXPECT_FALSE(cls->Modified());

        // Added again, then deleted through the list's button: Undo puts it back, and the class
        // stays modified as it was after the add.
        {
            TModalScript script({TModalScript::Accept()});
            form.Command(k.command)->trigger();
        }
        ASSERT_EQ(k.list->topLevelItemCount(), before + 1);
        k.list->setCurrentItem(k.list->topLevelItem(before));
        auto *remove = form.EditorPages()->findChild<QPushButton *>(QString::fromLatin1(k.deleteButton));
        ASSERT_NE(remove, nullptr);
        remove->click();
        ASSERT_EQ(k.count(), before);
        undo();
        EXPECT_EQ(k.count(), before + 1);
        EXPECT_EQ(k.list->topLevelItemCount(), before + 1);
        EXPECT_TRUE(cls->Modified());
        undo();
        EXPECT_EQ(k.count(), before);
        EXPECT_FALSE(cls->Modified());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
