#include "mainwindow/mainform.h"

#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/tolvanerror.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/objectlocks.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "mainwindow/aboutform.h"
#include "mainwindow/designform.h"
#include "mainwindow/filtercontrol.h"
#include "mainwindow/findrec.h"
#include "mainwindow/formdesigner.h"
#include "mainwindow/historycombo.h"
#include "mainwindow/lookupcombo.h"
#include "mainwindow/objectinspector.h"
#include "mainwindow/reportdesigner.h"
#include "platform/codepage.h"
#include "platform/gui/applicationhandler.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"
#include "platform/gui/toolbarlayout.h"
#include "platform/settingsfile.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kPlacementKey = QStringLiteral("MainWindow");
const QString kToolbarsKey = QStringLiteral("Toolbars");
const char *const kTagProperty = "Tag";

QWidget *Page(QTabWidget *owner, const QString &name, const QString &caption, int tag = 0)
{
    auto *page = new QWidget(owner);
    page->setObjectName(name);
    page->setProperty(kTagProperty, tag);
    owner->addTab(page, caption);
    return page;
}

QTreeWidget *Tree(QWidget *parent, const QString &name)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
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
QAction *ToolButton(QToolBar *bar, const QString &name, const QString &hint, bool enabled)
{
    const qsizetype bar_ = hint.indexOf(QLatin1Char('|'));
    auto *action = bar->addAction(bar_ < 0 ? hint : hint.left(bar_));
    action->setObjectName(name);
    action->setToolTip(bar_ < 0 ? hint : hint.left(bar_));
    action->setStatusTip(bar_ < 0 ? QString() : hint.mid(bar_ + 1));
    action->setEnabled(enabled);
    return action;
}

} // namespace

TMainForm::TMainForm(TMConnect &connection, TVRegistry &settings, QWidget *parent)
    : QMainWindow(parent), FConnection(connection), FSettings(settings)
{
    setObjectName(QStringLiteral("MainForm"));
    ShowAboutBox = [](QWidget *about) { static_cast<QDialog *>(about)->exec(); };
    OpenUrl = [](const QString &url) { ShellOpen(url); };
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The tree view follows the explorer: it goes before the explorer does.
    delete FClassPanel;
    FClassPanel = nullptr;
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
    hsplitter->addWidget(CreateBottom());
    hsplitter->setStretchFactor(0, 1);
    Stack(central, {hsplitter});
    setCentralWidget(central);
    CreateToolbars();

    FReportDesigner = new TReportDesigner(this);
    FFormDesigner = new TFormDesigner(this);
    // The window's first place; the stored placement replaces it when shown.
    move(265, 8);
    FDesignForm = new TDesignForm;
    if (auto *box = findChild<QScrollArea *>(QStringLiteral("DesignBox")))
        box->setWidget(FDesignForm);
    FFormDesigner->SetDesignedForm(FDesignForm);
    FFormDesigner->SetActive(true);
    FObjectInspector->OnChange = [this](const QString &property, bool longString) {
        if (TObjectInspector::MarksModified(property, longString))
            FFormDesigner->SetModified(true);
    };

    FFindRec = std::make_unique<TFindRec>();
    FToolbarSettings = OpenSettingsFile();
    FToolbarLayout = std::make_unique<TToolbarLayout>(this, *FToolbarSettings, kToolbarsKey);
    ApplyToolbarDefaults();
    tlbPallete->hide();

    TimerFirstRun = new QTimer(this);
    TimerFirstRun->setObjectName(QStringLiteral("TimerFirstRun"));
    TimerFirstRun->setInterval(1000);
    connect(TimerFirstRun, &QTimer::timeout, this, &TMainForm::TimerFirstRunTimer);
    ConnectTimer = new QTimer(this);
    ConnectTimer->setObjectName(QStringLiteral("ConnectTimer"));
    ConnectTimer->setInterval(60000);
    connect(ConnectTimer, &QTimer::timeout, this, &TMainForm::RxTimerEvent1Timer);
    tmControlFocus = new QTimer(this);
    tmControlFocus->setObjectName(QStringLiteral("tmControlFocus"));
    tmControlFocus->setSingleShot(true);

    WireClassExplorer();
    pcClasses->setCurrentIndex(0);
    PC->setCurrentWidget(EditorPage(QStringLiteral("tsClass")));
    if (FConnection.Active()) {
        FHasProjectClass = HasProjectClass();
        FServerAddress = FConnection.ServerAddress();
    }
    // The first-run timer is counted from the window's creation, as the class list waits for
    // the window to be up.
    TimerFirstRun->start();
}

