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

    auto *menu = new QMenu(QStringLiteral("&Class"), this);
    menu->setObjectName(QStringLiteral("mmiClass"));
    menu->addActions({actions->NewPropertyAction(), actions->NewMethodAction(), actions->NewParameterAction(),
                      actions->NewQueryAction(), actions->NewXDataAction()});
    menu->addSeparator();
    menu->addAction(actions->DeleteAction());
    menu->addAction(actions->HideInheritedAction());
    connect(menu, &QMenu::aboutToShow, actions, &TMemberActions::UpdateActions);
    const QList<QAction *> menus = menuBar()->actions();
    menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.constLast(), menu);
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
    if (QAction *viewMenu = menus.size() > 1 ? menus.at(1) : nullptr; viewMenu && viewMenu->menu())
        viewMenu->menu()->addAction(toggle);
    const auto rebuild = [this, view, dock] {
        if (!dock->isVisible() || view->ShownClass() == Explorer().CurrentClassName())
            return;
        try {
            view->BuildHierarchy(Explorer().CurrentClassName());
        } catch (const ETolvanException &e) {
            Notifier()->message(e.message());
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
