#pragma once

#include "editors/classexplorer/classtree.h"

#include <QHash>
#include <QTreeWidget>

#include <functional>

class TClassExplorer;

// The class explorer's tree widget: shows the explorer's node tree and hands the user's
// selection, expansion and keys to the explorer, which may refuse a selection change.
class TClassTreeView : public QTreeWidget, private TClassTreeObserver
{
    Q_OBJECT
public:
    explicit TClassTreeView(TClassExplorer &explorer, QWidget *parent = nullptr);
    ~TClassTreeView() override;

    TClassNode *NodeOf(QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(const TClassNode *node) const { return FItems.value(node); }
    // The icon of an explorer image index (class, groups, members, inherited, modified, XData).
    static QIcon Image(int index);

    // Ctrl+Z asks for the selected node's property path; right click for the pop-up menu.
    std::function<void(const QString &path)> ShowPath;
    std::function<void(const QPoint &globalPos)> ShowPopup;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void NodeInserted(TClassNode *node) override;
    void NodeRemoving(TClassNode *node) override;
    void NodeChanged(TClassNode *node) override;
    void ChildrenReordered(TClassNode *parent) override;
    void UpdateBegins() override;
    void UpdateEnds() override;

    void Forget(TClassNode *node);
    void ShowSelection(TClassNode *node);
    void CurrentChanged(QTreeWidgetItem *current);

    TClassExplorer &FExplorer;
    QHash<const TClassNode *, QTreeWidgetItem *> FItems;
    bool FFollowing = false;
};
