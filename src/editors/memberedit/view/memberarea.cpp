/*
 * Connects member editing to the studio shell: it creates the member dialogs, the member actions
 * and the hierarchy dock, and ties them to shell commands, menus and the class tree. A new-index
 * style command goes through RunClassMenuNew, which brings up the right class page before its
 * dialog; property, method, parameter and query commands trigger the actions instead. A read-only
 * class disables these commands through their conditions, and a further handler switches the
 * actions off in menus and on the tree. The hierarchy is installed last because it uses the
 * inheritance object held by the actions.
 */
#include "editors/memberedit/view/memberarea.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classpages/classeditor.h"
#include "editors/hierarchy/hierarchyview.h"
#include "editors/memberedit/view/memberdialogs.h"
#include "shell/classpagesservice.h"
#include "shell/classtreeservice.h"
#include "shell/studioshell.h"
#include "workspace/classdocument.h"
#include "workspace/loadedclasses.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>

namespace {

// Gives null when the Classes tab does not exist or holds no tree, so callers check before
// connecting to it.
TClassTreeView *ClassTreeOf(TStudioShell &shell)
{
    QWidget *tab = shell.NavigatorTab(TNavigatorPage::Classes);
    return tab ? tab->findChild<TClassTreeView *>() : nullptr;
}

} // namespace

// The shell's window becomes the Qt parent, while the services are kept by reference and have to
// outlive this object.
TMemberArea::TMemberArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree,
                         TClassEditorService &classEditor)
    : QObject(shell.Window()), FShell(shell), FClassPages(classPages), FClassTree(classTree), FClassEditor(classEditor)
{
    setObjectName(QStringLiteral("MemberArea"));
    InstallDialogs();
    InstallClassMenu();
    InstallHierarchy();
}

// The view goes first: it sits inside the dock and was built on the inheritance object of
// FActions, so it must not outlast either. The dock is a child of the window, not of this object,
// and so needs its own delete.
TMemberArea::~TMemberArea()
{
    delete FHierarchy.data();
    delete FDock.data();
    delete FActions.data();
    delete FDialogs.data();
}

TMemberActions &TMemberArea::Actions() const { return *FActions; }

TMemberDialogs &TMemberArea::Dialogs() const { return *FDialogs; }

THierarchyView &TMemberArea::Hierarchy() const { return *FHierarchy; }

// ---------------------------------------------------------------- the member dialogs

void TMemberArea::InstallDialogs()
{
    // The callbacks below hold this explorer by reference, so it has to live as long as the
    // dialogs can call them.
    TClassExplorer &explorer = FClassTree.ClassTree();
    FDialogs = new TMemberDialogs(FClassEditor.ClassEditor(), &FShell.Connection(), this);
    FDialogs->RunDialog = [this](QDialog &dialog) { return FShell.RunModal(dialog); };
    // The names are collected anew at each call, so classes loaded later are included.
    FDialogs->LoadedClassNames = [&explorer] {
        QList<QByteArray> names;
        const TLoadedClasses &classes = explorer.Classes();
        for (int i = 0; i < classes.Count(); ++i)
            names.append(classes.At(i)->Name);
        return names;
    };
    // An edit of a class another user holds is refused before it is made.
    FDialogs->BeginChange = [&explorer](TCacheClass &Class) {
        // A class without a document has no lock to take and may be edited; otherwise the result
        // of TakeEditLock decides.
        TClassDocument *document = explorer.Classes().DocumentOf(&Class);
        return !document || document->TakeEditLock();
    };
    FDialogs->ClassEdited = [&explorer](TCacheClass &Class) {
        // The explorer is told only when the edited class is that of its current node. An edit to
        // another class passes without a notification from here.
        if (TClassNode *node = explorer.CurrentClassNode(); node && node->Data.Class == &Class)
            explorer.ClassEdited(node);
    };

    // Each row ties a command to the class page shown first, the dialog method to run and whether
    // the navigator turns to Classes. Index and trigger share the page tsClassIndex, but the index
    // command leaves the navigator where it is.
    const struct
    {
        TCommandId name;
        const char *page;
        void (TMemberDialogs::*command)();
        bool showClassesPage;
    } items[] = {
        {CommandId::mmiNewIndex, "tsClassIndex", &TMemberDialogs::NewIndex, false},
        {CommandId::mmiNewForeignKey, "tsClassForeignKeys", &TMemberDialogs::NewForeignKey, true},
        {CommandId::mmiNewSQLTrigger, "tsClassIndex", &TMemberDialogs::NewTrigger, true},
        {CommandId::mmiNewProjection, "tsProjections", &TMemberDialogs::NewProjection, true},
    };
    for (const auto &i : items) {
        // The fields are copied because the handler outlives this local table; a captured
        // reference to the row would dangle once InstallDialogs returns.
        const TCommandId name = i.name;
        const QString page = QString::fromLatin1(i.page);
        const auto command = i.command;
        const bool showClasses = i.showClassesPage;
        // The condition is added only if the command could be hooked. It is asked again on later
        // checks, so it follows the class that is current then.
        if (FShell.HookCommand(name, [this, page, command, showClasses] { RunClassMenuNew(page, command, showClasses); }))
            FShell.SetCommandCondition(name, [this] { return !FClassPages.ClassReadOnly(); });
    }
}

