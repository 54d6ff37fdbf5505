#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The status-bar texts and help contexts of the menu items, by object name. No widgets: the
// main window sets them on its actions.
class TMenuTexts
{
public:
    // The menu items that carry a status-bar text, in menu order, with the text: an empty short
    // part and the sentence after "|", so it shows only in the status bar.
    static const QList<QPair<QString, QString>> &Hints();
    // The hint of one item; empty when it has none.
    static QString Hint(const QString &name);
    // The help context of an item; 0 when it has none.
    static int HelpContext(const QString &name);
};
