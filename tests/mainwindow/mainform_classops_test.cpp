// The class commands inside the main window: reachable by name for the menus, the member
// clipboard on the class tree through the Edit menu, Undo disabled until a class has something to undo.
#include "mainform_fixture.h"

#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classops/gui/classopsarea.h"
#include "editors/classops/gui/classopscommands.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "platform/gui/clipboardformat.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>

using namespace mainformtest;

TEST_F(MainFormTest, ClassCommandsAreNamedActionsOfTheWindow)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    TClassOpsCommands &ops = form.ClassOpsArea().Commands();
    for (const char *name : {"actCopyClass", "actRenameClass", "actDeleteClasses", "actNewClass",
                             "actAddClassToTemplate", "actRefreshAll", "actRefreshClass", "actUndo"}) {
        QAction *action = form.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(form.actions().contains(action)) << name;
    }
    EXPECT_FALSE(ops.UndoAction()->isEnabled());
    // Edit ▸ Undo, New Class and Delete Classes of the shell's menus run the class commands.
    for (const TCommandId name : {CommandId::miUndo, CommandId::miNewClass, CommandId::mmiDeleteClasses})
        EXPECT_TRUE(TMainForm::CommandLive(form.Command(name))) << name;

    // The member clipboard is on the class tree, and the Edit menu's Cut, Copy and Paste (and
    // their keys) reach it: one shortcut per key.
    const QList<QAction *> onTree = form.ClassPages().Panel()->Tree()->actions();
    for (QAction *action : {ops.CopyMemberAction(), ops.CutMemberAction(),
                            ops.PasteMemberAction()}) {
        EXPECT_TRUE(onTree.contains(action)) << action->objectName().toStdString();
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    }
}

TEST_F(MainFormWithServer, EditMenuCopyAndPasteWithTheFocusOnTheClassTreeCarryMembers)
{
    TMainForm form(connection, vr);
    TClassNode *person = OpenClassInWindow(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    TClassNode *dob = MemberNode(person, ckProperty, "DOB");
    ASSERT_NE(dob, nullptr);
    ASSERT_TRUE(form.Explorer().Select(dob));
    QTreeWidget *tree = form.ClassPages().Panel()->Tree();
    tree->setFocus();
    QApplication::clipboard()->clear();
    RunEditMenuItem(form, CommandId::miCopy);
    ASSERT_TRUE(TClipboardFormat::HasMembers());
    EXPECT_TRUE(TClipboardFormat::Get().contains("DOB"));

    TClassNode *phone = form.Explorer().Tree().FindCaption("Demo.Phone");
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(form.Explorer().Select(phone));
    ASSERT_NE(phone->Data.Class, nullptr);
    EXPECT_EQ(phone->Data.Class->GetProperty("DOB"), nullptr);
    tree->setFocus();
    RunEditMenuItem(form, CommandId::miPaste);
    EXPECT_NE(phone->Data.Class->GetProperty("DOB"), nullptr);
    EXPECT_TRUE(ClassModified(*phone->Data.Class));
    EXPECT_NE(MemberNode(phone, ckProperty, "DOB"), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
