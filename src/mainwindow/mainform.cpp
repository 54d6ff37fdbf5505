#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "classmodel/formreports.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/serverinfo.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classops/gui/classopsarea.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/classpages/classeditor.h"
#include "editors/classpages/view/classpagesarea.h"
#include "editors/classpages/view/classpagesdocuments.h"
#include "editors/codetext/textsearch.h"
#include "editors/codetext/view/editorcommands.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/insight/view/codeinsightarea.h"
#include "editors/lexers/basiclexer.h"
#include "editors/lexers/objectscriptlexer.h"
#include "editors/memberedit/view/memberarea.h"
#include "editors/query/view/querytools.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "editors/search/view/searcharea.h"
#include "formdesign/view/designarea.h"
#include "listcodec/tolvanerror.h"
#include "mainwindow/aboutform.h"
#include "mainwindow/dialogs/compileoptionsform.h"
#include "mainwindow/dialogs/globalviewerlimits.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/applicationhandler.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/filedialognames.h"
#include "platform/gui/lookupcombo.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagechangeguard.h"
#include "platform/gui/statusbarpanels.h"
#include "platform/gui/toolbarlayout.h"
#include "platform/settingsfile.h"
#include "projects/tolvanproject.h"
#include "projects/transfer/view/filetransferarea.h"
#include "projects/view/overwriteform.h"
#include "projects/view/projectarea.h"
#include "projects/view/projectdocuments.h"
#include "projects/view/projecttreeview.h"
#include "projects/view/runarea.h"
#include "shell/commandtable.h"
#include "tools/view/toolsarea.h"
#include "workspace/inheritance.h"
#include "workspace/objectlocks.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kPlacementKey = QStringLiteral("MainWindow");
const char *const kTagProperty = "Tag";

QWidget *Page(QTabWidget *owner, const QString &name, const QString &caption, int tag = 0)
{
    auto *page = new QWidget(owner);
    page->setObjectName(name);
    page->setProperty(kTagProperty, tag);
    // A click on an empty page takes the keyboard there, away from the terminal box, so that
    // keys typed next do not run as a terminal command.
    page->setFocusPolicy(Qt::ClickFocus);
    owner->addTab(page, caption);
    return page;
}

QTreeWidget *Tree(QWidget *parent, const QString &name, const QString &accessibleName)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setAccessibleName(accessibleName);
    tree->setHeaderHidden(true);
    return tree;
}

// Fills page with a vertical stack of widgets.
void Stack(QWidget *page, std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
}

QWidget *Panel(QWidget *parent, const QString &name, int height)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setFixedHeight(height);
    return panel;
}

// A toolbar command. Work that belongs to later parts of the studio stays disabled until it exists.
QAction *ToolButton(QToolBar *bar, const QString &name, const QString &hint)
{
    const qsizetype bar_ = hint.indexOf(QLatin1Char('|'));
    auto *action = bar->addAction(bar_ < 0 ? hint : hint.left(bar_));
    action->setObjectName(name);
    action->setToolTip(bar_ < 0 ? hint : hint.left(bar_));
    action->setStatusTip(bar_ < 0 ? QString() : hint.mid(bar_ + 1));
    return action;
}

} // namespace

