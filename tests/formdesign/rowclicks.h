#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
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

// A user's typing into an inspector row: F2 on the row, the text over the old one in its line
// edit (or an event row's editable drop-down), Enter, and the editor gone again. False when the
// row opens no text editor.
inline bool TypeIntoRow(QTreeView *tree, const QModelIndex &row, const QString &text)
{
    tree->setFocus();
    tree->setCurrentIndex(row);
    QTest::keyClick(tree, Qt::Key_F2);
    auto *widget = tree->findChild<QWidget *>(QStringLiteral("PropertyEditor"));
    auto *combo = qobject_cast<QComboBox *>(widget);
    QLineEdit *editor = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(widget);
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(widget, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}
