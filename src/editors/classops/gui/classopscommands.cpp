/*
 * Wires the class commands to QActions and turns each trigger into work on the class explorer, the
 * class operations or the template store. The handlers take the node from the explorer's selection
 * at the moment they run, so no node is remembered between two commands. Command dialogs run
 * through RunDialog when it is set, while the question before a class is deleted runs on its own
 * through AskDelete. A class undo listener set up in the constructor drives the enabled state of
 * the Undo action.
 */
#include "classopscommands.h"
#include "platform/gui/textprompt.h"

#include "deleteclassesdialog.h"
#include "frmaddnewclasstotemplateunit.h"
#include "frmaddnewclassunit.h"

#include "editors/classexplorer/classexplorer.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "platform/codepage.h"
#include "platform/gui/clipboardformat.h"
#include "platform/gui/messageboxes.h"
#include "workspace/classdocument.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <optional>
#include <Qsci/qsciscintilla.h>

namespace {

// Climbs the parent links to the top of the tree, so a selected member leads to the node above all
// its groups. A null node falls straight through and comes back as null.
TClassNode *RootOf(TClassNode *node)
{
    while (node && node->Parent())
        node = node->Parent();
    return node;
}

} // namespace

// The window becomes the QObject parent and deletes this object with itself. The explorer is held
// by reference, here and in the operations, so it has to outlive the commands.
TClassOpsCommands::TClassOpsCommands(TClassExplorer &explorer, QWidget *window)
    : QObject(window), FExplorer(explorer), FWindow(window), FOps(explorer), FTemplates(explorer.Connection())
{
    // FOps is a member, so the captured this stays valid for as long as the operations object can
    // ask.
    FOps.AskDelete = [this](const QString &question) { return AskDeleteClass(FWindow, question); };

    FCopyClass = MakeAction("actCopyClass", QStringLiteral("Копировать"), &TClassOpsCommands::Copy1Click);
    FRenameClass = MakeAction("actRenameClass", QStringLiteral("Переименовать"), &TClassOpsCommands::Rename3Click);
    FDeleteClasses =
        MakeAction("actDeleteClasses", QStringLiteral("Класс..."), &TClassOpsCommands::mmiDeleteClassesClick);
    FNewClass = MakeAction("actNewClass", QStringLiteral("Класс..."), &TClassOpsCommands::miNewClassClick);
    FAddToTemplate = MakeAction("actAddClassToTemplate", QStringLiteral("Добавить класс в шаблон..."),
                                &TClassOpsCommands::miAddClassToTemplateClick);
    FRefreshAll = MakeAction("actRefreshAll", QStringLiteral("Обновить все"), &TClassOpsCommands::miRefreshAllClick);
    FRefreshClass = MakeAction("actRefreshClass", QStringLiteral("Обновить"), &TClassOpsCommands::miRefreshClassClick);
    // The three clipboard commands take a node, which MakeAction's parameterless slot cannot pass.
    // Their lambdas fetch the selection on each trigger.
    FCopyMember = new QAction(QStringLiteral("&Copy"), this);
    FCopyMember->setObjectName(QStringLiteral("actCopyMember"));
    connect(FCopyMember, &QAction::triggered, this, [this] { CopyMemberToClipboard(FExplorer.Selected()); });
    FCutMember = new QAction(QStringLiteral("Cu&t"), this);
    FCutMember->setObjectName(QStringLiteral("actCutMember"));
    connect(FCutMember, &QAction::triggered, this, [this] { CutMemberToClipboard(FExplorer.Selected()); });
    FPasteMember = new QAction(QStringLiteral("&Paste"), this);
    FPasteMember->setObjectName(QStringLiteral("actPasteMember"));
    connect(FPasteMember, &QAction::triggered, this, [this] { PasteMembersFromClipboard(FExplorer.Selected()); });
    FUndo = MakeAction("actUndo", QStringLiteral("&Undo"), &TClassOpsCommands::miUndoClick);
    // Nothing can be undone until a class stack reports a change; from then on FollowClassUndo
    // decides.
    FUndo->setEnabled(false);

    // The Undo command follows the class undo stacks: each document's "modified changed"
    // notification, whatever command changed its stack. The owner of the commands removes the
    // listener before the classes go (RemoveUndoListeners with the commands).
    FExplorer.Classes().AddUndoListener(this, [this](TCacheClass *) { FollowClassUndo(); });
}

// This object is both parent and receiver, so the action and its connection end together with the
// commands.
QAction *TClassOpsCommands::MakeAction(const char *name, const QString &text, void (TClassOpsCommands::*slot)())
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

QList<QAction *> TClassOpsCommands::Actions() const
{
    return {FCopyClass,    FRenameClass, FDeleteClasses, FNewClass,    FAddToTemplate, FRefreshAll,
            FRefreshClass, FCopyMember,  FCutMember,     FPasteMember, FUndo};
}

// ---------------------------------------------------------------- classes

