#pragma once

#include "platform/gui/commandids.h"
#include "shell/commandtable.h"

#include <QByteArrayList>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QUrl;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TCacheClass;
class TClassEditor;
class TClassExplorer;
class TClassOperations;
class TCodeEditor;
class TCacheClass;
class TCommandRegistry;
class TInheritance;
class TMemberCommands;
class TMConnect;
class TObjectLocks;
class TServerDocumentTabs;
class TTolvanProject;
class TVRegistry;
class TWorkspace;

// What the main window offers the areas it lays out. An area (class pages, routines, globals,
// CSP, design, projects, search, tools) is handed the shell when the window creates it; it
// registers its commands for the pages where it acts, fills the navigator and editor pages it
// is given, and reaches the other areas only through the services named here. Nothing here
// hands out another area's widgets.
class TStudioShell
{
public:
    virtual ~TStudioShell();

    // ---- What every area shares
    virtual TMConnect &Connection() const = 0;
    virtual TVRegistry &Settings() const = 0;
    virtual TWorkspace &Workspace() const = 0;
    virtual TObjectLocks &Locks() const = 0;
    // The parent of the dialogs an area opens.
    virtual QWidget *Window() = 0;
    // Server facts the window keeps from the logon: whether the project class is installed, the
    // server's major version and the address the studio reached it by.
    virtual bool ProjectClassFlag() const = 0;
    virtual int ServerMajorVersion() const = 0;
    virtual QString KeptServerAddress() const = 0;
    // Hands an address to the desktop (the browser); only web addresses and existing files open.
    virtual void OpenUrl(const QUrl &url) = 0;
    // Save All: the page edits applied, then every modified class, routine and CSP page saved.
    virtual void SaveAll() = 0;

    // ---- Commands: each is registered once under its object name; an area gives it its work
    // on the pages where it acts (HookPageCommand) or on every page (HookCommand). A command
    // stays disabled where it has no work.
    virtual TCommandRegistry &Commands() const = 0;
    virtual QAction *Command(TCommandId id) const = 0;
    virtual QAction *HookCommand(TCommandId id, const std::function<void()> &handler) = 0;
    virtual void HookPageCommand(TCommandId id, TNavigatorPage page, const std::function<void()> &handler,
                                 const std::function<bool()> &condition = {}) = 0;
    virtual void HookPageCommand(const QList<TCommandId> &ids, TNavigatorPage page,
                                 const std::function<void()> &handler, const std::function<bool()> &condition = {}) = 0;
    virtual void SetCommandCondition(TCommandId id, const std::function<bool()> &condition) = 0;
    // An area's commands: those the shell's menus offer by name run from there, the others go
    // into a menu of the area's own before the last menu. canRun says, by the action's first
    // object name, whether a command has its work now: the registry enables each by it, the
    // area's pop-up items too. The commands named in pageBound run the area's action only
    // while the navigator shows page.
    virtual void InstallAreaMenu(const QString &title, const QString &name, const QList<QAction *> &actions,
                                 TNavigatorPage page, const std::function<bool(TCommandId)> &canRun,
                                 const QList<TCommandId> &pageBound = {}) = 0;
    // An item of an area's pop-up whose work runs inside the command wrapper.
    virtual QAction *PopupAction(const char *name, const QString &text, const std::function<void()> &work) = 0;
    // Brings every command's state up to date (after an area changed what they depend on).
    virtual void UpdateCommands() = 0;
    // The palette, the Class menu and the commands follow the pages shown; areas call it after
    // they showed or hid pages.
    virtual void UpdateViewMenus() = 0;

