#pragma once

// The project area of the main window: the one open project, its tree on the navigator's
// "Project" page and the commands that create, open, save, close and delete projects and put
// items into them or take them out. What belongs to other areas (the class pages, the routine
// and CSP tabs, the global viewer, the Design page) it reaches through their interfaces, taken
// in the constructor; the window's own services (commands, pages, dialogs, the source-control
// hooks) through the shell. It offers the others TProjectService.

#include "projects/projecttree.h"
#include "projects/view/projectoptionspage.h"
#include "shell/projectservice.h"
#include "workspace/hookevent.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TCSPService;
class TClassPagesService;
class TDesignService;
class TFrmCacheClassList;
class TFrmCacheGlobalList;
class TFrmCacheProjectList;
class TFrmCacheRoutineList;
class TGlobalsService;
class TMConnect;
class TNotifier;
class TNamePickDialog;
class TProjectTreeView;
class TRoutineService;
class TStudioShell;
class TTolvanProject;

class TProjectArea : public QObject, public TProjectPageHost, public TProjectService
{
    Q_OBJECT

public:
    // The caption a new project gets.
    static constexpr const char *NewProjectName = "New project";

    // The area in the studio's window: the tree of the navigator's "Project" page, the "Project
    // Options" editor page, the project commands of the menus and of the Project page, the run
    // mode on the Run button, "Add to project" on the class tree and the routine list, and the
    // project file wizards (Import and Export > Project...).
    TProjectArea(TStudioShell &shell, TClassPagesService &classPages, TRoutineService &routines, TCSPService &csp,
                 TGlobalsService &globals, TDesignService &design);
    ~TProjectArea() override;

    TProjectTreeView &View() const { return *FView; }
    // Puts the "Project Options" page into container (the editor page tsProjOptions).
    void InstallOptionsPage(QWidget *container);
    TProjectOptionsPage *OptionsPage() const { return FPage; }
    QTreeWidget *Tree() const { return FTree; }
    // The tree's pop-up commands (pmiAddClass, pmiAddRoutine, pmiAddInclude, pmiAddGlobal,
    // pmiAddCSP, pmiNewFolder, pmiDeletefolder, pmiDeleteProjectItem) and the run-mode items
    // (pmiCurrentProject "Project", pmiActiveForm "Current Form").
    QList<QAction *> Actions() const { return FActions; }
    QAction *Action(const QString &name) const;
    // The run-mode menu (pmProjectOperation).
    QMenu *RunModeMenu() const { return FRunMode; }

    // ---- The open project
    TTolvanProject *GetProject() const { return FProject.get(); }
    // Frees the open project (its PostClose hook runs) and keeps project in its place, bound to
    // the hooks: PreRead, PostRead, PreSave, PostSave and PostClose with the project kind.
    void SetProject(std::unique_ptr<TTolvanProject> project);
    // The edit marker: the first change after a save marks the project modified and runs its
    // PostModify hook.
    void BeginEditProject();

    // ---- Life cycle
    void NewProject();
    void OpenProject();
    // Opens the stored project of that name in place of the open one, without a question.
    void OpenStoredProject(const QByteArray &name);
    // False when the user cancelled the save question.
    bool CloseProject();
    // Closes the open project without asking and without saving it.
    void DropProject();
    void SaveProject();
    void SaveProjectAs();
    void DeleteProject();
    // The save question before the window closes: Yes saves the project and its classes.
    bool QuerySaveProject();
    // Saves the project (when modified) and every class of it the class explorer knows;
    // classes it does not know are listed in one message.
    void SaveProjectAll();
    // Saves everything and compiles the project's classes; the compiler's answer.
    bool CompileProject() override;

    // ---- Items
    void AddClasses();
    // A class named by another area (the class explorer's "Add to project").
    void AddClass(const QByteArray &name);
    void AddRoutines();
    void AddIncludes();
    void AddGlobals();
    void AddCSPPages();
    // A routine or include file named by the routine list.
    bool AddRoutineOrInclude(const QByteArray &name);
    // ---- TProjectService
    TTolvanProject *CurrentProject() const override { return FProject.get(); }
    std::optional<QByteArrayList> ProjectClassNames() const override;
    void AddCSP(const QByteArray &url, const QByteArray &filePath) override;
    void GlobalDeleted(const QByteArray &name) override;
    std::optional<QByteArrayList> PickClasses() override;
    QByteArray SelectedProjectRoutine() const override;
    QByteArray SelectedProjectClass(bool form) const override;
    bool RunsProject() const override { return FRunProject; }

    void NewFolder();
    void DeleteFolder();
    void DeleteSelectedItem();
    // The class names of the project (for the class explorer's project filter).
    QByteArrayList ClassNames() const;

    // ---- The project's own routines
    // Names a new routine in the save dialog, writes the template into it and makes it the
    // project's routine of that kind.
    void CreateProjectRoutine(TProjectRoutineKind which);
    // Chooses an existing routine for it; a hook routine without the six labels is refused.
    void SelectProjectRoutine(TProjectRoutineKind which);

    // ---- The options page's commands that need the window
    // Classes from the class pick list; forms and CSP page classes join the available forms.
    void AddFormClasses();
    // A picture or icon file chosen by the user.
    void NewPicture();

