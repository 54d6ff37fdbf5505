/*
 * Runs the CSP page: it fills a tree of applications, folders and files and a flat list of pages
 * from the server, and turns commands on the selection into calls on the document tabs, the
 * project and the connection. LoadCSPTree is the centre: the filter, Refresh, a change of pages
 * reported by the tabs and the first showing of the page all lead to it. It refills FPages, from
 * which the flat list is drawn without asking the server again. Tree nodes carry their kind and
 * URL as item data, which the commands read back, and CanRun decides from the shown page, view and
 * selection what may act.
 */
#include "editors/csp/view/csparea.h"

#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/globals/cspfiles.h"
#include "editors/routines/compileroutput.h"

#include "connection/cachecsp.h"
#include "listcodec/cachelist.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/serverinfo.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/filtercontrol.h"
#include "platform/gui/historycombo.h"
#include "platform/gui/commandregistry.h"
#include "editors/routines/view/serverdocumenttabs.h"
#include "shell/commandtable.h"
#include "shell/projectservice.h"
#include "shell/studioshell.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int FolderImage = 4;
constexpr int FileImage = 11;

QList<QByteArray> ListElements(const QByteArray &answer)
{
    const TCacheList list(answer);
    QList<QByteArray> items;
    // TCacheList counts its elements from 1, so the loop includes Count().
    for (int i = 1; i <= list.Count(); ++i)
        items += list.Item(i);
    return items;
}

// Adds the nodes below parent in their given order and calls itself for the children; a node
// without children ends the descent.
void AddNodes(QTreeWidgetItem *parent, const QList<TCSPNode> &nodes)
{
    for (const TCSPNode &node : nodes) {
        auto *item = new QTreeWidgetItem(parent, {ToUnicode(node.Caption)});
        item->setData(0, TCSPArea::KindRole, int(node.NodeKind));
        item->setData(0, TCSPArea::UrlRole, node.Url);
        item->setData(0, TCSPArea::FilePathRole, node.FilePath);
        // Whatever is not a file gets the folder image.
        item->setData(0, Qt::UserRole + 0x10, node.NodeKind == TCSPNode::File ? FileImage : FolderImage);
        AddNodes(item, node.Children);
    }
}

// -1 stands for no item, so callers can compare kinds without testing for null first. An item
// without the role would read as 0, so every tree node must have its kind set.
int KindOf(const QTreeWidgetItem *item) { return item ? item->data(0, TCSPArea::KindRole).toInt() : -1; }

} // namespace

namespace {

// The filter on the panel above the CSP tree, shown from now on.
TFilterControl *NewCSPFilter(TStudioShell &shell)
{
    // The panel has to exist under this name on the navigator page before the area is built.
    auto *panel = shell.NavigatorTab(TNavigatorPage::CSP)->findChild<QWidget *>(QStringLiteral("pnlCSPFilter"));
    auto *filter = new TFilterControl(shell.Window(), panel, 150);
    filter->ComboBox()->setAccessibleName(QStringLiteral("CSP filter"));
    filter->Button()->setAccessibleName(QStringLiteral("Apply CSP filter"));
    panel->show();
    return filter;
}

QTreeWidget *CSPView(TStudioShell &shell, const char *name)
{
    return shell.NavigatorTab(TNavigatorPage::CSP)->findChild<QTreeWidget *>(QString::fromLatin1(name));
}

} // namespace

