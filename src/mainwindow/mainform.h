#pragma once

#include "connection/serverversion.h"
#include "platform/producttitle.h"
#include "shell/designservice.h"
#include "shell/projectservice.h"
#include "shell/servicelink.h"
#include "shell/studioshell.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QKeySequence;
class QMenu;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QUrl;
class QWidget;
class TBasicLexer;
class TCSPArea;
class TCacheClass;
class TClassEditor;
class TClassExplorer;
class TClassOpsArea;
class TClassPagesArea;
class TClassPagesDocuments;
class TCodeEditor;
class TCodeInsightArea;
struct TCommandContext;
class TCommandRegistry;
class TDesignArea;
class TDocuments;
class TFileTransferArea;
class TGlobalsArea;
class THelpViewer;
class TInheritance;
class TLookUpComboBox;
class TMConnect;
class TMemberArea;
enum class TNavigatorPage;
class TObjectLocks;
class TObjectScriptLexer;
class TOverwriteForm;
class TOutputWindow;
class TProjectArea;
class TProjectDocuments;
class TQueryTools;
class TRoutinesArea;
class TRunArea;
class TSearchArea;
class TServerDocumentTabs;
class TStatusBarPanels;
class TTolvanProject;
class TToolbarLayout;
class TToolsArea;
class TVRegistry;
class TWorkspace;

// The studio's main window, the hub of the user interface. It is created after the logon and
// lives until the program ends; closing it ends the message loop, after which start-up sends the
// quit request.
//
// Layout: the navigator on the left, the editor pages (chosen by their Tag) in the middle, the
// terminal command box, the output pages and the status bar at the bottom, the run-time toolbars
// on top. The window keeps the layout, the placement, the close sequence and the command
// registry's menus and tool bars; the areas do the work of their pages (the class pages in
// editors/classpages/view, the Design page in formdesign/view, routines, CSP, globals, members,
// class operations, search, tools, projects, transfer), each created here with the shell and
// answering the shell's services for the others through the window. A command with no work on
// the page shown stays disabled there.
class TMainForm : public QMainWindow, public TStudioShell
{
    Q_OBJECT
public:
    // The string-table text the caption ends with.
    static constexpr const char *ProductTitle = KestrinProductTitle;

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
    // The settings section of the toolbars' places and which are shown.
    static inline const QString kToolbarsKey = QStringLiteral("Toolbars");

    // The window state as the settings keep it: 0 normal, 1 minimised, 2 maximised.
    static int StateCode(Qt::WindowStates state);

    // ---- Hooks that start-up fills (the connection dialog and the data module live above).
    // Shows the connection dialog modally; true on OK.
    std::function<bool()> ShowConnectionDialog;
    // Reconnects with the dialog's fields; false when that failed (the module reported it).
    std::function<bool()> Reconnect;

    // ---- The shell's services to the areas (see shell/studioshell.h)
    TMConnect &Connection() const override { return FConnection; }
    TVRegistry &Settings() const override { return FSettings; }
    TWorkspace &Workspace() const override { return *FWorkspace; }
    TObjectLocks &Locks() const override { return *FLocks; }
    QWidget *Window() override { return this; }
    // Hands the address to the desktop through ShellOpen.
    void OpenUrl(const QUrl &url) override;
    void SaveAll() override;
    TCommandRegistry &Commands() const override { return *FCommands; }
    QAction *Command(TCommandId id) const override;
    // The action of that object name (a command's or a menu's), without the registry.
    QAction *ActionNamed(const QString &name) const;
    QAction *HookCommand(TCommandId id, const std::function<void()> &handler) override;
    void HookPageCommand(TCommandId id, TNavigatorPage page, const std::function<void()> &handler,
                         const std::function<bool()> &condition = {}) override;
    void HookPageCommand(const QList<TCommandId> &ids, TNavigatorPage page, const std::function<void()> &handler,
                         const std::function<bool()> &condition = {}) override;
    void SetCommandCondition(TCommandId id, const std::function<bool()> &condition) override;
    void InstallAreaMenu(const QString &title, const QString &name, const QList<QAction *> &actions,
                         TNavigatorPage page, const std::function<bool(TCommandId)> &canRun,
                         const QList<TCommandId> &pageBound = {}) override;
    QAction *PopupAction(const char *name, const QString &text, const std::function<void()> &work) override;
    void UpdateCommands() override;
    void UpdateViewMenus() override;
    TNavigatorPage CurrentPage() const override;
    void ShowNavigatorPage(TNavigatorPage page) override;
    QWidget *NavigatorTab(TNavigatorPage page) const override;
    QTabWidget *EditorPages() const override { return FEditorPages; }
    QWidget *EditorPage(const QString &name) const override;
    void ShowPagesByTag(int tag) override;
    void SetNavigatorTabVisible(TNavigatorPage page, bool visible) override;
    void AddClipboardHandler(const std::function<bool(TClipboardCommand)> &handler,
                             const std::function<std::optional<bool>(TClipboardCommand)> &canRun) override;
    void ShowOutput(bool show) override { ShowOutputWindow(show); }
    void ClearMessages() override;
    void AddMessages(const QStringList &lines) override;
    void ShowMessagesPage() override;
    void SetStatusText(const QString &text) override;
    void ProgressBegin() override;
    void ProgressSet(int position) override;
    void ProgressEnd() override;
    int RunModal(QDialog &dialog) override;
    void ShowImportMessages(const QStringList &lines) override;
    // The overwrite question, asked about each item of a delete or an import.
    int AskForEachItem(const QString &question) override;
    void ShowCompileOptions(QWidget *parent) override;
    std::optional<QByteArray> ServerSaveName(const QString &caption, const QString &filter,
                                             const QByteArray &fileName) override;
    std::optional<QList<QByteArray>> ServerOpenNames(const QString &caption, const QString &okCaption,
                                                     const QString &filter, const QByteArray &fileName,
                                                     bool multiSelect, bool namespaceItemsOnly) override;