// Runs the navigation before the dialog, whose command takes no class argument. Without a current
// class nothing happens at all.
void TMemberArea::RunClassMenuNew(const QString &page, void (TMemberDialogs::*dialogCommand)(), bool showClassesPage)
{
    TClassEditor &editor = FClassEditor.ClassEditor();
    TCacheClass *c = editor.Target().Class;
    if (!c)
        return;
    // From a member node the class node is selected first, so that the class pages show.
    if (editor.Target().Kind != ckClass)
        FClassPages.GotoClass(c->Name);
    // A missing page or missing page area skips just this switch; the dialog still opens.
    if (QWidget *shown = editor.Page(page); shown && FShell.EditorPages())
        FShell.EditorPages()->setCurrentWidget(shown);
    if (showClassesPage)
        FShell.ShowNavigatorPage(TNavigatorPage::Classes);
    (FDialogs->*dialogCommand)();
}

// ---------------------------------------------------------------- the Class menu and the tree

void TMemberArea::InstallClassMenu()
{
    // The tree may be null here; the menu items are still set up, and the tree's own connections
    // and Delete shortcut are left out.
    TClassTreeView *tree = ClassTreeOf(FShell);
    TMemberActions *actions = new TMemberActions(FClassTree.ClassTree(), tree, FShell.Window());
    FActions = actions;
    actions->RunDialog = [this](QDialog &dialog) { return FShell.RunModal(dialog); };

    // The shell's Class menu offers the new-member items: they run these actions; the member
    // commands it has no item for join it.
    const std::pair<TCommandId, QAction *> shellItems[] = {{CommandId::miNewProperty, actions->NewPropertyAction()},
                                                           {CommandId::miNewMethod, actions->NewMethodAction()},
                                                           {CommandId::miNewParameter, actions->NewParameterAction()},
                                                           {CommandId::miNewQuery, actions->NewQueryAction()}};
    for (const auto &[name, action] : shellItems) {
        // Plain copies are made because C++17 does not let a lambda capture structured bindings.
        const TCommandId itemName = name;
        QAction *target = action;
        // UpdateActions runs inside the condition so that isEnabled reflects the present
        // selection, not the one from the last time a menu opened. The read-only test is then
        // added on top.
        if (FShell.HookCommand(itemName, [target] { target->trigger(); }))
            FShell.SetCommandCondition(itemName, [this, actions, target] {
                actions->UpdateActions();
                return target->isEnabled() && !FClassPages.ClassReadOnly();
            });
    }
    // Delete on the Classes page deletes the selected member (or class) node.
    FShell.HookPageCommand(
        QList<TCommandId>{CommandId::miDelete, CommandId::tbDelete}, TNavigatorPage::Classes,
        [actions] { actions->DeleteAction()->trigger(); },
        [this, actions] {
            actions->UpdateActions();
            return actions->DeleteAction()->isEnabled() && !FClassPages.ClassReadOnly();
        });
    // A class held read-only takes no new or deleted member from the menus, the tree's pop-up
    // or the tree's Delete key: after the actions follow the selection, they are switched off.
    const auto readOnlyMembers = [this, actions] {
        // This handler only switches actions off. For a writable class it returns at once and
        // leaves the states that UpdateActions has set.
        if (!FClassPages.ClassReadOnly())
            return;
        for (QAction *action : {actions->NewPropertyAction(), actions->NewMethodAction(), actions->NewParameterAction(),
                                actions->NewQueryAction(), actions->NewXDataAction(), actions->DeleteAction()})
            action->setEnabled(false);
    };
    if (QMenu *menu = FShell.Window()->findChild<QMenu *>(QStringLiteral("mmiClass"))) {
        menu->addSeparator();
        menu->addActions({actions->NewXDataAction(), actions->DeleteAction(), actions->HideInheritedAction()});
        // Qt calls slots in the order they were connected, so UpdateActions has to be connected
        // before readOnlyMembers; the other way round it could enable the actions again.
        connect(menu, &QMenu::aboutToShow, actions, &TMemberActions::UpdateActions);
        connect(menu, &QMenu::aboutToShow, this, readOnlyMembers);
    }
    connect(actions->PopupMenu(), &QMenu::aboutToShow, this, readOnlyMembers);
    if (tree) {
        // The Delete key opens no menu, so no aboutToShow precedes it; the read-only state has to
        // be applied when the selection changes.
        connect(tree, &QTreeWidget::currentItemChanged, this, readOnlyMembers);
        // Delete on the class tree itself.
        actions->DeleteAction()->setShortcut(QKeySequence::Delete);
        // With the widget context the key works while the tree itself has the focus, so Delete in
        // a text editor keeps its usual meaning. The action must also be added to the tree for
        // this to take effect.
        actions->DeleteAction()->setShortcutContext(Qt::WidgetShortcut);
        tree->addAction(actions->DeleteAction());
    }
}

