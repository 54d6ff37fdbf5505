#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QUrl;
class QWidget;
class TClassExplorer;
class TClassExplorerPanel;
class TClassOpsCommands;
class TDesignForm;
class TFilterControl;
struct TFindRec;
class TFormDesigner;
class TLookUpComboBox;
class TMConnect;
class TObjectInspector;
class TObjectLocks;
class TOutputWindow;
class TReportDesigner;
class TStatusBarPanels;
class TToolbarLayout;
class TVRegistry;

// The studio's main window, the hub of the user interface. It is created after the logon and
// lives until the program ends; closing it ends the message loop, after which start-up sends the
// quit request.
//
// Layout: the navigator on the left, the editor pages (chosen by their Tag) in the middle, the
// terminal command box, the output pages and the status bar at the bottom, the run-time toolbars
// on top. Commands whose work belongs to later parts of the studio are created disabled until
// that work exists.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // The string-table text the caption ends with.
    static constexpr const char *ProductTitle = "Tolvan Developer";

    // An answer to one of the closing questions about unsaved work.
    enum class TCloseAnswer { Saved, Discarded, Cancel };
    // One closing question (modified routines, CSP pages, the project, classes), registered by
    // the part of the studio that owns that kind of work.
    struct TCloseQuery
    {
        QString Name;
        // True while there is unsaved work of this kind.
        std::function<bool()> HasUnsaved;
        // Asks the user and saves or discards; Cancel stops the close.
        std::function<TCloseAnswer()> Ask;
    };

    TMainForm(TMConnect &connection, TVRegistry &settings, QWidget *parent = nullptr);
    ~TMainForm() override;

    TMConnect &CC() const { return FConnection; }
    TVRegistry &VR() const { return FSettings; }

    // "[<server>,<namespace>] Tolvan Developer": the server is the connection's address, or its
    // host when the address is empty.
    QString GetTitleText() const;
    // Sets the caption, which message boxes and the task bar carry as well; it replaces the one
    // before, never adds to it.
    void SetCaption(const QString &caption);

    // The placement of the window in its normal state (left, top, width, height): read from the
    // settings when the window is shown, kept while it is in the normal state and written back
    // at closing, so that a maximised window keeps its last normal placement.
    QRect StoredPlacement() const { return FStoredPlacement; }

    // Where the window opens when the settings hold no placement yet: four fifths of the
    // screen's free area, centred.
    static QRect FirstPlacement(const QRect &available);
    // The placement the settings table starts with; the window treats it as none stored.
    static QRect DefaultPlacement();
    // The output pane shows at least this many lines when the window is first shown.
    static constexpr int FirstOutputLines = 5;

    // The window state as the settings keep it: 0 normal, 1 minimised, 2 maximised.
    static int StateCode(Qt::WindowStates state);

    // ---- Hooks that start-up fills (the connection dialog and the data module live above).
    // Shows the connection dialog modally; true on OK.
    std::function<bool()> ShowConnectionDialog;
    // Reconnects with the dialog's fields; false when that failed (the module reported it).
    std::function<bool()> Reconnect;

    void AddCloseQuery(const TCloseQuery &query);

    // ---- Layout
    // The navigator on the left: Classes, Object Inspector, Globals, Routines, Project, CSP.
    QTabWidget *Navigator() const { return FNavigator; }
    // The editor pages in the middle, chosen by their Tag.
    QTabWidget *EditorPages() const { return FEditorPages; }
    // The terminal command box, the output pages and the status bar at the bottom.
    TOutputWindow *Output() const { return FOutput; }
    TStatusBarPanels *StatusBar() const { return FStatusBar; }
    QToolBar *MainToolbar() const { return FMainToolbar; }
    QToolBar *PaletteToolbar() const { return FPaletteToolbar; }
    QToolBar *NavigationToolbar() const { return FNavigationToolbar; }
    TLookUpComboBox *LabelsList() const { return FLabelsList; }
    TFilterControl *CSPListFilter() const { return FCSPListFilter; }
    QTimer *FirstRunTimer() const { return FTimerFirstRun; }
    QTimer *KeepAliveTimer() const { return FConnectTimer; }
    // The View menu's "Output Window" item.
    QAction *OutputWindowAction() const { return FOutputWindowAction; }
    QAction *DocumentationAction() const { return FDocumentationAction; }

    // The navigator's "Classes" page shows content in place of what it shows now (at first a
    // placeholder tree); the page takes ownership. The class explorer installs itself here.
    void SetClassesPage(QWidget *content);
    QWidget *ClassesPage() const;
    // The placeholder class tree of the Classes page until another content is installed, then
    // nullptr.
    QTreeWidget *ClassTree() const { return FClassTree; }

    // The class and member (empty for the class itself) chosen in the Classes page.
    struct TClassSelection
    {
        QString ClassName;
        QString Member;
    };
    // By default read from the placeholder tree: a top-level item is a class, an item below it
    // one of its members. The class explorer replaces it when it installs itself.
    std::function<std::optional<TClassSelection>()> CurrentClassSelection;

    // The class explorer on the Classes page and the locks of edited objects.
    TClassExplorer &Explorer() const { return *FExplorer; }
    TObjectLocks &Locks() const { return *FLocks; }
    TClassExplorerPanel *ClassExplorerPanel() const;
    // The class commands: copy, rename, delete, new class, templates, refresh, member clipboard
    // and Undo (mainform_classops.cpp).
    TClassOpsCommands *ClassOps() const { return FClassOps; }

    // Stand-ins the form design work fills.
    TObjectInspector *ObjectInspector() const { return FObjectInspector; }
    TFormDesigner *FormDesigner() const { return FFormDesigner; }
    TReportDesigner *ReportDesigner() const { return FReportDesigner; }
    TDesignForm *DesignForm() const { return FDesignForm; }
    TFindRec &FindRec() { return *FFindRec; }

    // The editor page of that object name, and its Tag.
    QWidget *EditorPage(const QString &name) const;
    static int PageTag(const QWidget *page);
    // Shows the editor pages whose Tag is tag and hides the others.
    void ShowPagesByTag(int tag);
    QStringList VisibleEditorPages() const;

    // ---- Server facts kept by the window
    bool ProjectClassFlag() const { return FHasProjectClass; }
    int ServerMajorVersion() const { return FServerMajorVersion; }
    QString CSPRoot() const { return FCSPRoot; }
    QString KeptServerAddress() const { return FServerAddress; }

    // Whether "%TLProject" exists; shows a message when the class is missing.
    bool HasProjectClass();
    int ReadServerMajorVersion();

    // ---- Output window
    void ShowOutputWindow(bool show);
    void miOutputWindowClick();
    // Runs a terminal command line; its output reaches the Messages list through the data
    // module's terminal output.
    void ExecuteTerminalCommand(const QString &commandLine);

    void ProgressBegin();
    void ProgressSet(int position);
    void ProgressEnd();

    // ---- Shared routines
    static bool IsIdentChar(QChar ch);
    static QString StripLastDotPart(const QString &text);

    // ---- Timers, reconnect, documentation, About
    void TimerFirstRunTimer();
    void RxTimerEvent1Timer();
    void miReconnectClick();
    void tbShowDocumentationClick();
    void miAboutClick();
    // Builds the About box; test seam, by default shows it modally.
    std::function<void(QWidget *about)> ShowAboutBox;
    // Opens a URL; test seam, by default ShellOpen.
    std::function<void(const QUrl &url)> OpenUrl;

    // ---- Toolbars
    void ApplyToolbarDefaults();
    void SaveToolbars();
    void FillFilterHistories();