void TClassOpsCommands::CopyOrRename(bool Rename)
{
    // Copy and rename accept the class node itself. A node with a parent, such as a member, makes
    // the command do nothing, without a message.
    TClassNode *node = FExplorer.Selected();
    if (!node || node->Parent() || node->Data.Kind != ckClass)
        return;
    const QString caption = Rename ? QStringLiteral("Переименовать класс") : QStringLiteral("Копировать класс");
    const std::optional<QString> typed = AskText(FWindow, caption, QStringLiteral("New class name:"), ToUnicode(node->Text),
                                                 QStringLiteral("ClassNameBox"), RunDialog);
    // No value means the input was given up. An empty text that was confirmed still goes on to
    // CopyOrRenameClass.
    if (typed)
        FOps.CopyOrRenameClass(node, FromUnicode(*typed), Rename);
}

// Callers compare the result with QDialog::Accepted, so a RunDialog replacement has to return
// QDialog's own result codes.
int TClassOpsCommands::Run(QDialog &dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

void TClassOpsCommands::Copy1Click() { CopyOrRename(false); }

void TClassOpsCommands::Rename3Click() { CopyOrRename(true); }

void TClassOpsCommands::mmiDeleteClassesClick()
{
    QByteArrayList names;
    for (int i = 0; i < FExplorer.Classes().Count(); ++i)
        names.append(FExplorer.Classes().At(i)->Name);
    // The dialog compares its entries with the suffix already on, so class "A.B" is proposed as
    // "A.B.cls". With no current class the proposal is empty and nothing is preselected.
    const QByteArray proposed =
        FExplorer.CurrentClassNode() ? FExplorer.CurrentClassNode()->Text + ".cls" : QByteArray();
    TDeleteClassesDialog dialog(names, proposed, FWindow);
    if (Run(dialog) != QDialog::Accepted)
        return;
    // Runs after the choice is confirmed and before the first delete, so a cancelled dialog leaves
    // the window as it was.
    if (BeforeDeleteClasses)
        BeforeDeleteClasses();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FOps.DeleteClasses(dialog.Chosen());
    } catch (const std::exception &) {
        // Override cursors form a stack in QApplication; without this restore the wait cursor
        // would stay on after a failed delete.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TClassOpsCommands::miNewClassClick()
{
    // One dialog object serves all the rounds of the loop. Showing it again reloads the template
    // list, and FillTemplateList picks the earlier choice again.
    TFrmAddNewClassUnit dialog(FTemplates, FWindow);
    // A refused name (the user was told why) brings the dialog back with what was typed.
    while (Run(dialog) == QDialog::Accepted)
        if (FOps.NewClassFromTemplate(FromUnicode(dialog.EditNewClassName()->text()),
                                      FromUnicode(dialog.LabelClassName()->text())))
            return;
}

void TClassOpsCommands::miAddClassToTemplateClick()
{
    // Works from a member too, unlike copy and rename, because the class is looked up at the top
    // of the tree.
    TClassNode *root = RootOf(FExplorer.Selected());
    if (!root || root->Data.Kind != ckClass)
        return;
    TFrmAddNewClassToTemplateUnit dialog(FTemplates, FWindow);
    dialog.SetClassName(ToUnicode(root->Text));
    // The result is not needed: the dialog stores the template itself when OK is pressed.
    Run(dialog);
}

void TClassOpsCommands::miRefreshAllClick()
{
    // An unset ClassesPageShown counts as "shown", so the refresh is held back just when the hook
    // is there and answers false.
    if (!FExplorer.ClassesPageShown || FExplorer.ClassesPageShown())
        FExplorer.RefreshAll();
}

void TClassOpsCommands::miRefreshClassClick()
{
    if (!FExplorer.ClassesPageShown || FExplorer.ClassesPageShown())
        FExplorer.RefreshClass();
}

// ---------------------------------------------------------------- member clipboard and undo

void TClassOpsCommands::CopyMemberToClipboard(TClassNode *Node)
{
    if (Node)
        TClipboardFormat::Put(FOps.MemberText(Node));
}

void TClassOpsCommands::CutMemberToClipboard(TClassNode *Node)
{
    // Copying has to come first, since the text is taken from the member that is about to be
    // deleted.
    CopyMemberToClipboard(Node);
    // On a class node Cut stops after the copy; whole classes are deleted through the delete
    // command and its dialog.
    if (Node && Node->Data.Kind != ckClass)
        FOps.DeleteMember(Node);
}

bool TClassOpsCommands::ClipboardHasMembers() { return TClipboardFormat::HasMembers(); }

void TClassOpsCommands::PasteMembersFromClipboard(TClassNode *Node)
{
    if (Node && ClipboardHasMembers())
        FOps.PasteMembers(Node, TClipboardFormat::Get());
}

void TClassOpsCommands::miUndoClick()
{
    // The focus decides what is undone: a text control takes back its own typing, and with the
    // focus elsewhere the current class is undone.
    QWidget *focus = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        edit->undo();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        plain->undo();
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        text->undo();
    else if (auto *code = qobject_cast<QsciScintilla *>(focus))
        code->undo();
    else
        FOps.UndoClass();
}

void TClassOpsCommands::FollowClassUndo()
{
    // Undo acts on the current class, whichever class's stack changed.
    FUndo->setEnabled(FOps.CanUndoClass());
}