// ---------------------------------------------------------------- the hierarchy dock

void TMemberArea::InstallHierarchy()
{
    // The hierarchy of the current class, beside the explorer; built while it is shown.
    QWidget *window = FShell.Window();
    auto *dock = new QDockWidget(QStringLiteral("Hierarchy"), window);
    dock->setObjectName(QStringLiteral("dockHierarchy"));
    FDock = dock;
    // Shares the inheritance object of the actions, so InstallClassMenu must have run before this.
    auto *view = new THierarchyView(FClassTree.ClassTree(), FActions->Inheritance(), dock);
    FHierarchy = view;
    dock->setWidget(view);
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->addDockWidget(Qt::RightDockWidgetArea, dock);
    // Starts hidden; the toggle action shows the dock, and the resulting visibilityChanged signal
    // builds the first hierarchy.
    dock->hide();
    QAction *toggle = dock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("miHierarchy"));
    toggle->setText(QStringLiteral("Class &Hierarchy"));
    if (auto *viewMenu = window->findChild<QMenu *>(QStringLiteral("View1")))
        viewMenu->addAction(toggle);
    // Skips the work while the dock is hidden or already shows the current class. If A is shown,
    // the dock is hidden and B and then C are selected, showing it again builds C once and never
    // B.
    const auto rebuild = [this, view, dock] {
        const QByteArray current = FClassPages.CurrentClassName();
        if (!dock->isVisible() || view->ShownClass() == current)
            return;
        // Qt does not support exceptions leaving a slot, so a failed build is caught here and
        // reported as a message.
        try {
            view->BuildHierarchy(current);
        } catch (const ETolvanException &e) {
            FShell.Connection().Notify().message(e.message());
        }
    };
    // In the view's context: the connections end with the view.
    connect(dock, &QDockWidget::visibilityChanged, view, rebuild);
    if (TClassTreeView *tree = ClassTreeOf(FShell))
        connect(tree, &QTreeWidget::currentItemChanged, view, rebuild);
    // The chosen name is not used here; the handler just brings the Classes page to the front.
    view->ClassChosen = [this](const QByteArray &) { FShell.ShowNavigatorPage(TNavigatorPage::Classes); };
}

// This reference and the one from MemberCommands come from FActions, so they must not be used
// after this object is destroyed.
TInheritance &TMemberArea::MemberInheritance() const { return FActions->Inheritance(); }

TMemberCommands &TMemberArea::MemberCommands() const { return FActions->Commands(); }
