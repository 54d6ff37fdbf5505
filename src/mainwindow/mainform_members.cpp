// The main window's part of the member commands: the Class menu with the new-member commands,
// Delete and Hide Inherited, and the class hierarchy beside the explorer. The work is the class
// explorer's; this file only places and forwards.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/hierarchy/hierarchyview.h"

#include "connection/notifier.h"
#include "connection/tolvanerror.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

TMemberActions *TMainForm::MemberActions() const { return findChild<TMemberActions *>(); }

THierarchyView *TMainForm::HierarchyView() const { return findChild<THierarchyView *>(); }

void TMainForm::InstallMemberCommands()
{
    TClassExplorerPanel *panel = ClassExplorerPanel();
    auto *actions = new TMemberActions(Explorer(), panel ? panel->Tree() : nullptr, this);

    // The shell's Class menu offers the new-member items: they run these actions; the commands
    // it has no item for join it.
    QMenu *menu = FClassMenu;
    if (!menu) {
        menu = new QMenu(QStringLiteral("&Class"), this);
        menu->setObjectName(QStringLiteral("mmiClass"));
        const QList<QAction *> bar = menuBar()->actions();
        menuBar()->insertMenu(bar.isEmpty() ? nullptr : bar.constLast(), menu);
    }
    const std::pair<const char *, QAction *> shellItems[] = {{"miNewProperty", actions->NewPropertyAction()},
                                                             {"miNewMethod", actions->NewMethodAction()},
                                                             {"miNewParameter", actions->NewParameterAction()},
                                                             {"miNewQuery", actions->NewQueryAction()}};
    for (const auto &[name, action] : shellItems) {
        const QString itemName = QString::fromLatin1(name);
        QAction *target = action;
        if (Command(itemName)) {
            HookCommand(itemName, [target] { target->trigger(); });
            SetCommandCondition(itemName, [this, actions, target] {
                actions->UpdateActions();
                return target->isEnabled() && !FClassReadOnly;
            });
        } else {
            menu->addAction(action);
        }
    }
    menu->addSeparator();
    menu->addActions({actions->NewXDataAction(), actions->DeleteAction(), actions->HideInheritedAction()});
    connect(menu, &QMenu::aboutToShow, actions, &TMemberActions::UpdateActions);
    // A class held read-only takes no new or deleted member from the menus, the tree's pop-up
    // or the tree's Delete key: after the actions follow the selection, they are switched off.
    const auto readOnlyMembers = [this, actions] {
        if (!FClassReadOnly)
            return;
        for (QAction *action : {actions->NewPropertyAction(), actions->NewMethodAction(), actions->NewParameterAction(),
                                actions->NewQueryAction(), actions->NewXDataAction(), actions->DeleteAction()})
            action->setEnabled(false);
    };
    connect(menu, &QMenu::aboutToShow, this, readOnlyMembers);
    if (QMenu *popup = findChild<QMenu *>(QStringLiteral("PopupMenu2")))
        connect(popup, &QMenu::aboutToShow, this, readOnlyMembers);
    if (panel)
        connect(panel->Tree(), &QTreeWidget::currentItemChanged, this, readOnlyMembers);
    const QList<QAction *> menus = menuBar()->actions();
    if (panel) {
        // Delete on the class tree itself.
        actions->DeleteAction()->setShortcut(QKeySequence::Delete);
        actions->DeleteAction()->setShortcutContext(Qt::WidgetShortcut);
        panel->Tree()->addAction(actions->DeleteAction());
    }

    // The hierarchy of the current class, beside the explorer; built while it is shown.
    auto *dock = new QDockWidget(QStringLiteral("Hierarchy"), this);
    dock->setObjectName(QStringLiteral("dockHierarchy"));
    auto *view = new THierarchyView(Explorer(), actions->Inheritance(), dock);
    dock->setWidget(view);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    QAction *toggle = dock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("miHierarchy"));
    toggle->setText(QStringLiteral("Class &Hierarchy"));
    if (auto *viewMenu = menuBar()->findChild<QMenu *>(QStringLiteral("View1")))
        viewMenu->addAction(toggle);
    else if (QAction *second = menus.size() > 1 ? menus.at(1) : nullptr; second && second->menu())
        second->menu()->addAction(toggle);
    const auto rebuild = [this, view, dock] {
        if (!dock->isVisible() || view->ShownClass() == Explorer().CurrentClassName())
            return;
        try {
            view->BuildHierarchy(Explorer().CurrentClassName());
        } catch (const ETolvanException &e) {
            FConnection.Notify().message(e.message());
        }
    };
    // In the view's context: the connections end with the view.
    connect(dock, &QDockWidget::visibilityChanged, view, rebuild);
    if (panel)
        connect(panel->Tree(), &QTreeWidget::currentItemChanged, view, rebuild);
    view->ClassChosen = [this](const QByteArray &) { Navigator()->setCurrentWidget(ClassesPage()); };
}

void TMainForm::UninstallMemberCommands()
{
    // Both refer to the explorer, which goes before the window's children do.
    delete HierarchyView();
    delete findChild<QDockWidget *>(QStringLiteral("dockHierarchy"));
    delete MemberActions();
}
