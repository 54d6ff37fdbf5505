/*
 * Mirrors the explorer's node tree in a Qt tree widget. The node tree reports its changes through
 * the observer methods; FItems leads from a node to its item, and the item's data leads back to
 * the node. Selection runs both ways: a user's move goes to the explorer through CurrentChanged,
 * and the explorer's choice comes back through ShowSelection. FFollowing is set while this code
 * moves the current item itself, so that such a move is not sent to the explorer as a user's
 * choice.
 */
#include "classtreeview.h"

#include "guarded.h"

#include "editors/classexplorer/classexplorer.h"

#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {

// Item data under this role is the node pointer stored as void *, which NodeOf casts back; nothing
// else may be stored there.
constexpr int NodeRole = Qt::UserRole + 1;

} // namespace

TClassTreeView::TClassTreeView(TClassExplorer &explorer, QWidget *parent) : QTreeWidget(parent), FExplorer(explorer)
{
    setObjectName(QStringLiteral("ClassTree"));
    setAccessibleName(QStringLiteral("Class explorer"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);

    // The walk makes items for nodes that exist already. NodeInserted looks up the parent's item,
    // so a parent has to come before its children here, or the child would land at the top level.
    FExplorer.Tree().SetObserver(this);
    for (TClassNode *node = FExplorer.Tree().First(); node; node = FExplorer.Tree().Next(node))
        NodeInserted(node);
    FExplorer.OnSelectionChanged = [this](TClassNode *node) { ShowSelection(node); };
    ShowSelection(FExplorer.Selected());

    // Connected once the tree is filled and the first selection shown, so neither arrives as a
    // user's choice.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { CurrentChanged(current); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        if (TClassNode *node = NodeOf(item))
            Guarded(FExplorer.Notifier(), [&] { FExplorer.ClassTreeDblClick(node, FExplorer.TypeTextOf(node)); });
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (TClassNode *node = NodeOf(item))
            Guarded(FExplorer.Notifier(), [&] { FExplorer.ClassTreeExpanding(node); });
    });
}

TClassTreeView::~TClassTreeView()
{
    // The explorer holds a pointer to this widget and a callback that captures it; both must go
    // before the widget does.
    FExplorer.Tree().SetObserver(nullptr);
    FExplorer.OnSelectionChanged = nullptr;
}

QIcon TClassTreeView::Image(int index)
{
    // One icon per image, made once: thousands of nodes share them.
    static const QList<QIcon> images = [] {
        QStyle *style = QApplication::style();
        const QIcon group = style->standardIcon(QStyle::SP_DirIcon);
        return QList<QIcon>{style->standardIcon(QStyle::SP_FileIcon),
                            group,
                            group,
                            group,
                            group,
                            style->standardIcon(QStyle::SP_FileDialogDetailedView),
                            style->standardIcon(QStyle::SP_FileDialogInfoView),
                            style->standardIcon(QStyle::SP_DialogSaveButton),
                            group};
    }();
    // Nine icons answer indices 0 to 8; another index, such as 9, gives an empty icon instead of
    // reading past the list.
    return images.value(index);
}

TClassNode *TClassTreeView::NodeOf(QTreeWidgetItem *item) const
{
    return item ? static_cast<TClassNode *>(item->data(0, NodeRole).value<void *>()) : nullptr;
}

void TClassTreeView::NodeInserted(TClassNode *node)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, ToUnicode(node->Text));
    item->setIcon(0, Image(node->ImageIndex));
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<void *>(node)));
    // A child knows its own index. A root has no parent to count under, so its place is searched
    // among the roots, with the last place as the fallback.
    const int index = node->Parent() ? node->Index() : [&] {
        for (int i = 0; i < FExplorer.Tree().RootCount(); ++i)
            if (FExplorer.Tree().Root(i) == node)
                return i;
        return FExplorer.Tree().RootCount() - 1;
    }();
    // A root's null parent has no entry in the map, so the lookup gives null and the item goes to
    // the top level.
    if (QTreeWidgetItem *parentItem = FItems.value(node->Parent()))
        parentItem->insertChild(index, item);
    else
        insertTopLevelItem(index, item);
    FItems.insert(node, item);
}

