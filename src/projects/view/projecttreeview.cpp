/*
 * Keeps a QTreeWidget in step with a tree of project nodes through two links: an item stores its
 * node's address in NodeRole, and FItems leads from the node back to the item. Fill and Refresh
 * create items through the recursive Mirror, which sets both links. Code that removes items must
 * also drop their map entries, as Clear and Forget do, because NodeOf accepts an address by what
 * the map says.
 */
#include "projects/view/projecttreeview.h"

#include "platform/codepage.h"

#include <QTreeWidget>

namespace {

// The node an item stands for.
constexpr int NodeRole = Qt::UserRole;

} // namespace

TProjectTreeView::TProjectTreeView(QTreeWidget *tree) : QObject(tree), FTree(tree)
{
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both triggers need an editable item, and Mirror gives that flag to folders alone.
    FTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    if (FTree->accessibleName().isEmpty())
        FTree->setAccessibleName(QStringLiteral("Project"));
}

TProjectTreeView::~TProjectTreeView() = default;

void TProjectTreeView::SetImages(const QList<QIcon> &images) { FImages = images; }

void TProjectTreeView::Fill(TTolvanProject &project,
                            const std::function<int(const QByteArray &className)> &classImage, bool cspGroup)
{
    Clear();
    FRoot = BuildProjectTree(project, classImage, cspGroup);
    FTree->setUpdatesEnabled(false);
    FTree->addTopLevelItem(Mirror(*FRoot, nullptr));
    FTree->expandAll();
    FTree->setUpdatesEnabled(true);
}

void TProjectTreeView::Clear()
{
    // The items go first, so a selection signal raised while clearing still finds the old nodes
    // alive.
    FTree->clear();
    FItems.clear();
    FRoot.reset();
}

TProjectNode *TProjectTreeView::NodeOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    // The address is just a lookup key here and is not dereferenced; an item without one reads as
    // 0 and yields null.
    auto *node = reinterpret_cast<TProjectNode *>(item->data(0, NodeRole).value<quintptr>());
    // An item of a former fill is no longer in the map.
    return FItems.value(node) == item ? node : nullptr;
}

TProjectNode *TProjectTreeView::SelectedNode() const { return NodeOf(FTree->currentItem()); }

void TProjectTreeView::Select(const TProjectNode *node)
{
    if (QTreeWidgetItem *item = ItemOf(node))
        FTree->setCurrentItem(item);
}

void TProjectTreeView::Refresh(TProjectNode &node)
{
    QTreeWidgetItem *item = ItemOf(&node);
    if (!item)
        return;
    // Remembered before the items go, since removing the current item makes the widget choose
    // another. If the node is not mirrored again, the lookup at the end gives null and that choice
    // stays.
    const TProjectNode *selected = SelectedNode();
    while (item->childCount() > 0) {
        QTreeWidgetItem *child = item->takeChild(0);
        // Forget reads its keys from the item and its children, so it has to run before the
        // delete.
        Forget(child);
        delete child;
    }
    item->setText(0, ToUnicode(node.Caption));
    for (int i = 0; i < node.ChildCount(); ++i)
        Mirror(*node.Child(i), item);
    ExpandBelow(item);
    if (QTreeWidgetItem *again = FItems.value(selected))
        FTree->setCurrentItem(again);
}

QTreeWidgetItem *TProjectTreeView::Mirror(TProjectNode &node, QTreeWidgetItem *parent)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, ToUnicode(node.Caption));
    item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    item->setData(0, KindRole, int(node.Kind));
    item->setData(0, ImageRole, node.Image);
    if (node.Image >= 0 && node.Image < FImages.size())
        item->setIcon(0, FImages[node.Image]);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node.Kind == TProjectNodeKind::Folder)
        flags |= Qt::ItemIsEditable;
    // Folders and classes move inside the class group; whether a drop is taken is the node
    // tree's rule.
    if (node.Kind == TProjectNodeKind::Folder || node.Kind == TProjectNodeKind::Class)
        flags |= Qt::ItemIsDragEnabled;
    flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    FItems.insert(&node, item);
    for (int i = 0; i < node.ChildCount(); ++i)
        Mirror(*node.Child(i), item);
    return item;
}

void TProjectTreeView::Forget(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    // The key comes from the item, not from the node, which the node tree may already have
    // deleted.
    FItems.remove(reinterpret_cast<const TProjectNode *>(item->data(0, NodeRole).value<quintptr>()));
}

void TProjectTreeView::ExpandBelow(QTreeWidgetItem *item)
{
    // Expansion is kept by the view, so the item must already be in the widget; Refresh therefore
    // calls this after Mirror.
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandBelow(item->child(i));
}
