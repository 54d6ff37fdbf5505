#pragma once

#include "shell/commandtable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QTabWidget;
class QWidget;
class TClassExplorer;
class TCommandRegistry;
class TInheritance;
class TMemberCommands;
class TMConnect;
class TObjectLocks;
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

    // ---- Commands: each is registered once under its object name; an area gives it its work
    // on the pages where it acts (HookPageCommand) or on every page (HookCommand). A command
    // stays disabled where it has no work.
    virtual TCommandRegistry &Commands() const = 0;
    virtual QAction *Command(const QString &name) const = 0;
    virtual QAction *HookCommand(const QString &name, const std::function<void()> &handler) = 0;
    virtual void HookPageCommand(const QString &name, TNavigatorPage page, const std::function<void()> &handler,
                                 const std::function<bool()> &condition = {}) = 0;
    virtual void HookPageCommand(const QStringList &names, TNavigatorPage page, const std::function<void()> &handler,
                                 const std::function<bool()> &condition = {}) = 0;
    virtual void SetCommandCondition(const QString &name, const std::function<bool()> &condition) = 0;
    // An area's commands: those the shell's menus offer by name run from there, the others go
    // into a menu of the area's own before the last menu. The commands named in pageBound run
    // the area's action only while the navigator shows page.
    virtual void InstallAreaMenu(const QString &title, const QString &name, const QList<QAction *> &actions,
                                 TNavigatorPage page, const QStringList &pageBound = {}) = 0;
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
    // Why the current object takes no change: a message box at the first key after it turned
    // read-only, the status bar after that.
    virtual void ShowLockMessage() = 0;

    // ---- Dialogs
    // Runs a dialog modally over the window; its result.
    virtual int RunModal(QDialog &dialog) = 0;

    // ---- What the shell answers for other areas: Class pages (classes, members, class operations)
    // (none yet)
    // -- for code insight and the query tools
    // The loaded classes, the current class and the selected node of the class explorer.
    virtual TClassExplorer &Explorer() const = 0;
    // The member commands of the class tree (a new member with its undo entry and node) and
    // the inheritance they collect members through.
    virtual TMemberCommands &MemberCommands() const = 0;
    virtual TInheritance &MemberInheritance() const = 0;

    // ---- What the shell answers for other areas: Code editors and search
    // (none yet)

    // ---- What the shell answers for other areas: Design (form and report designers, Form Wizard)
    // (none yet)

    // ---- What the shell answers for other areas: Projects and running
    // (none yet)
    // -- for the CSP area
    // Whether a project is open.
    virtual bool HasOpenProject() const = 0;

    // ---- What the shell answers for other areas: File transfer (XML, definition files, project files)
    // (none yet)

    // ---- What the shell answers for other areas: Routines, CSP, globals, queries, code insight, tools
    // The server's major version as read at logon (0 before it was read), whether the server
    // has the studio's project class, and the server address kept at logon (empty when none).
    virtual int ServerMajorVersion() const = 0;
    virtual bool ProjectClassFlag() const = 0;
    virtual QString KeptServerAddress() const = 0;
    // The server save dialog (which does not ask before a replace: the caller does) and the
    // server open dialog; none when cancelled.
    virtual std::optional<QByteArray> ServerSaveName(const QString &caption, const QString &filter,
                                                     const QByteArray &fileName) = 0;
    virtual std::optional<QList<QByteArray>> ServerOpenNames(const QString &caption, const QString &okCaption,
                                                             const QString &filter, const QByteArray &fileName,
                                                             bool multiSelect, bool namespaceItemsOnly) = 0;
    // The CSP files the CSP area lists (none before its tree was read).
    virtual QStringList KnownCSPFiles() const = 0;
};