    // ---- Pages
    virtual TNavigatorPage CurrentPage() const = 0;
    virtual void ShowNavigatorPage(TNavigatorPage page) = 0;
    // The navigator tab of a page, for the area that fills it.
    virtual QWidget *NavigatorTab(TNavigatorPage page) const = 0;
    // The editor pages in the middle and one of them by object name (null when none).
    virtual QTabWidget *EditorPages() const = 0;
    virtual QWidget *EditorPage(const QString &name) const = 0;
    // Shows the editor pages whose Tag is tag and hides the others.
    virtual void ShowPagesByTag(int tag) = 0;
    // Shows or hides a navigator page's tab (a hidden page is never in front).
    virtual void SetNavigatorTabVisible(TNavigatorPage page, bool visible) = 0;
    // The editor page now in front is the one the Classes page brings back when the navigator
    // returns to it.
    virtual void KeepEditorPage() = 0;

    // ---- Clipboard
    enum class TClipboardCommand { Cut, Copy, Paste };
    // Cut, Copy and Paste of the Edit menu ask the handlers first, in the order they were added;
    // one that answers true has done the command. Otherwise the focused control takes it. The
    // handler's canRun answers for the command's enabled state: nothing where the handler does
    // not take the command, else whether it has work.
    virtual void AddClipboardHandler(const std::function<bool(TClipboardCommand)> &handler,
                                     const std::function<std::optional<bool>(TClipboardCommand)> &canRun) = 0;

    // ---- Output and status
    virtual void ShowOutput(bool show) = 0;
    // The Messages page: emptied, lines added (shown at once), brought to the front.
    virtual void ClearMessages() = 0;
    virtual void AddMessages(const QStringList &lines) = 0;
    virtual void ShowMessagesPage() = 0;
    virtual void SetStatusText(const QString &text) = 0;
    virtual void ProgressBegin() = 0;
    virtual void ProgressSet(int position) = 0;
    virtual void ProgressEnd() = 0;
    // The Import page: its lines replaced by these; brought to the front when there are any.
    virtual void ShowImportMessages(const QStringList &lines) = 0;
    // Why the current object takes no change: a message box at the first key after it turned
    // read-only, the status bar after that.
    virtual void ShowLockMessage() = 0;

    // ---- Dialogs
    // Runs a dialog modally over the window; its result.
    virtual int RunModal(QDialog &dialog) = 0;

    // ---- What the shell answers for other areas: Class pages (classes, members, class operations)
    // The names of the class list in its order, and a listener told each list loaded anew.
    virtual QByteArrayList ClassListNames() const = 0;
    virtual void WhenClassListLoaded(const std::function<void(const QByteArrayList &names)> &listener) = 0;
    // The class in the class pages (the Classes page and the class page in front); false when the
    // class list has no class of that name.
    virtual bool ShowClass(const QByteArray &name) = 0;
    // Selects a class in the class explorer, listing it first when needed; false when not found.
    virtual bool GotoClass(const QByteArray &name) = 0;
    // The class of the node selected in the explorer when that node lies at most deepest levels
    // below its class node (0: the class node itself); empty otherwise.
    virtual QByteArray SelectedClassName(int deepest) const = 0;
    // The class the class pages show; empty when none.
    virtual QByteArray CurrentClassName() const = 0;
    // Loads the pages of the selected node's class again.
    virtual void ReloadSelectedClass() = 0;
    // Saves one loaded class; false when it was not saved (refused, or an error was shown).
    virtual bool SaveClass(const QByteArray &name) = 0;
    // Compiles server classes in one compiler run, its output in Messages; the compiler's answer.
    virtual bool CompileClasses(const QByteArrayList &names) = 0;
    // The compile options dialog over parent.
    virtual void ShowCompileOptions(QWidget *parent) = 0;
    // Reads the class list again (it may show only the open project's classes).
    virtual void RefreshClassTree() = 0;
    // Builds the class tree again from the classes the studio holds.
    virtual void RebuildClassTree() = 0;
    // An item at the end of the class tree's pop-up (a separator action adds a separator);
    // beforeShow, when given, runs each time the pop-up opens.
    virtual void AddClassPopupItem(QAction *item, const std::function<void()> &beforeShow) = 0;
    // The class explorer (the loaded classes, the tree's selection, the current class) and the
    // class editor's pages.
    virtual TClassExplorer &Explorer() const = 0;
    virtual TClassEditor &ClassEditor() const = 0;
    // The current class is held read-only (locked by another user, mapped from another
    // namespace, refused by a hook): it takes no change from pages, dialogs or commands.
    virtual bool ClassReadOnly() const = 0;
    // The member commands (new, delete, override members) with the inheritance they read, and
    // the class operations (copy, rename, delete, new from a template, paste members).
    virtual TInheritance &MemberInheritance() const = 0;
    virtual TMemberCommands &MemberCommands() const = 0;
    virtual TClassOperations &ClassOperations() const = 0;
    // The Code page's editor of the selected method, and the XData page's editor (null when the
    // class pages have none).
    virtual TCodeEditor *MethodCodeEditor() const = 0;
    virtual TCodeEditor *XDataCodeEditor() const = 0;
    // The class list read from the server anew.
    virtual void ReloadClassList() = 0;
    // A class the server holds is listed in the studio (unless it is loaded there).
    virtual void ListClass(const QByteArray &name) = 0;
    // Drops the studio's copy of a class (its pages closed); false when it could not be closed.
    virtual bool ForgetClass(const QByteArray &name) = 0;
    // Selects the class tree's node of a class, when the tree shows it.
    virtual void SelectClassNode(const QByteArray &name) = 0;