// Takes the whole subtree out of the map, because deleting an item also deletes its child items
// and their entries would be left dangling.
void TClassTreeView::Forget(TClassNode *node)
{
    for (int i = 0; i < node->ChildCount(); ++i)
        Forget(node->Child(i));
    FItems.remove(node);
}

void TClassTreeView::NodeRemoving(TClassNode *node)
{
    QTreeWidgetItem *item = FItems.value(node);
    Forget(node);
    if (!item)
        return;
    // Removing the current item moves Qt's current item: the explorer is not told about that.
    const bool was = FFollowing;
    FFollowing = true;
    delete item;
    FFollowing = was;
}

void TClassTreeView::NodeChanged(TClassNode *node)
{
    if (QTreeWidgetItem *item = FItems.value(node)) {
        item->setText(0, ToUnicode(node->Text));
        item->setIcon(0, Image(node->ImageIndex));
    }
}

void TClassTreeView::ChildrenReordered(TClassNode *parent)
{
    // The former value is put back, not false, so that nested calls such as ShowSelection do not
    // end an outer guard early.
    const bool was = FFollowing;
    FFollowing = true;
    QTreeWidgetItem *parentItem = parent ? FItems.value(parent) : invisibleRootItem();
    if (parentItem) {
        // The items are only detached, not deleted, then attached again in the order of the nodes.
        QList<QTreeWidgetItem *> taken = parentItem->takeChildren();
        Q_UNUSED(taken);
        const int count = parent ? parent->ChildCount() : FExplorer.Tree().RootCount();
        for (int i = 0; i < count; ++i) {
            TClassNode *child = parent ? parent->Child(i) : FExplorer.Tree().Root(i);
            if (QTreeWidgetItem *item = FItems.value(child))
                parentItem->addChild(item);
        }
    }
    FFollowing = was;
    // Detaching the items can lose the current one, so the explorer's selection is shown again.
    ShowSelection(FExplorer.Selected());
}

void TClassTreeView::UpdateBegins() { setUpdatesEnabled(false); }

void TClassTreeView::UpdateEnds() { setUpdatesEnabled(true); }

void TClassTreeView::ShowSelection(TClassNode *node)
{
    const bool was = FFollowing;
    FFollowing = true;
    QTreeWidgetItem *item = FItems.value(node);
    // A null node, or one without an item, gives a null item here, which leaves the widget with no
    // current item.
    setCurrentItem(item);
    if (item)
        scrollToItem(item);
    FFollowing = was;
}

void TClassTreeView::CurrentChanged(QTreeWidgetItem *current)
{
    if (FFollowing)
        return;
    TClassNode *node = NodeOf(current);
    // Stays false when Select throws, so an error and a refusal both bring the explorer's
    // selection back.
    bool moved = false;
    Guarded(FExplorer.Notifier(), [&] { moved = FExplorer.Select(node); });
    if (!moved)
        ShowSelection(FExplorer.Selected());
}

void TClassTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Exactly one node stays selected: the one the explorer holds.
        clearSelection();
        ShowSelection(FExplorer.Selected());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TClassTreeView::keyReleaseEvent(QKeyEvent *event)
{
    // Checked as Z goes up, so Ctrl must still be held at that moment; without a ShowPath callback
    // the key goes to the base class.
    if (event->key() == Qt::Key_Z && event->modifiers() == Qt::ControlModifier && ShowPath) {
        ShowPath(ToUnicode(TClassTree::GetPathClassProperty(FExplorer.Selected())));
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void TClassTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // Moving the current item runs CurrentChanged at once, and the explorer may refuse it. The
        // menu therefore opens for the node the explorer really holds. A click beside the items
        // keeps the selection and still opens the menu.
        if (QTreeWidgetItem *item = itemAt(event->pos()); item && item != currentItem())
            setCurrentItem(item);
        if (ShowPopup)
            ShowPopup(event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mousePressEvent(event);
}