void TMainForm::CreateMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    miReconnect = file->addAction(QStringLiteral("&Переподключиться..."), this, &TMainForm::miReconnectClick);
    miReconnect->setObjectName(QStringLiteral("miReconnect"));
    file->addSeparator();
    miExit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    miExit->setObjectName(QStringLiteral("miExit"));

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    miMainToolbar = view->addAction(QStringLiteral("Main"));
    miMainToolbar->setObjectName(QStringLiteral("miMainToolbar"));
    miMainToolbar->setCheckable(true);
    connect(miMainToolbar, &QAction::toggled, this, [this](bool on) {
        tlbMain->setVisible(on);
        FSettings.WriteValue(QStringLiteral("Main"), on ? 1 : 0, kToolbarsKey);
    });
    miPaletteToolbar = view->addAction(QStringLiteral("Component Palette"));
    miPaletteToolbar->setObjectName(QStringLiteral("miPaletteToolbar"));
    miPaletteToolbar->setCheckable(true);
    miNavigation = view->addAction(QStringLiteral("Navigation"));
    miNavigation->setObjectName(QStringLiteral("miNavigation"));
    miNavigation->setCheckable(true);
    connect(miNavigation, &QAction::toggled, this, [this](bool on) {
        if (pcClasses)
            pcClasses->setVisible(on);
    });
    miOutputWindow = view->addAction(QStringLiteral("Output Window"), this, &TMainForm::miOutputWindowClick);
    miOutputWindow->setObjectName(QStringLiteral("miOutputWindow"));
    miOutputWindow->setCheckable(true);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    auto *doc = help->addAction(QStringLiteral("Показать документ класса..."), this,
                                &TMainForm::tbShowDocumentationClick);
    doc->setObjectName(QStringLiteral("miShowDocumentation"));
    miAbout = help->addAction(QStringLiteral("&О программе..."), this, &TMainForm::miAboutClick);
    miAbout->setObjectName(QStringLiteral("miAbout"));
}

void TMainForm::CreateNavigator(QSplitter *splitter)
{
    pcClasses = new QTabWidget(splitter);
    pcClasses->setObjectName(QStringLiteral("pcClasses"));
    QWidget *classes = Page(pcClasses, QStringLiteral("tsClasses"), QStringLiteral("Classes"));
    Stack(classes, {CreateClassExplorer(classes)});

    QWidget *oi = Page(pcClasses, QStringLiteral("tsOI"), QStringLiteral("Object Inspector"));
    auto *tc = new QTabWidget(oi);
    tc->setObjectName(QStringLiteral("tcObjectInspector"));
    FObjectInspector = new TObjectInspector(tc);
    tc->addTab(FObjectInspector, QStringLiteral("Properties"));
    QWidget *description = Panel(oi, QStringLiteral("pnlDescription"), 66);
    description->hide();
    Stack(oi, {tc, description});
    pcClasses->setTabVisible(pcClasses->indexOf(oi), false);

    QWidget *globals = Page(pcClasses, QStringLiteral("tsGlobals"), QStringLiteral("Globals"));
    Stack(globals, {Panel(globals, QStringLiteral("pnlGlobalsFilter"), 24),
                    Tree(globals, QStringLiteral("GlobalsListView"))});
    QWidget *routines = Page(pcClasses, QStringLiteral("tsRoutinesList"), QStringLiteral("Routines"));
    Stack(routines, {Panel(routines, QStringLiteral("pnlRoutinesFilter"), 24),
                     Tree(routines, QStringLiteral("RoutinesListView"))});
    QWidget *project = Page(pcClasses, QStringLiteral("tsProject"), QStringLiteral("Project"));
    Stack(project, {Tree(project, QStringLiteral("treeProject"))});

    QWidget *csps = Page(pcClasses, QStringLiteral("tsCSPs"), QStringLiteral("CSP"));
    QWidget *cspFilter = Panel(csps, QStringLiteral("pnlCSPFilter"), 24);
    CSPListFilter = new TFilterControl(this, cspFilter, 150);
    cspFilter->hide();
    auto *sub = new QTabWidget(csps);
    sub->setObjectName(QStringLiteral("SubPageCSPList"));
    sub->addTab(Tree(sub, QStringLiteral("treeCSPs")), QStringLiteral("CSP Tree"));
    sub->addTab(Tree(sub, QStringLiteral("CSPListTreeView")), QStringLiteral("CSP List"));
    Stack(csps, {cspFilter, sub});
}

