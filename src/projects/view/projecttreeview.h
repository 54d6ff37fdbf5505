#pragma once

// The project tree widget (treeProject) as a mirror of the project's node tree: it builds the
// node tree from a project, shows each node as an item with its caption and image, and shows a
// part of the tree again after a rule of the node tree changed it. The rules themselves (folders,
// order, dragging) stay in the node tree.

#include "projects/projecttree.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TTolvanProject;

class TProjectTreeView : public QObject
{
    Q_OBJECT

public:
    // Item data roles: the node's kind and its image index.
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;

    // tree is not owned; it gets the tree's settings and, when it has none, an accessible name.
    explicit TProjectTreeView(QTreeWidget *tree);
    ~TProjectTreeView() override;

    // The pictures of the image indexes (ProjectImages); indexes without one show no icon.
    void SetImages(const QList<QIcon> &images);
    const QList<QIcon> &Images() const { return FImages; }

    // Builds the node tree of the project and shows it expanded; classImage answers a class's
    // image, cspGroup adds the CSP page group.
    void Fill(TTolvanProject &project, const std::function<int(const QByteArray &className)> &classImage,
              bool cspGroup);
    void Clear();

    TProjectNode *Root() const { return FRoot.get(); }
    TProjectNode *NodeOf(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(const TProjectNode *node) const { return FItems.value(node); }
    TProjectNode *SelectedNode() const;
    void Select(const TProjectNode *node);

    // Shows node's children again as the node tree now has them, keeping the selected node
    // selected when it is still there.
    void Refresh(TProjectNode &node);

private:
    QTreeWidgetItem *Mirror(TProjectNode &node, QTreeWidgetItem *parent);
    void Forget(QTreeWidgetItem *item);
    void ExpandBelow(QTreeWidgetItem *item);

    QTreeWidget *FTree;
    QList<QIcon> FImages;
    std::unique_ptr<TProjectNode> FRoot;
    QHash<const TProjectNode *, QTreeWidgetItem *> FItems;
};
