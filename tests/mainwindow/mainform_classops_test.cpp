// The class commands inside the main window: reachable by name for the menus, the member
// clipboard on the class tree through the Edit menu, Undo disabled until a class has something to undo.
#include "mainform_fixture.h"

#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classops/gui/classopscommands.h"

#include <QAction>

using namespace mainformtest;

TEST_F(MainFormTest, ClassCommandsAreNamedActionsOfTheWindow)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    ASSERT_NE(form.ClassOps(), nullptr);
    for (const char *name : {"actCopyClass", "actRenameClass", "actDeleteClasses", "actNewClass",
                             "actAddClassToTemplate", "actRefreshAll", "actRefreshClass", "actUndo"}) {
        QAction *action = form.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(form.actions().contains(action)) << name;
    }
    EXPECT_FALSE(form.ClassOps()->UndoAction()->isEnabled());
    // Edit ▸ Undo, New Class and Delete Classes of the shell's menus run the class commands.
    for (const char *name : {"miUndo", "miNewClass", "mmiDeleteClasses"})
        EXPECT_TRUE(TMainForm::CommandLive(form.Command(QString::fromLatin1(name)))) << name;

    // The member clipboard is on the class tree, and the Edit menu's Cut, Copy and Paste (and
    // their keys) reach it through the class tree's clipboard hook: one shortcut per key.
    const QList<QAction *> onTree = form.ClassExplorerPanel()->Tree()->actions();
    for (QAction *action : {form.ClassOps()->CopyMemberAction(), form.ClassOps()->CutMemberAction(),
                            form.ClassOps()->PasteMemberAction()}) {
        EXPECT_TRUE(onTree.contains(action)) << action->objectName().toStdString();
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    }
    EXPECT_TRUE(bool(form.ClassTreeClipboard));
}
