/*
 * Picks the include file name under the caret by widening from the caret to the nearest delimiter
 * on both sides.
 */
#include "editors/routines/includeline.h"

namespace {

bool IsDelimiter(QChar c)
{
    return c == u'\t' || c == u' ' || c == u'(' || c == u')' || c == u',' || c == u'.' || c == u';';
}

} // namespace

QString IncludeNameAt(const QString &line, int column)
{
    if (!line.trimmed().toLower().startsWith(QLatin1String("#include")))
        return {};
    const qsizetype caret = column - 1; // the caret stands before line[caret]
    if (caret < 0 || caret > line.size())
        return {};
    // A caret behind the last character looks at that character. In "#include %abc" column 14
    // gives caret 13, start stops at 8, and characters 9 to 12 form "%abc".
    qsizetype start = caret < line.size() ? caret : line.size() - 1;
    while (start >= 0 && !IsDelimiter(line.at(start)))
        --start;
    qsizetype end = caret;
    while (end < line.size() && !IsDelimiter(line.at(end)))
        ++end;
    const QString word = start + 1 < end ? line.mid(start + 1, end - start - 1) : QString();
    // "#include" itself is no include name.
    if (word.isEmpty() || word.startsWith(u'#'))
        return {};
    return word + QStringLiteral(".INC");
}
