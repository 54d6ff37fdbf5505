// The member area inside the main window: the member dialogs on the class editor's pages, the View
// menu's navigator items (the shell's) and the Class menu's New commands run as a user runs them.

#include "mainwindow/mainform_fixture.h"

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
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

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
        form.Projects().SetProject(std::make_unique<TTolvanProject>(&connection, "Open", form.ProjectClassFlag()));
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
        EXPECT_FALSE(cls->Modified);
    }
    {
        // OK adds the index to the class and its list, and marks the class modified.
        TModalScript script({TModalScript::Accept()});
        form.Command(CommandId::mmiNewIndex)->trigger();
        EXPECT_EQ(script.Seen(), 1);
        EXPECT_EQ(cls->Indices.Count(), indices + 1);
        EXPECT_EQ(form.MemberArea().Dialogs().IndicesList()->topLevelItemCount(), indices + 1);
        EXPECT_TRUE(cls->Modified);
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
    EXPECT_TRUE(cls->Modified);
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    EXPECT_EQ(form.Explorer().Selected()->Text, QByteArray("Notes"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
