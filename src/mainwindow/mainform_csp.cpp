// The main window's part of the CSP area: the CSP page of the navigator, the CSP commands in the
// menus, the lock hooks for CSP tabs and the closing question.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classexplorer.h"
#include "tools/view/toolsarea.h"
#include "workspace/objectlocks.h"
#include "editors/codetext/view/editorcommands.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/cachedialog.h"
#include "mainwindow/outputwindow.h"

#include "connection/mconnect.h"

#include "platform/codepage.h"
#include "platform/gui/filtercontrol.h"

#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Goes by the page's object name, so the order of the navigator's tabs does not matter. A
// navigator without a current page gives false. The first load of the tree and the CurrentObject
// hook both decide through this test.
bool ShowsCSPPage(const QTabWidget *navigator)
{
    return navigator->currentWidget() && navigator->currentWidget()->objectName() == QLatin1String("tsCSPs");
}

} // namespace

void TMainForm::InstallCSP()
{
    auto *tree = FNavigator->findChild<QTreeWidget *>(QStringLiteral("treeCSPs"));
    auto *list = FNavigator->findChild<QTreeWidget *>(QStringLiteral("CSPListTreeView"));
    auto *tabs = FEditorPages->findChild<QTabWidget *>(QStringLiteral("CSPControls"));
    if (auto *filterPanel = FNavigator->findChild<QWidget *>(QStringLiteral("pnlCSPFilter")))
        filterPanel->show();
    // The hooks set below reach the area through FCSP when they run, so it is assigned before any
    // of them is installed.
    FCSP = new TCSPArea(FConnection, *FLocks, tree, list, FCSPListFilter, tabs, this);
    TCSPArea &area = *FCSP;

    area.ProjectClassInstalled = [this] { return FHasProjectClass; };
    area.ServerAddress = [this] { return FServerAddress.isEmpty() ? FConnection.ServerAddress() : FServerAddress; };
    area.ProjectOpen = [this] { return ProjectOpen(); };
    // Selecting the navigator page emits currentChanged, so this call can also start the first
    // load of the tree through the handler connected further down.
    area.ShowCSPPage = [this] {
        FNavigator->setCurrentWidget(FNavigator->findChild<QWidget *>(QStringLiteral("tsCSPs")));
        ShowPagesByTag(400);
        FEditorPages->setCurrentWidget(EditorPage(QStringLiteral("tsCSPsView")));
    };
    TCSPTabs &cspTabs = area.Tabs();
    // Find, the editor commands and the bookmarks, as on routine tabs; a page has no ";" comments.
    AddDocumentTabs(&cspTabs, QStringLiteral("tsCSPs"), area.ShowCSPPage);
    connect(&cspTabs, &TServerDocumentTabs::TabCreated, this, [](TServerDocumentTab *tab) {
        if (TEditorCommands *commands = TEditorCommands::Of(tab->Editor()))
            commands->CommentKey = false;
    });
    cspTabs.ObjectTimeStamp = [this](const QByteArray &url) { return FExplorer->GetObjectTimeStamp(url); };
    // The output window is up on its first page before the command runs, and the messages are
    // flushed after it.
    cspTabs.RunCompile = [this](const QByteArray &command) {
        ShowOutputWindow(true);
        FOutput->Pages()->setCurrentIndex(0);
        FConnection.ExecuteTerminalRaw(command);
        FOutput->FlushMessages();
    };
    // The name is both the proposal and the result: it is written only after Execute succeeds, so
    // a cancelled dialog leaves the caller's name as it was.
    cspTabs.ChooseSaveName = [this](const QString &caption, const QString &filter, int filterIndex, QByteArray &name) {
        TCacheSaveDialog dialog(FConnection);
        dialog.Caption = caption;
        dialog.Filter = filter;
        dialog.FilterIndex = filterIndex;
        dialog.Parent = this;
        dialog.SetFileName(name);
        if (!dialog.Execute())
            return false;
        name = dialog.FileName();
        return true;
    };
    // This reload does not set FCSPLoaded, so the first showing of the page still loads the tree.
    cspTabs.PagesChanged = [this] { FCSP->LoadCSPTree(); };
    FTools->KnownCSPFiles = [this] {
        QStringList files;
        for (const QByteArray &page : FCSP->Pages())
            files.append(ToUnicode(page));
        return files;
    };

    // The tree is loaded when the CSP page is first shown in the shown window.
    connect(FNavigator, &QTabWidget::currentChanged, this, [this] {
        // All four conditions must hold at the moment of a page change. Without a connection the
        // flag stays unset, and a later change to the page tries again.
        if (!FCSPLoaded && isVisible() && ShowsCSPPage(FNavigator) && FConnection.Active()) {
            // Set before the load, so a page change during it does not start a second one.
            FCSPLoaded = true;
            FCSP->LoadCSPTree();
        }
    });

    // The CSP tab is the current object while the CSP page shows.
    auto otherObject = FLocks->CurrentObject;
    // The former hook is captured by value; reading FLocks->CurrentObject inside the new one would
    // make it call itself. With the CSP page shown and no tab open the answer is still true with
    // an empty name, so the former hook is not asked.
    FLocks->CurrentObject = [this, otherObject](QByteArray &name, TObjectKind &kind) {
        if (ShowsCSPPage(FNavigator)) {
            TServerDocumentTab *tab = FCSP->Tabs().ActiveTab();
            name = tab ? tab->Name() : QByteArray();
            kind = TCSPTabs::KindOf(name);
            return true;
        }
        return otherObject && otherObject(name, kind);
    };
    auto otherReadOnly = FLocks->ApplyObjectReadOnly;
    FLocks->ApplyObjectReadOnly = [this, otherReadOnly](const QByteArray &name, TObjectKind kind, bool readOnly) {
        // Chosen by kind and not by the page shown, so a CSP tab follows its lock state while
        // another page is in front.
        if (kind == TObjectKind::Csp || kind == TObjectKind::Csr)
            FCSP->Tabs().ApplyReadOnly(name, readOnly);
        else if (otherReadOnly)
            otherReadOnly(name, kind, readOnly);
    };
    // Another active tab changes what CurrentObject answers, so the lock state is worked out
    // again.
    connect(&cspTabs, &TServerDocumentTabs::ActiveTabChanged, this, [this] { FLocks->RefreshLockState(); });

    InstallAreaMenu(QStringLiteral("&CSP"), QStringLiteral("mnCSP"), area.Actions(), TNavigatorPage::CSP);
    // The shell's Close closes the active CSP page while the CSP page is shown.
    HookPageCommand(
        QStringLiteral("miCloseRoutine"), TNavigatorPage::CSP, [&cspTabs] { cspTabs.CloseActive(); },
        [&cspTabs] { return cspTabs.ActiveTab() != nullptr; });

    // A false from SaveModified becomes Cancel.
    AddCloseQuery({QStringLiteral("CSP pages"), [this] { return FCSP->Tabs().AnyModified(); },
                   [this] { return FCSP->Tabs().SaveModified() ? TCloseAnswer::Saved : TCloseAnswer::Cancel; }});
}
