#pragma once

// The routine area of the main window: the routine list on the navigator's Routines page, the
// routine editor tabs, and the commands that open, save, compile and delete routines through the
// server dialogs. Built with the shell, it fills the Routines pages the window made and gives
// the shell's commands their work on the Routines page; it offers the others TRoutineService.

#include "shell/routineservice.h"

#include "platform/gui/commandids.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TMConnect;
class TNotifier;
class TObjectLocks;
class TStudioShell;
class TRoutineStore;
class TRoutineTabs;

class TRoutinesArea : public QObject, public TRoutineService
{
    Q_OBJECT
public:
    // The area on the shell's Routines pages: the list read when the page is first shown in the
    // shown window, the Routines menu, the page's Save, Compile, Save As, New, Delete, Close All
    // and refresh commands, "Basic Routine", the locks of routine tabs; the window's output,
    // status and dialogs serve it; the workspace stamps what a routine save compiles.
    explicit TRoutinesArea(TStudioShell &shell);
    ~TRoutinesArea() override;
    // Whether the list was read since the window was created.
    bool ListLoaded() const { return FListLoaded; }
    // "Basic Routine": a new untitled routine tab with the Basic highlighter.
    void NewBasicRoutine();
    // A new untitled routine tab on the Routines page.
    void NewRoutine();
    // Whether the command of that object name (one of Actions()) has its work now.
    bool CanRun(TCommandId name) const;

    TRoutineStore &Store() const { return *FStore; }
    TRoutineTabs &Tabs() const { return *FTabs; }
    QTreeWidget *List() const { return FList; }
    QComboBox *Filter() const { return FFilter; }
    // The commands, each with its object name (miNewRoutine, miOpenRoutine, miSaveRoutine,
    // miSaveRoutineAs, miCloseRoutine, tbViewOther, miCompileRoutines, mmiDeleteRoutines,
    // miRoutineRename, miRoutineDelete, miRefreshRoutines).
    QList<QAction *> Actions() const { return FActions; }
    QAction *Action(const QString &name) const;

    // The routine list.
    void LoadRoutinesList();
    QByteArray SelectedRoutine() const override;
    void OpenSelected();
    void RenameSelected();
    void DeleteSelected();

    // The dialog commands; the compiler's output goes to the messages list.
    void CompileRoutines();
    // Compile: the active routine tab, saved first when it holds changes.
    void CompileActive();
    void DeleteRoutines();
    // Picks (or, with createNew, names a new) macro routine or include file in the server
    // dialog, starting from name: 1 with name set to the choice, 2 with name emptied when
    // cancelled. For the project page's pre/post and hook routines.
    int SelectRoutineDialog(QByteArray &name, bool createNew);
    // From a compiler message (the messages list's lines and the selected one) to its line;
    // false when the message names no routine line.
    bool JumpToMessageSource(const QStringList &lines, int index);

    // ---- TRoutineService
    std::optional<QByteArray> ChooseRoutine(bool createNew) override;
    bool RoutineExists(const QByteArray &name) override;
    QList<QByteArray> RoutineLines(const QByteArray &name) override;
    void DeleteRoutine(const QByteArray &name) override;
    void OpenRoutine(const QByteArray &name, bool load) override;
    void WriteNewRoutine(const QByteArray &name, const QByteArray &text) override;
    QList<QByteArray> SelectedRoutines() const override;
    void AddRoutineListItem(QAction *item, const std::function<void()> &selectionChanged) override;
    bool RoutineTabOpen() const override;
    void SaveAndCompileRoutine() override;
    void ReloadRoutineList() override;

    // Shows the Routines page and the routine editor page.
    void ShowRoutinesPage();

    // ---- The area's own input: a dialog, answered by tests
    std::function<bool(const QString &caption, const QString &prompt, QString &text)> InputQuery;

protected:
    // The list's keys: Enter opens every selected routine in turn, Escape keeps only the
    // current one selected.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The shell's commands and pages, the locks of routine tabs and the list read on first showing.
    void InstallInShell();
    QAction *AddAction(const QString &name, const QString &text, void (TRoutinesArea::*slot)());
    // The status and the cleared messages list a compile writes into; the status goes back to
    // "Ready" when the returned handle is let go.
    std::shared_ptr<void> StartCompileOutput();
    bool ChooseNames(bool save, const QString &caption, const QString &okCaption, const QString &filter,
                     int filterIndex, QList<QByteArray> &names);

    TStudioShell &FShell;
    TMConnect &FConnection;
    // The area's questions and messages: its connection's notifier.
    TNotifier &FNotifier;
    TObjectLocks &FLocks;
    std::unique_ptr<TRoutineStore> FStore;
    TRoutineTabs *FTabs;
    QTreeWidget *FList;
    // Shown over the list while it is empty.
    class QLabel *FEmptyHint = nullptr;
    QComboBox *FFilter;
    QWidget *FWindow;
    bool FListLoaded = false;
    QList<QAction *> FActions;
};
