// The class commands inside the main window: reachable by name for the menus, the member
// clipboard on the class tree's keys, Undo disabled until a class has something to undo.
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
    EXPECT_EQ(form.ClassOps()->UndoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_FALSE(form.ClassOps()->UndoAction()->isEnabled());

    const QList<QAction *> onTree = form.ClassExplorerPanel()->Tree()->actions();
    for (QAction *action : {form.ClassOps()->CopyMemberAction(), form.ClassOps()->CutMemberAction(),
                            form.ClassOps()->PasteMemberAction()}) {
        EXPECT_TRUE(onTree.contains(action)) << action->objectName().toStdString();
        EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }
    EXPECT_EQ(form.ClassOps()->CopyMemberAction()->shortcut(), QKeySequence(QKeySequence::Copy));
}
