#pragma once
// The "$$$" macros an editor can use: its own #define lines and those of the include routines it
// names, as completion items ("$$$NAME=define ..."), with the macro names alongside.

#include <QString>
#include <QStringList>

#include <functional>

class TMConnect;

// The comma-separated include routine names of an editor text, from its #include lines in order.
QString CollectIncludes(const QStringList &lines);

// The lines of the include routine NAME.INC on the server; none when it does not exist.
QStringList IncludeRoutineLines(TMConnect &connection, const QString &includeName);

class TCacheDefineInfo {
public:
    QStringList Items;  // item texts, one per #define found
    QStringList Names;  // parallel to Items: the macro name without its parameter list

    // Rebuilds both lists from text's own lines, then from each routine NAME.INC named in
    // includeList, read through connection. A routine that does not exist adds nothing.
    void Fill(TMConnect &connection, const QString &includeList, const QStringList &text);
    // The same with the include routines' lines from readInclude (given the name without ".INC").
    void Fill(const std::function<QStringList(const QString &includeName)> &readInclude, const QString &includeList,
              const QStringList &text);

    // Adds one macro per #define line; includeName is empty for the editor's own text.
    void ScanLines(const QStringList &lines, const QString &includeName);

    // The formal list of the first macro whose item begins with macroName ("$$$NAME"): the text
    // between the last "(" and the last ")" of the item's name; empty when there is none.
    QString MacroFormalList(const QString &macroName) const;
};
