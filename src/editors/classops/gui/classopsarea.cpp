#include "editors/classops/gui/classopsarea.h"

#include "editors/classops/formimport.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "shell/studioshell.h"

#include "connection/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTreeWidget>

TClassOpsArea::TClassOpsArea(TStudioShell &shell) : QObject(shell.Window()), FShell(shell)
{
    setObjectName(QStringLiteral("ClassOpsArea"));
    QWidget *window = shell.Window();
    FCommands = new TClassOpsCommands(shell.Explorer(), window);
    window->addActions(FCommands->Actions());
    FCommands->RunDialog = [this](QDialog &dialog) { return FShell.RunModal(dialog); };
    FCommands->BeforeDeleteClasses = [this] {
        FShell.ShowOutput(true);
        FShell.ClearMessages();
    };

    // Copy, Cut and Paste of members work while the class tree has the focus: the Edit menu's
    // commands (and their keys) reach them through TreeClipboard.
    QWidget *classes = shell.NavigatorTab(TNavigatorPage::Classes);
    if (TClassTreeView *tree = classes ? classes->findChild<TClassTreeView *>() : nullptr)
        for (QAction *action :
             {FCommands->CopyMemberAction(), FCommands->CutMemberAction(), FCommands->PasteMemberAction()})
            tree->addAction(action);
    // Undo: a text control undoes its own typing; otherwise the last change of the current class.
    shell.HookCommand(QStringLiteral("miUndo"), [this] {
        // On the Design page: the designer's last edit.
        if (FShell.UndoDesignEdit())
            return;
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == FShell.Window()->window() && !qobject_cast<QTreeWidget *>(focus)
            && QMetaObject::invokeMethod(focus, "undo"))
            return;
        FCommands->UndoAction()->trigger();
    });
    shell.HookCommand(QStringLiteral("miNewClass"), [this] { FCommands->NewClassAction()->trigger(); });
    // Save As on the Classes page copies the class shown under a new name.
    shell.HookPageCommand(QStringLiteral("miSaveAs"), TNavigatorPage::Classes,
                          [this] { FCommands->CopyClassAction()->trigger(); },
                          [this] { return FShell.Explorer().CurrentClassNode() != nullptr; });
    shell.HookCommand(QStringLiteral("mmiDeleteClasses"), [this] { FCommands->DeleteClassesAction()->trigger(); });
    shell.HookCommand(QStringLiteral("miImportDFM"), [this] { ImportFormFile(); });
    InstallPopup();
}

void TClassOpsArea::TreeClipboard(TTreeClipboard command)
{
    QAction *action = command == TTreeClipboard::Copy ? FCommands->CopyMemberAction()
                    : command == TTreeClipboard::Cut  ? FCommands->CutMemberAction()
                                                      : FCommands->PasteMemberAction();
    action->trigger();
}

void TClassOpsArea::ImportFormFile()
{
    QFileDialog dialog(FShell.Window());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAccessibleName(QStringLiteral("Import form file"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(TFormImport::FileFilter());
    if (FShell.RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot open file \"%1\".").arg(fileName));
    FShell.ShowOutput(true);
    TBusyCursor busy;
    TFormImport(FShell.Explorer()).Import(fileName, file.readAll());
}

void TClassOpsArea::InstallPopup()
{
    // The class tree's pop-up (the member commands' menu) takes the class commands too.
    QMenu *popup = FShell.Window()->findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    if (!popup)
        return;
    popup->addSeparator();
    popup->addActions({FCommands->NewClassAction(), FCommands->CopyClassAction(), FCommands->RenameClassAction()});
    auto *reload = popup->addAction(QStringLiteral("Перезагрузить  класс"));
    reload->setObjectName(QStringLiteral("N17"));
    connect(reload, &QAction::triggered, FCommands->RefreshClassAction(), &QAction::trigger);
    QMenu *tools = popup->addMenu(QStringLiteral("Инструменты"));
    tools->setObjectName(QStringLiteral("ClassTreeTools"));
    auto *path = tools->addAction(QStringLiteral("Скопировать путь в буфер"));
    path->setObjectName(QStringLiteral("GetPath1"));
    connect(path, &QAction::triggered, this, [this] {
        if (TClassNode *node = FShell.Explorer().Selected())
            QApplication::clipboard()->setText(ToUnicode(TClassTree::GetPathClassProperty(node)));
    });
    tools->addAction(FCommands->AddClassToTemplateAction());
    if (QAction *java = FShell.Window()->findChild<QAction *>(QStringLiteral("ExportJavaPacket1")))
        tools->addAction(java);
    popup->addSeparator();
    popup->addActions({FCommands->RefreshClassAction(), FCommands->RefreshAllAction()});
}
