/*
 * Finds the routine or page and the line number that a compiler message refers to, either through
 * the header above the message or from a CSP error that carries both in its own text.
 */
#include "editors/routines/compileroutput.h"

#include <QRegularExpression>

QString MessageHeaderLine(const QStringList &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return {};
    for (int i = index; i >= 0; --i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1Char(' ')))
            continue;
        return line.contains(QLatin1Char('(')) ? line : QString();
    }
    return {};
}

bool ParseMessageHeader(const QString &header, QString &name, int &line)
{
    const QString head = header.section(QLatin1Char(')'), 0, 0);
    const qsizetype open = head.indexOf(QLatin1Char('('));
    if (open < 0)
        return false;
    name = head.left(open).trimmed();
    bool ok = false;
    line = head.mid(open + 1).trimmed().toInt(&ok);
    if (!ok)
        line = 0;
    return !name.isEmpty();
}

bool ParseCspErrorLine(const QString &text, QString &url, int &line)
{
    // At most nine digits are accepted, so the number fits an int.
    static const QRegularExpression error(QStringLiteral("^ERROR: (/\\S+) line (\\d{1,9}):"));
    const QRegularExpressionMatch m = error.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    url = m.captured(1);
    line = m.captured(2).toInt();
    return line > 0;
}
