#pragma once

// The routine area of the main window: the routine list on the navigator's Routines page, the
// routine editor tabs, and the commands that open, save, compile and delete routines through the
// server dialogs. Installed on the shell, it fills the Routines pages the window made and gives
// the shell's commands their work on the Routines page; made from widgets alone (its own tests),
// the window side below is left to the caller.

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
class TObjectLocks;
class TStudioShell;
class TRoutineStore;
class TRoutineTabs;

class TRoutinesArea : public QObject
{
    Q_OBJECT
public:
    TRoutinesArea(TMConnect &connection, TObjectLocks &locks, QTreeWidget *list, QWidget *filterPanel, QTabWidget *tabs,
                  QWidget *window);
    // The area on the shell's Routines pages: the list read when the page is first shown in the
    // shown window, the Routines menu, the page's Save, Compile, Save As, New, Delete, Close All
    // and refresh commands, "Basic Routine", the locks of routine tabs; the window's output,
    // status and dialogs serve it.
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
    QByteArray SelectedRoutine() const;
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

    // ---- The window side
    std::function<void()> ClearMessages;
    std::function<void(const QString &line)> AddMessage;
    std::function<void()> ShowOutput;
    std::function<void(const QString &text)> ShowStatus;
    // Shows the Routines page and the routine editor page.
    std::function<void()> ShowRoutinesPage;
    // The server dialogs; tests drive the window. By default modal.
    std::function<int(class TCacheDialogForm &form)> RunDialog;
    // Questions and input; tests replace them.
    std::function<bool(const QString &question)> AskYesNo;
    // Yes 0, Yes to All 1, No 2, Cancel 3.
    std::function<int(const QString &question)> AskDelete;
    std::function<bool(const QString &caption, const QString &prompt, QString &text)> InputQuery;
    std::function<void(const QString &text)> ShowMessage;

protected:
    // The list's keys: Enter opens every selected routine in turn, Escape keeps only the
    // current one selected.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *AddAction(const QString &name, const QString &text, void (TRoutinesArea::*slot)());
    // The status and the cleared messages list a compile writes into; the status goes back to
    // "Ready" when the returned handle is let go.
    std::shared_ptr<void> StartCompileOutput();
    bool ChooseNames(bool save, const QString &caption, const QString &okCaption, const QString &filter,
                     int filterIndex, QList<QByteArray> &names);

    TMConnect &FConnection;
    TObjectLocks &FLocks;
    std::unique_ptr<TRoutineStore> FStore;
    TRoutineTabs *FTabs;
    QTreeWidget *FList;
    // Shown over the list while it is empty.
    class QLabel *FEmptyHint = nullptr;
    QComboBox *FFilter;
    QWidget *FWindow;
    bool FListLoaded = false;
    // The shell the area was installed on; null when made from widgets alone.
    TStudioShell *FShell = nullptr;
    QList<QAction *> FActions;
};
