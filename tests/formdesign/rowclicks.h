#pragma once

#include <QTest>
#include <QTreeView>

// A user's double-click on a row of a tree: the row is scrolled into view, clicked, then
// double-clicked, as a mouse does.
inline void DoubleClickRow(QTreeView *tree, const QModelIndex &index)
{
    tree->scrollTo(index);
    const QPoint at = tree->visualRect(index).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}
