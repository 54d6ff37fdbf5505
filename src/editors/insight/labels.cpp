/*
 * Turns the lines of a routine into sorted "name=formal" entries and finds a call's formal list
 * among them. The entry string is all that links the two functions: RoutineLabels joins name and
 * formal list with "=", and LabelHintText cuts at the first "=". IsLabelChar admits no "=", so
 * that cut cannot fall inside a name.
 */
#include "editors/insight/labels.h"

#include <algorithm>

namespace {

bool IsLabelChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'%' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
        || (u >= 0x0400 && u <= 0x04FF);
}

} // namespace

QStringList RoutineLabels(const QStringList &lines)
{
    QStringList labels;
    for (const QString &line : lines) {
        if (line.isEmpty() || QStringView(u"\t #()").contains(line.at(0)))
            continue;
        QString name;
        qsizetype i = 0;
        for (; i < line.size() && line.at(i) != u'(' && line.at(i) != u' '; ++i)
            if (IsLabelChar(line.at(i)))
                name += line.at(i);
        QString formal;
        if (i < line.size() && line.at(i) == u'(') {
            const qsizetype close = line.indexOf(u')', i + 1);
            // For "Add(a,b) ;x", i is 3 and close is 7, so three characters, "a,b", are taken.
            // Without a ")" the length -1 makes mid() take the rest of the line.
            formal = line.mid(i + 1, close < 0 ? -1 : close - i - 1);
        }
        labels << name + u'=' + formal;
    }
    std::stable_sort(labels.begin(), labels.end(), [](const QString &a, const QString &b) {
        return a.section(u'=', 0, 0).compare(b.section(u'=', 0, 0), Qt::CaseInsensitive) < 0;
    });
    return labels;
}

QString LabelHintText(const QStringList &labels, const QString &expr)
{
    const QString name = expr.startsWith(QStringLiteral("$$")) ? expr.mid(2) : expr;
    for (const QString &label : labels) {
        const qsizetype eq = label.indexOf(u'=');
        if (QStringView(label).left(eq) == name) {
            const QString formal = label.mid(eq + 1);
            return formal.isEmpty() ? QStringLiteral("none") : formal;
        }
    }
    return QString();
}
