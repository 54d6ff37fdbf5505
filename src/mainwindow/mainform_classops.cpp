// The main window's part of the class commands: they are created once, put on the window and the
// class tree, and forwarded to the class operations.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classops/gui/classopscommands.h"
#include "mainwindow/outputwindow.h"

#include <QAction>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>

void TMainForm::InstallClassOperations()
{
    FClassOps = new TClassOpsCommands(*FExplorer, this);
    addActions(FClassOps->Actions());
    FClassOps->UndoAction()->setShortcut(QKeySequence::Undo);
    FClassOps->BeforeDeleteClasses = [this] {
        ShowOutputWindow(true);
        FOutput->ClearMessages(FOutput->Messages());
    };

    // Copy, Cut and Paste of members work while the class tree has the focus.
    TClassTreeView *tree = FClassPanel->Tree();
    const std::pair<QAction *, QKeySequence::StandardKey> keys[] = {
        {FClassOps->CopyMemberAction(), QKeySequence::Copy},
        {FClassOps->CutMemberAction(), QKeySequence::Cut},
        {FClassOps->PasteMemberAction(), QKeySequence::Paste},
    };
    for (const auto &[action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tree->addAction(action);
    }
    if (!tree->ShowPopup)
        tree->ShowPopup = [this, tree](const QPoint &pos) {
            QMenu menu(tree);
            menu.addAction(FClassOps->NewClassAction());
            menu.addAction(FClassOps->CopyClassAction());
            menu.addAction(FClassOps->RenameClassAction());
            menu.addAction(FClassOps->AddClassToTemplateAction());
            menu.addSeparator();
            menu.addAction(FClassOps->CopyMemberAction());
            menu.addAction(FClassOps->CutMemberAction());
            FClassOps->PasteMemberAction()->setEnabled(FClassOps->ClipboardHasMembers());
            menu.addAction(FClassOps->PasteMemberAction());
            menu.addSeparator();
            menu.addAction(FClassOps->RefreshClassAction());
            menu.addAction(FClassOps->RefreshAllAction());
            menu.exec(pos);
            FClassOps->PasteMemberAction()->setEnabled(true);
        };
}
