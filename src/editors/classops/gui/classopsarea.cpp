#include "editors/classops/gui/classopsarea.h"

#include "editors/classops/formimport.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "shell/classpagesservice.h"
#include "shell/classtreeservice.h"
#include "shell/designservice.h"
#include "shell/studioshell.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/commandids.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

namespace {

// Whether a text control of the window has typing to undo; nothing for other controls.
std::optional<bool> TextUndoAvailable(const QWidget *focus)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(focus))
        return edit->isUndoAvailable();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return plain->document()->isUndoAvailable();
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return text->document()->isUndoAvailable();
    if (const auto *code = qobject_cast<const QsciScintilla *>(focus))
        return code->isUndoAvailable();
    return std::nullopt;
}

} // namespace

TClassOpsArea::TClassOpsArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree,
                             const TServiceLink<TDesignService> &design)
    : QObject(shell.Window()), FShell(shell), FClassPages(classPages), FClassTree(classTree), FDesign(design)
{
    setObjectName(QStringLiteral("ClassOpsArea"));
    QWidget *window = shell.Window();
    FCommands = new TClassOpsCommands(classTree.ClassTree(), window);
    window->addActions(FCommands->Actions());
    FCommands->RunDialog = [this](QDialog &dialog) { return FShell.RunModal(dialog); };
    FCommands->BeforeDeleteClasses = [this] {
        FShell.ShowOutput(true);
        FShell.ClearMessages();
    };

    // Copy, Cut and Paste of members work while the class tree has the focus: the Edit menu's
    // commands (and their keys) reach them through TreeClipboard.
    QWidget *classes = shell.NavigatorTab(TNavigatorPage::Classes);
    if (TClassTreeView *tree = classes ? classes->findChild<TClassTreeView *>() : nullptr) {
        for (QAction *action :
             {FCommands->CopyMemberAction(), FCommands->CutMemberAction(), FCommands->PasteMemberAction()})
            tree->addAction(action);
        // The Undo action follows the class chosen as well as the changes of its stack: once the
        // explorer has made the chosen class current.
        connect(
            tree, &QTreeWidget::currentItemChanged, FCommands, [this] { FCommands->FollowClassUndo(); },
            Qt::QueuedConnection);
    }
    // Undo: the designer's last edit on the Design page; a focused text control's typing while
    // it has some to undo; otherwise the last change of the current class. It is on only where
    // one of them has something to undo.
    shell.HookCommand(CommandId::miUndo, [this] {
        // Before the Design page exists it has no edit to undo.
        if (FDesign.Provided() && FDesign->UndoDesignEdit())
            return;
        QWidget *focus = QApplication::focusWidget();
        if (TextUndoAvailable(focus).value_or(false)) {
            QMetaObject::invokeMethod(focus, "undo");
            return;
        }
        FCommands->Operations().UndoClass();
    });
    shell.SetCommandCondition(CommandId::miUndo, [this] {
        if (const std::optional<bool> designEdit = FDesign.Provided() ? FDesign->CanUndoDesignEdit() : std::nullopt)
            return *designEdit;
        return TextUndoAvailable(QApplication::focusWidget()).value_or(false)
            || FCommands->Operations().CanUndoClass();
    });
    shell.HookCommand(CommandId::miNewClass, [this] { FCommands->NewClassAction()->trigger(); });
    // Save As on the Classes page copies the class shown under a new name.
    shell.HookPageCommand(CommandId::miSaveAs, TNavigatorPage::Classes,
                          [this] { FCommands->CopyClassAction()->trigger(); },
                          [this] {
                              // The copy is made of the class node chosen in the tree.
                              const TClassNode *node = FClassTree.ClassTree().Selected();
                              return node && !node->Parent() && node->Data.Kind == ckClass;
                          });
    shell.HookCommand(CommandId::mmiDeleteClasses, [this] { FCommands->DeleteClassesAction()->trigger(); });
    shell.HookCommand(CommandId::miImportDFM, [this] { ImportFormFile(); });
    InstallPopup();
}

TClassOpsArea::~TClassOpsArea()
{
    // The commands live on with the window; the loaded classes' notifications end here.
    FClassTree.ClassTree().Classes().RemoveUndoListeners(FCommands);
}

void TClassOpsArea::TreeClipboard(TTreeClipboard command)
{
    QAction *action = command == TTreeClipboard::Copy ? FCommands->CopyMemberAction()
                    : command == TTreeClipboard::Cut  ? FCommands->CutMemberAction()
                                                      : FCommands->PasteMemberAction();
    action->trigger();
}

bool TClassOpsArea::TreeClipboardCan(TTreeClipboard command) const
{
    const TClassNode *node = FClassTree.ClassTree().Selected();
    if (!node || !node->Data.Class)
        return false;
    const bool member = IsMemberKind(node->Data.Kind);
    switch (command) {
    case TTreeClipboard::Copy: return member;
    case TTreeClipboard::Cut: return member && !node->Data.Inherited && !FClassPages.ClassReadOnly();
    case TTreeClipboard::Paste: return TClassOpsCommands::ClipboardHasMembers() && !FClassPages.ClassReadOnly();
    }
    return false;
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
    TFormImport(FClassTree.ClassTree()).Import(fileName, file.readAll());
}

void TClassOpsArea::InstallPopup()
{
    // The class tree's pop-up (the class pages offer it) takes the class commands too.
    const auto add = [this](QAction *item) { FClassPages.AddClassPopupItem(item, {}); };
    const auto separator = [this] {
        auto *line = new QAction(this);
        line->setSeparator(true);
        return line;
    };
    add(separator());
    for (QAction *action : {FCommands->NewClassAction(), FCommands->CopyClassAction(), FCommands->RenameClassAction()})
        add(action);
    auto *reload = new QAction(QStringLiteral("Перезагрузить  класс"), this);
    reload->setObjectName(QStringLiteral("N17"));
    connect(reload, &QAction::triggered, FCommands->RefreshClassAction(), &QAction::trigger);
    add(reload);
    auto *tools = new QMenu(QStringLiteral("Инструменты"), FShell.Window());
    tools->setObjectName(QStringLiteral("ClassTreeTools"));
    auto *path = tools->addAction(QStringLiteral("Скопировать путь в буфер"));
    path->setObjectName(QStringLiteral("GetPath1"));
    connect(path, &QAction::triggered, this, [this] {
        if (TClassNode *node = FClassTree.ClassTree().Selected())
            QApplication::clipboard()->setText(ToUnicode(TClassTree::GetPathClassProperty(node)));
    });
    tools->addAction(FCommands->AddClassToTemplateAction());
    if (QAction *java = FShell.Window()->findChild<QAction *>(QStringLiteral("ExportJavaPacket1")))
        tools->addAction(java);
    add(tools->menuAction());
    add(separator());
    add(FCommands->RefreshClassAction());
    add(FCommands->RefreshAllAction());
}

TClassOperations &TClassOpsArea::ClassOperations() const { return FCommands->Operations(); }