// Takes its views from the shell's existing pages by object name and builds the actions before the
// last two calls: InstallInShell hands the actions to the shell's menu, and UpdateActions looks
// them up by name.
TCSPArea::TCSPArea(TStudioShell &shell, const TServiceLink<TProjectService> &projects)
    : QObject(shell.Window()), FShell(shell), FConnection(shell.Connection()), FNotifier(shell.Connection().Notify()),
      FProjects(projects),
      FTabs(new TCSPTabs(shell.EditorPages()->findChild<QTabWidget *>(QStringLiteral("CSPControls")), shell.Connection(),
                         shell.Locks(), FNotifier, this)),
      FTree(CSPView(shell, "treeCSPs")), FList(CSPView(shell, "CSPListTreeView")), FFilter(NewCSPFilter(shell)),
      FWindow(shell.Window())
{

    // The text box above the flat list: the list's page gets it on top.
    FListFilter = new QComboBox;
    FListFilter->setObjectName(QStringLiteral("EditFiltrCSP"));
    FListFilter->setAccessibleName(QStringLiteral("CSP list filter"));
    FListFilter->setEditable(true);
    // Enter does not add the text by itself; PutFirstInHistory below does it.
    FListFilter->setInsertPolicy(QComboBox::NoInsert);
    // QTabWidget keeps its pages in an inner stack, so the tab widget is the parent of the page's
    // parent. Anything else there leaves pages null and the list where it is.
    if (auto *pages =
            qobject_cast<QTabWidget *>(FList->parentWidget() ? FList->parentWidget()->parentWidget() : nullptr)) {
        const int index = pages->indexOf(FList);
        if (index >= 0) {
            const QString caption = pages->tabText(index);
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            // removeTab does not delete the list, so it can move into the new page, which then
            // goes back to the same index under the same caption.
            pages->removeTab(index);
            layout->addWidget(FListFilter);
            layout->addWidget(FList);
            pages->insertTab(index, page, caption);
        }
    }
    // Without a tab page to rebuild, the box still has no parent; this gives it an owner and a
    // place beside the list.
    if (!FListFilter->parent())
        FListFilter->setParent(FList->parentWidget());
    connect(FListFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        PutFirstInHistory(FListFilter, FListFilter->currentText());
        FillCSPFileList();
    });
    if (FFilter)
        connect(FFilter, &TFilterControl::ApplyFilter, this,
                [this](const QString &text, bool active) { ApplyCSPFilter(text, active); });

    for (QTreeWidget *view : {FTree, FList}) {
        // The context menu of each view is made of the actions added to it further down.
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(view, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    }
    connect(FTree, &QTreeWidget::itemActivated, this, [this] { OpenSelected(); });
    connect(FList, &QTreeWidget::itemActivated, this, [this] { OpenSelected(); });

    AddAction(CommandId::mmiNewCSP, QStringLiteral("Страница CSP"), nullptr);
    connect(Action(CommandId::mmiNewCSP), &QAction::triggered, this, [this] {
        // UpdateActions does not touch this action's enabled state, so the condition is tested
        // when it fires.
        if (!CanRun(CommandId::mmiNewCSP))
            return;
        ShowCSPPage();
        FTabs->NewCSP();
    });
    AddAction(CommandId::miSaveCSP, QStringLiteral("&Save CSP"), nullptr);
    connect(Action(CommandId::miSaveCSP), &QAction::triggered, this, [this] { FTabs->SaveActive(); });
    AddAction(CommandId::miCloseCSP, QStringLiteral("Закрыть"), nullptr);
    connect(Action(CommandId::miCloseCSP), &QAction::triggered, this, [this] { FTabs->CloseActive(); });
    const QList<QAction *> popup = {
        AddAction(CommandId::mmiCSPOpenReload, QStringLiteral("Открыть / Перезагрузить"), &TCSPArea::OpenSelected),
        AddAction(CommandId::mmiCSPDelete, QStringLiteral("Удалить"), &TCSPArea::DeleteSelected),
        AddAction(CommandId::mmiAddCSPToProject, QStringLiteral("Добавить в проект"), &TCSPArea::AddSelectedToProject),
        AddAction(CommandId::CompileCSPFile, QStringLiteral("Скомпилировать CSP"), &TCSPArea::CompileActive),
        AddAction(CommandId::Viewinbrowser1, QStringLiteral("Показать в браузере"), &TCSPArea::ViewSelectedInBrowser),
        AddAction(CommandId::miRefreshCSP, QStringLiteral("Re&fresh"), &TCSPArea::LoadCSPTree),
    };
    // Both views get the same QAction objects, so enabling one in UpdateActions serves both menus.
    for (QAction *action : popup) {
        FTree->addAction(action);
        FList->addAction(action);
    }
    InstallInShell();
    UpdateActions();
}

// Brings the navigator page and the CSP editor page to the front. The methods here that open a
// page in a tab call it first, so the tab appears on a visible page.
void TCSPArea::ShowCSPPage()
{
    FShell.ShowNavigatorPage(TNavigatorPage::CSP);
    FShell.ShowPagesByTag(400);
    FShell.EditorPages()->setCurrentWidget(FShell.EditorPage(QStringLiteral("tsCSPsView")));
}


