#pragma once

// The class pages of the main window: the class explorer on the navigator's Classes page, the
// class editor's pages, the class commands (Save, Compile, Compile Classes, Apply Changes,
// refresh, the class part of Save All), the question about modified classes at closing, the
// read-only state of a class and the check for changes made on the server. Built with the shell,
// it reaches the window and the other areas only through it.

#include "editors/classexplorer/view/classexplorerpanel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;
class TClassCommands;
class TClassEditor;
class TClassExplorer;
class TClassNode;
class TReadOnlyNotice;
class TStudioShell;

class TClassPagesArea : public QObject
{
    Q_OBJECT
public:
    // The class editor's pages are laid out by the window among its editor pages; the area takes
    // them over and wires them to the explorer.
    TClassPagesArea(TStudioShell &shell, TClassEditor &editor);
    ~TClassPagesArea() override;

    TClassExplorer &Explorer() const { return *FExplorer; }
    // The explorer's panel: the window puts it on the Classes page. Gone with the page.
    TClassExplorerPanel *Panel() const { return FPanel.data(); }
    TClassEditor &Editor() const { return FEditor; }
    TClassCommands &Commands() const { return *FCommands; }

    // The current class is held read-only; its pages, member lists and Class menu take no change.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    // Off while the class selected failed to load: its commands stay off as a group.
    bool ClassCommandsEnabled() const { return FClassCommandsEnabled; }
    // Why the current object takes no change: a message box at the first key after it turned
    // read-only, the status bar after that.
    void ShowLockMessage();

    // The class editor's pages of that Tag for the current class.
    void ShowPagesByTag(int tag);
    // Hides every page of the class editor (the window's own pages stay).
    void HideClassPages();
    // The navigator leaves the Classes page: the editor page in front is the one to come back to.
    void LeaveClassesPage();
    // The editor page to come back to on the Classes page.
    void SetLastEditorPage(QWidget *page) { FLastEditorPage = page; }
    // Back on the Classes page: the pages of the selected node, on the page left last; with no
    // node selected no class page shows.
    void EnterClassesPage();

    // The class and member (empty for the class itself) selected in the explorer.
    struct TSelection
    {
        QString ClassName;
        QString Member;
    };
    std::optional<TSelection> Selection() const;

    // The shell's class-page services the window forwards here (see shell/studioshell.h).
    QByteArrayList ClassListNames() const;
    void WhenClassListLoaded(const std::function<void(const QByteArrayList &names)> &listener);
    bool ShowClass(const QByteArray &name);
    QByteArray SelectedClassName(int deepest) const;
    void ReloadSelectedClass();
    void ListClass(const QByteArray &name);
    void SelectClassNode(const QByteArray &name);
    void AddClassPopupItem(QAction *item, const std::function<void()> &beforeShow);

    // Saves one loaded class; false when it was not saved (refused, or an error was shown).
    bool SaveClass(const QByteArray &name);
    // Removes a member node (or a class node with its class) through the member lists' Delete.
    void DeleteMemberNode(TClassNode *node);
    // The compiler's result of the last class compile ("0": no error).
    QByteArray CompileResult() const;
    // Apply Changes: the pages' pending edits go into the class (a refusal is reported).
    void ApplyChanges();

private:
    void InstallExplorer();
    // The first change on the pages of a clean class takes its lock; refused, the change is
    // taken back and the class held read-only. Released when the pages are filled again for a
    // class that stayed clean.
    void TakeFirstChangeLock();
    void ReleaseFirstChangeLock();
    void InstallEditor();
    void InstallCommands();
    void InstallPageCommands();
    // Save and Compile act on classes on the Classes (or designer's) page, after the pending page
    // edits were applied; false when the command is not for classes or the apply was refused.
    void ShowSavedClass();
    bool ApplyBeforeClassCommand();
    void Save();
    void Compile();
    // Compile > Class...: several server classes in one compiler run, named in a box that
    // proposes the current class.
    void CompileSeveral();

    TStudioShell &FShell;
    TClassEditor &FEditor;
    std::unique_ptr<TClassExplorer> FExplorer;
    std::unique_ptr<TClassCommands> FCommands;
    QPointer<TClassExplorerPanel> FPanel;
    // The node whose pages are being applied (the explorer names it), for the Applied step.
    TClassNode *FApplyingNode = nullptr;
    bool FReadOnly = false;
    // Set by the explorer's report on the selected class's load.
    bool FClassCommandsEnabled = true;
    // The controls the read-only state changed.
    QList<QPointer<QWidget>> FReadOnlyControls;
    TReadOnlyNotice *FReadOnlyNotice = nullptr;
    bool FLockMessageShown = false;
    // The class whose lock the first change of the pages took, while the change is not applied.
    QByteArray FFirstChangeLock;
    // The class editor page in front when the navigator left the Classes page.
    QPointer<QWidget> FLastEditorPage;
};
