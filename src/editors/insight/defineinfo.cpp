/*
 * Gathers macro names from "#define" lines in the editor's text and in the include routines it
 * names, and finds a macro's argument list. Fill starts afresh each time, scanning the text first
 * and then the includes in list order. Items and Names are filled in step, one row per definition.
 * MacroFormalList only searches Items, so it needs an earlier Fill, and the first match wins.
 */
#include "editors/insight/defineinfo.h"

#include "connection/routinesource.h"
#include "platform/codepage.h"

namespace {

// The text after a directive found in line, from the character after its name; empty when the
// line does not hold the directive.
QString AfterDirective(const QString &line, QLatin1StringView directive)
{
    const qsizetype at = line.indexOf(directive, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : line.mid(at + directive.size());
}

} // namespace

QString CollectIncludes(const QStringList &lines)
{
    QStringList names;
    for (const QString &line : lines) {
        // mid(1) drops the character after the directive; an absent directive stays empty and is
        // skipped. "#include Utils ;x" gives "Utils ;x", which is then cut at the blank to
        // "Utils".
        const QString rest = AfterDirective(line, QLatin1StringView("#include")).mid(1).trimmed();
        if (rest.isEmpty())
            continue;
        const qsizetype blank = rest.indexOf(u' ');
        names << (blank < 0 ? rest : rest.left(blank));
    }
    // Joined with commas, the form Fill splits again.
    return names.join(u',');
}

void TCacheDefineInfo::ScanLines(const QStringList &lines, const QString &includeName)
{
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1StringView("#define"), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // 7 is the length of "#define".
        QString name = line.mid(at + 7);
        qsizetype start = 0;
        while (start < name.size() && name.at(start).isSpace())
            ++start;
        name = name.mid(start);
        qsizetype end = 0;
        // Arguments stay part of the name: "Max(a,b) expr" is cut to "Max(a,b)".
        while (end < name.size() && name.at(end) != u' ' && name.at(end) != u'\t')
            ++end;
        name.truncate(end);
        if (includeName.isEmpty())
            Items << QStringLiteral("$$$%1=define     ").arg(name);
        else
            Items << QStringLiteral("$$$%1=define    (%2)").arg(name, includeName);
        const qsizetype paren = name.indexOf(u'(');
        // The insert text leaves out the arguments, so "Max(a,b)" is stored as "Max".
        Names << (paren < 0 ? name : name.left(paren));
    }
}

void TCacheDefineInfo::Fill(TMConnect &connection, const QString &includeList, const QStringList &text)
{
    // Wraps the connection as a reader for the other overload. It is captured by reference, which
    // is enough because the reader is used only during this call.
    Fill([&connection](const QString &include) { return IncludeRoutineLines(connection, include); }, includeList,
         text);
}

void TCacheDefineInfo::Fill(const std::function<QStringList(const QString &includeName)> &readInclude,
                            const QString &includeList, const QStringList &text)
{
    Items.clear();
    Names.clear();
    // The editor's own definitions come first, so MacroFormalList meets them before those of an
    // include.
    ScanLines(text, QString());
    for (const QString &include : includeList.split(u',', Qt::SkipEmptyParts))
        ScanLines(readInclude(include), include);
}

QStringList IncludeRoutineLines(TMConnect &connection, const QString &includeName)
{
    QList<QByteArray> raw;
    // The name goes out and the lines come back as bytes, so both are converted.
    LoadRoutineSource(connection, FromUnicode(includeName) + ".INC", raw);
    QStringList lines;
    for (const QByteArray &line : raw)
        lines << ToUnicode(line);
    return lines;
}

QString TCacheDefineInfo::MacroFormalList(const QString &macroName) const
{
    for (const QString &item : Items) {
        // The items start with "$$$", so macroName must include it. The first item beginning with
        // it decides, even if it has no arguments.
        if (!item.startsWith(macroName))
            continue;
        // Cut at "=" first, because the include name behind it also stands in parentheses.
        // "$$$Max(a,b)" then gives "a,b".
        const QString name = item.section(u'=', 0, 0);
        const qsizetype open = name.lastIndexOf(u'('), close = name.lastIndexOf(u')');
        return open >= 0 && close > open ? name.mid(open + 1, close - open - 1) : QString();
    }
    return QString();
}
