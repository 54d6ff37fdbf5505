#pragma once

// A window of the areas' own suites: the shell's services (shell/studioshell.h) over a bare
// widget with the navigator pages, the editor pages and a command registry, so that an area is
// built exactly as the main window builds it, without the window and without the other areas
// (their interfaces are the suite's own small fakes). What reaches the user is recorded: the
// status text, the Messages lines, the addresses opened, the questions asked about each item.
// Dialogs run modally; a suite answers them with TModalScript.

#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "platform/gui/commandids.h"
#include "platform/gui/commandregistry.h"
#include "shell/commandtable.h"
#include "shell/studioshell.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace testsupport {

class TAreaShell : public TStudioShell
{
public:
    explicit TAreaShell(TMConnect &connection)
        : FConnection(connection), FLocks(connection), FWorkspace(connection, FLocks)
    {
        // The settings with their defaults, as start-up reads them (a suite points
        // XDG_CONFIG_HOME at a folder of its own).
        FSettings.Load();
        // The server's facts, asked at the logon as the window asks them.
        if (connection.Active()) {
            FWorkspace.ReadServerMajorVersion();
            FWorkspace.Facts().HasFormSupportClass();
        }
        FWindow.setObjectName(QStringLiteral("AreaShellWindow"));
        auto *layout = new QVBoxLayout(&FWindow);
        FNavigator = new QTabWidget(&FWindow);
        FNavigator->setObjectName(QStringLiteral("pcClasses"));
        FPages = new QTabWidget(&FWindow);
        FPages->setObjectName(QStringLiteral("EditorPages"));
        layout->addWidget(FNavigator);
        layout->addWidget(FPages);
        for (TNavigatorPage page : {TNavigatorPage::Classes, TNavigatorPage::ObjectInspector, TNavigatorPage::Globals,
                                    TNavigatorPage::Routines, TNavigatorPage::Project, TNavigatorPage::CSP})
            NavigatorPage(page, page != TNavigatorPage::ObjectInspector);
        // The pages the window lays out for the areas that fill them.
        Tree(NavigatorPage(TNavigatorPage::Project), QStringLiteral("treeProject"));
        QWidget *globals = NavigatorPage(TNavigatorPage::Globals);
        auto *globalsFilter = new QWidget(globals);
        globalsFilter->setObjectName(QStringLiteral("pnlGlobalsFilter"));
        globals->layout()->addWidget(globalsFilter);
        Tree(globals, QStringLiteral("GlobalsListView"));
        EditorPageOf(QStringLiteral("tsGlobalView"), false);
        QWidget *routines = NavigatorPage(TNavigatorPage::Routines);
        auto *routinesFilter = new QWidget(routines);
        routinesFilter->setObjectName(QStringLiteral("pnlRoutinesFilter"));
        routines->layout()->addWidget(routinesFilter);
        Tree(routines, QStringLiteral("RoutinesListView"));
        auto *routineTabs = new QTabWidget(EditorPageOf(QStringLiteral("tsRoutinesView")));
        routineTabs->setObjectName(QStringLiteral("RoutinesControl"));
        EditorPageOf(QStringLiteral("tsRoutinesView"))->layout()->addWidget(routineTabs);
        QWidget *csp = NavigatorPage(TNavigatorPage::CSP);
        auto *cspFilter = new QWidget(csp);
        cspFilter->setObjectName(QStringLiteral("pnlCSPFilter"));
        csp->layout()->addWidget(cspFilter);
        auto *cspViews = new QTabWidget(csp);
        csp->layout()->addWidget(cspViews);
        cspViews->addTab(new QTreeWidget, QStringLiteral("CSP Tree"));
        cspViews->widget(0)->setObjectName(QStringLiteral("treeCSPs"));
        cspViews->addTab(new QTreeWidget, QStringLiteral("CSP List"));
        cspViews->widget(1)->setObjectName(QStringLiteral("CSPListTreeView"));
        EditorPageOf(QStringLiteral("tsProjOptions"), false);
        // The class editor's first page and the Design page the design area fills.
        EditorPageOf(QStringLiteral("tsClass"));
        EditorPageOf(QStringLiteral("tsDesign"), false);
        auto *cspTabs = new QTabWidget(EditorPageOf(QStringLiteral("tsCSPsView")));
        cspTabs->setObjectName(QStringLiteral("CSPControls"));
        EditorPageOf(QStringLiteral("tsCSPsView"))->layout()->addWidget(cspTabs);
        // Every command acts on every page: the areas' own rules decide.
        FCommands.CurrentContext = [this] { return int(CurrentPage()); };
    }

