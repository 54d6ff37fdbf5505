// The main window's part of the class commands: they are created once, put on the window and the
// class tree, and forwarded to the class operations.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "connection/tolvanerror.h"
#include "editors/classops/formimport.h"
#include "editors/classops/gui/classopscommands.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QTreeWidget>
#include <QUndoStack>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>

// Builds one set of class actions and gives them several ways in: the window, the class tree, the
// menu commands hooked by name, and a pop-up. The hooks call trigger() on the shared action
// instead of repeating its work, so an action switched off with setEnabled(false) does nothing
// from the menus either. The explorer and the class panel must exist before this runs, and the
// pop-up and the Java export action are looked up only once, here.
void TMainForm::InstallClassOperations()
{
    FClassOps = new TClassOpsCommands(*FExplorer, this);
    // Qt matches an action's shortcut only once the action belongs to a widget, so the window
    // carries them even where no menu shows them.
    addActions(FClassOps->Actions());
    FClassOps->BeforeDeleteClasses = [this] {
        ShowOutputWindow(true);
        FOutput->ClearMessages(FOutput->Messages());
    };

    // Copy, Cut and Paste of members work while the class tree has the focus: the Edit menu's
    // commands (and their keys) reach them through the class tree's clipboard hook.
    TClassTreeView *tree = FClassPanel->Tree();
    ClassTreeClipboard = [this](TClipboardCommand command) {
        // Anything other than Copy or Cut falls through to Paste.
        QAction *action = command == TClipboardCommand::Copy ? FClassOps->CopyMemberAction()
                        : command == TClipboardCommand::Cut  ? FClassOps->CutMemberAction()
                                                             : FClassOps->PasteMemberAction();
        action->trigger();
    };
    for (QAction *action : {FClassOps->CopyMemberAction(), FClassOps->CutMemberAction(), FClassOps->PasteMemberAction()})
        tree->addAction(action);
    // Undo: a text control undoes its own typing; otherwise the last change of the current class.
    HookCommand(QStringLiteral("miUndo"), [this] {
        // On the Design page: the designer's last edit.
        if (DesignPageShown()) {
            // Returning here keeps one Undo from also reaching the focused control or the class.
            FFormDesigner->Document()->Undo();
            return;
        }
        QWidget *focus = QApplication::focusWidget();
        // The slot is looked up by name, so any control with an undo slot qualifies. With a
        // QLineEdit focused the call succeeds and the command ends, even if there was no typing to
        // undo; a QListWidget has no such slot, the call returns false and the class undo runs.
        // Tree widgets and controls in other windows go straight to the class undo.
        if (focus && focus->window() == window() && !qobject_cast<QTreeWidget *>(focus)
            && QMetaObject::invokeMethod(focus, "undo"))
            return;
        FClassOps->UndoAction()->trigger();
    });
    HookCommand(QStringLiteral("miNewClass"), [this] { FClassOps->NewClassAction()->trigger(); });
    HookCommand(QStringLiteral("mmiDeleteClasses"), [this] { FClassOps->DeleteClassesAction()->trigger(); });
    // File > Import > External...: a form file becomes a new form class.
    HookCommand(QStringLiteral("miImportDFM"), [this] {
        QFileDialog dialog(this, {}, {}, TFormImport::FileFilter());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAccessibleName(QStringLiteral("Form file to import"));
        // Cancelling leaves before the output pane is opened or a file is read.
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString fileName = dialog.selectedFiles().constFirst();
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw ETolvanUserError(QStringLiteral("Cannot open file \"%1\".").arg(fileName));
        ShowOutputWindow(true);
        // A local object, so it lasts through reading and importing, and is destroyed even when
        // the import throws.
        TBusyCursor busy;
        TFormImport(*FExplorer).Import(fileName, file.readAll());
    });
    // The member commands' pop-up, when installed, takes the class commands too.
    if (QMenu *popup = findChild<QMenu *>(QStringLiteral("PopupMenu2"))) {
        popup->addSeparator();
        popup->addActions({FClassOps->NewClassAction(), FClassOps->CopyClassAction(), FClassOps->RenameClassAction()});
        auto *reload = popup->addAction(QStringLiteral("Перезагрузить  класс"));
        reload->setObjectName(QStringLiteral("N17"));
        // This item is an action of its own that only passes the click on; while the refresh
        // action is disabled, the click has no effect.
        connect(reload, &QAction::triggered, FClassOps->RefreshClassAction(), &QAction::trigger);
        QMenu *tools = popup->addMenu(QStringLiteral("Инструменты"));
        tools->setObjectName(QStringLiteral("ClassTreeTools"));
        auto *path = tools->addAction(QStringLiteral("Скопировать путь в буфер"));
        path->setObjectName(QStringLiteral("GetPath1"));
        connect(path, &QAction::triggered, this, [this] {
            // The selection is read at the click, not when the menu is built; with nothing
            // selected the clipboard keeps its content.
            if (TClassNode *node = FExplorer->Selected())
                QApplication::clipboard()->setText(ToUnicode(TClassTree::GetPathClassProperty(node)));
        });
        tools->addAction(FClassOps->AddClassToTemplateAction());
        if (QAction *java = findChild<QAction *>(QStringLiteral("ExportJavaPacket1")))
            tools->addAction(java);
        popup->addSeparator();
        popup->addActions({FClassOps->RefreshClassAction(), FClassOps->RefreshAllAction()});
    } else if (!tree->ShowPopup)
        tree->ShowPopup = [this, tree](const QPoint &pos) {
            // Built anew for each opening and gone afterwards; the actions survive because a menu
            // does not own actions added to it.
            QMenu menu(tree);
            menu.addAction(FClassOps->NewClassAction());
            menu.addAction(FClassOps->CopyClassAction());
            menu.addAction(FClassOps->RenameClassAction());
            menu.addAction(FClassOps->AddClassToTemplateAction());
            menu.addSeparator();
            menu.addAction(FClassOps->CopyMemberAction());
            menu.addAction(FClassOps->CutMemberAction());
            // Judged at each opening, so the item is grey while no members are on the clipboard.
            FClassOps->PasteMemberAction()->setEnabled(FClassOps->ClipboardHasMembers());
            menu.addAction(FClassOps->PasteMemberAction());
            menu.addSeparator();
            menu.addAction(FClassOps->RefreshClassAction());
            menu.addAction(FClassOps->RefreshAllAction());
            menu.exec(pos);
            // The tree and the clipboard hook share this action. Left disabled after a menu opened
            // with an empty clipboard, it would ignore a later Paste even once members had been
            // copied.
            FClassOps->PasteMemberAction()->setEnabled(true);
        };
}
