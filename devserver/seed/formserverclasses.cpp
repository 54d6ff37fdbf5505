/*
 * Generates class text for the server side of form controls from the class table of designed
 * forms. The table is loaded by the registry, the wanted control classes are picked and sorted,
 * and each becomes a class whose properties carry a mapped server type and a description. The
 * result is text only, indented the way ClassText::write reads it.
 */
#include "devserver/seed/formserverclasses.h"

#include "platform/forms/formclassregistry.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace devserver::seed {

namespace {

// Accepts a letter followed by letters and digits, so no blank or '=' can upset a definition line.
// The uchar cast matters because std::isalpha is undefined for negative char values.
bool isPlainName(const QByteArray &name)
{
    if (name.isEmpty() || !std::isalpha(uchar(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uchar(c)); });
}

QByteArray serverType(const TFormPropertyInfo &p)
{
    switch (p.Kind) {
    case TFormTypeKind::tkInteger:
    case TFormTypeKind::tkInt64:
        return "%Library.Integer";
    case TFormTypeKind::tkFloat:
        return "%Library.Float";
    case TFormTypeKind::tkSet:
    case TFormTypeKind::tkMethod:
        return "%Library.List";
    case TFormTypeKind::tkEnumeration:
        // Boolean arrives as an enumeration and is told apart by type name alone; other
        // enumerations become strings.
        return p.TypeName.compare("Boolean", Qt::CaseInsensitive) == 0 ? "%Library.Boolean" : "%Library.String";
    default:
        return "%Library.String";
    }
}

} // namespace

QByteArray formServerClasses(const QByteArray &tableText)
{
    // The studio's own reader of the table: a table it refuses seeds nothing.
    TFormClassRegistry table;
    table.LoadTable(tableText);
    // The palette classes publish Static themselves; menu items, notebook pages and a chart's
    // series are created by the generated code too.
    QList<QByteArray> names = {"TMenuItem", "TPage"};
    for (const QByteArray &name : table.ClassNames()) {
        const TFormClassDescriptor &c = table.Get(name);
        const bool palette = name.startsWith('C')
            && std::any_of(c.Own.begin(), c.Own.end(), [](const TFormPropertyInfo &p) { return p.Name == "Static"; });
        if (palette || table.InheritsFrom(name, "TChartSeries"))
            names.append(name);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first; it also fixes
    // the output order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    QByteArray out;
    QList<QByteArray> written;
    for (const QByteArray &name : names) {
        // The first letter is replaced: CButton gives %Library.TMButton. CMenuItem and TMenuItem
        // would both give %Library.TMMenuItem; 'C' sorts first, so the C class would be written
        // and the other skipped.
        const QByteArray server = "%Library.TM" + name.mid(1);
        if (!table.Find(name) || !isPlainName(name) || written.contains(server))
            continue;
        written.append(server);
        out += "\nclass " + server + "\n  Description = The server side of the control class " + name +
               ".\n  Super = %Library.TMPersistent\n";
        QList<QByteArray> seen;
        for (const TFormPropertyInfo &p : table.Published(name)) {
            // Names differing only in case count as one property, and the first published wins.
            if (!isPlainName(p.Name) || seen.contains(p.Name.toLower()))
                continue;
            seen.append(p.Name.toLower());
            QByteArray description = p.Name + " of type " + p.TypeName;
            if (p.HasDefault)
                description += ", default " + p.Default;
            out +=
                "  property " + p.Name + "\n    Type = " + serverType(p) + "\n    Description = " + description + ".\n";
        }
    }
    return out;
}

QByteArray formServerClasses()
{
    // Read from the program's Qt resources, so a failed open means the table was not compiled in.
    QFile file(QStringLiteral(":/devserver/formclasses.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the class table of designed forms is not built in");
    return formServerClasses(file.readAll());
}

} // namespace devserver::seed