    // ---- Layout. The window's parts carry object names (the navigator "pcClasses", the tool
    // bars "tlbMain", "tlbPallete" and "tlbNavigation", the status bar "STB") and accessible
    // names; start-up wires the output window and the status bar to the data module.
    TOutputWindow *Output() const { return FOutput; }
    TStatusBarPanels *StatusBar() const { return FStatusBar; }
    // The navigator's "Classes" page shows content (the class explorer); the page takes ownership.
    void SetClassesPage(QWidget *content);
    QWidget *ClassesPage() const;

    // The class pages: the class explorer on the Classes page, the class editor's pages and the
    // class commands (editors/classpages/view).
    TClassPagesArea &ClassPages() const { return *FClassPages; }
    TClassExplorer &Explorer() const;
    // The routine list, the routine editor tabs and the routine commands.
    TRoutinesArea &Routines() const { return *FRoutines; }
    // The globals list and the global viewer.
    TGlobalsArea &Globals() const { return *FGlobals; }
    TCSPArea &CSP() const { return *FCSP; }
    // The open project, its tree, its commands and the project files (projects/view).
    TProjectArea &Projects() const { return *FProjects; }
    // Run and "GoTo Class..." (projects/view).
    TRunArea &Running() const { return *FRun; }
    // The member commands, member dialogs and the hierarchy dock (editors/memberedit/view).
    TMemberArea &MemberArea() const { return *FMemberArea; }
    // The class operations: copy, rename, delete, new class, templates, refresh, member clipboard
    // and Undo (editors/classops/gui).
    TClassOpsArea &ClassOpsArea() const { return *FClassOpsArea; }
    // XML exports, class and form definition files, the CDL and XML imports.
    TFileTransferArea &Transfer() const { return *FTransfer; }

    // The Design page: the form and report designers, the palette, the object inspector, the
    // design of the active class, the layout commands and the Form Wizard (formdesign/view).
    TDesignArea &Design() const { return *FDesign; }

    // The class editor's pages on the editor page control.
    TClassEditor &ClassEditor() const { return *FClassEditor; }

    // The editor page of that object name, and its Tag.
    static int PageTag(const QWidget *page);
    // The class editor's pages follow the server version (after logon and after a reconnect).
    void ConfigureEditorPages();
    QStringList VisibleEditorPages() const;

    // ---- Server facts kept by the window
    QString CSPRoot() const { return FCSPRoot; }

    int ReadServerMajorVersion();

    // ---- Documents (mainform_save.cpp)
    // The open documents of every editor (classes, routine, include and CSP tabs, the project):
    // Save All, the closing questions and the change check walk them.
    TDocuments &Documents() const { return *FDocuments; }
    // The activation check, also on entering a page or a tab: the document in front against
    // the server's time stamp.
    void CheckServerChanges();

    // ---- Output window
    void ShowOutputWindow(bool show);


    // ---- Shared routines
    static bool IsIdentChar(QChar ch);
    static QString StripLastDotPart(const QString &text);

