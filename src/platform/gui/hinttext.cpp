/*
 * Splits a hint at its first '|' and hands the parts to an action or widget.
 */
#include "platform/gui/hinttext.h"

#include <QAction>
#include <QWidget>

QString ShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString &hint)
{
    // Later bars stay in the long part: "a|b|c" gives "b|c".
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void ApplyHint(QAction *action, const QString &hint)
{
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
}

void ApplyHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(ShortHint(hint));
    widget->setStatusTip(LongHint(hint));
}