    // ---- What a suite reads and sets
    QWidget &Widget() { return FWindow; }
    QStringList Status;
    QStringList Messages;
    QList<QUrl> Opened;
    QStringList AskedForEachItem;
    // The answer to each item's question: Yes 0, Yes to All 1, No 2, Cancel 3; ForEachItem, when
    // set, answers instead.
    int ForEachItemAnswer = 0;
    std::function<int(const QString &question)> ForEachItem;
    int SaveAllRuns = 0;

    // ---- TStudioShell
    TMConnect &Connection() const override { return FConnection; }
    TVRegistry &Settings() const override { return FSettings; }
    TWorkspace &Workspace() const override { return FWorkspace; }
    TObjectLocks &Locks() const override { return FLocks; }
    QWidget *Window() override { return &FWindow; }
    void OpenUrl(const QUrl &url) override { Opened << url; }
    void SaveAll() override { ++SaveAllRuns; }

    TCommandRegistry &Commands() const override { return FCommands; }
    QAction *Command(TCommandId id) const override { return FCommands.Action(id); }
    // A command an area hooks is registered here as the window's menus would have it.
    QAction *HookCommand(TCommandId id, const std::function<void()> &handler) override
    {
        QAction *action = Registered(id);
        FCommands.AddHandler(id, TCommandRegistry::AnyContext, handler);
        return action;
    }
    void HookPageCommand(TCommandId id, TNavigatorPage page, const std::function<void()> &handler,
                         const std::function<bool()> &condition = {}) override
    {
        Registered(id);
        FCommands.AddHandler(id, int(page), handler, condition);
    }
    void HookPageCommand(const QList<TCommandId> &ids, TNavigatorPage page, const std::function<void()> &handler,
                         const std::function<bool()> &condition = {}) override
    {
        for (TCommandId id : ids)
            HookPageCommand(id, page, handler, condition);
    }
    void SetCommandCondition(TCommandId id, const std::function<bool()> &condition) override
    {
        FCommands.SetRule(id, TCommandRegistry::AnyContext, condition);
    }
    void InstallAreaMenu(const QString &, const QString &, const QList<QAction *> &actions, TNavigatorPage,
                         const std::function<bool(TCommandId)> &canRun, const QList<TCommandId> & = {}) override
    {
        for (QAction *action : actions) {
            const TCommandId command = TCommandId::FromName(action->objectName());
            FCommands.RegisterOwnWork(action, [canRun, command] { return !canRun || canRun(command); });
        }
    }
    QAction *PopupAction(const char *name, const QString &text, const std::function<void()> &work) override
    {
        auto *action = new QAction(text, &FWindow);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, &FWindow, [this, work] { FCommands.Run(work); });
        return action;
    }
    void UpdateCommands() override { FCommands.Update(); }
    void UpdateViewMenus() override { FCommands.Update(); }

    TNavigatorPage CurrentPage() const override
    {
        const QWidget *tab = FNavigator->currentWidget();
        return TCommandTable::PageOfTab(tab ? tab->objectName() : QString()).value_or(TNavigatorPage::Classes);
    }
    void ShowNavigatorPage(TNavigatorPage page) override { FNavigator->setCurrentWidget(NavigatorTab(page)); }
    QWidget *NavigatorTab(TNavigatorPage page) const override
    {
        return FNavigator->findChild<QWidget *>(TCommandTable::TabOfPage(page));
    }
    QTabWidget *EditorPages() const override { return FPages; }
    QWidget *EditorPage(const QString &name) const override { return FPages->findChild<QWidget *>(name); }
    void ShowPagesByTag(int) override {}
    void SetNavigatorTabVisible(TNavigatorPage page, bool visible) override
    {
        FNavigator->setTabVisible(FNavigator->indexOf(NavigatorTab(page)), visible);
    }
    // Cut, Copy and Paste of the Edit menu, with their keys, go to the areas' handlers in the
    // order they were added, as the window's do; a control of the window is not asked here.
    void AddClipboardHandler(const std::function<bool(TClipboardCommand)> &handler,
                             const std::function<std::optional<bool>(TClipboardCommand)> &canRun) override
    {
        const bool first = FClipboardHandlers.isEmpty();
        FClipboardHandlers.append({handler, canRun});
        if (!first)
            return;
        const struct
        {
            TCommandId id;
            QKeySequence::StandardKey key;
            TClipboardCommand command;
        } commands[] = {{CommandId::miCut, QKeySequence::Cut, TClipboardCommand::Cut},
                        {CommandId::miCopy, QKeySequence::Copy, TClipboardCommand::Copy},
                        {CommandId::miPaste, QKeySequence::Paste, TClipboardCommand::Paste}};
        for (const auto &c : commands) {
            const TClipboardCommand command = c.command;
            FCommands.Register(c.id, c.id.Name(), QKeySequence(c.key), &FWindow);
            FWindow.addAction(FCommands.Action(c.id));
            FCommands.AddHandler(c.id, TCommandRegistry::AnyContext, [this, command] {
                for (const auto &entry : std::as_const(FClipboardHandlers))
                    if (entry.first(command))
                        return;
            });
            FCommands.SetRule(c.id, TCommandRegistry::AnyContext, [this, command] {
                for (const auto &entry : std::as_const(FClipboardHandlers))
                    if (entry.second)
                        if (const std::optional<bool> can = entry.second(command))
                            return *can;
                return false;
            });
        }
    }

    void ShowOutput(bool) override {}
    void ClearMessages() override { Messages.clear(); }
    void AddMessages(const QStringList &lines) override { Messages << lines; }
    void ShowMessagesPage() override {}
    void SetStatusText(const QString &text) override { Status << text; }
    void ProgressBegin() override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    void ShowImportMessages(const QStringList &lines) override { Messages << lines; }

    int RunModal(QDialog &dialog) override { return dialog.exec(); }
    int AskForEachItem(const QString &question) override
    {
        AskedForEachItem << question;
        return ForEachItem ? ForEachItem(question) : ForEachItemAnswer;
    }
    void ShowCompileOptions(QWidget *) override {}
    // The server dialogs are the window's: a suite of an area gives the names they would answer;
    // each dialog is recorded as "caption|filter|name" (save) or "caption|OK|filter|name" (open).
    std::optional<QByteArray> ServerSaveName(const QString &caption, const QString &filter,
                                             const QByteArray &fileName) override
    {
        ServerDialogs << caption + QLatin1Char('|') + filter + QLatin1Char('|') + QString::fromLatin1(fileName);
        return SaveName;
    }
    std::optional<QList<QByteArray>> ServerOpenNames(const QString &caption, const QString &okCaption,
                                                     const QString &filter, const QByteArray &fileName, bool,
                                                     bool) override
    {
        ServerDialogs << caption + QLatin1Char('|') + okCaption + QLatin1Char('|') + filter + QLatin1Char('|')
                             + QString::fromLatin1(fileName);
        return OpenNames;
    }
    std::optional<QByteArray> SaveName;
    std::optional<QList<QByteArray>> OpenNames;
    QStringList ServerDialogs;