    // ---- Timers: the first run after showing (the class list) and the keep-alive
    void TimerFirstRunTimer();
    void RxTimerEvent1Timer();

    // ---- Menus and command enabling (mainform_menus.cpp)
    // Every menu item and tool button is a command of the registry, under a stable object name.
    // An area gives a command its work for the pages where it acts (HookPageCommand) or for every
    // page (HookCommand); until then it stays disabled. The command table says on which pages a
    // command is offered at all; the handler's own rule says when it can run there.
    // A command several areas share (Save, Delete, Save As...): handler runs while the navigator
    // shows page, and there the command is enabled when condition holds (no condition: always).
    // On other pages their own handlers, or the one for every page, decide.
    // An area's commands: those the shell's menus offer by name run from there, the others go
    // into a menu of the area's own before the last menu.
    // The commands named in pageBound run the area's action only while the navigator shows page
    // (another area hooks them for its own page).
    static bool CommandLive(const QAction *action);
    // Recomputes what depends on the pages: the palette, the Class menu, the commands and the
    // output window around the Design page. Areas call it after they show or hide pages.
    TCommandContext CommandContext() const;
    // Inserts "&Replace..." into menu at index, once.
    void AddReplaceMenuItem(QMenu *menu, int index);
    void SetMenuHints();



    // ---- Tools menu (the work is tools/view)
    TToolsArea &Tools() const { return *FTools; }


    // The editor settings the window applies (code completion, global viewer, colours).
    struct TEditorSettings
    {
        bool CodeComplete = false;
        int CodeCompleteDelay = 0;
        QString GlobalViewerFontName;
        int GlobalViewerFontSize = 10;
        int GlobalViewerFontCharSet = 0;
        int FetchTimes = 40;
        int MaxLen = 200;
    };
    const TEditorSettings &EditorSettings() const { return FEditorSettings; }
    TObjectScriptLexer *ObjectScriptLexer() const { return FObjectScriptLexer; }
    TBasicLexer *BasicLexer() const { return FBasicLexer; }

    // ---- Code editors: commands, find and replace, bookmarks (editors/search/view)
    TSearchArea &Search() const { return *FSearch; }


signals:
    // The window has been shown for the first time; the splash goes now.
    void Shown();
    // The window has accepted its close; the message loop is to end.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- The window's own commands and settings
    // Asks the server's facts whether "%TLProject" exists (once per logon); shows a message when
    // the class is missing.
    bool HasProjectClass();
    void miOutputWindowClick();
    void miAboutClick();
    void EnableNavigationControls(bool enabled);
    void SetHelpContexts();
    // Cut, Copy and Paste: to the first area's handler that takes them (the form designer on
    // the Design page), else to the focused control.
    void ClipboardCommand(TClipboardCommand command);
    // Whether the command has work now: for the handler that takes it, else the focused control.
    bool ClipboardCommandCan(TClipboardCommand command) const;
    void miMainToolbarClick();
    void miComponentPaletteToolbarClick();
    void Navigation1Click();
    void miContentsClick();
    void tbShowDocumentationClick();
    // Whether a class is chosen whose documentation can be shown.
    bool DocumentationClassChosen() const;
    void miReconnectClick();
    // Runs a terminal command line; its output reaches the Messages list through the data
    // module's terminal output.
    void ExecuteTerminalCommand(const QString &commandLine);
    void miOptionsClick();
    // The editor settings, read at showing and after the options dialog.
    void ReadEditorSettings();
    // The tool bars' default places and their places kept in the settings.
    void ApplyToolbarDefaults();
    void SaveToolbars();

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
    void CreateFileMenu();
    void CreateEditMenu();
    void CreateSearchMenu();
    void CreateViewMenu();
    void CreateProjectMenu();
    void CreateClassMenu();
    void CreateBuildMenu();
    void CreateToolsMenu();
    void CreateHelpMenu();
    QAction *MenuItem(QMenu *menu, TCommandId id, const QString &caption, const QKeySequence &shortcut);
    QAction *MenuItem(QMenu *menu, TCommandId id, const QString &caption);
    void CreateToolbars();
    void CreateStatusBar();
    void ReadCSPRoot();
    void ShowErrorOf(std::exception_ptr error);
    // The navigator shows another page: the editor pages of that page come to the front.
    void NavigatorPageChanged();
    // Creates the class pages, puts their explorer on the Classes page and wires them to the
    // window's status bar, output, designer and close sequence (mainform_classes.cpp).
    void InstallClassPages();
    // A compiler message leads to its source line: the messages list's menu item and a double
    // click ask the CSP area, then the routine area.
    void InstallMessageJump();
    // The editors' documents, in the order the closing questions ask about them.
    void InstallDocuments();
    // Save, Save All, Compile, Save As, Delete, New, Close All and the refresh commands per
    // navigator page (mainform_pagecommands.cpp).
    void InstallPageCommands();