void TMainForm::CreateEditorPages(QSplitter *splitter)
{
    PC = new QTabWidget(splitter);
    PC->setObjectName(QStringLiteral("PC"));
    const struct {
        const char *name;
        const char *caption;
        int tag;
    } pages[] = {
        {"tsClass", "Basic", 0},         {"tsClassIndex", "Index", 0},
        {"tsClassForeignKeys", "Foreign Keys", 0}, {"tsProjections", "Projections", 0},
        {"ClassSQLSheet", "SQL", 0},     {"shStorage", "Storage", 0},
        {"tsDesign", "Design", 0},       {"tsXData", "Basic", 0},
        {"tsProperty", "Basic", 1},      {"PSQLSheet", "SQL", 1},
        {"tsMethod", "Basic", 2},        {"tsMethodCode", "Code", 2},
        {"tsParameter", "Basic", 3},     {"tsQuery", "Basic", 4},
        {"QTextSheet", "Query Text", 4}, {"PropsSheet", "Properties", 10},
        {"MethodsSheet", "Methods", 11}, {"ParametersSheet", "Parameters", 12},
        {"QueriesSheet", "Queries", 13}, {"DFMSheet", "DFM Code", -1},
        {"tsProjOptions", "Project Options", 100}, {"tsGlobalView", "View Global", 200},
        {"tsRoutinesView", "View Routines", 300},  {"tsCSPsView", "View CSPs", 400},
    };
    for (const auto &p : pages)
        Page(PC, QString::fromLatin1(p.name), QString::fromLatin1(p.caption), p.tag);

    QWidget *design = EditorPage(QStringLiteral("tsDesign"));
    auto *box = new QScrollArea(design);
    box->setObjectName(QStringLiteral("DesignBox"));
    Stack(design, {box});
    QWidget *global = EditorPage(QStringLiteral("tsGlobalView"));
    auto *values = new QTabWidget(global);
    values->setObjectName(QStringLiteral("GlobalValuePages"));
    for (const char *caption : {"As String", "As list", "As Bit String"})
        values->addTab(new QWidget(values), QString::fromLatin1(caption));
    Stack(global, {Tree(global, QStringLiteral("GlobalTreeView")), values});
    auto *routines = new QTabWidget(EditorPage(QStringLiteral("tsRoutinesView")));
    routines->setObjectName(QStringLiteral("RoutinesControl"));
    Stack(EditorPage(QStringLiteral("tsRoutinesView")), {routines});
    auto *csps = new QTabWidget(EditorPage(QStringLiteral("tsCSPsView")));
    csps->setObjectName(QStringLiteral("CSPControls"));
    Stack(EditorPage(QStringLiteral("tsCSPsView")), {csps});
}

