// The main window's menus: one function per menu, every item a command of the registry under a
// stable object name. Items whose work lives in an area stay disabled until the area gives them
// work for a page; the page table (given to the registry as each command's contexts) says on
// which navigator pages they act.
#include "mainwindow/mainform.h"

#include "projects/view/projectarea.h"

#include "tools/view/toolsarea.h"

#include "connection/vregistry.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classops/gui/classopsarea.h"
#include "editors/classpages/view/classpagesarea.h"
#include "mainwindow/menutexts.h"
#include "mainwindow/outputwindow.h"
#include "platform/gui/commandids.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/helpviewer.h"
#include "platform/gui/lookupcombo.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"
#include "shell/commandtable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

namespace {

const char *const kLiveProperty = "KestrinLive";

// Before a clipboard key looks for its command, the states of Cut, Copy and Paste are brought up
// to date: they follow the focus, the selection and the clipboard, which change without a command.
class TClipboardKeyWatch : public QObject
{
public:
    // The window is the parent, so the watch is deleted with it, and Qt drops an event filter when
    // its object is destroyed.
    TClipboardKeyWatch(QWidget *window, std::function<void()> update)
        : QObject(window), FWindow(window), FUpdate(std::move(update))
    {
        // Installed on the application because the key goes to whichever control has the focus.
        // The filter therefore sees the events of all widgets, which is why eventFilter tests the
        // event type before anything else.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
        // A disabled action does not answer to its key, so a state left over from an earlier focus
        // would make the key do nothing; updating at this moment is early enough.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            auto *widget = qobject_cast<QWidget *>(watched);
            // Keys pressed in another window, such as a dialog, leave the states alone.
            if (widget && widget->window() == FWindow
                && (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
                    || key->matches(QKeySequence::Paste)))
                FUpdate();
        }
        // The event is not consumed: the base class returns false, and the control and the
        // shortcut search get the key as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *FWindow;
    std::function<void()> FUpdate;
};

// The name goes on both the menu and its action. A search for a QMenu finds the first, while
// ActionNamed looks through actions and needs the second, for instance to put a hint on a submenu.
QMenu *SubMenu(QMenu *parent, const QString &name, const QString &caption)
{
    QMenu *menu = parent->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

} // namespace

// ---------------------------------------------------------------- building

QAction *TMainForm::MenuItem(QMenu *menu, TCommandId id, const QString &caption, const QKeySequence &shortcut)
{
    // Nothing runs it yet: the area that owns the work gives it a handler.
    QAction *action = FCommands->Register(id, caption, shortcut, this);
    menu->addAction(action);
    return action;
}

QAction *TMainForm::MenuItem(QMenu *menu, TCommandId id, const QString &caption)
{
    return MenuItem(menu, id, caption, QKeySequence());
}

// The registry is asked first, then the window's actions by name. An action found the second way
// may be unknown to the registry, so HookCommand and HookPageCommand register the result before
// they add work to it.
QAction *TMainForm::Command(TCommandId id) const
{
    if (QAction *action = FCommands->Action(id))
        return action;
    return ActionNamed(id.Name());
}

// A null name makes findChildren return all actions of the window; the comparison then keeps the
// search to actions whose own name really is the one asked for.
QAction *TMainForm::ActionNamed(const QString &name) const
{
    for (QAction *action : findChildren<QAction *>(name))
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// Gives an existing command its work on all pages. Null means that no action has this name and no
// handler was added; InstallMemberDialogs relies on this to decide whether it must add an item of
// its own.
QAction *TMainForm::HookCommand(TCommandId id, const std::function<void()> &handler)
{
    QAction *action = Command(id);
    if (!action)
        return nullptr;
    FCommands->Register(action);
    FCommands->AddHandler(id, TCommandRegistry::AnyContext, handler);
    return action;
}

// Places the actions of an area, one by one. Where the window already has an item for the command,
// that item is made to trigger the area's action; otherwise the action itself goes into the new
// menu. In both cases canRun decides whether the command is enabled, and pageBound lists the
// commands whose work applies to the given page alone.
void TMainForm::InstallAreaMenu(const QString &title, const QString &name, const QList<QAction *> &actions,
                                TNavigatorPage page, const std::function<bool(TCommandId)> &canRun,
                                const QList<TCommandId> &pageBound)
{
    QMenu *menu = new QMenu(title, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    for (QAction *action : actions) {
        // An area's action names its command: a name no command has is a fault, reported here.
        const TCommandId command = TCommandId::FromName(action->objectName());
        // Without canRun the command counts as enabled. Both values are captured by copy, since
        // the rule is asked long after this call has returned.
        const std::function<bool()> enabled = [canRun, command] { return !canRun || canRun(command); };
        // A command the shell's menus already offer runs the area's action from there.
        QAction *item = Command(command);
        // The search can return the area's own action, when that is already a child of the window.
        // Hooking it to itself would make it trigger itself, so it is treated as having no other
        // item.
        if (item && item != action) {
            // A page-bound command gets its handler and rule for this page only, which leaves room
            // for another area to hook the same command on its own page.
            if (pageBound.contains(command)) {
                HookPageCommand(
                    command, page, [action] { action->trigger(); }, enabled);
            } else {
                HookCommand(command, [action] { action->trigger(); });
                SetCommandCondition(command, enabled);
            }
            // One object of a name in the window: automation finds the menu item. The area's
            // copy (and its own key, Ctrl+F4 for Close) follows the same rule, so that no key
            // reaches a hidden page's tab.
            action->setObjectName(command.Name() + QStringLiteral("Area"));
            // The renaming must come after the command was read from the name. An action called
            // miSave, for example, would become miSaveArea, so that a later search for miSave
            // finds the menu's item and not this one.
            FCommands->RegisterOwnWork(action, enabled);
        } else {
            menu->addAction(action);
            // The menu item (and the same action in the area's pop-ups) is enabled by the rule.
            FCommands->RegisterOwnWork(action, enabled);
        }
    }
    // The new menu goes before the last one, which keeps Help at the right end of the bar. With
    // one menu or none the position is null, and insertMenu then appends.
    const QList<QAction *> menus = menuBar()->actions();
    menuBar()->insertMenu(menus.size() > 1 ? menus.last() : nullptr, menu);
    // The window itself gets all the actions, including those that were not put into the menu: a
    // shortcut works only while its action belongs to some widget.
    addActions(actions);
}

// The rule holds on all pages. A condition for one page is passed with its handler to
// HookPageCommand instead.
void TMainForm::SetCommandCondition(TCommandId id, const std::function<bool()> &condition)
{
    FCommands->SetRule(id, TCommandRegistry::AnyContext, condition);
}

// Several areas can give the same command different work, one handler for each page. Unlike
// HookCommand, this adds the handler even when no action of that name exists at the time of the
// call.
void TMainForm::HookPageCommand(TCommandId id, TNavigatorPage page, const std::function<void()> &handler,
                                const std::function<bool()> &condition)
{
    if (QAction *action = Command(id))
        FCommands->Register(action);
    FCommands->AddHandler(id, int(page), handler, condition);
}

// The commands share one handler and one condition, and neither is told which of the commands was
// run.
void TMainForm::HookPageCommand(const QList<TCommandId> &ids, TNavigatorPage page, const std::function<void()> &handler,
                                const std::function<bool()> &condition)
{
    for (const TCommandId id : ids)
        HookPageCommand(id, page, handler, condition);
}

// A property that was not set reads as an invalid QVariant, whose toBool is false, so such an
// action counts as not live, and so does a null one.
bool TMainForm::CommandLive(const QAction *action) { return action && action->property(kLiveProperty).toBool(); }

// The order of the calls is the order on the bar, from left to right. Help has to stay last,
// because InstallAreaMenu puts each area's menu before the last one.
void TMainForm::CreateMenus()
{
    CreateFileMenu();
    CreateEditMenu();
    CreateSearchMenu();
    CreateViewMenu();
    CreateProjectMenu();
    CreateClassMenu();
    CreateBuildMenu();
    CreateToolsMenu();
    CreateHelpMenu();
}

// Only Reconnect and Exit get their work here. The other items are registered with caption and
// key, and wait for a handler from elsewhere.
void TMainForm::CreateFileMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->menuAction()->setObjectName(QStringLiteral("File1"));
    // The submenus are built by SubMenu and the items by MenuItem, so both can be found by object
    // name later, whatever their captions say.
    QMenu *create = SubMenu(file, QStringLiteral("mmiNew"), QStringLiteral("&New"));
    MenuItem(create, CommandId::miProjectNew, QStringLiteral("&Project"));
    MenuItem(create, CommandId::miNewClass, QStringLiteral("&Class..."), QKeySequence(QStringLiteral("Ctrl+N")));
    MenuItem(create, CommandId::miNewRoutine, QStringLiteral("&Routine"));
    MenuItem(create, CommandId::miNewBasicRoutine, QStringLiteral("&Basic Routine"));
    MenuItem(create, CommandId::mmiNewCSP, QStringLiteral("CSP &File"));
    MenuItem(file, CommandId::miProjectOpen, QStringLiteral("&Open Project..."));
    file->addSeparator();
    MenuItem(file, CommandId::miSave, QStringLiteral("&Save"), QKeySequence::Save);
    MenuItem(file, CommandId::miSaveAs, QStringLiteral("Save &As..."));
    MenuItem(file, CommandId::mmiSaveProjectAs, QStringLiteral("Save Project As..."));
    MenuItem(file, CommandId::miSaveAll, QStringLiteral("Save A&ll"), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    MenuItem(file, CommandId::miCloseRoutine, QStringLiteral("&Close"));
    MenuItem(file, CommandId::mmiCloseAll, QStringLiteral("Закрыть все"));
    MenuItem(file, CommandId::miProjectClose, QStringLiteral("Close Project"));
    file->addSeparator();
    QMenu *import = SubMenu(file, QStringLiteral("miImport"), QStringLiteral("&Import"));
    MenuItem(import, CommandId::miImportXML, QStringLiteral("From &XML..."));
    MenuItem(import, CommandId::miImportClassDefinition, QStringLiteral("&Class Definition..."));
    MenuItem(import, CommandId::miImportDFM, QStringLiteral("&External..."));
    MenuItem(import, CommandId::miProjectImport, QStringLiteral("&Project..."));
    QMenu *exportMenu = SubMenu(file, QStringLiteral("miExport"), QStringLiteral("&Выгрузить"));
    MenuItem(exportMenu, CommandId::miProjectExport, QStringLiteral("&Project..."));
    MenuItem(exportMenu, CommandId::miExporttoXML, QStringLiteral("To &XML..."));
    MenuItem(exportMenu, CommandId::miExportClassDefinition, QStringLiteral("&Class Definition..."));
    MenuItem(exportMenu, CommandId::miExportFormDefinition, QStringLiteral("&Form Definition..."));
    MenuItem(exportMenu, CommandId::ExportJAVA, QStringLiteral("Классы в JAVA проект"));
    QMenu *remove = SubMenu(file, QStringLiteral("mmiDelete"), QStringLiteral("Удалить"));
    MenuItem(remove, CommandId::miProjectDelete, QStringLiteral("Проект..."));
    MenuItem(remove, CommandId::mmiDeleteClasses, QStringLiteral("Класс..."));
    MenuItem(remove, CommandId::mmiDeleteGlobals, QStringLiteral("Глобал..."));
    MenuItem(remove, CommandId::mmiDeleteRoutines, QStringLiteral("Программу..."));
    MenuItem(remove, CommandId::mmiDeleteCSPFiles, QStringLiteral("CSP файл..."));
    MenuItem(file, CommandId::N18, QStringLiteral("Перезкгрузить все классы"));
    file->addSeparator();
    FReconnectAction = MenuItem(file, CommandId::miReconnect, QStringLiteral("&Переподключиться..."));
    HookCommand(CommandId::miReconnect, [this] { miReconnectClick(); });
    file->addSeparator();
    MenuItem(file, CommandId::miExit, QStringLiteral("E&xit"));
    // Goes through close(), so the window gets its close event and can still refuse to close.
    HookCommand(CommandId::miExit, [this] { close(); });
}

void TMainForm::CreateEditMenu()
{
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    edit->menuAction()->setObjectName(QStringLiteral("Edit1"));
    MenuItem(edit, CommandId::miUndo, QStringLiteral("&Undo"), QKeySequence::Undo);
    MenuItem(edit, CommandId::miApplyChanges, QStringLiteral("&Apply Changes"));
    edit->addSeparator();
    // The clipboard commands go to the control with the focus (the designer on the Design page)
    // and carry the usual keys: a control that handles them itself (an edit box, a code editor)
    // keeps its own Ctrl+C, the others (trees, lists, the design surface) reach the command.
    const struct
    {
        TCommandId name;
        const char *caption;
        QKeySequence::StandardKey key;
        TClipboardCommand command;
    } clipboard[] = {
        {CommandId::miCut, "Cu&t", QKeySequence::Cut, TClipboardCommand::Cut},
        {CommandId::miCopy, "&Copy", QKeySequence::Copy, TClipboardCommand::Copy},
        {CommandId::miPaste, "&Paste", QKeySequence::Paste, TClipboardCommand::Paste},
    };
    // Each command is tied to two methods: ClipboardCommand does the work and ClipboardCommandCan
    // says whether it can be done now. They look for the target in the same order and have to
    // agree on it.
    for (const auto &c : clipboard) {
        const TCommandId name = c.name;
        MenuItem(edit, name, QString::fromLatin1(c.caption), QKeySequence(c.key));
        // Copied before the lambdas capture it: the table is a local, and the handlers outlive
        // this function.
        const TClipboardCommand command = c.command;
        HookCommand(name, [this, command] { ClipboardCommand(command); });
        SetCommandCondition(name, [this, command] { return ClipboardCommandCan(command); });
    }
    // The states follow the focus: they are brought up to date when the menu opens and before
    // their keys are looked up.
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    // The result needs no variable, as the watch is a child of the window. It refreshes just these
    // three actions, which keeps the work done at a key press small; a full UpdateCommands would
    // also touch toolbars and check marks.
    new TClipboardKeyWatch(this, [this] {
        for (const TCommandId name : {CommandId::miCut, CommandId::miCopy, CommandId::miPaste})
            if (QAction *action = Command(name))
                action->setEnabled(FCommands->Enabled(name));
    });
    // Registered without a key. The Delete key is given to the class tree's own action by
    // InstallMemberCommands, where it works only with the focus on the tree.
    MenuItem(edit, CommandId::miDelete, QStringLiteral("&Delete"));
    edit->addSeparator();
    MenuItem(edit, CommandId::miAlign, QStringLiteral("Align..."));
    MenuItem(edit, CommandId::miSize, QStringLiteral("Size..."));
    MenuItem(edit, CommandId::miScale, QStringLiteral("Scale..."));
    MenuItem(edit, CommandId::miCreationOrder, QStringLiteral("Creation Order..."));
    MenuItem(edit, CommandId::miEditTabOrder, QStringLiteral("Tab O&rder..."));
}

// The menu is kept in a member for later use. Replace is absent from the items made here;
// AddReplaceMenuItem registers it and puts it at a given place.
void TMainForm::CreateSearchMenu()
{
    FSearchMenu = menuBar()->addMenu(QStringLiteral("&Search"));
    FSearchMenu->setObjectName(QStringLiteral("Search1"));
    FSearchMenu->menuAction()->setObjectName(QStringLiteral("Search1"));
    MenuItem(FSearchMenu, CommandId::miFind, QStringLiteral("&Find..."), QKeySequence::Find);
    MenuItem(FSearchMenu, CommandId::miSearchAgain, QStringLiteral("Search &Again"), QKeySequence::FindNext);
    MenuItem(FSearchMenu, CommandId::miIncrementalSearch, QStringLiteral("&Incremental Search"));
}

// Adds Replace once: if the command exists, the menu is left as it is. The index counts the menu's
// present actions and must not be negative. In a menu of three items, index 1 puts Replace between
// the first and the second; index 3 or more finds no action to stand before, and Replace goes to
// the end.
void TMainForm::AddReplaceMenuItem(QMenu *menu, int index)
{
    if (Command(CommandId::miReplace))
        return;
    QAction *action = FCommands->Register(CommandId::miReplace, QStringLiteral("&Replace..."),
                                          QKeySequence(QStringLiteral("Ctrl+R")), this);
    // Set here because SetMenuHints reaches just those actions that exist when it runs.
    action->setStatusTip(TMenuTexts::Hint(action->objectName()).mid(1));
    // Brings the new action's state into line with the current page before it is shown in the
    // menu.
    UpdateCommands();
    const QList<QAction *> actions = menu->actions();
    menu->insertAction(index < actions.size() ? actions.at(index) : nullptr, action);
}

// Three kinds of items meet here: the page items, which switch the navigator; the toolbar and
// output window items, whose check mark is the user's wish; and the last ones, which get no
// handler here.
void TMainForm::CreateViewMenu()
{
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    view->menuAction()->setObjectName(QStringLiteral("View1"));
    // The navigator's pages, each checked while it is in front.
    const struct
    {
        TCommandId name;
        const char *caption, *tab;
    } pages[] = {
        {CommandId::Project1, "&Project", "tsProject"},        {CommandId::Classes1, "&Classes", "tsClasses"},
        {CommandId::Routines1, "&Routines", "tsRoutinesList"}, {CommandId::Globals1, "&Globals", "tsGlobals"},
        {CommandId::CSPfiles1, "CSP &Files", "tsCSPs"},
    };
    // The tab names must match the object names of the navigator's pages, since the handler and
    // the rule both look the page up by name each time they run.
    for (const auto &p : pages) {
        QAction *action = MenuItem(view, p.name, QString::fromLatin1(p.caption));
        action->setCheckable(true);
        const QString tab = QString::fromLatin1(p.tab);
        HookCommand(p.name, [this, tab, action] {
            QWidget *page = FNavigator->findChild<QWidget *>(tab);
            // A page that is not found gives -1, and the navigator then stays where it is.
            const int index = page ? FNavigator->indexOf(page) : -1;
            if (index >= 0) {
                FNavigator->setTabVisible(index, true);
                FNavigator->setCurrentIndex(index);
            }
            // Comes after the switch, because the command context is read from the tab in front.
            UpdateViewMenus();
            // The click has already toggled the check mark. It is set again from the page really
            // in front, so an item whose page was not found does not stay checked.
            action->setChecked(FNavigator->currentIndex() == index);
        });
        // The page in front is already shown: its item stays checked and off.
        SetCommandCondition(
            p.name, [this, tab] { return FNavigator->currentWidget() != FNavigator->findChild<QWidget *>(tab); });
    }
    view->addSeparator();
    QMenu *toolbars = SubMenu(view, QStringLiteral("miToolbars"), QStringLiteral("&Toolbars"));
    // The action is kept because its check mark is read later, by the click handler and by
    // whatever shows the toolbar. A checkable action toggles before its handler runs.
    FMainToolbarAction = MenuItem(toolbars, CommandId::miMainToolbar, QStringLiteral("Main"));
    FMainToolbarAction->setCheckable(true);
    HookCommand(CommandId::miMainToolbar, [this] { miMainToolbarClick(); });
    FPaletteToolbarAction =
        MenuItem(toolbars, CommandId::miComponentPaletteToolbar, QStringLiteral("Component Palette"));
    FPaletteToolbarAction->setCheckable(true);
    HookCommand(CommandId::miComponentPaletteToolbar, [this] { miComponentPaletteToolbarClick(); });
    // UpdateCommands reads this check mark at each update and shows or hides the navigation
    // toolbar by it.
    FNavigationAction = MenuItem(toolbars, CommandId::Navigation1, QStringLiteral("Navigation"));
    FNavigationAction->setCheckable(true);
    HookCommand(CommandId::Navigation1, [this] { Navigation1Click(); });
    FOutputWindowAction = MenuItem(view, CommandId::miOutputWindow, QStringLiteral("Output Window"));
    FOutputWindowAction->setCheckable(true);
    HookCommand(CommandId::miOutputWindow, [this] { miOutputWindowClick(); });
    MenuItem(view, CommandId::miDesignWindow, QStringLiteral("Toggle Design Window"));
    view->addSeparator();
    MenuItem(view, CommandId::miRefreshClass, QStringLiteral("Refresh &Class"));
    MenuItem(view, CommandId::miRefreshAll, QStringLiteral("Refresh &All"));
}

// Gives the project commands their place and names; no handler is set here.
void TMainForm::CreateProjectMenu()
{
    QMenu *project = menuBar()->addMenu(QStringLiteral("&Project"));
    project->setObjectName(QStringLiteral("mmiProject"));
    project->menuAction()->setObjectName(QStringLiteral("mmiProject"));
    MenuItem(project, CommandId::mmiAddclasses, QStringLiteral("Add &Classes..."));
    MenuItem(project, CommandId::mmiAddRoutine, QStringLiteral("Add &Routines..."));
    MenuItem(project, CommandId::mmiAddInclude, QStringLiteral("Add &Include Files..."));
    MenuItem(project, CommandId::mmiAddGlobal, QStringLiteral("Add &Globals..."));
    MenuItem(project, CommandId::mmiAddCSPpage, QStringLiteral("Add CSP &Pages..."));
    project->addSeparator();
    MenuItem(project, CommandId::mmiNewFolder, QStringLiteral("New &Folder"));
    MenuItem(project, CommandId::mmiDeleteFolder, QStringLiteral("&Delete Folder"));
    MenuItem(project, CommandId::mmiDeleteProjectItem, QStringLiteral("Remove &Item"));
    project->addSeparator();
    MenuItem(project, CommandId::miProjectSave, QStringLiteral("&Save Project"));
}

// Has to run before InstallMemberCommands and InstallMemberDialogs. They look for the New items by
// name and give them work; with no menu or items to be found they would make their own. The menu
// is kept in a member because UpdateViewMenus hides it away from the class page.
void TMainForm::CreateClassMenu()
{
    FClassMenu = menuBar()->addMenu(QStringLiteral("&Class"));
    FClassMenu->setObjectName(QStringLiteral("mmiClass"));
    FClassMenu->menuAction()->setObjectName(QStringLiteral("mmiClass"));
    MenuItem(FClassMenu, CommandId::miNewMethod, QStringLiteral("New &Method"));
    MenuItem(FClassMenu, CommandId::miNewProperty, QStringLiteral("New &Property"));
    MenuItem(FClassMenu, CommandId::miNewParameter, QStringLiteral("New P&arameter"));
    MenuItem(FClassMenu, CommandId::miNewQuery, QStringLiteral("New &Query"));
    MenuItem(FClassMenu, CommandId::mmiNewIndex, QStringLiteral("New &Index"));
    MenuItem(FClassMenu, CommandId::mmiNewForeignKey, QStringLiteral("New &Foreign Key"));
    MenuItem(FClassMenu, CommandId::mmiNewSQLTrigger, QStringLiteral("New SQL &Trigger"));
    MenuItem(FClassMenu, CommandId::mmiNewProjection, QStringLiteral("New Pro&jection"));
    FClassMenu->addSeparator();
    QMenu *wizards = SubMenu(FClassMenu, QStringLiteral("miWizards"), QStringLiteral("&Wizards"));
    MenuItem(wizards, CommandId::miNewQueryWizard, QStringLiteral("&Query Wizard..."));
    MenuItem(wizards, CommandId::miFormWizard, QStringLiteral("&Form Wizard..."));
    FClassMenu->addSeparator();
    MenuItem(FClassMenu, CommandId::miShowDocumentation, QStringLiteral("Показать документ класса..."));
    HookCommand(CommandId::miShowDocumentation, [this] { tbShowDocumentationClick(); });
    // Evaluated at each update, so the item follows the choice of class.
    SetCommandCondition(CommandId::miShowDocumentation, [this] { return DocumentationClassChosen(); });
}

// The keys are registered together with the items, so whoever supplies the work for Run and
// Compile needs to add only a handler.
void TMainForm::CreateBuildMenu()
{
    QMenu *build = menuBar()->addMenu(QStringLiteral("&Build"));
    build->setObjectName(QStringLiteral("mmiBuild"));
    build->menuAction()->setObjectName(QStringLiteral("mmiBuild"));
    MenuItem(build, CommandId::miRun, QStringLiteral("&Run"), QKeySequence(QStringLiteral("F9")));
    MenuItem(build, CommandId::miCompile, QStringLiteral("&Компилировать"), QKeySequence(QStringLiteral("Ctrl+F7")));
    QMenu *compile = SubMenu(build, QStringLiteral("Compile1"), QStringLiteral("Компилировать..."));
    MenuItem(compile, CommandId::miCompileClasses, QStringLiteral("Класс..."));
    MenuItem(compile, CommandId::miCompileRoutines, QStringLiteral("Программу..."));
}

// Options is the only item that gets its work here.
void TMainForm::CreateToolsMenu()
{
    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("miTools"));
    tools->menuAction()->setObjectName(QStringLiteral("miTools"));
    MenuItem(tools, CommandId::miOptions, QStringLiteral("Настройки..."));
    HookCommand(CommandId::miOptions, [this] { miOptionsClick(); });
    MenuItem(tools, CommandId::miQueryViewer, QStringLiteral("&Query Viewer..."));
    MenuItem(tools, CommandId::SQLbuilder1, QStringLiteral("SQL builder"));
    tools->addSeparator();
    MenuItem(tools, CommandId::Bin1, QStringLiteral("Загрузить Bin файл в Глобал"));
    MenuItem(tools, CommandId::BinCachel1, QStringLiteral("Загрузить Bin файл в Cachel` класс"));
    MenuItem(tools, CommandId::Cache1, QStringLiteral("Загрузить Bin файл в Cache` код"));
    MenuItem(tools, CommandId::CSP1, QStringLiteral("Получить Список всех CSP файлов"));
    // The class tree's "Инструменты" command that has no work: present, never enabled.
    auto *javaPacket = new QAction(QStringLiteral("Export Java Packet"), this);
    // The action is put into no menu here. Its name lets ActionNamed find it, and the window owns
    // it.
    javaPacket->setObjectName(QStringLiteral("ExportJavaPacket1"));
    javaPacket->setEnabled(false);
}

// Must remain the last menu created, as the areas' menus are inserted before the last one.
void TMainForm::CreateHelpMenu()
{
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("About1"));
    help->menuAction()->setObjectName(QStringLiteral("About1"));
    MenuItem(help, CommandId::miContents, QStringLiteral("&Contents"), QKeySequence::HelpContents);
    HookCommand(CommandId::miContents, [this] { miContentsClick(); });
    help->addSeparator();
    MenuItem(help, CommandId::miAbout, QStringLiteral("&О программе..."));
    HookCommand(CommandId::miAbout, [this] { miAboutClick(); });
    // The stream test keeps its command but no place in the menu: a row of dashes shown as a
    // disabled item reads as a broken separator.
    help->removeAction(MenuItem(help, CommandId::N19, QStringLiteral("------")));
}

// ---------------------------------------------------------------- hints and help contexts

void TMainForm::SetMenuHints()
{
    // The table names menus as well as commands.
    for (const auto &[name, hint] : TMenuTexts::Hints())
        if (QAction *action = ActionNamed(name))
            action->setStatusTip(hint.mid(hint.indexOf(QLatin1Char('|')) + 1));
}

// A context of 0 means that the table has none for this name, and the property is then left unset.
// Only actions that exist at the time of the call are covered, so it belongs after the menus are
// built.
void TMainForm::SetHelpContexts()
{
    for (QAction *action : findChildren<QAction *>())
        if (const int context = TMenuTexts::HelpContext(action->objectName()))
            action->setProperty("HelpContext", context);
}

void TMainForm::miContentsClick()
{
    // The viewer finds the page beside the program when it is made.
    if (!FHelpViewer) {
        // Made at the first request and reused after that. The window is its parent and owns it;
        // the Window flag makes it a separate window instead of a child drawn inside the main one.
        FHelpViewer = new THelpViewer(this);
        FHelpViewer->setWindowFlag(Qt::Window);
    }
    // A false result means that the contents could not be shown, and the message then names the
    // program's folder.
    if (!FHelpViewer->ShowContents())
        ShowMessageDialog(THelpViewer::MissingText(QCoreApplication::applicationDirPath()), QMessageBox::Ok,
                          TMsgDlgType::mtWarning);
}

// ---------------------------------------------------------------- enabling

TCommandContext TMainForm::CommandContext() const
{
    // Built fresh at each call from the current widgets, so there is no stored copy to keep up to
    // date. The early return hands out the default context.
    TCommandContext context;
    // While the window is being built, commands are registered before the pages exist.
    if (!FNavigator || !FEditorPages)
        return context;
    const QWidget *tab = FNavigator->currentWidget();
    // A tab that the table does not know, or no tab at all, counts as the class page.
    context.Page = TCommandTable::PageOfTab(tab ? tab->objectName() : QString()).value_or(TNavigatorPage::Classes);
    const QWidget *design = EditorPage(QStringLiteral("tsDesign"));
    // The test for null comes first, because the index is looked up from the page.
    context.DesignTabVisible = design && FEditorPages->isTabVisible(FEditorPages->indexOf(design));
    context.ProjectOpen = FProjects && FProjects->GetProject();
    return context;
}

// To be called after a page change in the navigator or the editor. It needs the pages, the
// toolbars and the Class menu to exist: unlike CommandContext it does not test for them.
void TMainForm::UpdateViewMenus()
{
    const bool design = FEditorPages->currentWidget() == EditorPage(QStringLiteral("tsDesign"));
    // The palette needs both the Design page in front and its own check mark. Leaving the page
    // hides the toolbar but keeps the mark, so it comes back with the page.
    FPaletteToolbar->setVisible(design && FPaletteToolbarAction->isChecked());
    const bool classes = CommandContext().Page == TNavigatorPage::Classes;
    FClassMenu->menuAction()->setVisible(classes);
    FClassMenu->menuAction()->setEnabled(classes);
    UpdateCommands();
    // The Design page takes the output window's room when it comes up; leaving it gives the window
    // back as it was, or keeps it when a command on the page showed it (a compile's messages).
    // Other page changes leave the output window and its check mark alone.
    if (design) {
        // Saves the state on entering only. This method also runs while the Design page stays in
        // front, and saving again would record the window as hidden by the page itself.
        if (!FDesignShown) {
            FOutputVisible = FOutput->OutputShown();
            FDesignShown = true;
            ShowOutputWindow(false);
        }
    } else if (FDesignShown) {
        FDesignShown = false;
        // If the window was shown before, the saved true brings it back. If it was hidden and a
        // compile opened it meanwhile, false or true gives true, and it stays. If it was hidden
        // both times, it remains hidden.
        ShowOutputWindow(FOutputVisible || FOutput->OutputShown());
    }
}

// The registry is updated first and the navigation controls after it, so that the narrower rule
// for them is applied last. The check marks of the page items are set at the end: an item is
// checked only if its name is the one the table gives for the current page, which unchecks the
// previous item without an action group.
void TMainForm::UpdateCommands()
{
    const TCommandContext context = CommandContext();
    FCommands->Update();
    FNavigationToolbar->setVisible(FNavigationAction->isChecked());
    EnableNavigationControls(TCommandTable::NavigationControlsEnabled(context.Page));
    for (const TCommandId name : TCommandTable::ViewPageItems())
        if (QAction *action = Command(name))
            action->setChecked(name.Name() == TCommandTable::ViewItemOfPage(context.Page));
}

void TMainForm::EnableNavigationControls(bool enabled)
{
    FLabelsList->setEnabled(enabled);
    // This command needs two things: a page that allows navigation, and its own rule. Where the
    // page forbids it, the result is off even if the registry says enabled.
    if (QAction *other = Command(CommandId::tbViewOther))
        other->setEnabled(enabled && FCommands->Enabled(CommandId::tbViewOther));
}

// ---------------------------------------------------------------- view toggles

void TMainForm::miMainToolbarClick()
{
    // The item has toggled its own check mark: its state is the wish.
    FMainToolbar->setVisible(FMainToolbarAction->isChecked());
    // Stored as 1 or 0 in the toolbars' section as soon as the item is clicked, not when the
    // window closes.
    FSettings.WriteValue(QStringLiteral("Main"), FMainToolbarAction->isChecked() ? 1 : 0, kToolbarsKey);
}

// Away from the Design page a click changes just the check mark and the setting; UpdateViewMenus
// shows the toolbar when the page comes up.
void TMainForm::miComponentPaletteToolbarClick()
{
    if (FEditorPages->currentWidget() == EditorPage(QStringLiteral("tsDesign")))
        FPaletteToolbar->setVisible(FPaletteToolbarAction->isChecked());
    FSettings.WriteValue(QStringLiteral("Palette"), FPaletteToolbarAction->isChecked() ? 1 : 0, kToolbarsKey);
}

void TMainForm::Navigation1Click()
{
    FNavigationToolbar->setVisible(FNavigationAction->isChecked());
    // Stored as a bool and without the toolbars' section, unlike the other two toolbars. Whatever
    // reads it back has to look in the same place.
    FSettings.WriteValue(QStringLiteral("NavigationVisible"), FNavigationAction->isChecked());
}

// ---------------------------------------------------------------- clipboard

void TMainForm::AddClipboardHandler(const std::function<bool(TClipboardCommand)> &handler,
                                    const std::function<std::optional<bool>(TClipboardCommand)> &canRun)
{
    // Handlers are asked in the order they were added, and an early one takes precedence. The
    // handler must be callable, since ClipboardCommand runs it without a test. canRun may be
    // empty, or may return no value to leave the answer to the next handler and then to the
    // focused control.
    FClipboardHandlers.append({handler, canRun});
}

namespace {

// Whether a text control (an edit box, a memo, a code editor) has a selection, and takes changes.
std::optional<std::pair<bool, bool>> TextControlState(const QWidget *focus)
{
    // The first value says whether there is a selection that may be copied, the second whether the
    // text can be changed. An edit box that masks its text, as for a password, counts as having no
    // selection, so Copy and Cut are off while Paste remains possible.
    if (const auto *edit = qobject_cast<const QLineEdit *>(focus))
        return std::pair{edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal, !edit->isReadOnly()};
    // QPlainTextEdit and QTextEdit do not derive from one another, so each needs a test of its
    // own.
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return std::pair{plain->textCursor().hasSelection(), !plain->isReadOnly()};
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return std::pair{text->textCursor().hasSelection(), !text->isReadOnly()};
    if (const auto *code = qobject_cast<const QsciScintilla *>(focus))
        return std::pair{code->hasSelectedText(), !code->isReadOnly()};
    // No value means that this is not a text control, which differs from a text control with no
    // selection that is read-only.
    return std::nullopt;
}

} // namespace

// Follows the steps of ClipboardCommand: the added handlers, then the focused control as class
// tree, list, tree or text. A change to the order or the cases in one has to be made in the other,
// or an item would be enabled for work that is not done.
bool TMainForm::ClipboardCommandCan(TClipboardCommand command) const
{
    for (const TClipboardHandler &handler : FClipboardHandlers)
        if (handler.CanRun)
            if (const std::optional<bool> can = handler.CanRun(command))
                return *can;
    QWidget *focus = QApplication::focusWidget();
    // With the focus in another window, or nowhere, the commands are off.
    if (!focus || focus->window() != window())
        return false;
    // An editable combo box is replaced by its edit box, which holds the text and the selection. A
    // combo box without one stays as it is, matches none of the cases below and gives false.
    if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    TClassTreeView *tree = FClassPages->Panel() ? FClassPages->Panel()->Tree() : nullptr;
    // Tested before the general QTreeWidget case: the class tree is one too, and would otherwise
    // be offered Copy alone. A focused child inside the tree counts as the tree.
    if (tree && (focus == tree || tree->isAncestorOf(focus)))
        return FClassOpsArea->TreeClipboardCan(command == TClipboardCommand::Copy ? TClassOpsArea::TTreeClipboard::Copy
                                                   : command == TClipboardCommand::Cut
                                                   ? TClassOpsArea::TTreeClipboard::Cut
                                                   : TClassOpsArea::TTreeClipboard::Paste);
    // A list offers Copy as soon as it has a line, whether or not one is selected, because the
    // whole list is copied.
    if (auto *list = qobject_cast<QListWidget *>(focus))
        return command == TClipboardCommand::Copy && list->count() > 0;
    if (auto *view = qobject_cast<QTreeWidget *>(focus))
        return command == TClipboardCommand::Copy && view->topLevelItemCount() > 0;
    if (const auto state = TextControlState(focus)) {
        const auto [selection, writable] = *state;
        // For a read-only memo with selected text, Copy is on while Cut and Paste are off. Paste
        // also needs text on the clipboard, so an image alone does not enable it.
        switch (command) {
        case TClipboardCommand::Copy:
            return selection;
        case TClipboardCommand::Cut:
            return selection && writable;
        case TClipboardCommand::Paste:
            return writable && !QApplication::clipboard()->text().isEmpty();
        }
    }
    return false;
}

// The first handler that returns true has done the work and ends the command; false passes it on.
// After the handlers, the control with the focus decides what happens.
void TMainForm::ClipboardCommand(TClipboardCommand command)
{
    // as_const keeps the loop from detaching, and so copying, a shared Qt list.
    for (const TClipboardHandler &handler : std::as_const(FClipboardHandlers))
        if (handler.Run(command))
            return;
    // A control of this program only: with the focus elsewhere nothing happens.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window())
        return;
    // The edit box takes the combo box's place, since it is the one with the clipboard slots
    // looked up below.
    if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    TClassTreeView *tree = FClassPages->Panel() ? FClassPages->Panel()->Tree() : nullptr;
    // The class tree comes before the general tree case below, which would only copy the rows as
    // text. The return keeps Cut and Paste from going on to the slots.
    if (tree && (focus == tree || tree->isAncestorOf(focus))) {
        FClassOpsArea->TreeClipboard(command == TClipboardCommand::Copy      ? TClassOpsArea::TTreeClipboard::Copy
                                         : command == TClipboardCommand::Cut ? TClassOpsArea::TTreeClipboard::Cut
                                                                             : TClassOpsArea::TTreeClipboard::Paste);
        return;
    }
    if (auto *list = qobject_cast<QListWidget *>(focus)) {
        // A list copies all its lines; it has nothing to cut or paste.
        if (command == TClipboardCommand::Copy)
            QApplication::clipboard()->setText(TOutputWindow::ListText(list));
        // Returns for Cut and Paste as well, so these do not reach the search for slots below.
        return;
    }
    // Other trees behave like the lists: Copy puts their content on the clipboard, and Cut and
    // Paste do nothing.
    if (auto *view = qobject_cast<QTreeWidget *>(focus)) {
        if (command == TClipboardCommand::Copy)
            CopyListViewToClipboard(view);
        return;
    }
    // Edit boxes, memos and code editors have slots of these names.
    const char *slot = command == TClipboardCommand::Cut ? "cut"
        : command == TClipboardCommand::Copy             ? "copy"
                                                         : "paste";
    // The slot is looked up first, as copy() for example, because the focus may be on a button or
    // another control that has no such slot; the command then does nothing. Calling by name serves
    // all the text controls without a cast for each class.
    if (focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData()))
        >= 0)
        QMetaObject::invokeMethod(focus, slot);
}
