#pragma once

// The CSP area of the main window: the tree of applications, folders and pages and the flat
// list of pages on the navigator's CSP page, their filters, and the commands that open, delete,
// compile, view in the browser and add pages to the project; the CSP editor tabs belong to it.
// Installed on the shell, it fills the CSP pages the window made and gives the shell's commands
// their work on the CSP page; made from widgets alone (its own tests), the window side below is
// left to the caller.

#include "platform/gui/commandids.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QAction;
class QComboBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TCSPTabs;
class TFilterControl;
class TMConnect;
class TObjectLocks;
class TStudioShell;

class TCSPArea : public QObject
{
    Q_OBJECT
public:
    // Item data of the tree's nodes.
    enum Role { KindRole = 0x0100, UrlRole, FilePathRole };

    TCSPArea(TMConnect &connection, TObjectLocks &locks, QTreeWidget *tree, QTreeWidget *list, TFilterControl *filter,
             QTabWidget *tabs, QWidget *window);
    // The area on the shell's CSP pages, with its filter above the tree: the tree
    // read when the page is first shown in the shown window, the CSP menu, the page's Save,
    // Compile, Save As, New, Delete, Close, Close All and refresh commands, "Delete CSP...", the
    // locks of CSP tabs; the window's output, facts and dialogs serve it.
    explicit TCSPArea(TStudioShell &shell);
    ~TCSPArea() override;
    // Whether the tree was read since the window was created (or is to be read no more on
    // first showing).
    bool TreeLoaded() const { return FTreeLoaded; }
    void SetTreeLoaded() { FTreeLoaded = true; }
    // Loads and compiles a page on the server (after its file was saved), its output in Messages.
    void LoadCSPPage(const QString &path);

    TCSPTabs &Tabs() const { return *FTabs; }
    QTreeWidget *Tree() const { return FTree; }
    QTreeWidget *List() const { return FList; }
    // The filter above the tree, and its history of masks ("*", "*.CSP", "*.CSR", "*.CSP;*.CSR")
    // filled anew.
    TFilterControl *Filter() const { return FFilter; }
    void FillFilterHistory();
    // The text box above the flat list.
    QComboBox *ListFilter() const { return FListFilter; }
    // The page URLs met by the last load, masks or not.
    QList<QByteArray> Pages() const { return FPages; }
    // The commands, each with its object name (mmiNewCSP, miSaveCSP, miCloseCSP,
    // mmiCSPOpenReload, mmiCSPDelete, mmiAddCSPToProject, CompileCSPFile, Viewinbrowser1,
    // miRefreshCSP).
    QList<QAction *> Actions() const { return FActions; }
    QAction *Action(const QString &name) const;

    void LoadCSPTree();
    void FillCSPFileList();
    void ApplyCSPFilter(const QString &filter, bool active);
    // The popup's commands on the selected node (the tree) or item (the list).
    void OpenSelected();
    void DeleteSelected();
    void AddSelectedToProject();
    // The URL of the page selected in the list or the tree, empty when none is.
    QByteArray SelectedUrl() const;
    void CompileActive();
    // Save As: the active page copied to a name chosen in the server's save dialog, the lists
    // read again and the copy opened; false when nothing was copied.
    bool SaveActiveAs();
    // A double click on a compiler message: an error line of a page opens the page at its line.
    // False when the line is no page's error.
    bool JumpToMessageSource(const QString &message);
    void ViewSelectedInBrowser();
    // "Delete CSP...": pages chosen in the server's open dialog (the selected page proposed when
    // the CSP page is shown), each deleted after its question; the lists are read again when the
    // CSP page is shown.
    void DeleteCSPFiles(bool pageShown);
    // The commands' states for the selection: open and add for pages, delete for folders and
    // pages, add only with an open project.
    void UpdateActions();
    // Whether the command of that object name (one of Actions()) has its work now.
    bool CanRun(TCommandId name) const;
    // Deletes the file or empty folder behind a URL on the server, only inside its application's
    // folder; true when the server removed it.
    bool DeleteCSPItem(const QByteArray &url, bool directory);

    // ---- The window side
    // Whether the server has the studio's project class (nothing is listed or created without).
    std::function<bool()> ProjectClassInstalled;
    // The server address kept at connecting; the browser address is built on it.
    std::function<QString()> ServerAddress;
    std::function<void(const QUrl &url)> OpenUrl;
    // Shows the CSP page and the CSP editor page.
    std::function<void()> ShowCSPPage;
    // The project: whether one is open, adding a page (URL, server file path), and a page that
    // is gone.
    std::function<bool()> ProjectOpen;
    std::function<void(const QByteArray &url, const QByteArray &filePath)> AddToProject;
    std::function<void(const QByteArray &url)> RemovedFromServer;
    std::function<bool(const QString &question)> AskYesNo;
    // Yes 0, Yes to All 1, No 2, Cancel 3.
    std::function<int(const QString &question)> AskDelete;
    // The server dialogs; tests drive the window. By default modal.
    std::function<int(class TCacheDialogForm &form)> RunDialog;
    std::function<void(const QString &text)> ShowMessage;

private:
    QAction *AddAction(const QString &name, const QString &text, void (TCSPArea::*slot)());
    QTreeWidgetItem *SelectedNode() const;
    bool ListShown() const;

    TMConnect &FConnection;
    TCSPTabs *FTabs;
    QTreeWidget *FTree;
    QTreeWidget *FList;
    TFilterControl *FFilter;
    QComboBox *FListFilter;
    QWidget *FWindow;
    QList<QAction *> FActions;
    QList<QByteArray> FPages;
    bool FLoading = false;
    bool FTreeLoaded = false;
    // The shell the area was installed on; null when made from widgets alone.
    TStudioShell *FShell = nullptr;
};