    TMConnect &FConnection;
    TVRegistry &FSettings;
    QRect FStoredPlacement;
    bool FShownOnce = false;
    QString FCSPRoot;
    std::unique_ptr<QSettings> FToolbarSettings;
    std::unique_ptr<TToolbarLayout> FToolbarLayout;

    QTabWidget *FNavigator = nullptr;
    QTabWidget *FEditorPages = nullptr;
    TOutputWindow *FOutput = nullptr;
    TStatusBarPanels *FStatusBar = nullptr;
    QToolBar *FMainToolbar = nullptr;
    QToolBar *FPaletteToolbar = nullptr;
    QToolBar *FNavigationToolbar = nullptr;
    TLookUpComboBox *FLabelsList = nullptr;
    QTimer *FTimerFirstRun = nullptr;
    QTimer *FConnectTimer = nullptr;
    QAction *FReconnectAction = nullptr;
    QAction *FMainToolbarAction = nullptr;
    QAction *FPaletteToolbarAction = nullptr;
    QAction *FNavigationAction = nullptr;
    QAction *FOutputWindowAction = nullptr;
    QAction *FDocumentationAction = nullptr;
    QMenu *FSearchMenu = nullptr;
    QMenu *FClassMenu = nullptr;
    THelpViewer *FHelpViewer = nullptr;
    // Whether the output window was open when the Design page was entered.
    bool FOutputVisible = false;
    // The Design page is in front and has hidden the output window.
    bool FDesignShown = false;
    TCommandRegistry *FCommands = nullptr;
    TEditorSettings FEditorSettings;
    TObjectScriptLexer *FObjectScriptLexer = nullptr;
    TBasicLexer *FBasicLexer = nullptr;
    // Asked in turn by Cut, Copy and Paste before the focused control.
    struct TClipboardHandler
    {
        std::function<bool(TClipboardCommand)> Run;
        std::function<std::optional<bool>(TClipboardCommand)> CanRun;
    };
    QList<TClipboardHandler> FClipboardHandlers;
    // The navigator page shown last.
    QString FNavigatorPage;
    // The question about each item of a delete or an import.
    TOverwriteForm *FOverwrite = nullptr;
    // The class editor's pages, laid out among the editor pages; the class pages area works them.
    TClassEditor *FClassEditor = nullptr;

    // ---- What the areas share, then the areas, each built after those whose interfaces it takes
    // and so gone before them (members go in the reverse order). The project area and the Design
    // page are reached by areas built before them through these links, filled once they exist.
    std::unique_ptr<TObjectLocks> FLocks;
    std::unique_ptr<TWorkspace> FWorkspace;
    TServiceLink<TProjectService> FProjectLink;
    TServiceLink<TDesignService> FDesignLink;
    std::unique_ptr<TClassPagesArea> FClassPages;
    // The class pages' explorer, for the window's own parts that read it (the designer).
    TClassExplorer *FExplorer = nullptr;
    std::unique_ptr<TRoutinesArea> FRoutines;
    std::unique_ptr<TSearchArea> FSearch;
    std::unique_ptr<TGlobalsArea> FGlobals;
    std::unique_ptr<TCSPArea> FCSP;
    std::unique_ptr<TToolsArea> FTools;
    std::unique_ptr<TMemberArea> FMemberArea;
    std::unique_ptr<TClassOpsArea> FClassOpsArea;
    std::unique_ptr<TQueryTools> FQueryTools;
    std::unique_ptr<TCodeInsightArea> FCodeInsight;
    std::unique_ptr<TDesignArea> FDesign;
    std::unique_ptr<TProjectArea> FProjects;
    std::unique_ptr<TRunArea> FRun;
    std::unique_ptr<TFileTransferArea> FTransfer;
    // The documents the closing questions, Save All and the server-change check go over: built
    // beside the areas whose documents they are, and gone before them.
    std::unique_ptr<TClassPagesDocuments> FClassDocuments;
    std::unique_ptr<TProjectDocuments> FProjectDocuments;
    std::unique_ptr<TDocuments> FDocuments;
};
