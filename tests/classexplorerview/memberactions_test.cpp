// The member commands as the user reaches them: the actions and the tree's pop-up, offscreen,
// against the development server.
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"

#include "editors/classexplorer/membercommands.h"

#include "classexplorer/members_fixture.h"
#include "classmodel/cacheclass.h"
#include "platform/gui/messageboxes.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Puts a tree view and the member actions on top of the explorer of the base fixture, with no
// visible window.
class MemberActionsDevServer : public InheritanceDevServer
{
protected:
    void SetUp() override
    {
        // The base goes first, because view and actions are built on its explorer.
        InheritanceDevServer::SetUp();
        // View and actions get the window as parent, so the raw pointers are not deleted here.
        view = new TClassTreeView(explorer, &window);
        actions = new TMemberActions(explorer, view, &window);
        // The actions tell and ask through the explorer's notifier: no box opens.
        SetMessageBoxResponder([this](QMessageBox &box) {
            // A message box is recorded and answered with Cancel, so a test can prove that none
            // was wanted and does not hang if one comes.
            boxes.append(box.text());
            return int(QMessageBox::Cancel);
        });
    }
    // The responder captures this fixture and has to be gone before the fixture is.
    void TearDown() override { SetMessageBoxResponder(nullptr); }
    // Looks the action up by object name anywhere below the window; the result is null if there is
    // none.
    QAction *Action(const char *name) { return window.findChild<QAction *>(QString::fromLatin1(name)); }

    QWidget window;
    TClassTreeView *view = nullptr;
    TMemberActions *actions = nullptr;
    QStringList boxes;
};

} // namespace

TEST_F(MemberActionsDevServer, NewAndDeleteWorkOnTheSelectedClass)
{
    // Stops the test here if a name is missing, since the later lines use the result without a
    // check.
    for (const char *name : {"actNewProperty", "actNewMethod", "actNewParameter", "actNewQuery", "actNewXData",
                             "actDelete", "actHideInherited"})
        ASSERT_NE(Action(name), nullptr) << name;
    explorer.LoadClassList();
    // The enabled states are brought up to date by an explicit call. It matters for the test,
    // because trigger() does nothing on a disabled action.
    actions->UpdateActions();
    EXPECT_FALSE(Action("actNewProperty")->isEnabled()) << "no class yet";

    ASSERT_TRUE(explorer.Select(Root("Demo.Employee")));
    actions->UpdateActions();
    ASSERT_TRUE(Action("actNewProperty")->isEnabled());
    // Each new member takes the next free number of its kind: two triggers give NewProperty1 and
    // NewProperty2, while the method starts at NewMethod1. The new node becomes the selection, so
    // a later trigger starts from a member and still finds the class.
    Action("actNewProperty")->trigger();
    Action("actNewProperty")->trigger();
    Action("actNewMethod")->trigger();
    ASSERT_NE(explorer.Selected(), nullptr);
    EXPECT_EQ(explorer.Selected()->Text, QByteArray("NewMethod1"));
    EXPECT_EQ(view->currentItem()->text(0), QStringLiteral("NewMethod1")) << "the widget shows the new node";
    TCacheClass *employee = explorer.FindLoadedClass("Demo.Employee");
    EXPECT_NE(employee->GetProperty("NewProperty2"), nullptr);
    EXPECT_EQ(Root("Demo.Employee")->ImageIndex, 7) << "marked modified";

    // Delete asks; No keeps the method, Yes removes node and member.
    notes.answer = false;
    actions->UpdateActions();
    ASSERT_TRUE(Action("actDelete")->isEnabled());
    Action("actDelete")->trigger();
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Are you sure you want to delete method \"NewMethod1\"?")});
    EXPECT_NE(employee->GetMethod("NewMethod1"), nullptr);
    notes.answer = true;
    // No update of the actions is needed in between: after the refusal the method is still
    // selected and the action still enabled.
    Action("actDelete")->trigger();
    // Looks in the list itself, because GetMethod may ask the server for a method that the list
    // lacks.
    EXPECT_EQ(employee->Methods.FindName("NewMethod1"), nullptr);
    EXPECT_EQ(explorer.Tree().FindClassTreeNode(ckMethod, "Demo.Employee", Root("Demo.Employee"), "NewMethod1"),
              nullptr);

    // A refused name is shown, nothing is added.
    notes.messages.clear();
    // Stands in for the name dialog and returns a name with a blank, which the command has to
    // refuse.
    actions->Commands().AskXDataName = [](const QString &, const QByteArray &) {
        return std::optional<QByteArray>("no good");
    };
    // The deleted method was the selection, so the class is selected again to give the command a
    // clear target.
    ASSERT_TRUE(explorer.Select(Root("Demo.Employee")));
    Action("actNewXData")->trigger();
    EXPECT_TRUE(employee->XDatas.IsEmpty());
    EXPECT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(MemberActionsDevServer, ThePopupOffersHideInheritedOnlyWhileInheritedMembersShow)
{
    explorer.LoadClassList();
    ASSERT_TRUE(explorer.Select(Root("Demo.Employee")));
    TClassNode *group = explorer.Tree().FindGroup(Root("Demo.Employee"), ckMethodsGroup);
    ASSERT_TRUE(explorer.Select(group));
    actions->UpdateActions();
    EXPECT_FALSE(Action("actHideInherited")->isEnabled());
    EXPECT_FALSE(Action("actDelete")->isEnabled()) << "a group is not deleted";

    // Sends the signal of a double click on the "inherited methods" node directly, which brings
    // the inherited method Greet into the tree.
    emit view->itemDoubleClicked(view->ItemOf(TMemberCommands::ChildOfKind(group, ckInheritedMethods)), 0);
    EXPECT_NE(explorer.Tree().FindClassTreeNode(ckMethod, "Demo.Employee", Root("Demo.Employee"), "Greet"), nullptr);
    ASSERT_TRUE(explorer.Select(group));
    actions->UpdateActions();
    EXPECT_TRUE(Action("actHideInherited")->isEnabled());
    EXPECT_TRUE(actions->PopupMenu()->actions().contains(Action("actHideInherited")));
    Action("actHideInherited")->trigger();
    EXPECT_EQ(explorer.Tree().FindClassTreeNode(ckMethod, "Demo.Employee", Root("Demo.Employee"), "Greet"), nullptr);
    // No UpdateActions before this line: hiding refreshes the state of its own action.
    EXPECT_FALSE(Action("actHideInherited")->isEnabled());
}
