#pragma once

// Finding the controls and tree nodes of the storage dialogs in tests.

#include <QString>
#include <QTreeWidgetItem>
#include <QWidget>

#include <gtest/gtest.h>

template <class W>
W *Find(const QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The first child of Parent with that caption, or null.
inline QTreeWidgetItem *ChildNamed(QTreeWidgetItem *parent, const QString &caption)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == caption)
            return parent->child(i);
    return nullptr;
}
