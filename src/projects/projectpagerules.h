#pragma once

// The rules of the project page without widgets: which notebook page a tree node shows, the
// choice lists of page 1 with their "(None)" entry, the logo time as text, and the "name=value"
// lines of the forms created at start and of the string tables, looked up by name ignoring case.

#include "projects/projecttree.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// The notebook pages of the project page, "Page1" to "Page8".
enum class TProjectPage : int {
    Settings = 0,
    Pictures = 1,
    StringTables = 2,
    Classes = 3,
    Includes = 4,
    Routines = 5,
    CSPPages = 6,
    Globals = 7,
};
constexpr int ProjectPageCount = 8;

// The page a selected node of that kind shows; -1 for a folder (and None), which leaves the
// notebook as it is.
int ProjectPageOfNode(TProjectNodeKind kind);

// The entry of a choice list that stands for no value.
extern const char NoneChoice[];
// The entries of the icon, logo and locale choices: "(None)" first when there are names.
QList<QByteArray> NoneChoiceItems(const QList<QByteArray> &names);
// The entry to select for a field: the field when it is not empty, else the first entry (empty
// when there are no entries).
QByteArray NoneChoiceSelection(const QList<QByteArray> &items, const QByteArray &field);
// The field written for a chosen entry: empty for "(None)".
QByteArray NoneChoiceField(const QByteArray &entry);

// The logo time typed on the page: the integer, or -1 when the text is not one.
qint32 LogoTimeFromText(const QByteArray &text);

// The name part and the value part of a "name=value" line (the value is empty without '=').
QPair<QByteArray, QByteArray> SplitProjectLine(const QByteArray &line);
// The index of the first line whose name part equals name ignoring letter case; -1 when none.
int IndexOfLineName(const QList<QByteArray> &lines, const QByteArray &name);