TMainForm::TMainForm(TMConnect &connection, TVRegistry &settings, QWidget *parent)
    : QMainWindow(parent), FConnection(connection), FSettings(settings)
{
    setObjectName(QStringLiteral("MainForm"));
    // The file dialogs the commands open name their lists for screen readers.
    NameFileDialogLists();
    FCommands = new TCommandRegistry(this);
    FCommands->setObjectName(QStringLiteral("Commands"));
    FCommands->CurrentContext = [this] { return int(CommandContext().Page); };
    // The page table: the pages a command acts on are its contexts, what it needs besides (a
    // form's Design tab, an open project) its conditions.
    for (const TCommandTable::TPagesRow &row : TCommandTable::Pages()) {
        QList<int> contexts;
        for (const TNavigatorPage page : row.Pages)
            contexts << int(page);
        FCommands->SetContexts(row.Commands, contexts);
    }
    for (const TCommandTable::TConditionRow &row : TCommandTable::Conditions())
        for (const TCommandId id : row.Commands)
            FCommands->AddCondition(id, [this, holds = row.Holds] { return holds(CommandContext()); });
    // A class that failed to load leaves the class commands off as a group; Delete stays, so
    // that the broken class can be removed. An empty class list (a new namespace) leaves the
    // commands that need no class: the first class, another namespace and the projects stay
    // within reach.
    static const QList<TCommandId> needNoClass = {CommandId::miNewClass, CommandId::miReconnect,
                                                  CommandId::tbOpenProject, CommandId::miProjectOpen,
                                                  CommandId::miProjectNew};
    for (const TCommandId id : TCommandTable::ClassCommandGroup())
        FCommands->AddCondition(id, [this, id] {
            if (!FClassPages || FClassPages->ClassCommandsEnabled() || CommandContext().Page != TNavigatorPage::Classes)
                return true;
            return FExplorer->Tree().RootCount() == 0 && needNoClass.contains(id);
        });
    // A command may change what the others can do (a save clears the modified class...).
    connect(FCommands, &TCommandRegistry::Ran, this, [this] { UpdateCommands(); });
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Focus moves while the widgets go: the editors' focus handling ends first.
    disconnect(qApp, &QApplication::focusChanged, FSearch.get(), nullptr);
    // The areas go in the reverse order of their building (the members' order), each before
    // the areas it took and all before the workspace and the widgets they show.
    // The toolbar positions go back to the settings file at the end of the program; a window
    // that was never shown has no layout of its own to keep.
    if (FShownOnce)
        SaveToolbars();
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate()
{
    CreateMenus();
    auto *central = new QWidget(this);
    auto *hsplitter = new QSplitter(Qt::Vertical, central);
    hsplitter->setObjectName(QStringLiteral("HSplitter"));
    auto *splitter1 = new QSplitter(Qt::Horizontal, hsplitter);
    splitter1->setObjectName(QStringLiteral("Splitter1"));
    CreateNavigator(splitter1);
    CreateEditorPages(splitter1);
    splitter1->setStretchFactor(1, 1);
    hsplitter->addWidget(splitter1);
    CreateStatusBar();
    FOutput = new TOutputWindow(FStatusBar, hsplitter);
    connect(FOutput, &TOutputWindow::CommandEntered, this, &TMainForm::ExecuteTerminalCommand);
    connect(FOutput, &TOutputWindow::OutputShownChanged, FOutputWindowAction, &QAction::setChecked);
    hsplitter->addWidget(FOutput);
    FOutput->AttachResizeHandle(hsplitter->handle(1));
    hsplitter->setStretchFactor(0, 1);
    Stack(central, {hsplitter});
    setCentralWidget(central);
    CreateToolbars();

    // The window's first place; the stored placement replaces it when shown.
    move(265, 8);

    SetHelpContexts();
    connect(FNavigator, &QTabWidget::currentChanged, this, [this] {
        NavigatorPageChanged();
        UpdateViewMenus();
    });
    FToolbarSettings = OpenSettingsFile();
    FToolbarLayout = std::make_unique<TToolbarLayout>(this, *FToolbarSettings, kToolbarsKey);
    ApplyToolbarDefaults();
    FPaletteToolbar->hide();

    FTimerFirstRun = new QTimer(this);
    FTimerFirstRun->setObjectName(QStringLiteral("TimerFirstRun"));
    FTimerFirstRun->setInterval(1000);
    connect(FTimerFirstRun, &QTimer::timeout, this, &TMainForm::TimerFirstRunTimer);
    FConnectTimer = new QTimer(this);
    FConnectTimer->setObjectName(QStringLiteral("ConnectTimer"));
    FConnectTimer->setInterval(60000);
    connect(FConnectTimer, &QTimer::timeout, this, &TMainForm::RxTimerEvent1Timer);

    // The areas, each after those whose interfaces it takes.
    InstallClassPages();
    TClassPagesArea &classPages = *FClassPages;
    FRoutines = std::make_unique<TRoutinesArea>(*this);
    InstallMessageJump();
    FSearch = std::make_unique<TSearchArea>(*this, classPages, classPages);
    FSearch->AddDocumentTabs(&FRoutines->Tabs(), QStringLiteral("tsRoutinesList"),
                             [routines = FRoutines.get()] { routines->ShowRoutinesPage(); });
    FGlobals = std::make_unique<TGlobalsArea>(*this, FProjectLink);
    // Find and Search Again act on the global viewer's nodes where it is in front.
    FSearch->AddSearchedTree(FGlobals->Tree());
    FCSP = std::make_unique<TCSPArea>(*this, FProjectLink);
    // Find, the editor commands and the bookmarks, as on routine tabs; a page has no ";" comments.
    FSearch->AddDocumentTabs(&FCSP->Tabs(), QStringLiteral("tsCSPs"), [csp = FCSP.get()] { csp->ShowCSPPage(); });
    connect(&FCSP->Tabs(), &TServerDocumentTabs::TabCreated, this, [](TServerDocumentTab *tab) {
        if (TEditorCommands *commands = TEditorCommands::Of(tab->Editor()))
            commands->CommentKey = false;
    });
    FTools = std::make_unique<TToolsArea>(*this, *FCSP);
    FMemberArea = std::make_unique<TMemberArea>(*this, classPages, classPages, classPages);
    FClassOpsArea = std::make_unique<TClassOpsArea>(*this, classPages, classPages, FDesignLink);
    FQueryTools = std::make_unique<TQueryTools>(*this, classPages, classPages, *FMemberArea);
    FCodeInsight = std::make_unique<TCodeInsightArea>(*this, classPages, classPages, classPages,
                                                      [this] { return FEditorSettings.CodeCompleteDelay; });
    InstallPageCommands();
    FDesign =
        std::make_unique<TDesignArea>(*this, classPages, classPages, *FMemberArea, *FClassOpsArea, FPaletteToolbar);
    FDesignLink.Provide(*FDesign);
    FProjects = std::make_unique<TProjectArea>(*this, classPages, *FRoutines, *FCSP, *FGlobals, *FDesign);
    FProjectLink.Provide(*FProjects);
    InstallDocuments();
    FRun = std::make_unique<TRunArea>(*this, *FProjects, classPages, *FRoutines, *FCSP);
    FTransfer =
        std::make_unique<TFileTransferArea>(*this, classPages, *FProjects, *FDesign, *FRoutines, *FGlobals, *FCSP);
    // The user's page change asks first about edits still on the class pages; Cancel keeps the page.
    new TPageChangeGuard(FEditorPages, [this] {
        bool allow = true;
        FExplorer->ClassTreeChanging(FExplorer->Selected(), allow);
        return allow;
    });
    FNavigator->setCurrentIndex(0);
    // The navigator opens on the Classes page without a change of page: leaving it the first
    // time is a leave like any other.
    FNavigatorPage = FNavigator->currentWidget()->objectName();
    FEditorPages->setCurrentWidget(EditorPage(QStringLiteral("tsClass")));
    if (FConnection.Active())
        HasProjectClass();
    // The first-run timer is counted from the window's creation, as the class list waits for
    // the window to be up.
    FTimerFirstRun->start();
}

void TMainForm::CreateNavigator(QSplitter *splitter)
{
    FNavigator = new QTabWidget(splitter);
    FNavigator->setObjectName(QStringLiteral("pcClasses"));
    FNavigator->setAccessibleName(QStringLiteral("Navigator"));
    // Every tab shows its whole caption: the strip holds the navigator as wide as its tabs
    // rather than scrolling the first ones out of sight.
    FNavigator->setUsesScrollButtons(false);
    FNavigator->tabBar()->setElideMode(Qt::ElideNone);
    // The class pages put the class explorer here (SetClassesPage).
    QWidget *classes = Page(FNavigator, QStringLiteral("tsClasses"), QStringLiteral("Classes"));
    Stack(classes, {});

    // The inspector's widgets come with the Design page (TDesignArea).
    QWidget *oi = Page(FNavigator, QStringLiteral("tsOI"), QStringLiteral("Object Inspector"));
    FNavigator->setTabVisible(FNavigator->indexOf(oi), false);

    QWidget *globals = Page(FNavigator, QStringLiteral("tsGlobals"), QStringLiteral("Globals"));
    Stack(globals,
          {Panel(globals, QStringLiteral("pnlGlobalsFilter"), 24),
           Tree(globals, QStringLiteral("GlobalsListView"), QStringLiteral("Globals"))});
    QWidget *routines = Page(FNavigator, QStringLiteral("tsRoutinesList"), QStringLiteral("Routines"));
    Stack(routines,
          {Panel(routines, QStringLiteral("pnlRoutinesFilter"), 24),
           Tree(routines, QStringLiteral("RoutinesListView"), QStringLiteral("Routines"))});
    QWidget *project = Page(FNavigator, QStringLiteral("tsProject"), QStringLiteral("Project"));
    Stack(project, {Tree(project, QStringLiteral("treeProject"), QStringLiteral("Project"))});

    QWidget *csps = Page(FNavigator, QStringLiteral("tsCSPs"), QStringLiteral("CSP"));
    // The CSP area puts its filter on this panel.
    QWidget *cspFilter = Panel(csps, QStringLiteral("pnlCSPFilter"), 24);
    cspFilter->hide();
    auto *sub = new QTabWidget(csps);
    sub->setObjectName(QStringLiteral("SubPageCSPList"));
    sub->setAccessibleName(QStringLiteral("CSP views"));
    sub->addTab(Tree(sub, QStringLiteral("treeCSPs"), QStringLiteral("CSP tree")), QStringLiteral("CSP Tree"));
    sub->addTab(Tree(sub, QStringLiteral("CSPListTreeView"), QStringLiteral("CSP list")), QStringLiteral("CSP List"));
    Stack(csps, {cspFilter, sub});
}

void TMainForm::CreateEditorPages(QSplitter *splitter)
{
    FEditorPages = new QTabWidget(splitter);
    FEditorPages->setObjectName(QStringLiteral("PC"));
    FEditorPages->setAccessibleName(QStringLiteral("Editor pages"));
    // The class and member pages are the class editor's; the window adds the pages of the
    // designer, the project, the globals, routines and CSP files.
    FClassEditor = new TClassEditor(FEditorPages, &FConnection, this);
    // The pages' controls do not hold the window larger than the user (or the first placement)
    // makes it.
    FEditorPages->setMinimumSize(1, 1);
    const struct
    {
        const char *name;
        const char *caption;
        int tag;
    } pages[] = {
        {"tsDesign", "Design", 0},
        {"DFMSheet", "DFM Code", -1},
        {"tsProjOptions", "Project Options", 100},
        {"tsGlobalView", "View Global", 200},
        {"tsRoutinesView", "View Routines", 300},
        {"tsCSPsView", "View CSPs", 400},
    };
    for (const auto &p : pages)
        Page(FEditorPages, QString::fromLatin1(p.name), QString::fromLatin1(p.caption), p.tag);

    // The Design page gets its designed form from the Design area (TDesignArea).
    // The "View Global" page gets its viewer from the globals area (TGlobalsArea).
    auto *routines = new QTabWidget(EditorPage(QStringLiteral("tsRoutinesView")));
    routines->setObjectName(QStringLiteral("RoutinesControl"));
    routines->setAccessibleName(QStringLiteral("Open routines"));
    Stack(EditorPage(QStringLiteral("tsRoutinesView")), {routines});
    auto *csps = new QTabWidget(EditorPage(QStringLiteral("tsCSPsView")));
    csps->setObjectName(QStringLiteral("CSPControls"));
    csps->setAccessibleName(QStringLiteral("Open CSP pages"));
    Stack(EditorPage(QStringLiteral("tsCSPsView")), {csps});
}

void TMainForm::CreateStatusBar()
{
    FStatusBar = new TStatusBarPanels(this);
    FStatusBar->setObjectName(QStringLiteral("STB"));
    const auto text = [](int width, bool bevel, const QString &t = {}, Qt::Alignment a = Qt::AlignLeft,
                         const QString &hint = {}) {
        TStatusPanelDef def;
        def.Width = width;
        def.Bevel = bevel;
        def.Text = t;
        def.Alignment = a | Qt::AlignVCenter;
        def.Hint = hint;
        return def;
    };
    FStatusBar->AddPanel(text(350, false));
    TStatusPanelDef gauge = text(150, true, {}, Qt::AlignHCenter);
    gauge.Style = TStatusPanelStyle::Gauge;
    gauge.Enabled = false;
    FStatusBar->AddPanel(gauge);
    TStatusPanelDef spacer = text(5, false);
    spacer.Enabled = false;
    FStatusBar->AddPanel(spacer);
    FStatusBar->AddPanel(text(38, true, QStringLiteral(" CAPS ")));
    FStatusBar->AddPanel(text(34, true, QStringLiteral(" NUM ")));
    FStatusBar->AddPanel(text(25, true, QStringLiteral(" RO "), Qt::AlignHCenter));
    FStatusBar->AddPanel(text(10, false, {}, Qt::AlignHCenter, QStringLiteral("...")));
    FStatusBar->AddPanel(text(60, true, {}, Qt::AlignHCenter, QStringLiteral("Code lines")));
    FStatusBar->AddPanel(text(50, false));
    FStatusBar->TrackStatusTips(this);
    // The panels keep their widths but never hold the window wider than the user makes it.
    FStatusBar->setMinimumWidth(1);
    FStatusBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TMainForm::CreateToolbars()
{
    FMainToolbar = new QToolBar(QStringLiteral("Main"), this);
    FMainToolbar->setObjectName(QStringLiteral("tlbMain"));
    // Each command below comes alive with the work it runs.
    ToolButton(FMainToolbar, CommandId::tbNew,
               QStringLiteral("New Item|Creates new item, depending on selected node in Class Explorer"));
    ToolButton(FMainToolbar, CommandId::tbDelete,
               QStringLiteral("Remove Item|Removes selected in Class Explorer item"));
    FMainToolbar->addSeparator()->setObjectName(QStringLiteral("ToolbarSep971"));
    ToolButton(FMainToolbar, CommandId::tbOpenProject, QStringLiteral("Open Project|Open project"));
    ToolButton(FMainToolbar, CommandId::tbSave,
               QStringLiteral("Save|Saves current item (class, routine, CSP or project)"));
    ToolButton(FMainToolbar, CommandId::tbSaveAll,
               QStringLiteral("Save All|Saves all modified classes, routines, CSPs and current project (if opened)"));
    ToolButton(FMainToolbar, CommandId::tbCompile,
               QStringLiteral("Compile|Compiles current item (class, routine or all project items)"));
    FMainToolbar->addSeparator()->setObjectName(QStringLiteral("ToolbarSep972"));
    FDocumentationAction = ToolButton(
        FMainToolbar, CommandId::tbShowDocumentation,
        QStringLiteral(
            "Show Class Documentation|Displays documentation for selected item ( HTML viewer must be installed)"));
    HookCommand(CommandId::tbShowDocumentation, [this] { tbShowDocumentationClick(); });
    SetCommandCondition(CommandId::tbShowDocumentation, [this] { return DocumentationClassChosen(); });
    FMainToolbar->addSeparator()->setObjectName(QStringLiteral("ToolbarSep976"));
    ToolButton(FMainToolbar, CommandId::tbRun, QStringLiteral("Run|Executes current project or form"));
    addToolBar(Qt::TopToolBarArea, FMainToolbar);

    FPaletteToolbar = new QToolBar(QStringLiteral("Pallete"), this);
    FPaletteToolbar->setObjectName(QStringLiteral("tlbPallete"));
    // The palette's own widgets fill it (TDesignArea).
    addToolBar(Qt::TopToolBarArea, FPaletteToolbar);

    FNavigationToolbar = new QToolBar(QStringLiteral("Navigation"), this);
    FNavigationToolbar->setObjectName(QStringLiteral("tlbNavigation"));
    FLabelsList = new TLookUpComboBox(FNavigationToolbar);
    FLabelsList->setObjectName(QStringLiteral("cbLabelsList"));
    FLabelsList->setToolTip(QStringLiteral("Go to"));
    FLabelsList->setAccessibleName(QStringLiteral("Go to"));
    FLabelsList->setFixedWidth(161);
    FNavigationToolbar->addWidget(FLabelsList);
    ToolButton(FNavigationToolbar, CommandId::tbViewOther, QStringLiteral("View 'Other'"));
    ToolButton(FNavigationToolbar, CommandId::btJumpNextBrance, QStringLiteral("Jump to matching brace/parenthesis"));
    addToolBar(Qt::TopToolBarArea, FNavigationToolbar);
    // The button a too short tool bar shows for the tools that do not fit is named for its bar.
    for (QToolBar *bar : {FMainToolbar, FPaletteToolbar, FNavigationToolbar})
        if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(QStringLiteral("More of %1").arg(bar->windowTitle()));
    // The tool buttons are commands of their own: an area gives each its work per page.
    for (QToolBar *bar : {FMainToolbar, FPaletteToolbar, FNavigationToolbar})
        for (QAction *action : bar->actions())
            if (!action->isSeparator() && !action->objectName().isEmpty()
                && !bar->widgetForAction(action)->inherits("QComboBox"))
                FCommands->Register(action);
}

void TMainForm::ApplyToolbarDefaults()
{
    TToolbarPlace main;
    main.Row = 0;
    main.Position = 0;
    TToolbarPlace palette;
    palette.Row = 1;
    palette.Position = 0;
    TToolbarPlace navigation;
    navigation.Row = 0;
    navigation.Position = 251;
    FToolbarLayout->Restore({{QStringLiteral("tlbMain"), main},
                             {QStringLiteral("tlbPallete"), palette},
                             {QStringLiteral("tlbNavigation"), navigation}});
}

void TMainForm::SaveToolbars()
{
    if (FToolbarLayout) {
        FToolbarLayout->SaveAll();
        FToolbarSettings->sync();
    }
}

QWidget *TMainForm::EditorPage(const QString &name) const
{
    for (int i = 0; i < FEditorPages->count(); ++i)
        if (FEditorPages->widget(i)->objectName() == name)
            return FEditorPages->widget(i);
    return nullptr;
}

int TMainForm::PageTag(const QWidget *page) { return page ? page->property(kTagProperty).toInt() : 0; }

void TMainForm::NavigatorPageChanged()
{
    const QWidget *shown = FNavigator->currentWidget();
    const QString page = shown ? shown->objectName() : QString();
    if (FClassPages && FNavigatorPage == QLatin1String("tsClasses") && page != FNavigatorPage)
        FClassPages->LeaveClassesPage();
    FNavigatorPage = page;
    if (!FClassPages)
        return;
    // Each page shows its own editor: the class pages never stay in front of a routine, a global
    // or a CSP page, where typing would go into the class.
    const struct
    {
        const char *navigator, *editor;
        int tag;
    } editors[] = {
        {"tsRoutinesList", "tsRoutinesView", 300},
        {"tsGlobals", "tsGlobalView", 200},
        {"tsCSPs", "tsCSPsView", 400},
    };
    for (const auto &e : editors)
        if (page == QLatin1String(e.navigator)) {
            ShowPagesByTag(e.tag);
            FEditorPages->setCurrentWidget(EditorPage(QString::fromLatin1(e.editor)));
            // Entering the page's editor compares its document with the server.
            if (isVisible())
                FCommands->Run([this] { CheckServerChanges(); });
            return;
        }
    // Back on the classes: the pages of the selected node, on the page left last.
    if (page == QLatin1String("tsClasses"))
        FClassPages->EnterClassesPage();
}

void TMainForm::ShowPagesByTag(int tag)
{
    if (FClassPages)
        FClassPages->ShowPagesByTag(tag);
    else
        FClassEditor->ShowPagesByTag(tag, nullptr);
}

QStringList TMainForm::VisibleEditorPages() const
{
    QStringList names;
    for (int i = 0; i < FEditorPages->count(); ++i)
        if (FEditorPages->isTabVisible(i))
            names << FEditorPages->widget(i)->objectName();
    return names;
}

// ---------------------------------------------------------------- server facts

bool TMainForm::HasProjectClass()
{
    if (FWorkspace->Facts().HasFormSupportClass())
        return true;
    ShowMessageDialog(QStringLiteral("Could not find %Library.TLProject class that is required for %1 to work "
                                     "correctly. Please, install and compile %Library.TLProject class in "
                                     "%CACHELIB namespace.")
                          .arg(QString::fromLatin1(ProductTitle)),
                      QMessageBox::Ok, TMsgDlgType::mtInformation);
    return false;
}

int TMainForm::ReadServerMajorVersion()
{
    // The server facts ask once per logon; both versions come from that one answer.
    const int major = FWorkspace->ReadServerMajorVersion();
    ConfigureEditorPages();
    return major;
}

void TMainForm::ReadEditorSettings()
{
    FEditorSettings.CodeComplete = FSettings.ReadValue(QStringLiteral("CodeComplete")).toBool();
    FEditorSettings.CodeCompleteDelay = FSettings.ReadValue(QStringLiteral("CodeCompleteTimeOut")).toInt();
    FEditorSettings.GlobalViewerFontName = FSettings.ReadValue(QStringLiteral("GlobalViewerFontName")).toString();
    bool numeric = false;
    const int size = FSettings.ReadValue(QStringLiteral("GlobalViewerFontSize")).toString().toInt(&numeric);
    FEditorSettings.GlobalViewerFontSize = numeric ? size : 10;
    FEditorSettings.GlobalViewerFontCharSet = FSettings.ReadValue(QStringLiteral("GlobalViewerFontCharSet")).toInt();
    const TGlobalViewerLimits limits = TGlobalViewerLimits::Read();
    FEditorSettings.FetchTimes = limits.FetchTimes;
    FEditorSettings.MaxLen = limits.MaxLen;
    // The highlighters take their colours from the settings again.
    if (!FObjectScriptLexer)
        FObjectScriptLexer = new TObjectScriptLexer(this);
    if (!FBasicLexer)
        FBasicLexer = new TBasicLexer(this);
    FObjectScriptLexer->ReadColours();
    FBasicLexer->ReadColours();
    if (FSearch)
        FSearch->ApplyEditorOptionsToAll();
    if (FGlobals)
        FGlobals->ApplyViewerSettings(FEditorSettings.FetchTimes, FEditorSettings.MaxLen,
                                      FEditorSettings.GlobalViewerFontName, FEditorSettings.GlobalViewerFontSize);
}

void TMainForm::ReadCSPRoot()
{
    FCSPRoot = FSettings.ReadValue(QStringLiteral("CSPRoot")).toString();
    // Only the web server's port is used; the namespace and its default application add nothing
    // to a root without a path, so they are not asked for.
    if (FCSPRoot.isEmpty() && FConnection.Active())
        FCSPRoot = FWorkspace->Facts().WebRoot().toString();
}

// ---------------------------------------------------------------- title and placement

QString TMainForm::GetTitleText() const
{
    const QString server = TServerInfo(FConnection).ServerName();
    // One pass over the pattern: a '%' in the namespace ("%SYS") is not read as a placeholder.
    return QStringLiteral("[%1,%2] %3")
        .arg(server, ToUnicode(FConnection.NameSpace()), QString::fromLatin1(ProductTitle));
}

int TMainForm::StateCode(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!FShownOnce && !event->spontaneous()) {
        FShownOnce = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TMainForm::FormShow()
{
    FEditorPages->hide();
    FNavigator->setTabVisible(FNavigator->indexOf(findChild<QWidget *>(QStringLiteral("tsProject"))), false);
    // Message boxes and the task bar carry the window's title from now on.
    QGuiApplication::setApplicationDisplayName(windowTitle());
    if (FConnection.Active())
        ReadServerMajorVersion();
    FConnectTimer->start();

    ReadEditorSettings();
    const bool mainOn = FSettings.ReadValue(QStringLiteral("Main"), kToolbarsKey).toInt() != 0;
    FMainToolbarAction->setChecked(mainOn);
    FMainToolbar->setVisible(mainOn);
    FPaletteToolbarAction->setChecked(FSettings.ReadValue(QStringLiteral("Palette"), kToolbarsKey).toInt() != 0);
    ShowPagesByTag(0);

    RestorePlacement();
    // A sixth of the window, but always a few lines of output.
    FOutput->SetPaneHeight(qMax(height() / 6 - 25, FOutput->HeightForLines(FirstOutputLines)));
    FNavigationAction->setChecked(FSettings.ReadValue(QStringLiteral("NavigationVisible")).toBool());
    AddReplaceMenuItem(FSearchMenu, 3);
    FCSP->FillFilterHistory();
    FGlobals->SetBitStringAvailable(FWorkspace->Facts().KnownFormSupportClass());
    if (QAction *brace = Command(CommandId::btJumpNextBrance))
        brace->setEnabled(false);
    SetMenuHints();
    UpdateViewMenus();
    emit Shown();
    ReadCSPRoot();
    ShowOutputWindow(true);
}

QRect TMainForm::DefaultPlacement()
{
    const auto value = [](const char *name) {
        for (const TRegEntry &entry : TVRegistry::DefaultEntries())
            if (entry.Matches(QString::fromLatin1(name), kPlacementKey))
                return entry.DefaultValue.toInt();
        return 0;
    };
    return QRect(value("Left"), value("Top"), value("Width"), value("Height"));
}

QRect TMainForm::FirstPlacement(const QRect &available)
{
    if (!available.isValid())
        return QRect(0, 0, 1024, 720);
    // Most of the screen, centred, with the desktop's panels left free.
    const QSize size(available.width() * 4 / 5, available.height() * 4 / 5);
    return QRect(available.topLeft()
                     + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2),
                 size);
}

void TMainForm::RestorePlacement()
{
    const auto read = [this](const char *name) {
        return FSettings.ReadValue(QString::fromLatin1(name), kPlacementKey).toInt();
    };
    FStoredPlacement = QRect(read("Left"), read("Top"), read("Width"), read("Height"));
    // The settings hold their table's defaults until the window is closed once: a small window
    // in a corner of today's screens. The first start takes a placement that fits the screen.
    if (FStoredPlacement.width() <= 0 || FStoredPlacement.height() <= 0 || FStoredPlacement == DefaultPlacement())
        FStoredPlacement = FirstPlacement(screen() ? screen()->availableGeometry() : QRect());
    move(FStoredPlacement.topLeft());
    resize(FStoredPlacement.size());
    // A window that was minimised at closing comes back in its normal state: a program that
    // starts as an icon looks to the user as if it had not started.
    if (read("WindowState") == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------- closing

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    // The toolbars are read while the window still shows them; a hidden window has no rows.
    SaveToolbars();
    // Closed while a command still prints: the rest of its output has nowhere to go.
    if (FConnection.IsBusy())
        FOutput->DiscardMessages(true);
    event->accept();
    QMainWindow::closeEvent(event);
    emit Closed();
}

bool TMainForm::FormClose()
{
    if (!FConnection.Active()) {
        const bool unsaved = FDocuments->AnyUnsaved();
        // Nothing to lose: the window goes at once and, without a server to ask, stores nothing.
        if (!unsaved)
            return true;
        // Unsaved work is not thrown away because the line dropped: offer to reconnect first.
        const int answer = ShowMessageDialog(
            QStringLiteral("The connection to the server is not active and there are unsaved changes.\n"
                           "Reconnect to save them?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, TMsgDlgType::mtConfirmation);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes) {
            miReconnectClick();
            if (!FConnection.Active())
                return false;
        }
        if (!FConnection.Active())
            return true; // the user chose to discard
    }
    // Every editor is asked, whatever the answers before; one Cancel keeps the window open.
    if (!FDocuments->AskClose())
        return false;
    StorePlacement();
    return true;
}

void TMainForm::StorePlacement()
{
    if (StateCode(windowState()) == 0)
        FStoredPlacement = QRect(pos(), size());
    FSettings.WriteValue(QStringLiteral("WindowState"), StateCode(windowState()), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Left"), FStoredPlacement.left(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Top"), FStoredPlacement.top(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Width"), FStoredPlacement.width(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Height"), FStoredPlacement.height(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("NavigationVisible"), FNavigationAction->isChecked());
}

// ---------------------------------------------------------------- output window

void TMainForm::ShowOutputWindow(bool show) { FOutput->ShowOutput(show); }

void TMainForm::miOutputWindowClick()
{
    // The menu item has toggled its own check mark already: its state is the wish.
    ShowOutputWindow(FOutputWindowAction->isChecked());
    if (FOutput->OutputShown() && FOutput->OutputHeight() > 1)
        FOutput->SetPaneHeight(FOutput->OutputHeight());
}

void TMainForm::ExecuteTerminalCommand(const QString &commandLine)
{
    QString serverError;
    try {
        // A value is not an answer here: the answer of a terminal command is its output, and
        // anything else the server answers is its error ("<DIVIDE>...").
        const QByteArray answer = FConnection.ExecuteTerminalRaw(FromUnicode(commandLine));
        if (!answer.isEmpty())
            serverError = ToUnicode(answer);
    } catch (const ECacheObjectError &e) {
        serverError = e.message();
    } catch (...) {
        FOutput->FlushMessages();
        ShowErrorOf(std::current_exception());
        return;
    }
    // The output that is still gathered, then the error after it, as the terminal shows them.
    if (!serverError.isEmpty()) {
        FOutput->ShowOutput(true);
        FOutput->AddMessages({serverError});
    }
    FOutput->FlushMessages();
}

void TMainForm::ShowErrorOf(std::exception_ptr error)
{
    // The user's and the server's errors become a plain message box and the program goes on;
    // anything else is the crash handler's.
    if (!TKestrinApplication::ShowUserException(error))
        std::rethrow_exception(error);
}

void TMainForm::ProgressBegin() { FStatusBar->ProgressBegin(); }

void TMainForm::ProgressSet(int position) { FStatusBar->ProgressSet(position); }

void TMainForm::ProgressEnd() { FStatusBar->ProgressEnd(); }

void TMainForm::ClearMessages() { FOutput->ClearMessages(FOutput->Messages()); }

void TMainForm::AddMessages(const QStringList &lines)
{
    FOutput->FlushMessages();
    FOutput->AddMessages(lines);
    FOutput->FlushMessages();
}

void TMainForm::ShowMessagesPage()
{
    ShowOutputWindow(true);
    FOutput->Pages()->setCurrentIndex(0);
}

int TMainForm::RunModal(QDialog &dialog) { return dialog.exec(); }

// ---------------------------------------------------------------- code editors and search

QAction *TMainForm::PopupAction(const char *name, const QString &text, const std::function<void()> &work)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, work] { FCommands->Run(work); });
    return action;
}

void TMainForm::ShowImportMessages(const QStringList &lines)
{
    QListWidget *list = FOutput->Import();
    list->clear();
    list->addItems(lines);
    if (list->count() > 0) {
        ShowOutputWindow(true);
        FOutput->Pages()->setCurrentWidget(list);
    }
}

// ---------------------------------------------------------------- the window's dialogs

int TMainForm::AskForEachItem(const QString &question)
{
    if (!FOverwrite) {
        FOverwrite = new TOverwriteForm(this);
        FOverwrite->hide();
    }
    switch (FOverwrite->Ask(QString::fromLatin1(ProductTitle), question,
                            [this](QDialog *dialog) { return RunModal(*dialog); })) {
    case OverwriteAnswer::Yes:
        return 0;
    case OverwriteAnswer::YesToAll:
        return 1;
    case OverwriteAnswer::No:
        return 2;
    default:
        return 3;
    }
}

void TMainForm::OpenUrl(const QUrl &url)
{
    // Nothing else would show that no browser came up.
    if (!ShellOpen(url.toString(QUrl::FullyEncoded)))
        ShowMessageDialog(QStringLiteral("No web browser could be started to show %1").arg(url.toDisplayString()),
                          QMessageBox::Ok, TMsgDlgType::mtWarning);
}

void TMainForm::ShowCompileOptions(QWidget *parent)
{
    TCompileOptionsForm options(FSettings, parent);
    RunModal(options);
}

// ---------------------------------------------------------------- navigator pages

TNavigatorPage TMainForm::CurrentPage() const { return CommandContext().Page; }

QWidget *TMainForm::NavigatorTab(TNavigatorPage page) const
{
    return FNavigator->findChild<QWidget *>(TCommandTable::TabOfPage(page));
}

void TMainForm::ShowNavigatorPage(TNavigatorPage page)
{
    if (QWidget *tab = NavigatorTab(page))
        FNavigator->setCurrentWidget(tab);
}

void TMainForm::SetNavigatorTabVisible(TNavigatorPage page, bool visible)
{
    if (QWidget *tab = NavigatorTab(page))
        FNavigator->setTabVisible(FNavigator->indexOf(tab), visible);
}

// ---------------------------------------------------------------- shared routines

bool TMainForm::IsIdentChar(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == u'%' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString TMainForm::StripLastDotPart(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.left(dot);
}

// ---------------------------------------------------------------- the Classes page

void TMainForm::SetClassesPage(QWidget *content)
{
    QWidget *page = ClassesPage();
    QLayout *layout = page->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget())
            delete old;
        delete item;
    }
    content->setParent(page);
    layout->addWidget(content);
}