    // Double click on a node: to the item's editor.
    void Navigate(TProjectNode *node);

    // ---- Project files (installed in the shell only)
    // The import wizard with fileName in its file field; afterwards the class tree and the
    // routine and global lists (when showing) are read again. An imported class replaces the
    // studio's copy (asking first when that copy holds unsaved changes) and is saved. A project
    // imported under the open project's name is asked about first when the open one is modified,
    // and opened again from the server afterwards, so that no stale copy is saved over it.
    void ImportProject(const QString &fileName);
    // The export wizard on the open project; without one, it asks which stored project to write.
    void ExportProject();

    // ---- TProjectPageHost
    bool IsTolvanForm(const QByteArray &className) override;
    bool IsCspPageClass(const QByteArray &className) override;
    bool IsFormClass(const QByteArray &className) override;
    QByteArray QualifiedClassName(const QByteArray &name) override;
    bool LoadRoutineLines(const QByteArray &name, QList<QByteArray> &lines) override;

signals:
    // A project was opened, created or closed, or the tree's selection moved.
    void ProjectChanged();
    void SelectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pick lists, the "Add to project" items of the other areas and the commands and pages
    // of the shell's window (projectareashell.cpp).
    void InstallInShell();
    void InstallShellCommands();
    // Runs the work of the tree's own events (double click, drop, rename, keys) inside the
    // command wrapper, which reports what it raises.
    void Guarded(const std::function<void()> &work);
    // Runs a source-control hook for the project (kind 8); true when the step may go on.
    bool LockOperation(THookEvent event, const QByteArray &name);
    // Shows or hides the navigator's "Project" tab; showing brings it to the front.
    void ShowProjectPage(bool show);
    // The class explorer shows only the project's classes (a setting): it is read again after a
    // change.
    void RefreshClassExplorer();
    // The server's open dialog for project items; none when cancelled.
    std::optional<QByteArrayList> ChooseServerItems(const QString &caption, const QString &okCaption,
                                                    const QString &filter, bool multiSelect);
    // A pick list run modally: the chosen names, none when cancelled.
    std::optional<QByteArrayList> Picked(TNamePickDialog &dialog);
    // Whether the class explorer knows a project class; Save All saves it when modified.
    bool ClassKnown(const QByteArray &name) const;
    bool SaveKnownClass(const QByteArray &name);
    // The Insert key in the tree: the window's New, which adds to the selected group.
    void InsertRequested();
    // Runs the Run command after the run mode was chosen from the Run button.
    void RunRequested();
    QAction *AddAction(const QString &name, const QString &text, void (TProjectArea::*slot)());
    void FillProjectTree();
    int ClassImage(const QByteArray &className);
    // The save question; Yes saves the project, with its classes when withClasses. False when
    // the user cancelled or the save did not happen.
    bool AskAboutChanges(bool withClasses = false);
    void ForgetProject();
    void AfterOpened(bool modified);
    void ApplyDeleteFolderState();
    // Whether the node chosen in the tree is an item the project can drop (a class, folder,
    // routine, include file, CSP page or global).
    bool CanDeleteSelected() const;
    TProjectNode *GroupNode(TProjectNodeKind kind) const;
    TProjectNode *AddItemNode(TProjectNodeKind groupKind, TProjectNodeKind kind, const QByteArray &caption,
                              int image, void *object);
    void RefreshNode(TProjectNode *node);
    // Classes into the project, placed by the selected node (see AddClassItem).
    void AddClassesNamed(const QByteArrayList &names, TProjectNode *selected);
    void ItemRenamed(QTreeWidgetItem *item);
    void RemoveNode(TProjectNodeKind kind, const QByteArray &caption);
    void AddClassItem(const QByteArray &name, TProjectNode *selected, int image);
    // One routine or include file into the project with its node, checked first.
    bool AddRoutineItem(const QByteArray &name, int image);
    bool AddIncludeItem(const QByteArray &name);
    // The server dialog for files to add: none when cancelled or nothing was chosen (said so).
    std::optional<QByteArrayList> ChooseFiles(const QString &caption, const QString &filter);

    TStudioShell &FShell;
    TMConnect &FConnection;
    // The area's questions and messages: its connection's notifier.
    TNotifier &FNotifier;
    TClassPagesService &FClassPages;
    TRoutineService &FRoutines;
    TCSPService &FCSP;
    TGlobalsService &FGlobals;
    TDesignService &FDesign;
    QTreeWidget *FTree;
    QWidget *FWindow;
    TProjectTreeView *FView;
    TProjectOptionsPage *FPage = nullptr;
    std::unique_ptr<TTolvanProject> FProject;
    QList<QAction *> FActions;
    QMenu *FPopup;
    QMenu *FRunMode;
    // The pick lists, created once and kept: their lists stay between showings.
    TFrmCacheClassList *FClassList = nullptr;
    TFrmCacheProjectList *FProjectList = nullptr;
    TFrmCacheRoutineList *FRoutineList = nullptr;
    TFrmCacheGlobalList *FGlobalList = nullptr;
    bool FRunProject = false;
    bool FMirroring = false;
    // The node pressed last, from which a drag may start.
    TProjectNode *FDragged = nullptr;
};
