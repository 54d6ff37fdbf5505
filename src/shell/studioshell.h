#pragma once

#include "platform/gui/commandids.h"
#include "shell/commandtable.h"
#include "shell/outputservice.h"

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
class QWidget;
class TCommandRegistry;
class TMConnect;
class TObjectLocks;
class TVRegistry;
class TWorkspace;

// What the main window itself offers the areas it lays out: the shared objects, the commands, the
// pages, the output and status, and the dialogs it runs. An area (class pages, routines, globals,
// CSP, design, projects, search, tools) is handed the shell when the window creates it; it
// registers its commands for the pages where it acts and fills the navigator and editor pages it
// is given. What one area offers another is a small interface of its own (classpagesservice.h,
// routineservice.h, documentservices.h, projectservice.h, designservice.h, memberservices.h),
// taken in the consumer's constructor. Nothing here hands out another area's widgets.
class TStudioShell : public TOutputService
{
public:
    ~TStudioShell() override;

    // ---- What every area shares
    virtual TMConnect &Connection() const = 0;
    virtual TVRegistry &Settings() const = 0;
    virtual TWorkspace &Workspace() const = 0;
    virtual TObjectLocks &Locks() const = 0;
    // The parent of the dialogs an area opens.
    virtual QWidget *Window() = 0;
    // The server's facts (its version, whether the project class is installed) are read once per
    // logon and held by the workspace's TServerFacts (Workspace().Facts(), ServerMajorVersion());
    // the address the studio reached the server by is the connection's (TServerInfo::ServerName).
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

    // ---- Clipboard
    enum class TClipboardCommand { Cut, Copy, Paste };
    // Cut, Copy and Paste of the Edit menu ask the handlers first, in the order they were added;
    // one that answers true has done the command. Otherwise the focused control takes it. The
    // handler's canRun answers for the command's enabled state: nothing where the handler does
    // not take the command, else whether it has work.
    virtual void AddClipboardHandler(const std::function<bool(TClipboardCommand)> &handler,
                                     const std::function<std::optional<bool>(TClipboardCommand)> &canRun) = 0;

    // ---- Output and status: TOutputService (outputservice.h)

    // ---- Dialogs
    // Runs a dialog modally over the window; its result.
    virtual int RunModal(QDialog &dialog) = 0;
    // The question asked about each chosen item before it is deleted: Yes 0, Yes to All 1, No 2,
    // Cancel 3.
    virtual int AskForEachItem(const QString &question) = 0;
    // The compile options dialog over parent.
    virtual void ShowCompileOptions(QWidget *parent) = 0;
    // The server save dialog (which does not ask before a replace: the caller does) and the
    // server open dialog; none when cancelled.
    virtual std::optional<QByteArray> ServerSaveName(const QString &caption, const QString &filter,
                                                     const QByteArray &fileName) = 0;
    virtual std::optional<QList<QByteArray>> ServerOpenNames(const QString &caption, const QString &okCaption,
                                                             const QString &filter, const QByteArray &fileName,
                                                             bool multiSelect, bool namespaceItemsOnly) = 0;
};
