#pragma once

// The CSP area of the main window: the tree of applications, folders and pages and the flat
// list of pages on the navigator's CSP page, their filters, and the commands that open, delete,
// compile, view in the browser and add pages to the project; the CSP editor tabs belong to it.
// Built with the shell, it fills the CSP pages the window made and gives the shell's commands
// their work on the CSP page; the workspace stamps what a save compiles, and it takes the project
// area (what "Add to project" reaches) through its interface.

#include "shell/documentservices.h"
#include "shell/servicelink.h"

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
class TNotifier;
class TProjectService;
class TStudioShell;

class TCSPArea : public QObject, public TCSPService
{
    Q_OBJECT
public:
    // Item data of the tree's nodes.
    enum Role { KindRole = 0x0100, UrlRole, FilePathRole };

    // The area on the shell's CSP pages, with its filter above the tree: the tree
    // read when the page is first shown in the shown window, the CSP menu, the page's Save,
    // Compile, Save As, New, Delete, Close, Close All and refresh commands, "Delete CSP...", the
    // locks of CSP tabs; the window's output, facts and dialogs serve it.
    TCSPArea(TStudioShell &shell, const TServiceLink<TProjectService> &projects);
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
    QByteArray SelectedUrl() const override;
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

    // Shows the CSP page and the CSP editor page.
    void ShowCSPPage();

    // ---- TCSPService
    void OpenCSP(const QByteArray &url) override;
    bool CSPTabOpen() const override;
    std::optional<QByteArray> SaveActiveCSP() override;
    QStringList KnownCSPFiles() const override;

private:
    // The shell's commands and pages, the locks of CSP tabs and the compile output.
    void InstallInShell();
    QAction *AddAction(const QString &name, const QString &text, void (TCSPArea::*slot)());
    QTreeWidgetItem *SelectedNode() const;
    bool ListShown() const;

    TStudioShell &FShell;
    TMConnect &FConnection;
    // The area's questions and messages: its connection's notifier.
    TNotifier &FNotifier;
    const TServiceLink<TProjectService> &FProjects;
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
};
