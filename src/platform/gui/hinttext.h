#pragma once

#include <QString>

class QAction;
class QWidget;

// Hints come as "short|long": the short part is the tool tip, the long part goes to the
// status bar. A hint without '|' serves as both.
QString ShortHint(const QString &hint);
QString LongHint(const QString &hint);

// Gives an action or a widget its tool tip and status tip from one hint text.
void ApplyHint(QAction *action, const QString &hint);
void ApplyHint(QWidget *widget, const QString &hint);
