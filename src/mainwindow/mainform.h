#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TClassExplorer;
class TClassExplorerPanel;
class TDesignForm;
class TFilterControl;
struct TFindRec;
class TFormDesigner;
class TLookUpComboBox;
class TMConnect;
class TObjectInspector;
class TObjectLocks;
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
    // The height the output window takes when it is shown for the first time.
    static constexpr int DefaultOutputHeight = 65;
    static constexpr int StatusBarHeight = 19;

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

    // The placement of the window in its normal state (left, top, width, height): read from the
    // settings when the window is shown, kept while it is in the normal state and written back
    // at closing, so that a maximised window keeps its last normal placement.
    QRect StoredPlacement() const { return FStoredPlacement; }

    // The window state as the settings keep it: 0 normal, 1 minimised, 2 maximised.
    static int StateCode(Qt::WindowStates state);

    // ---- Hooks that start-up fills (the connection dialog and the data module live above).
    // Shows the connection dialog modally; true on OK.
    std::function<bool()> ShowConnectionDialog;
    // Reconnects with the dialog's fields; false when that failed (the module reported it).
    std::function<bool()> Reconnect;

    void AddCloseQuery(const TCloseQuery &query);

    // ---- Layout
    QTabWidget *pcClasses = nullptr;   // the navigator
    QTabWidget *PC = nullptr;          // the editor pages
    QTabWidget *pcOutput = nullptr;    // Messages, Import, Event Log
    QTreeWidget *ClassTree = nullptr;
    QListWidget *MessagesLB = nullptr;
    QListWidget *ImportLB = nullptr;
    QTreeWidget *lstMessages = nullptr;
    QComboBox *EditTerminalCommand = nullptr;
    QWidget *BottomDockPanel1 = nullptr; // output pane and status bar
    QWidget *BottomDockPanel = nullptr;  // the output pane
    TStatusBarPanels *STB = nullptr;
    QToolBar *tlbMain = nullptr;
    QToolBar *tlbPallete = nullptr;
    QToolBar *tlbNavigation = nullptr;
    TLookUpComboBox *cbLabelsList = nullptr;
    TFilterControl *CSPListFilter = nullptr;
    QMenu *pmMessages = nullptr;
    QTimer *TimerFirstRun = nullptr;
    QTimer *ConnectTimer = nullptr;
    QTimer *tmControlFocus = nullptr;
    QAction *miReconnect = nullptr;
    QAction *miExit = nullptr;
    QAction *miMainToolbar = nullptr;
    QAction *miPaletteToolbar = nullptr;
    QAction *miNavigation = nullptr;
    QAction *miOutputWindow = nullptr;
    QAction *miAbout = nullptr;
    QAction *tbShowDocumentation = nullptr;

    // The class explorer and the locks of edited objects.
    TClassExplorer &Explorer() const { return *FExplorer; }
    TObjectLocks &Locks() const { return *FLocks; }
    TClassExplorerPanel *ClassExplorerPanel() const { return FClassPanel; }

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

    // ClassExists of "%TLProject"; shows a message when the class is missing.
    bool HasProjectClass();
    bool ClassExists(const QByteArray &className);
    int ReadServerMajorVersion();

    // ---- Output window
    void ShowOutputWindow(bool show);
    void miOutputWindowClick();
    // The bottom dock asks to take height h.
    void BottomDockPanel1CanResize(int h);
    int OutputPaneHeight() const { return FPaneHeight; }
    int DockHeight() const { return FPaneHeight + StatusBarHeight; }
    int OutputHeight() const { return FOutputHeight; }
    // Pop-up commands on one of the three lists.
    void CopyAllToClipboard(QWidget *list);
    void CopyLineToClipboard(QWidget *list);
    void ClearMessages(QWidget *list);
    static QString ListText(QWidget *list);
    // Enter in the terminal command box.
    void EditTerminalCommandEnter();
    // Lines for "Messages"; the last becomes the selected one.
    void AddMessages(const QStringList &lines);
    // A server event for "Event Log"; the output window turns to that page.
    void AddDebugEvent(const QString &time, const QString &application, const QString &message);

    void ProgressBegin();
    void ProgressSet(int position);
    void ProgressEnd();

    // ---- Shared routines
    QByteArray ServerDateToText(const QByteArray &value);
    QByteArray TextToServerDate(const QByteArray &text);
    static bool IsIdentChar(QChar ch);
    static QString StripLastDotPart(const QString &text);

    // ---- Timers, reconnect, documentation, About
    void TimerFirstRunTimer();
    void RxTimerEvent1Timer();
    void miReconnectClick();
    void tbShowDocumentationClick();
    // The class documentation page on the server's web server; a leading '%' of the library,
    // class and member is written "%25".
    static QString DocumentationUrl(const QString &host, const QString &port, const QString &library,
                                    const QString &className, const QString &member);
    QString DocumentationUrlFor(QTreeWidgetItem *node);
    void miAboutClick();
    // Builds the About box; test seam, by default shows it modally.
    std::function<void(QWidget *about)> ShowAboutBox;
    // Opens a URL; test seam, by default ShellOpen.
    std::function<void(const QString &url)> OpenUrl;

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
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    QWidget *CreateBottom();
    void CreateMenus();
    void CreateToolbars();
    void CreateStatusBar();
    void ReadCSPRoot();
    void ApplyDockHeight();
    void ShowErrorOf(std::exception_ptr error);
    // The class explorer's page and its wiring to the window (mainform_classes.cpp).
    QWidget *CreateClassExplorer(QWidget *page);
    void WireClassExplorer();

    TMConnect &FConnection;
    TVRegistry &FSettings;
    QRect FStoredPlacement;
    bool FShownOnce = false;
    bool FHasProjectClass = false;
    int FServerMajorVersion = 0;
    QString FServerAddress;
    QString FCSPRoot;
    int FOutputHeight = 0;
    int FPaneHeight = 0;
    QList<TCloseQuery> FCloseQueries;
    std::unique_ptr<TFindRec> FFindRec;
    std::unique_ptr<QSettings> FToolbarSettings;
    std::unique_ptr<TToolbarLayout> FToolbarLayout;
    TObjectInspector *FObjectInspector = nullptr;
    TFormDesigner *FFormDesigner = nullptr;
    TReportDesigner *FReportDesigner = nullptr;
    TDesignForm *FDesignForm = nullptr;
    std::unique_ptr<TObjectLocks> FLocks;
    std::unique_ptr<TClassExplorer> FExplorer;
    TClassExplorerPanel *FClassPanel = nullptr;
};
