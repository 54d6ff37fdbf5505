#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The focusable controls of a window without an accessible name of their own, a caption or a
// label naming them (scroll bars, the views' own viewports and the editors inside combo and spin
// boxes aside).
inline QStringList Unnamed(QWidget *root)
{
    QStringList unnamed;
    QList<QWidget *> labelled;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->buddy())
            labelled << label->buddy();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(root) || w->inherits("QScrollBar") ||
            qobject_cast<QAbstractItemView *>(w->parentWidget()) ||
            (w->parentWidget() && (w->parentWidget()->inherits("QComboBox") || w->parentWidget()->inherits("QAbstractSpinBox"))))
            continue;
        // A button with a caption is named by it.
        const auto *button = qobject_cast<QAbstractButton *>(w);
        if (button && !button->text().remove(QLatin1Char('&')).trimmed().isEmpty())
            continue;
        if (w->accessibleName().isEmpty() && !labelled.contains(w))
            unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return unnamed;
}

