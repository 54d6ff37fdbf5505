/*
 * Offers the member commands as QActions and gathers them in the tree's pop-up menu. A trigger
 * runs its command under Guarded and then works out the enabling again, which also happens when
 * the menu opens and when the tree's current item changes. The commands themselves live in
 * TMemberCommands; this code supplies its name prompt and leaves its other callbacks unset.
 */
#include "memberactions.h"
#include "platform/gui/textprompt.h"

#include "classtreeview.h"
#include "guarded.h"

#include "editors/classexplorer/classexplorer.h"
#include "workspace/inheritance.h"
#include "editors/classexplorer/membercommands.h"

#include "platform/codepage.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

// FInheritance is declared before FCommands, so it is made first and destroyed last; the commands
// are given a reference to it and need that order.
TMemberActions::TMemberActions(TClassExplorer &explorer, TClassTreeView *tree, QWidget *parent)
    : QObject(parent), FExplorer(explorer),
      FInheritance(std::make_unique<TInheritance>(explorer.Workspace(), explorer.Notifier())),
      FCommands(std::make_unique<TMemberCommands>(explorer, *FInheritance, explorer.Notifier()))
{
    setObjectName(QStringLiteral("MemberActions"));
    // RunDialog is read when the prompt opens, not here, so it can still be set after
    // construction.
    FCommands->AskXDataName = [this, parent](const QString &caption,
                                             const QByteArray &proposed) -> std::optional<QByteArray> {
        const std::optional<QString> typed =
            AskText(parent, caption, QStringLiteral("XData name:"), ToUnicode(proposed), QStringLiteral("XDataNameBox"),
                    RunDialog);
        // Cancel is passed on as nullopt, which keeps it apart from an empty text that was
        // confirmed.
        if (!typed)
            return std::nullopt;
        return FromUnicode(*typed);
    };

    FNewProperty =
        MakeAction("actNewProperty", QStringLiteral("Новое поле"), [this] { FCommands->NewMember(ckProperty); });
    FNewMethod = MakeAction("actNewMethod", QStringLiteral("New Method"), [this] { FCommands->NewMember(ckMethod); });
    FNewParameter =
        MakeAction("actNewParameter", QStringLiteral("New Parameter"), [this] { FCommands->NewMember(ckParameter); });
    FNewQuery = MakeAction("actNewQuery", QStringLiteral("New Query"), [this] { FCommands->NewMember(ckQuery); });
    FNewXData = MakeAction("actNewXData", QStringLiteral("New XData"), [this] { FCommands->NewMember(ckXData); });
    FDelete = MakeAction("actDelete", QStringLiteral("&Удалить"), [this] { FCommands->Delete(); });
    FHideInherited =
        MakeAction("actHideInherited", QStringLiteral("Hide Inherited"), [this] { FCommands->HideInherited(); });

    FPopup = new QMenu(parent);
    FPopup->setObjectName(QStringLiteral("PopupMenu2"));
    FPopup->setAccessibleName(QStringLiteral("Class explorer commands"));
    QMenu *newMenu = FPopup->addMenu(QStringLiteral("New"));
    newMenu->setObjectName(QStringLiteral("PopupNew"));
    // The submenu shares the action objects that the accessors hand out, so one setEnabled call
    // shows wherever an action is placed.
    newMenu->addActions({FNewProperty, FNewMethod, FNewParameter, FNewQuery, FNewXData});
    FPopup->addAction(FDelete);
    FPopup->addSeparator();
    FPopup->addAction(FHideInherited);
    connect(FPopup, &QMenu::aboutToShow, this, &TMemberActions::UpdateActions);
    // Without a tree there is no right click and no selection to follow; the actions then rely on
    // their triggers and on the menu's opening.
    if (tree) {
        tree->ShowPopup = [this](const QPoint &pos) { Popup(pos); };
        // After the tree's own handling, which hands the selection to the explorer.
        connect(tree, &QTreeWidget::currentItemChanged, this, &TMemberActions::UpdateActions);
    }
    UpdateActions();
}

// Defined here, where TInheritance and TMemberCommands are complete types; the header only
// declares them, and unique_ptr needs the full type to delete.
TMemberActions::~TMemberActions() = default;

QAction *TMemberActions::MakeAction(const char *objectName, const QString &text, const std::function<void()> &work)
{
    auto *action = new QAction(text, parent());
    action->setObjectName(QString::fromLatin1(objectName));
    // The action belongs to the parent and may outlive this object. With this as the context, Qt
    // drops the connection when this object goes. Guarded catches the command's standard errors,
    // so the enabling is refreshed after a reported error too.
    connect(action, &QAction::triggered, this, [this, work] {
        Guarded(FExplorer.Notifier(), work);
        UpdateActions();
    });
    return action;
}

void TMemberActions::UpdateActions()
{
    // The same two conditions under which NewMember makes a member: a current class and a selected
    // node.
    const bool hasClass = !FExplorer.CurrentClassName().isEmpty() && FExplorer.Selected();
    for (QAction *action : {FNewProperty, FNewMethod, FNewParameter, FNewQuery, FNewXData})
        action->setEnabled(hasClass);
    FDelete->setEnabled(FCommands->CanDelete());
    FHideInherited->setEnabled(FCommands->CanHideInherited());
}

void TMemberActions::Popup(const QPoint &globalPos)
{
    UpdateActions();
    // Returns without waiting for a choice; the chosen action runs later through its own trigger.
    FPopup->popup(globalPos);
}