QWidget *TMainForm::CreateBottom()
{
    auto *panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    EditTerminalCommand = new QComboBox(panel2);
    EditTerminalCommand->setObjectName(QStringLiteral("EditTerminalCommand"));
    EditTerminalCommand->setEditable(true);
    EditTerminalCommand->setInsertPolicy(QComboBox::NoInsert);
    EditTerminalCommand->installEventFilter(this);

    BottomDockPanel1 = new QWidget(panel2);
    BottomDockPanel1->setObjectName(QStringLiteral("BottomDockPanel1"));
    BottomDockPanel = new QWidget(BottomDockPanel1);
    BottomDockPanel->setObjectName(QStringLiteral("BottomDockPanel"));
    pcOutput = new QTabWidget(BottomDockPanel);
    pcOutput->setObjectName(QStringLiteral("pcOutput"));
    MessagesLB = new QListWidget(pcOutput);
    MessagesLB->setObjectName(QStringLiteral("MessagesLB"));
    ImportLB = new QListWidget(pcOutput);
    ImportLB->setObjectName(QStringLiteral("ImportLB"));
    lstMessages = new QTreeWidget(pcOutput);
    lstMessages->setObjectName(QStringLiteral("lstMessages"));
    lstMessages->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Application"), QStringLiteral("Message")});
    lstMessages->setRootIsDecorated(false);
    pcOutput->addTab(MessagesLB, QStringLiteral("Messages"));
    pcOutput->addTab(ImportLB, QStringLiteral("Import"));
    pcOutput->addTab(lstMessages, QStringLiteral("Event Log"));
    Stack(BottomDockPanel, {pcOutput});

    pmMessages = new QMenu(this);
    pmMessages->setObjectName(QStringLiteral("pmMessages"));
    for (QWidget *list : {static_cast<QWidget *>(MessagesLB), static_cast<QWidget *>(ImportLB),
                          static_cast<QWidget *>(lstMessages)}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            pmMessages->setProperty("list", QVariant::fromValue(static_cast<QObject *>(list)));
            pmMessages->popup(list->mapToGlobal(at));
        });
    }
    const auto popupList = [this] { return qobject_cast<QWidget *>(pmMessages->property("list").value<QObject *>()); };
    pmMessages->addAction(QStringLiteral("Скопировать весь текст в буфер"), this,
                          [this, popupList] { CopyAllToClipboard(popupList()); });
    pmMessages->addAction(QStringLiteral("Скопировать строку в буфер"), this,
                          [this, popupList] { CopyLineToClipboard(popupList()); });
    pmMessages->addAction(QStringLiteral("Очистить сообщение"), this,
                          [this, popupList] { ClearMessages(popupList()); });
    // Opening the routine named in a message line is the routine editor's work.
    pmMessages->addAction(QStringLiteral("Просвотреть ресурс"))->setEnabled(false);
    MessagesLB->viewport()->installEventFilter(this);

    CreateStatusBar();
    Stack(BottomDockPanel1, {BottomDockPanel, STB});
    Stack(panel2, {EditTerminalCommand, BottomDockPanel1});
    FPaneHeight = 0;
    ApplyDockHeight();
    return panel2;
}

