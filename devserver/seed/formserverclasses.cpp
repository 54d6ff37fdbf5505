#include "devserver/seed/formserverclasses.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <stdexcept>

namespace devserver::seed {

namespace {

struct TableProperty
{
    QByteArray name;
    QByteArray type;
    QByteArray defaultValue;
};

struct TableClass
{
    QByteArray parent;
    QList<TableProperty> own; // in declared order; "use <group>" entries have an empty type
};

struct Table
{
    QHash<QByteArray, TableClass> classes;
    QHash<QByteArray, QList<TableProperty>> groups;
    QHash<QByteArray, QByteArray> types; // named type -> built-in type, enumeration or set
};

bool isPlainName(const QByteArray &name)
{
    if (name.isEmpty() || !std::isalpha(uchar(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uchar(c)); });
}

Table readTable(const QByteArray &text)
{
    Table table;
    QList<TableProperty> *current = nullptr;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        if (!raw.startsWith(' ')) {
            current = nullptr;
            if (words[0] == "class" && words.size() >= 2) {
                TableClass &c = table.classes[words[1]];
                c = TableClass();
                if (words.size() >= 4 && words[2] == ":")
                    c.parent = words[3];
                current = &c.own;
            } else if (words[0] == "group" && words.size() >= 2) {
                current = &table.groups[words[1]];
            } else if (words[0] == "type" && words.size() >= 3) {
                table.types.insert(words[1], words[2]);
            } else if (words[0] == "enum" && words.size() >= 2) {
                table.types.insert(words[1], "enum");
            } else if (words[0] == "set" && words.size() >= 2) {
                table.types.insert(words[1], "set");
            } else if (words[0] == "event" && words.size() >= 2) {
                table.types.insert(words[1], "event");
            }
            continue;
        }
        if (!current)
            continue;
        if (words[0] == "use" && words.size() == 2) {
            current->append({words[1], QByteArray(), QByteArray()});
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        TableProperty p;
        p.name = line.left(colon).trimmed();
        const QList<QByteArray> rest = line.mid(colon + 1).simplified().split(' ');
        p.type = rest.value(0);
        const qsizetype d = rest.indexOf("default");
        if (d >= 0 && d + 1 < rest.size())
            p.defaultValue = rest[d + 1];
        if (p.defaultValue.startsWith('[')) // a set default: up to its closing bracket
            p.defaultValue = line.mid(line.indexOf('[', colon), line.indexOf(']', colon) - line.indexOf('[', colon) + 1);
        current->append(p);
    }
    return table;
}

void appendProperties(const Table &table, const QList<TableProperty> &own, QList<TableProperty> &out, int depth)
{
    if (depth > 16)
        return;
    for (const TableProperty &p : own) {
        if (p.type.isEmpty()) {
            appendProperties(table, table.groups.value(p.name), out, depth + 1);
            continue;
        }
        // A property published again takes its new place.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&p](const TableProperty &q) { return q.name.compare(p.name, Qt::CaseInsensitive) == 0; }),
                  out.end());
        out.append(p);
    }
}

QList<TableProperty> published(const Table &table, const QByteArray &className)
{
    QList<QByteArray> chain;
    for (QByteArray c = className; !c.isEmpty() && table.classes.contains(c) && chain.size() < 32;
         c = table.classes.value(c).parent)
        chain.prepend(c);
    QList<TableProperty> out;
    for (const QByteArray &c : chain)
        appendProperties(table, table.classes.value(c).own, out, 0);
    return out;
}

QByteArray serverType(const Table &table, QByteArray type)
{
    for (int i = 0; i < 8 && table.types.contains(type); ++i)
        type = table.types.value(type);
    static const QList<QByteArray> integers = {"Integer", "SmallInt", "Word", "Byte", "Cardinal", "LongInt",
                                               "ShortInt", "Int64", "LongWord"};
    static const QList<QByteArray> floats = {"Double", "Single", "Extended", "Real", "Currency", "TDateTime"};
    if (integers.contains(type))
        return "%Library.Integer";
    if (floats.contains(type))
        return "%Library.Float";
    if (type == "Boolean")
        return "%Library.Boolean";
    if (type == "set" || type == "event")
        return "%Library.List";
    return "%Library.String";
}

} // namespace

QByteArray formServerClasses(const QByteArray &tableText)
{
    const Table table = readTable(tableText);
    // The palette classes publish Static themselves; menu items, notebook pages and a chart's
    // series are created by the generated code too.
    QList<QByteArray> names = {"TMenuItem", "TPage"};
    const auto isSeries = [&table](QByteArray c) {
        for (int depth = 0; depth < 32 && table.classes.contains(c); ++depth, c = table.classes.value(c).parent)
            if (c == "TChartSeries")
                return true;
        return false;
    };
    for (auto it = table.classes.begin(); it != table.classes.end(); ++it)
        if ((it.key().startsWith('C') && std::any_of(it->own.begin(), it->own.end(),
                                                     [](const TableProperty &p) { return p.name == "Static"; })) ||
            isSeries(it.key()))
            names.append(it.key());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    QByteArray out;
    QList<QByteArray> written;
    for (const QByteArray &name : names) {
        const QByteArray server = "%Library.TM" + name.mid(1);
        if (!table.classes.contains(name) || !isPlainName(name) || written.contains(server))
            continue;
        written.append(server);
        out += "\nclass " + server + "\n  Description = The server side of the control class " + name +
               ".\n  Super = %Library.TMPersistent\n";
        QList<QByteArray> seen;
        for (const TableProperty &p : published(table, name)) {
            if (!isPlainName(p.name) || seen.contains(p.name.toLower()))
                continue;
            seen.append(p.name.toLower());
            QByteArray description = p.name + " of type " + p.type;
            if (!p.defaultValue.isEmpty())
                description += ", default " + p.defaultValue;
            out += "  property " + p.name + "\n    Type = " + serverType(table, p.type) +
                   "\n    Description = " + description + ".\n";
        }
    }
    return out;
}

QByteArray formServerClasses()
{
    QFile file(QStringLiteral(":/devserver/formclasses.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the class table of designed forms is not built in");
    return formServerClasses(file.readAll());
}

} // namespace devserver::seed
