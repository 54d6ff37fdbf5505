#pragma once

#include "editors/classops/classoperations.h"
#include "editors/classops/classtemplates.h"

#include <QObject>

#include <functional>

class QAction;
class QDialog;
class QWidget;
class TCacheClass;
class TClassExplorer;
class TClassNode;

// The class commands of the main window: copy, rename and delete of classes, New Class from a
// template, storing a class as a template, the two refresh commands of the Classes page, the
// member clipboard (Copy, Cut, Paste with the focus in the class tree) and Undo. Each command
// is a QAction named after it, for the menus and tool buttons to take.
class TClassOpsCommands : public QObject
{
    Q_OBJECT
public:
    TClassOpsCommands(TClassExplorer &explorer, QWidget *window);

    TClassOperations &Operations() { return FOps; }
    TClassTemplates &Templates() { return FTemplates; }

    QAction *CopyClassAction() const { return FCopyClass; }
    QAction *RenameClassAction() const { return FRenameClass; }
    QAction *DeleteClassesAction() const { return FDeleteClasses; }
    QAction *NewClassAction() const { return FNewClass; }
    QAction *AddClassToTemplateAction() const { return FAddToTemplate; }
    QAction *RefreshAllAction() const { return FRefreshAll; }
    QAction *RefreshClassAction() const { return FRefreshClass; }
    QAction *CopyMemberAction() const { return FCopyMember; }
    QAction *CutMemberAction() const { return FCutMember; }
    QAction *PasteMemberAction() const { return FPasteMember; }
    QAction *UndoAction() const { return FUndo; }
    QList<QAction *> Actions() const;

    // Before the delete command works: the window shows its output window with the messages
    // list emptied.
    std::function<void()> BeforeDeleteClasses;
    // Runs the dialogs of the commands modally (the input box of Copy and Rename, the delete,
    // new class and template dialogs); unset, they run on their own.
    std::function<int(QDialog &dialog)> RunDialog;

    void Copy1Click();
    void Rename3Click();
    void mmiDeleteClassesClick();
    void miNewClassClick();
    void miAddClassToTemplateClick();
    void miRefreshAllClick();
    void miRefreshClassClick();

    void CopyMemberToClipboard(TClassNode *Node);
    void CutMemberToClipboard(TClassNode *Node);
    static bool ClipboardHasMembers();
    void PasteMembersFromClipboard(TClassNode *Node);
    void miUndoClick();
    // The Undo command follows the undo stack of the current class, on which it acts: after a
    // change of any class's stack and after another class was chosen. The commands listen to the
    // loaded classes' stacks from their construction; whoever owns them ends that
    // (TLoadedClasses::RemoveUndoListeners with the commands) before the classes go.
    void FollowClassUndo();

private:
    void CopyOrRename(bool Rename);
    int Run(QDialog &dialog);
    QAction *MakeAction(const char *name, const QString &text, void (TClassOpsCommands::*slot)());

    TClassExplorer &FExplorer;
    QWidget *FWindow;
    TClassOperations FOps;
    TClassTemplates FTemplates;
    QAction *FCopyClass;
    QAction *FRenameClass;
    QAction *FDeleteClasses;
    QAction *FNewClass;
    QAction *FAddToTemplate;
    QAction *FRefreshAll;
    QAction *FRefreshClass;
    QAction *FCopyMember;
    QAction *FCutMember;
    QAction *FPasteMember;
    QAction *FUndo;
};