// Connects the area to the shell: gives the tabs the functions they call back, arranges the first
// load of the tree, and hooks the shell's general commands to CSP actions while the CSP page is
// shown.
void TCSPArea::InstallInShell()
{
    using P = TNavigatorPage;
    TStudioShell &shell = FShell;
    TCSPTabs &tabs = Tabs();
    TWorkspace &workspace = shell.Workspace();
    tabs.ObjectTimeStamp = [&workspace](const QByteArray &url) { return workspace.GetObjectTimeStamp(url); };
    tabs.RunCompile = [this, &shell](const QByteArray &command) {
        shell.ShowMessagesPage();
        // A refused compile raises: it is never shown as done.
        FConnection.ExecuteTerminal(command);
        // What the compiler printed is shown now.
        shell.AddMessages({});
    };
    // The page's own save asks before it replaces a page.
    tabs.ChooseSaveName = [&shell](const QString &caption, const QString &fileFilter, int filterIndex,
                                   QByteArray &name) {
        // The name goes in as the proposal and is overwritten only when something was chosen; a
        // cancelled dialog answers false.
        const std::optional<QByteArray> chosen = ServerSaveName(shell, caption, fileFilter, name, filterIndex, true);
        if (chosen)
            name = *chosen;
        return chosen.has_value();
    };
    tabs.PagesChanged = [this] { LoadCSPTree(); };

    // The tree is loaded when the CSP page is first shown in the shown window.
    QWidget *cspPage = shell.NavigatorTab(P::CSP);
    // The same climb through the inner stack of a QTabWidget, from the page to the widget whose
    // tab changes are watched.
    if (auto *navigator = qobject_cast<QTabWidget *>(cspPage->parentWidget()->parentWidget()))
        connect(navigator, &QTabWidget::currentChanged, this, [this, &shell, navigator, cspPage] {
            // Without an active connection the flag stays false, so a later showing of the page
            // tries again.
            if (!FTreeLoaded && shell.Window()->isVisible() && navigator->currentWidget() == cspPage
                && FConnection.Active()) {
                // Set before the load, so a load that throws is not started again by the next tab
                // change.
                FTreeLoaded = true;
                LoadCSPTree();
            }
        });

    // The CSP tab is the current object while the CSP page shows.
    InstallDocumentTabs(shell, tabs, P::CSP, &TCSPTabs::KindOf,
                        [](TObjectKind kind) { return kind == TObjectKind::Csp || kind == TObjectKind::Csr; });

    shell.InstallAreaMenu(QStringLiteral("&CSP"), QStringLiteral("mnCSP"), Actions(), P::CSP,
                          [this](TCommandId name) { return CanRun(name); });
    // Close, Compile and Save As act on the active tab, so they share the condition that one is
    // open.
    const auto pageOpen = [&tabs] { return tabs.ActiveTab() != nullptr; };
    // The shell's Close closes the active CSP page while the CSP page is shown.
    shell.HookPageCommand(
        CommandId::miCloseRoutine, P::CSP, [&tabs] { tabs.CloseActive(); }, pageOpen);
    shell.HookPageCommand(
        QList<TCommandId>{CommandId::miCompile, CommandId::tbCompile}, P::CSP, [&tabs] { tabs.CompileActive(); },
        pageOpen);
    shell.HookPageCommand(
        CommandId::miSaveAs, P::CSP, [this] { SaveActiveAs(); }, pageOpen);
    shell.HookPageCommand(CommandId::tbNew, P::CSP, [&tabs] { tabs.NewCSP(); });
    // Delete works on the node selected in the tree, not on the open tab, so it asks CanRun
    // instead of pageOpen.
    shell.HookPageCommand(
        QList<TCommandId>{CommandId::miDelete, CommandId::tbDelete}, P::CSP, [this] { DeleteSelected(); },
        [this] { return CanRun(CommandId::mmiCSPDelete); });
    shell.HookPageCommand(CommandId::miRefreshAll, P::CSP, [this, &tabs] {
        LoadCSPTree();
        tabs.RefreshAll();
    });
    // Hooked without a page, so it also runs while another page is in front; the flag then keeps
    // the tree's selection out of the dialog.
    shell.HookCommand(CommandId::mmiDeleteCSPFiles, [this, &shell] { DeleteCSPFiles(shell.CurrentPage() == P::CSP); });
    for (QTreeWidget *view : {FTree, FList})
        connect(view, &QTreeWidget::itemSelectionChanged, this, [&shell] { shell.UpdateCommands(); });
}

