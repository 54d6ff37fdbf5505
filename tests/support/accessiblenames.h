#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace testsupport {

// Whether w is a control a user works with: a box to type into (line, spin, text and code
// edits), a check or radio box, a button, a list, tree or table, a combo box or a set of pages.
inline bool IsUserControl(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QTabWidget *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || w->inherits("QsciScintillaBase");
}

// Whether w is a part of a control that its owner names for it: the header of a view, the edit,
// list and buttons of a combo or spin box, the scroll buttons of a tab bar, an editor a view opens
// on one of its cells, the button that shows the menus a menu bar or the commands a tool bar has
// no room for.
inline bool IsPartOfItsOwner(const QWidget *w, const QWidget *root)
{
    if (qobject_cast<const QHeaderView *>(w) || w->inherits("QToolBarExtension")
        || (w->parentWidget() && w->parentWidget()->inherits("QMenuBar")))
        return true;
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QTabBar *>(p) || qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// The controls of root and below that give assistive technology no name, each as its class and
// object name ("QLineEdit edtName"): a control is named by its accessible name, a button or a
// check or radio box also by the text it shows, any control also by the text of the label that
// is its buddy (the label whose shortcut takes the focus to it).
inline QStringList UnnamedControls(const QWidget *root)
{
    const auto shown = [](QString text) { return !text.remove(QLatin1Char('&')).trimmed().isEmpty(); };
    QList<const QWidget *> labelled;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->buddy() && shown(label->text()))
            labelled << label->buddy();
    QStringList unnamed;
    QList<const QWidget *> widgets{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : std::as_const(widgets)) {
        if (!IsUserControl(w) || IsPartOfItsOwner(w, root) || !w->accessibleName().trimmed().isEmpty()
            || labelled.contains(w))
            continue;
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            if (shown(button->text()))
                continue;
        unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return unnamed;
}

} // namespace testsupport