QWidget *TMainForm::ClassesPage() const { return FNavigator->widget(0); }

// ---------------------------------------------------------------- timers, reconnect, About

void TMainForm::TimerFirstRunTimer()
{
    FTimerFirstRun->stop();
    try {
        FExplorer->FirstRun();
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
    FEditorPages->show();
    // The first class is shown selected: the commands follow it as they follow a click.
    UpdateCommands();
}

void TMainForm::RxTimerEvent1Timer()
{
    // A keep-alive between requests only: never inside one that is running (a handler called
    // during a request may reach here through the event loop).
    if (!FConnection.Active() || FConnection.IsBusy())
        return;
    try {
        FConnection.GetValueRaw("$H");
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

void TMainForm::miReconnectClick()
{
    if (!ShowConnectionDialog || !Reconnect)
        return;
    for (;;) {
        if (!ShowConnectionDialog()) {
            if (FConnection.Active())
                HasProjectClass();
            return;
        }
        // Where the work on screen came from, and whether it can still be saved there.
        const QString fromServer =
            FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress();
        const qint32 fromPort = FConnection.ServerPort();
        const QByteArray fromNameSpace = FConnection.NameSpace();
        const QString fromTitle = GetTitleText();
        const bool fromGone = !FConnection.Active();
        if (!fromGone) {
            // The open project is closed first, asked about and saved into the namespace it came
            // from; then the rest of the unsaved work is offered for saving. A Cancel ends the
            // command and keeps the connection as it is.
            if (FProjects->GetProject()) {
                bool closed = false;
                FCommands->Run([this, &closed] { closed = FProjects->CloseProject(); });
                if (!closed)
                    return;
            }
            if (!FDocuments->AskClose())
                return;
        } else {
            // Nothing can be saved on a connection that is gone: the classes keep their changes
            // (the pages' edits applied) and are offered for saving once connected again; the
            // open project is kept or closed by where the new connection leads.
            FClassPages->ApplyChanges();
            if (!FDocuments->AskClose(
                    [](TDocumentKind kind) { return kind != TDocumentKind::Class && kind != TDocumentKind::Project; }))
                return;
        }
        try {
            if (!Reconnect())
                continue;
            const QString toServer =
                FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress();
            const bool samePlace = toServer.compare(fromServer, Qt::CaseInsensitive) == 0
                && FConnection.ServerPort() == fromPort && FConnection.NameSpace().toUpper() == fromNameSpace.toUpper();
            ReadServerMajorVersion();
            HasProjectClass();
            if (fromGone && FProjects->GetProject() && !samePlace) {
                // A project never goes into a namespace it was not opened from unless the user
                // saves it there by name.
                const TTolvanProject *project = FProjects->GetProject();
                const QString name = ToUnicode(project->Name);
                const bool modified = project->Modified;
                FProjects->DropProject();
                if (modified)
                    ShowMessageDialog(QStringLiteral("Project '%1' of %2 was closed without saving: the connection "
                                                     "to its namespace was lost.")
                                          .arg(name, fromTitle),
                                      QMessageBox::Ok, TMsgDlgType::mtWarning);
            }
            // The class list of the namespace now connected.
            const QString toTitle = GetTitleText();
            std::function<TClassExplorer::TAnswer(const QByteArray &)> offer;
            if (fromGone)
                offer = [&](const QByteArray &name) {
                    const QString question = samePlace
                        ? QStringLiteral("Class '%1' was changed before the connection was lost. Do\r\n"
                                         "you want to save changes?")
                              .arg(ToUnicode(name))
                        : QStringLiteral("Class '%1' was changed in %2 before the connection was lost. Do\r\n"
                                         "you want to save it into %3?")
                              .arg(ToUnicode(name), fromTitle, toTitle);
                    return FExplorer->Notifier().askYesNoCancel(question);
                };
            FExplorer->AfterReconnect(offer);
            FGlobals->AfterReconnect(FWorkspace->Facts().KnownFormSupportClass());
            // The routine list and the CSP tree of the namespace now connected.
            if (FRoutines->ListLoaded())
                FRoutines->LoadRoutinesList();
            if (FCSP->TreeLoaded())
                FCSP->LoadCSPTree();
            FCSP->FillFilterHistory();
            SetCaption(GetTitleText());
        } catch (...) {
            ShowErrorOf(std::current_exception());
        }
        return;
    }
}

bool TMainForm::DocumentationClassChosen() const
{
    if (!FClassPages)
        return false;
    const std::optional<TClassPagesArea::TSelection> selection = FClassPages->Selection();
    return selection && !selection->ClassName.isEmpty();
}

void TMainForm::tbShowDocumentationClick()
{
    const std::optional<TClassPagesArea::TSelection> selection = FClassPages->Selection();
    if (!selection || selection->ClassName.isEmpty())
        return;
    try {
        OpenUrl(TServerInfo::DocumentationUrl(TServerInfo(FConnection).ServerName(), FWorkspace->Facts().WebPort(),
                                              ToUnicode(FConnection.NameSpace()), selection->ClassName,
                                              selection->Member));
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

void TMainForm::SetCaption(const QString &caption)
{
    // The desktop adds the application's display name to a title that does not end with it:
    // the name goes first, so that the new caption replaces the old one instead of gaining it
    // as a suffix.
    QGuiApplication::setApplicationDisplayName(caption);
    setWindowTitle(caption);
}

void TMainForm::miAboutClick()
{
    TAboutForm about(this);
    RunModal(about);
}