void TMainForm::CreateStatusBar()
{
    STB = new TStatusBarPanels(BottomDockPanel1);
    STB->setObjectName(QStringLiteral("STB"));
    STB->setFixedHeight(StatusBarHeight);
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
    STB->AddPanel(text(350, false));
    TStatusPanelDef gauge = text(150, true, {}, Qt::AlignHCenter);
    gauge.Style = TStatusPanelStyle::Gauge;
    gauge.Enabled = false;
    STB->AddPanel(gauge);
    TStatusPanelDef spacer = text(5, false);
    spacer.Enabled = false;
    STB->AddPanel(spacer);
    STB->AddPanel(text(38, true, QStringLiteral(" CAPS ")));
    STB->AddPanel(text(34, true, QStringLiteral(" NUM ")));
    STB->AddPanel(text(25, true, QStringLiteral(" RO "), Qt::AlignHCenter));
    STB->AddPanel(text(10, false, {}, Qt::AlignHCenter, QStringLiteral("...")));
    STB->AddPanel(text(60, true, {}, Qt::AlignHCenter, QStringLiteral("Code lines")));
    STB->AddPanel(text(50, false));
    STB->TrackStatusTips(this);
    // The panels keep their widths but never hold the window wider than the user makes it.
    STB->setMinimumWidth(1);
    STB->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TMainForm::CreateToolbars()
{
    tlbMain = new QToolBar(QStringLiteral("Main"), this);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    // Each command below comes alive with the work it runs.
    ToolButton(tlbMain, QStringLiteral("tbNew"),
               QStringLiteral("New Item|Creates new item, depending on selected node in Class Explorer"), false);
    ToolButton(tlbMain, QStringLiteral("tbDelete"), QStringLiteral("Remove Item|Removes selected in Class Explorer item"),
               false);
    tlbMain->addSeparator()->setObjectName(QStringLiteral("ToolbarSep971"));
    ToolButton(tlbMain, QStringLiteral("tbOpenProject"), QStringLiteral("Open Project|Open project"), false);
    ToolButton(tlbMain, QStringLiteral("tbSave"),
               QStringLiteral("Save|Saves current item (class, routine, CSP or project)"), false);
    ToolButton(tlbMain, QStringLiteral("tbSaveAll"),
               QStringLiteral("Save All|Saves all modified classes, routines, CSPs and current project (if opened)"),
               false);
    ToolButton(tlbMain, QStringLiteral("tbCompile"),
               QStringLiteral("Compile|Compiles current item (class, routine or all project items)"), false);
    tlbMain->addSeparator()->setObjectName(QStringLiteral("ToolbarSep972"));
    tbShowDocumentation = ToolButton(
        tlbMain, QStringLiteral("tbShowDocumentation"),
        QStringLiteral(
            "Show Class Documentation|Displays documentation for selected item ( HTML viewer must be installed)"),
        true);
    connect(tbShowDocumentation, &QAction::triggered, this, &TMainForm::tbShowDocumentationClick);
    tlbMain->addSeparator()->setObjectName(QStringLiteral("ToolbarSep976"));
    ToolButton(tlbMain, QStringLiteral("tbRun"), QStringLiteral("Run|Executes current project or form"), false);
    addToolBar(Qt::TopToolBarArea, tlbMain);

    tlbPallete = new QToolBar(QStringLiteral("Pallete"), this);
    tlbPallete->setObjectName(QStringLiteral("tlbPallete"));
    ToolButton(tlbPallete, QStringLiteral("tbCategories"), QStringLiteral("Components categories"), false);
    ToolButton(tlbPallete, QStringLiteral("tbArrow"), QString(), false);
    addToolBar(Qt::TopToolBarArea, tlbPallete);

    tlbNavigation = new QToolBar(QStringLiteral("Navigation"), this);
    tlbNavigation->setObjectName(QStringLiteral("tlbNavigation"));
    cbLabelsList = new TLookUpComboBox(tlbNavigation);
    cbLabelsList->setObjectName(QStringLiteral("cbLabelsList"));
    cbLabelsList->setToolTip(QStringLiteral("Go to"));
    cbLabelsList->setFixedWidth(161);
    tlbNavigation->addWidget(cbLabelsList);
    ToolButton(tlbNavigation, QStringLiteral("tbViewOther"), QStringLiteral("View 'Other'"), false);
    ToolButton(tlbNavigation, QStringLiteral("btJumpNextBrance"), QStringLiteral("Jump to matching brace/parenthesis"),
               false);
    addToolBar(Qt::TopToolBarArea, tlbNavigation);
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

void TMainForm::FillFilterHistories()
{
    CSPListFilter->ClearHistory();
    for (const char *mask : {"*", "*.CSP", "*.CSR", "*.CSP;*.CSR"})
        CSPListFilter->AddToHistory(QString::fromLatin1(mask));
}

QWidget *TMainForm::EditorPage(const QString &name) const
{
    for (int i = 0; i < PC->count(); ++i)
        if (PC->widget(i)->objectName() == name)
            return PC->widget(i);
    return nullptr;
}

int TMainForm::PageTag(const QWidget *page)
{
    return page ? page->property(kTagProperty).toInt() : 0;
}

void TMainForm::ShowPagesByTag(int tag)
{
    for (int i = 0; i < PC->count(); ++i)
        PC->setTabVisible(i, PageTag(PC->widget(i)) == tag);
}

QStringList TMainForm::VisibleEditorPages() const
{
    QStringList names;
    for (int i = 0; i < PC->count(); ++i)
        if (PC->isTabVisible(i))
            names << PC->widget(i)->objectName();
    return names;
}

// ---------------------------------------------------------------- server facts

bool TMainForm::ClassExists(const QByteArray &className)
{
    const QByteArray dictionary = FullClassName("%CompiledClass", FConnection.GetServerVersion());
    const QByteArray name = FullClassName(className, FConnection.GetServerVersion());
    return FConnection.GetValue("##class(" + dictionary + ").%ExistsId(\"" + DoubleQuotes(name) + "\")") == "1";
}

bool TMainForm::HasProjectClass()
{
    if (ClassExists("%TLProject"))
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
    FServerMajorVersion = FConnection.GetServerVersion();
    FExplorer->SetServerMajorVersion(FServerMajorVersion);
    return FServerMajorVersion;
}

void TMainForm::ReadCSPRoot()
{
    FCSPRoot = FSettings.ReadValue(QStringLiteral("CSPRoot")).toString();
    if (!FCSPRoot.isEmpty() || !FConnection.Active())
        return;
    // Only the web server's port is used; the namespace and its default application add nothing
    // to a root without a path, so they are not asked for.
    const QByteArray port = FConnection.GetValue("$get(^%SYS(\"WebServer\",\"Port\"))");
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress());
    bool numeric = false;
    const int number = port.trimmed().toInt(&numeric);
    if (numeric)
        url.setPort(number);
    FCSPRoot = url.toString();
}

// ---------------------------------------------------------------- title and placement

QString TMainForm::GetTitleText() const
{
    const QString server = FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress();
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
    PC->hide();
    pcClasses->setTabVisible(pcClasses->indexOf(findChild<QWidget *>(QStringLiteral("tsProject"))), false);
    // Message boxes and the task bar carry the window's title from now on.
    QGuiApplication::setApplicationDisplayName(windowTitle());
    if (FConnection.Active())
        ReadServerMajorVersion();
    ConnectTimer->start();

    const bool mainOn = FSettings.ReadValue(QStringLiteral("Main"), kToolbarsKey).toInt() != 0;
    miMainToolbar->setChecked(mainOn);
    tlbMain->setVisible(mainOn);
    miPaletteToolbar->setChecked(FSettings.ReadValue(QStringLiteral("Palette"), kToolbarsKey).toInt() != 0);
    ShowPagesByTag(0);

    RestorePlacement();
    FPaneHeight = qMax(0, height() / 6 - 25);
    ApplyDockHeight();
    miNavigation->setChecked(FSettings.ReadValue(QStringLiteral("NavigationVisible")).toBool());
    tmControlFocus->setInterval(50);
    FillFilterHistories();
    emit Shown();
    ReadCSPRoot();
    ShowOutputWindow(true);
}

void TMainForm::RestorePlacement()
{
    const auto read = [this](const char *name) {
        return FSettings.ReadValue(QString::fromLatin1(name), kPlacementKey).toInt();
    };
    FStoredPlacement = QRect(read("Left"), read("Top"), read("Width"), read("Height"));
    move(FStoredPlacement.topLeft());
    resize(FStoredPlacement.size());
    // A window that was minimised at closing comes back in its normal state: a program that
    // starts as an icon looks to the user as if it had not started.
    if (read("WindowState") == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------- closing

void TMainForm::AddCloseQuery(const TCloseQuery &query)
{
    FCloseQueries << query;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    // The toolbars are read while the window still shows them; a hidden window has no rows.
    SaveToolbars();
    event->accept();
    QMainWindow::closeEvent(event);
    emit Closed();
}

bool TMainForm::FormClose()
{
    if (!FConnection.Active()) {
        bool unsaved = false;
        for (const TCloseQuery &query : FCloseQueries)
            unsaved = unsaved || (query.HasUnsaved && query.HasUnsaved());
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
    // Every question is asked, whatever the answers before; one Cancel keeps the window open.
    bool cancelled = false;
    for (const TCloseQuery &query : FCloseQueries)
        if (query.Ask && query.Ask() == TCloseAnswer::Cancel)
            cancelled = true;
    if (cancelled)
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
    FSettings.WriteValue(QStringLiteral("NavigationVisible"), miNavigation->isChecked());
}

// ---------------------------------------------------------------- output window

void TMainForm::ApplyDockHeight()
{
    BottomDockPanel->setFixedHeight(FPaneHeight);
    BottomDockPanel->setVisible(FPaneHeight > 0);
    BottomDockPanel1->setFixedHeight(DockHeight());
}

void TMainForm::ShowOutputWindow(bool show)
{
    miOutputWindow->setChecked(show);
    if (show) {
        if (FPaneHeight > 1)
            return;
        FPaneHeight = FOutputHeight > 1 ? FOutputHeight : DefaultOutputHeight - StatusBarHeight;
    } else {
        if (FPaneHeight == 0)
            return;
        FOutputHeight = FPaneHeight;
        FPaneHeight = 0;
    }
    ApplyDockHeight();
    QCoreApplication::processEvents();
}

void TMainForm::miOutputWindowClick()
{
    // The menu item has toggled its own check mark already: its state is the wish.
    ShowOutputWindow(miOutputWindow->isChecked());
    if (FPaneHeight > 0 && FOutputHeight > 1) {
        FPaneHeight = FOutputHeight;
        ApplyDockHeight();
    }
}

void TMainForm::BottomDockPanel1CanResize(int h)
{
    if (!STB)
        return;
    h = qMax(h, StatusBarHeight);
    FPaneHeight = h - StatusBarHeight;
    if (FPaneHeight != 0)
        FOutputHeight = FPaneHeight;
    // The menu's check mark follows what the user sees.
    miOutputWindow->setChecked(FPaneHeight > 0);
    ApplyDockHeight();
}

QString TMainForm::ListText(QWidget *list)
{
    QString text;
    if (auto *box = qobject_cast<QListWidget *>(list)) {
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->item(i)->text();
        text = lines.join(QStringLiteral("\r\n"));
    } else if (auto *view = qobject_cast<QTreeWidget *>(list)) {
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = view->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < view->columnCount(); ++c)
                cells << row->text(c);
            text += cells.join(QLatin1Char('\t')) + QStringLiteral("\t\r\n");
        }
    }
    return text;
}

void TMainForm::CopyAllToClipboard(QWidget *list)
{
    if (list)
        QGuiApplication::clipboard()->setText(ListText(list));
}

void TMainForm::CopyLineToClipboard(QWidget *list)
{
    if (auto *box = qobject_cast<QListWidget *>(list)) {
        if (box->currentItem() && box->currentItem()->isSelected())
            QGuiApplication::clipboard()->setText(box->currentItem()->text());
    } else if (auto *view = qobject_cast<QTreeWidget *>(list)) {
        const auto selected = view->selectedItems();
        if (!selected.isEmpty())
            QGuiApplication::clipboard()->setText(selected.first()->text(0));
    }
}

void TMainForm::ClearMessages(QWidget *list)
{
    if (auto *box = qobject_cast<QListWidget *>(list))
        box->clear();
    else if (auto *view = qobject_cast<QTreeWidget *>(list))
        view->clear();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditTerminalCommand && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditTerminalCommandEnter();
            return true;
        }
    }
    if (MessagesLB && watched == MessagesLB->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Any button selects the line under the mouse, so that the pop-up's copy-line command
        // copies the line that was right-clicked.
        if (QListWidgetItem *item = MessagesLB->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            MessagesLB->setFocus();
            MessagesLB->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::EditTerminalCommandEnter()
{
    const QString text = EditTerminalCommand->currentText();
    PutFirstInHistory(EditTerminalCommand, text);
    EditTerminalCommand->setEditText(text);
    if (text.isEmpty())
        return;
    try {
        // The output reaches the Messages list through the data module's terminal output.
        FConnection.ExecuteTerminal(FromUnicode(text));
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

void TMainForm::ShowErrorOf(std::exception_ptr error)
{
    // The user's and the server's errors become a plain message box and the program goes on;
    // anything else is the crash handler's.
    if (!TKestrinApplication::ShowUserException(error))
        std::rethrow_exception(error);
}

void TMainForm::AddMessages(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    MessagesLB->addItems(lines);
    MessagesLB->setCurrentRow(MessagesLB->count() - 1);
    MessagesLB->scrollToBottom();
}

void TMainForm::AddDebugEvent(const QString &time, const QString &application, const QString &message)
{
    auto *row = new QTreeWidgetItem(lstMessages, {time, application, message});
    lstMessages->scrollToItem(row);
    ShowOutputWindow(true);
    pcOutput->setCurrentWidget(lstMessages);
}

void TMainForm::ProgressBegin()
{
    STB->ProgressBegin();
}

void TMainForm::ProgressSet(int position)
{
    STB->ProgressSet(position);
}

void TMainForm::ProgressEnd()
{
    STB->ProgressEnd();
}

// ---------------------------------------------------------------- shared routines

QByteArray TMainForm::ServerDateToText(const QByteArray &value)
{
    return FConnection.GetValue("$zdt(\"" + DoubleQuotes(value) + "\",3)");
}

QByteArray TMainForm::TextToServerDate(const QByteArray &text)
{
    return FConnection.GetValue("$zdth(\"" + DoubleQuotes(text) + "\",5)");
}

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

// ---------------------------------------------------------------- timers, reconnect, About

void TMainForm::TimerFirstRunTimer()
{
    TimerFirstRun->stop();
    try {
        FExplorer->FirstRun();
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
    PC->show();
}

void TMainForm::RxTimerEvent1Timer()
{
    // A keep-alive between requests only: never inside one that is running (a handler called
    // during a request may reach here through the event loop).
    if (!FConnection.Active() || FConnection.IsBusy())
        return;
    try {
        FConnection.GetValue("$H");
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
                FHasProjectClass = HasProjectClass();
            return;
        }
        // Unsaved work is offered for saving first; a Cancel ends the command and keeps the
        // connection as it is.
        for (const TCloseQuery &query : FCloseQueries)
            if (query.Ask && query.Ask() == TCloseAnswer::Cancel)
                return;
        try {
            if (!Reconnect())
                continue;
            ReadServerMajorVersion();
            FHasProjectClass = HasProjectClass();
            // The class list of the namespace now connected; nothing of the former one is saved
            // into it (the user was asked above).
            FExplorer->AfterReconnect();
            FillFilterHistories();
            setWindowTitle(GetTitleText());
            QGuiApplication::setApplicationDisplayName(windowTitle());
        } catch (...) {
            ShowErrorOf(std::current_exception());
        }
        return;
    }
}

QString TMainForm::DocumentationUrl(const QString &host, const QString &port, const QString &library,
                                    const QString &className, const QString &member)
{
    const auto percent = [](const QString &text) {
        return text.startsWith(QLatin1Char('%')) ? QStringLiteral("%25") + text.mid(1) : text;
    };
    // Built by hand: the "%25" above is already the escaped form and must not be escaped again.
    return QStringLiteral("http://") + host + QLatin1Char(':') + port
         + QStringLiteral("/csp/documatic/%25CSP.Documatic.cls?LIBRARY=") + percent(library)
         + QStringLiteral("&CLASSNAME=") + percent(className) + QStringLiteral("&MEMBER=") + percent(member);
}

QString TMainForm::DocumentationUrlFor(QTreeWidgetItem *node)
{
    QTreeWidgetItem *classNode = node;
    while (classNode->parent())
        classNode = classNode->parent();
    const QString member = node == classNode ? QString() : node->text(0);
    const QString host = FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress();
    const QByteArray port = FConnection.GetValue("$get(^%SYS(\"WebServer\",\"Port\"))");
    return DocumentationUrl(host, ToUnicode(port), ToUnicode(FConnection.NameSpace()), classNode->text(0), member);
}

void TMainForm::tbShowDocumentationClick()
{
    QTreeWidgetItem *node = ClassTree->currentItem();
    if (!node)
        return;
    try {
        OpenUrl(DocumentationUrlFor(node));
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

void TMainForm::miAboutClick()
{
    TAboutForm about(this);
    ShowAboutBox(&about);
}