void TCSPArea::FillFilterHistory()
{
    // Clearing first keeps a repeated call from piling up the same masks.
    FFilter->ClearHistory();
    for (const char *mask : {"*", "*.CSP", "*.CSR", "*.CSP;*.CSR"})
        FFilter->AddToHistory(QString::fromLatin1(mask));
}

void TCSPArea::LoadCSPPage(const QString &path)
{
    if (path.isEmpty())
        return;
    TStudioShell &shell = FShell;
    shell.SetStatusText(QStringLiteral("Ready"));
    // The path is the user's: it travels as a quoted literal.
    shell.Commands().Run([this, &path] { FConnection.ExecuteTerminal(CSPCompileCommand(FromUnicode(path))); });
    shell.AddMessages({});
}

TCSPArea::~TCSPArea() = default;

// With a null slot the action is only registered under its name; the caller then connects it
// through Action, as the constructor does for New, Save and Close.
QAction *TCSPArea::AddAction(const QString &name, const QString &text, void (TCSPArea::*slot)())
{
    QAction *action = AddNamedAction(FActions, FWindow, name, text);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

QAction *TCSPArea::Action(const QString &name) const { return FindNamedAction(FActions, name); }

// ---------------------------------------------------------------- tree and list

void TCSPArea::LoadCSPTree()
{
    // FLoading turns away a second load while one is running. Without KnownFormSupportClass() the
    // views stay as they are; CanRun ties New and Refresh to the same condition.
    if (!FShell.Workspace().Facts().KnownFormSupportClass() || FLoading)
        return;
    FLoading = true;
    // Lives outside the try block so the nodes can be built after it, when the busy cursor is
    // already gone and the message below can appear with the normal one.
    TCSPTree loaded;
    try {
        TBusyCursor busy;
        FTree->clear();
        FPages.clear();
        // The free LoadCSPTree does the walk and asks the server only through these three
        // functions.
        TCSPSource source;
        source.Applications = [this] { return ListElements(FConnection.GetValue(CSPApplicationsRequest())); };
        source.Files = [this](const QByteArray &url) {
            return ListElements(FConnection.GetValue(CSPFilesRequest(url)));
        };
        source.IsDirectory = [this](const QByteArray &path) {
            return FConnection.GetValue(CSPDirectoryRequest(path)) == "1";
        };
        // The :: is needed to reach the free function instead of this method. The filter text is
        // split into masks, and an inactive or absent filter is passed on as such.
        loaded = ::LoadCSPTree(source,
                               SplitCSPMasks(CSPFilterText(FromUnicode(FFilter ? FFilter->Filter() : QString()),
                                                           FFilter && FFilter->Active())));
    } catch (const std::exception &) {
        // Left set, the flag would make every later load return at once. The tree and FPages are
        // already empty at this point, and the caller gets the exception.
        FLoading = false;
        throw;
    }
    FPages = loaded.Pages;
    for (const TCSPNode &application : loaded.Applications) {
        auto *item = new QTreeWidgetItem(FTree, {ToUnicode(application.Caption)});
        item->setData(0, KindRole, int(TCSPNode::Application));
        item->setData(0, UrlRole, application.Url);
        AddNodes(item, application.Children);
        item->setExpanded(true);
    }
    // Has to be cleared before the filter is switched off below: ApplyCSPFilter returns while it
    // is set, and the reload would be lost.
    FLoading = false;
    bool anyFile = false;
    // One file is enough, so the walk stops at the first.
    for (QTreeWidgetItemIterator it(FTree); *it && !anyFile; ++it)
        anyFile = KindOf(*it) == TCSPNode::File;
    // Applications and folders can remain when the masks fit no file. Switching the filter off
    // loads the tree again, and that load fills the flat list, hence the return. It cannot come
    // back here, since the filter is then inactive.
    if (!anyFile && FFilter && FFilter->Active()) {
        FNotifier.inform(QStringLiteral("No CSP files found for current filter expression."));
        FFilter->SetActive(false); // reloads through the filter's event
        return;
    }
    FillCSPFileList();
}

// Narrows FPages by the text of the list's own box. The tree's filter plays no part here beyond
// what the last load put into FPages.
void TCSPArea::FillCSPFileList()
{
    FList->clear();
    for (const QByteArray &page : FilterCSPPages(FPages, FromUnicode(FListFilter->currentText())))
        new QTreeWidgetItem(FList, {ToUnicode(page)});
}

void TCSPArea::ApplyCSPFilter(const QString &filter, bool active)
{
    if (FLoading)
        return;
    const QString text = ToUnicode(CSPFilterText(FromUnicode(filter), active));
    if (FFilter) {
        // Setting the text must not raise ApplyFilter again and start a nested run; the one load
        // needed follows below. The text has to be in the control by then, because LoadCSPTree
        // reads it from there.
        const QSignalBlocker block(FFilter);
        FFilter->SetFilter(text);
        FFilter->AddToHistory(text);
    }
    LoadCSPTree();
}

// ---------------------------------------------------------------- commands

bool TCSPArea::ListShown() const { return FList->isVisible() || (FList->hasFocus() && !FTree->hasFocus()); }

// Falls back to the current item when nothing is selected; null when the tree has neither.
QTreeWidgetItem *TCSPArea::SelectedNode() const
{
    const QList<QTreeWidgetItem *> selected = FTree->selectedItems();
    return selected.isEmpty() ? FTree->currentItem() : selected.first();
}

// In the flat list the row's text is itself the URL; in the tree it comes from the item data.
// Empty for a folder, an application or no selection, which callers take as nothing to do.
QByteArray TCSPArea::SelectedUrl() const
{
    if (ListShown()) {
        QTreeWidgetItem *item = FList->currentItem();
        return item ? FromUnicode(item->text(0)) : QByteArray();
    }
    QTreeWidgetItem *node = SelectedNode();
    return KindOf(node) == TCSPNode::File ? node->data(0, UrlRole).toByteArray() : QByteArray();
}

bool TCSPArea::CanRun(TCommandId name) const
{
    // With the shell, what acts on the tree or the tabs waits for the CSP page in front: it
    // never reaches a hidden page's selection or tab.
    const bool pageShown = FShell.CurrentPage() == TNavigatorPage::CSP;
    static const QList<TCommandId> onTab = {CommandId::miSaveCSP, CommandId::miCloseCSP,
                                      CommandId::CompileCSPFile};
    if (onTab.contains(name))
        return pageShown && FTabs->ActiveTab();
    // These need neither a selection nor the page in front: New brings the page up itself.
    if (name == CommandId::mmiNewCSP || name == CommandId::miRefreshCSP)
        return FShell.Workspace().Facts().KnownFormSupportClass();
    const bool list = ListShown();
    // The flat list holds pages alone, so a current row counts as a file and no row as -1.
    const int kind = list ? (FList->currentItem() ? int(TCSPNode::File) : -1) : KindOf(SelectedNode());
    if (name == CommandId::mmiCSPOpenReload || name == CommandId::Viewinbrowser1)
        return pageShown && kind == TCSPNode::File;
    // Not offered from the flat list, because DeleteSelected takes its node from the tree.
    if (name == CommandId::mmiCSPDelete)
        return pageShown && !list && (kind == TCSPNode::File || kind == TCSPNode::Folder);
    if (name == CommandId::mmiAddCSPToProject)
        return pageShown && kind == TCSPNode::File && FProjects->CurrentProject();
    // Any other command is not held back here.
    return true;
}

void TCSPArea::UpdateActions()
{
    for (const TCommandId name : {CommandId::mmiCSPOpenReload, CommandId::mmiCSPDelete, CommandId::mmiAddCSPToProject,
                                  CommandId::Viewinbrowser1})
        Action(name)->setEnabled(CanRun(name));
}

// Copies the page on the server under a new name and opens the copy. True only then, or when the
// plain save of an untitled page succeeds; a cancelled dialog, an empty name, the same name or a
// failed copy gives false.
bool TCSPArea::SaveActiveAs()
{
    TServerDocumentTab *tab = FTabs->ActiveTab();
    if (!tab || !FTabs->ChooseSaveName)
        return false;
    // An untitled page has nothing on the server to copy: its plain save asks for the name.
    if (TServerDocumentTabs::IsUntitled(tab->Name()))
        return FTabs->SaveActive();
    const QByteArray source = tab->Name();
    // The current name is the dialog's proposal, so accepting it unchanged ends at the test for
    // equal names below.
    QByteArray target = source;
    if (!FTabs->ChooseSaveName(QStringLiteral("Save %1 As").arg(ToUnicode(source)),
                               QStringLiteral("Cache Server Pages (*.csp, *.csr)|*.csp, *.csr"), 0, target))
        return false;
    target = target.trimmed();
    if (target.isEmpty()) {
        FNotifier.inform(QStringLiteral("No Files Selected"));
        return false;
    }
    if (target == source || !FTabs->CopyCSP(source, target))
        return false;
    // Reloaded before the copy is opened, so the tree is read after the new page exists.
    LoadCSPTree();
    ShowCSPPage();
    FTabs->OpenCSP(target);
    return true;
}

void TCSPArea::DeleteCSPFiles(bool pageShown)
{
    TCacheOpenDialog dialog(FConnection);
    dialog.Caption = QStringLiteral("Delete CSP...");
    dialog.OKCaption = QStringLiteral("Delete");
    dialog.Filter = QStringLiteral("Cache Server Pages (*.csp, *.csr)|*.csp, *.csr");
    dialog.FilterIndex = 1;
    dialog.Parent = FWindow;
    QTreeWidgetItem *node = SelectedNode();
    // The selected page is proposed only while the user can see the selection.
    if (pageShown && KindOf(node) == TCSPNode::File)
        dialog.SetFileName(node->data(0, UrlRole).toByteArray());
    dialog.RunModal = [this](TCacheDialogForm &form) { return FShell.RunModal(form); };
    if (dialog.Execute()) {
        TBusyCursor busy;
        ForEachConfirmed(dialog.Files(), QStringLiteral("Are you sure you want to delete CSP \"%1\"?"),
                         [this](const QString &question) { return FShell.AskForEachItem(question); },
                         [this](const QByteArray &url) {
                             // Returning leaves only this file's turn: the message is shown and
                             // the remaining files still get theirs.
                             if (!DeleteCSPItem(url, false)) {
                                 FNotifier.inform(QStringLiteral("Can't delete CSP item"));
                                 return;
                             }
                             // Only after the server confirmed the deletion do the page list and
                             // the tabs let go of the page.
                             FPages.removeAll(url);
                             FTabs->PageRemoved(url);
                         });
    }
    if (pageShown)
        LoadCSPTree();
}

void TCSPArea::OpenSelected()
{
    const QByteArray url = SelectedUrl();
    if (url.isEmpty())
        return;
    ShowCSPPage();
    FTabs->OpenCSP(url);
}

// The applications are taken from the tree, so while it is empty every request is refused. True
// only when the server answers "1".
bool TCSPArea::DeleteCSPItem(const QByteArray &url, bool directory)
{
    // Only below the folder of the application that serves the URL: never the application
    // itself, nothing a ".." step or another folder would reach.
    const qsizetype slash = url.indexOf('/', 1);
    QByteArray application;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (KindOf(*it) == TCSPNode::Application) {
            const QByteArray app = (*it)->data(0, UrlRole).toByteArray();
            // The longest matching application wins: for "/csp/user/a.csp" both "/csp" and
            // "/csp/user" fit, and the second is taken. The added slash keeps "/csp/us" from
            // matching.
            if (url.startsWith(app + '/') && app.size() > application.size())
                application = app;
        }
    // The slash was searched from index 1, past the leading one, so a URL such as "/a.csp" with no
    // folder part is refused.
    if (application.isEmpty() || slash < 0)
        return false;
    // The check compares file paths as the server resolves them, not the URLs, since a URL's text
    // does not show where it leads.
    const QByteArray folder = TCacheCSP::GetFileNameByUrl(FConnection, application);
    const QByteArray path = TCacheCSP::GetFileNameByUrl(FConnection, url);
    if (!CSPPathInside(folder, path))
        return false;
    return FConnection.GetValue(CSPDeleteRequest(path, directory)) == "1";
}

void TCSPArea::DeleteSelected()
{
    QTreeWidgetItem *node = SelectedNode();
    const int kind = KindOf(node);
    if (kind != TCSPNode::File && kind != TCSPNode::Folder)
        return;
    const QByteArray url = node->data(0, UrlRole).toByteArray();
    if (kind == TCSPNode::File) {
        if (!FNotifier.ask(QStringLiteral("Are you sure you want to remove CSP \"%1\"?").arg(ToUnicode(url))))
            return;
    } else {
        // Asked of the server rather than read from the tree, where an active filter can make a
        // folder look empty.
        if (!ListElements(FConnection.GetValue(CSPFilesRequest(url))).isEmpty()) {
            FNotifier.inform(QStringLiteral("Can't delete non-empty folder!"));
            return;
        }
        if (!FNotifier.ask(QStringLiteral("Are you sure you want to remove folder \"%1\"?").arg(ToUnicode(url))))
            return;
    }
    if (!DeleteCSPItem(url, kind == TCSPNode::Folder)) {
        FNotifier.inform(QStringLiteral("Can't delete CSP item"));
        return;
    }
    // Deleting the item takes it out of the tree, so no reload is needed. The URL was copied
    // before and stays usable for the calls below.
    delete node;
    FPages.removeAll(url);
    FillCSPFileList();
    FTabs->PageRemoved(url);
}

void TCSPArea::AddSelectedToProject()
{
    const QByteArray url = SelectedUrl();
    if (url.isEmpty() || !FProjects->CurrentProject())
        return;
    // The project gets both the URL and the server's file path for it.
    FProjects->AddCSP(url, TCacheCSP::GetFileNameByUrl(FConnection, url));
}

void TCSPArea::CompileActive() { FTabs->CompileActive(); }

// False means the message did not parse as a CSP error line; the shown page is then left alone.
bool TCSPArea::JumpToMessageSource(const QString &message)
{
    QString url;
    int line = 0;
    if (!ParseCspErrorLine(message, url, line))
        return false;
    ShowCSPPage();
    FTabs->JumpTo(FromUnicode(url), line);
    return true;
}

void TCSPArea::ViewSelectedInBrowser()
{
    QTreeWidgetItem *node = SelectedNode();
    if (KindOf(node) != TCSPNode::File)
        return;
    // The page's path below its application: the folders' captions and its own.
    QByteArray relative = FromUnicode(node->text(0));
    // Folder captions are put in front on the way up, and the walk ends at the application:
    // "a.csp" in folder "sub" gives "sub/a.csp".
    for (QTreeWidgetItem *up = node->parent(); up && KindOf(up) == TCSPNode::Folder; up = up->parent())
        relative = FromUnicode(up->text(0)) + '/' + relative;
    // Port and default application are asked of the server on each call, so a changed setting
    // takes effect at once.
    const QByteArray port = FConnection.GetValue("$G(^%SYS(\"WebServer\",\"Port\"))");
    const QByteArray app = FConnection.GetValue("$System.CSP.GetDefaultApp($zu(5))");
    // The browser goes to the server the studio is logged on to, by the name the user gave it.
    const QUrl url = CSPBrowserUrl(TServerInfo(FConnection).ServerName(), port, app, relative);
    if (!url.isValid()) {
        FNotifier.inform(QStringLiteral("The page %1 has no web address.").arg(ToUnicode(relative)));
        return;
    }
    FShell.OpenUrl(url);
}

// ---------------------------------------------------------------- TCSPService

void TCSPArea::OpenCSP(const QByteArray &url)
{
    if (FTree->topLevelItemCount() == 0)
        LoadCSPTree();
    // Comes before ShowCSPPage, because switching the navigator page runs the handler that loads
    // the tree while FTreeLoaded is false.
    SetTreeLoaded();
    ShowCSPPage();
    FTabs->OpenCSP(url);
}

bool TCSPArea::CSPTabOpen() const { return FTabs->ActiveTab() != nullptr; }

// Answers no value both without an open tab and when the save did not go through, so a caller acts
// only on a page that was saved.
std::optional<QByteArray> TCSPArea::SaveActiveCSP()
{
    TServerDocumentTab *tab = FTabs->ActiveTab();
    if (!tab)
        return std::nullopt;
    const QByteArray path = tab->Name();
    if (!FTabs->SaveActive())
        return std::nullopt;
    return path;
}

// The pages of the last load less those deleted since; empty until the tree has been loaded, as
// the server is not asked here.
QStringList TCSPArea::KnownCSPFiles() const
{
    QStringList files;
    for (const QByteArray &page : FPages)
        files.append(ToUnicode(page));
    return files;
}