    // ---- What the shell answers for other areas: Code editors and search
    // The code editor the commands act on: the focused one, else the one the navigator's page
    // shows (the method code on Classes, the active tab on Routines or CSP); null for none.
    virtual TCodeEditor *ActiveCodeEditor() const = 0;
    // Gives an editor the code editors' commands, keyboard macros, incremental search, caret
    // status, pop-up menu and settings, and (with bookmarks) the shared bookmarks.
    virtual void AttachCodeEditor(TCodeEditor *editor, bool classEditor, bool bookmarks) = 0;
    // Tabs of documents (routines, CSP pages) whose editors take the commands, the find target
    // and the bookmarks; navigatorTab names the navigator page showing them, showPage brings
    // their navigator and editor pages to the front.
    virtual void AddDocumentTabs(TServerDocumentTabs *tabs, const QString &navigatorTab,
                                 const std::function<void()> &showPage) = 0;
    // A tree whose node captions Find and Search Again search while it has the focus, or its
    // editor page is shown and no code editor has it.
    virtual void AddSearchedTree(QTreeWidget *tree) = 0;

    // ---- What the shell answers for other areas: Design (form and report designers, Form Wizard)
    // Regenerates a form class that arrived in a kpf file from its design text and the project's
    // images; why it could not, empty when done.
    virtual QString RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &project) = 0;
    // With the Design page in front, undoes the designer's last edit; false on other pages.
    virtual bool UndoDesignEdit() = 0;
    // With the Design page in front, whether the designer has an edit to undo; nothing on other
    // pages.
    virtual std::optional<bool> CanUndoDesignEdit() const = 0;
    // The names of the reports a form class holds.
    virtual QByteArrayList FormReportNames(const QByteArray &className) = 0;
    // Before a form class is saved: its design (the one on the Design page first) must read and
    // name only sound components. False, with the reason in the status bar and the Messages
    // page, refuses the save.
    virtual bool CheckFormDesign(TCacheClass &cls) = 0;
    // The design on the Design page follows its class's pages: held read-only with them.
    virtual void SetDesignReadOnly(bool readOnly) = 0;

    // ---- What the shell answers for other areas: Projects and running
    // Classes chosen in the class pick list; none when cancelled.
    virtual std::optional<QByteArrayList> PickClasses() = 0;
    // The routine of the node selected in the project tree, empty when that is no routine.
    virtual QByteArray SelectedProjectRoutine() const = 0;
    // The class of the node selected in the project tree (with form, only a form class), empty
    // when that is no such class.
    virtual QByteArray SelectedProjectClass(bool form) const = 0;
    // Whether a project is open, and that project (null when none).
    virtual bool ProjectOpen() const = 0;
    virtual TTolvanProject *OpenProject() const = 0;

    // ---- What the shell answers for other areas: File transfer (XML, definition files, project files)
    // Why an imported class did not replace the studio's copy (its unsaved edits kept, after
    // asking), or empty when the copy is gone.
    virtual QString ReplaceLoadedClass(const QByteArray &name) = 0;
    // The loaded class of that name (read from the server when only listed), or null.
    virtual TCacheClass *ClassForExport(const QByteArray &name) = 0;
    // The question asked about each chosen item before it is deleted: Yes 0, Yes to All 1, No 2,
    // Cancel 3.
    virtual int AskForEachItem(const QString &question) = 0;

    // ---- What the shell answers for other areas: Routines, CSP, globals, queries, code insight, tools
    // The navigator lists whose items other areas act on.
    enum class TItemList { Routines, Globals, GlobalNodes, CSP };
    // Routines, Globals: the selected rows, in list order; GlobalNodes: the reference of the
    // global viewer's selected node; CSP: the selected page. Empty when nothing is selected.
    virtual QList<QByteArray> SelectedItems(TItemList list) const = 0;
    // The item a dialog about the list proposes: the current selected row (the selected page).
    virtual QByteArray CurrentItem(TItemList list) const = 0;
    // An item of the list's pop-up, enabled while something is selected there.
    virtual void AddItemPopupItem(TItemList list, QAction *action) = 0;
    // The server's major version as read at logon (0 before it was read), whether the server
    // has the studio's project class, and the server address kept at logon (empty when none).
    // The server save dialog (which does not ask before a replace: the caller does) and the
    // server open dialog; none when cancelled.
    virtual std::optional<QByteArray> ServerSaveName(const QString &caption, const QString &filter,
                                                     const QByteArray &fileName) = 0;
    virtual std::optional<QList<QByteArray>> ServerOpenNames(const QString &caption, const QString &okCaption,
                                                             const QString &filter, const QByteArray &fileName,
                                                             bool multiSelect, bool namespaceItemsOnly) = 0;
    // The CSP files the CSP area lists (none before its tree was read).
    virtual QStringList KnownCSPFiles() const = 0;
    // The routine dialog (open, or name a new routine): the name, none when cancelled.
    virtual std::optional<QByteArray> ChooseRoutine(bool createNew) = 0;
    // The routine store: whether a routine exists, its lines, delete it (raises why not).
    virtual bool RoutineExists(const QByteArray &name) = 0;
    virtual QList<QByteArray> RoutineLines(const QByteArray &name) = 0;
    virtual void DeleteRoutine(const QByteArray &name) = 0;
    // Opens a routine's tab on the Routines page (read from the server when load).
    virtual void OpenRoutine(const QByteArray &name, bool load) = 0;
    // A new routine's tab with text in it, saved.
    virtual void WriteNewRoutine(const QByteArray &name, const QByteArray &text) = 0;
    // The routine selected in the list; an item at the end of the list's pop-up, and a listener
    // told when the selection moves.
    virtual QByteArray SelectedRoutine() const = 0;
    virtual void AddRoutineListItem(QAction *item, const std::function<void()> &selectionChanged) = 0;
    // Whether a routine tab is open; saves the active one and compiles it when saved.
    virtual bool RoutineTabOpen() const = 0;
    virtual void SaveAndCompileRoutine() = 0;
    virtual void ReloadRoutineList() = 0;
    // Opens a CSP page's tab on the CSP page.
    virtual void OpenCSP(const QByteArray &url) = 0;
    // Whether a CSP tab is open; saves the active one (which compiles it): its path, none when
    // it was not saved.
    virtual bool CSPTabOpen() const = 0;
    virtual std::optional<QByteArray> SaveActiveCSP() = 0;
    // Shows a global in the viewer on the Globals page; reads the globals list again.
    virtual void ShowGlobal(const QByteArray &name) = 0;
    virtual void ReloadGlobalList() = 0;
};