signals:
    // The window has been shown for the first time; the splash goes now.
    void Shown();
    // The window has accepted its close; the message loop is to end.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // FormShow: runs once, when start-up makes the window visible.
    void FormShow();
    // FormClose: false keeps the window open.
    bool FormClose();
    void RestorePlacement();
    void StorePlacement();

    void CreateNavigator(QSplitter *splitter);
    void CreateEditorPages(QSplitter *splitter);
    void CreateMenus();
    void CreateToolbars();
    void CreateStatusBar();
    void ReadCSPRoot();
    void ShowErrorOf(std::exception_ptr error);
    // Puts the class explorer on the Classes page and wires it to the window
    // (mainform_classes.cpp).
    void InstallClassExplorer();
    // Creates the class commands and puts them on the class tree (mainform_classops.cpp).
    void InstallClassOperations();

    TMConnect &FConnection;
    TVRegistry &FSettings;
    QRect FStoredPlacement;
    bool FShownOnce = false;
    bool FHasProjectClass = false;
    int FServerMajorVersion = 0;
    QString FServerAddress;
    QString FCSPRoot;
    QList<TCloseQuery> FCloseQueries;
    std::unique_ptr<TFindRec> FFindRec;
    std::unique_ptr<QSettings> FToolbarSettings;
    std::unique_ptr<TToolbarLayout> FToolbarLayout;

    QTabWidget *FNavigator = nullptr;
    QTabWidget *FEditorPages = nullptr;
    QTreeWidget *FClassTree = nullptr;
    TOutputWindow *FOutput = nullptr;
    TStatusBarPanels *FStatusBar = nullptr;
    QToolBar *FMainToolbar = nullptr;
    QToolBar *FPaletteToolbar = nullptr;
    QToolBar *FNavigationToolbar = nullptr;
    TLookUpComboBox *FLabelsList = nullptr;
    TFilterControl *FCSPListFilter = nullptr;
    QTimer *FTimerFirstRun = nullptr;
    QTimer *FConnectTimer = nullptr;
    QTimer *FControlFocusTimer = nullptr;
    QAction *FReconnectAction = nullptr;
    QAction *FMainToolbarAction = nullptr;
    QAction *FPaletteToolbarAction = nullptr;
    QAction *FNavigationAction = nullptr;
    QAction *FOutputWindowAction = nullptr;
    QAction *FDocumentationAction = nullptr;
    TObjectInspector *FObjectInspector = nullptr;
    TFormDesigner *FFormDesigner = nullptr;
    TReportDesigner *FReportDesigner = nullptr;
    TDesignForm *FDesignForm = nullptr;
    std::unique_ptr<TObjectLocks> FLocks;
    std::unique_ptr<TClassExplorer> FExplorer;
    // Gone when other content replaces it on the Classes page.
    QPointer<TClassExplorerPanel> FClassPanel;
    TClassOpsCommands *FClassOps = nullptr;
};
