#pragma once
// The labels of a routine text for "$$" completion and label parameter hints.

#include <QString>
#include <QStringList>

// One entry "name=formal list" per label line, sorted by name ignoring case. A label line is a
// non-empty line not starting with a tab, blank, "#", "(" or ")"; its name is made of the "%",
// digits and letters before the first "(" or blank.
QStringList RoutineLabels(const QStringList &lines);

// The hint text for a call of expr ("$$" dropped) among labels: the label's formal list, "none"
// when it has none, empty when no such label exists.
QString LabelHintText(const QStringList &labels, const QString &expr);