private:
    // A navigator page; the area that fills it lays it out when withLayout is false.
    QWidget *NavigatorPage(TNavigatorPage page, bool withLayout = true)
    {
        const QString name = TCommandTable::TabOfPage(page);
        if (QWidget *tab = FNavigator->findChild<QWidget *>(name))
            return tab;
        auto *tab = new QWidget;
        tab->setObjectName(name);
        if (withLayout)
            new QVBoxLayout(tab);
        FNavigator->addTab(tab, name);
        return tab;
    }
    // An editor page; the area that fills it lays it out when withLayout is false.
    QWidget *EditorPageOf(const QString &name, bool withLayout = true)
    {
        if (QWidget *page = EditorPage(name))
            return page;
        auto *page = new QWidget;
        page->setObjectName(name);
        if (withLayout)
            new QVBoxLayout(page);
        FPages->addTab(page, name);
        return page;
    }
    static QTreeWidget *Tree(QWidget *page, const QString &name)
    {
        auto *tree = new QTreeWidget(page);
        tree->setObjectName(name);
        page->layout()->addWidget(tree);
        return tree;
    }
    QAction *Registered(TCommandId id)
    {
        if (QAction *action = FCommands.Action(id))
            return action;
        return FCommands.Register(id, id.Name(), {}, &FWindow);
    }

    TMConnect &FConnection;
    mutable TVRegistry FSettings;
    mutable TObjectLocks FLocks;
    mutable TWorkspace FWorkspace;
    QWidget FWindow;
    QTabWidget *FNavigator = nullptr;
    QTabWidget *FPages = nullptr;
    mutable TCommandRegistry FCommands;
    QList<std::pair<std::function<bool(TClipboardCommand)>, std::function<std::optional<bool>(TClipboardCommand)>>>
        FClipboardHandlers;
};

} // namespace testsupport
