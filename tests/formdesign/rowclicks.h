#pragma once

#include <QTest>
#include <QToolButton>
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

// A user's click on an inspector row whose value a dialog edits: the "…" button it then shows
// (named "Edit <property>"), null when none shows.
inline QToolButton *ChooseRowForItsDialog(QTreeView *tree, const QModelIndex &row)
{
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    const QString name = QStringLiteral("Edit ") + row.siblingAtColumn(0).data().toString();
    for (QToolButton *b : tree->findChildren<QToolButton *>())
        if (b->accessibleName() == name && b->isVisible())
            return b;
    return nullptr;
}
