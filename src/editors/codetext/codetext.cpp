/*
 * Works on plain strings and line lists, with no state kept between calls, so an editor passes in
 * its text and caret and applies the result itself. Caret columns and status lines count from 1,
 * while label lines and brace positions count from 0. The comment and Enter operations look past
 * leading blanks and tabs, whereas labels must start in the first column. Brace matching picks a
 * forward or backward scan by the brace it is given.
 */
#include "editors/codetext/codetext.h"

#include <QRegularExpression>

namespace {

bool IsBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The length of the run of blanks and tabs at From.
int BlankRun(const QString &s, int from = 0)
{
    int i = from;
    while (i < s.size() && IsBlankOrTab(s.at(i)))
        ++i;
    return i - from;
}

} // namespace

// ---- Caret status

QString CaretStatusText(const QStringList &lines, int line, int column, bool countEmptyLines)
{
    int shown = line;
    if (!countEmptyLines && line >= 1 && line <= lines.size())
        for (int i = 0; i < line; ++i)
            if (lines.at(i).trimmed().isEmpty())
                --shown;
    return QStringLiteral("%1:%2").arg(column).arg(shown);
}

// ---- Enter continuation

std::optional<TLineContinuation> ContinueLine(const QString &line, int caretColumn)
{
    const int p = BlankRun(line);
    const int caret = caretColumn - 1;
    // Here p is the index of the first character after the indent and caret the number of
    // characters before the caret. A caret at or before that character leaves Enter as usual, as
    // does a line of blanks only.
    if (p >= line.size() || p >= caret)
        return std::nullopt;
    QString prefix;
    if (line.at(p) == QLatin1Char(';')) {
        prefix = QStringLiteral(";");
    } else if (line.at(p) == QLatin1Char('.')) {
        // The run takes in dots, the blanks between them and semicolons, so ". . ;x" continues
        // with ". . ;" and keeps both the level and the comment.
        int end = p + 1;
        while (end < line.size()
               && (IsBlankOrTab(line.at(end)) || line.at(end) == QLatin1Char('.')
                   || line.at(end) == QLatin1Char(';')))
            ++end;
        prefix = line.mid(p, end - p);
    } else {
        return std::nullopt;
    }
    const int prefixEnd = p + int(prefix.size());
    // A line with nothing after its prefix is not continued, so Enter on a bare ";" ends the
    // series.
    if (line.size() <= prefixEnd)
        return std::nullopt;
    QString rest = caret < line.size() ? line.mid(caret) : QString();
    if (BlankRun(rest) == rest.size())
        rest.clear();
    // Text after the caret moves down; otherwise the new line repeats the blanks that follow the
    // prefix. For "  ; foo bar" with the caret at column 8, the line stays "  ; foo" and "  ; bar"
    // follows with the caret at column 4. At the line's end the new line is "  ; ".
    const QString tail = !rest.isEmpty() ? rest : line.mid(prefixEnd, BlankRun(line, prefixEnd));
    const QString head = line.left(p) + prefix;
    return TLineContinuation{rest.isEmpty() ? line : line.left(caret), head + tail,
                             int(head.size()) + 1};
}

// ---- Comment toggle

QString ToggleLineComments(const QString &text, const QString &prefix)
{
    if (prefix.isEmpty() || text.isEmpty())
        return text;
    // The pair comes first in the pattern, so "\r\n" counts as one break and not as two with an
    // empty line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QRegularExpressionMatch firstBreak = lineBreak.match(text);
    const QString eol = firstBreak.hasMatch() ? firstBreak.captured() : QStringLiteral("\r\n");
    QStringList lines = text.split(lineBreak);
    // A text ending in a line break splits into a last empty part that is no line of its own.
    const bool endsWithBreak = lines.size() > 1 && lines.last().isEmpty();
    if (endsWithBreak)
        lines.removeLast();

    const auto isCommented = [&](const QString &line) {
        return QStringView(line).mid(BlankRun(line)).startsWith(prefix);
    };
    int first = 0;
    while (first < text.size()
           && (IsBlankOrTab(text.at(first)) || text.at(first) == QLatin1Char('\r')
               || text.at(first) == QLatin1Char('\n')))
        ++first;
    // One decision holds for the whole text, taken at its first character that is no blank, tab or
    // line break. With ";a" above "b" the result is "a" above "b": the second line is not
    // commented in the same pass.
    const bool uncomment = QStringView(text).mid(first).startsWith(prefix);

    for (QString &line : lines) {
        if (uncomment) {
            // Only one prefix goes, so ";;x" becomes ";x" and a line that was already a comment
            // survives being toggled on and off.
            if (isCommented(line))
                line.remove(line.indexOf(prefix), prefix.size());
        } else if (!line.isEmpty() && !isCommented(line)) {
            const int p = BlankRun(line);
            // A line of blanks and tabs only takes the prefix before its last character.
            line.insert(p < line.size() ? p : p - 1, prefix);
        }
    }
    return lines.join(eol) + (endsWithBreak ? eol : QString());
}

// ---- Labels

namespace {

bool IsLabelChar(QChar c)
{
    const char16_t u = c.unicode();
    // The two single codes are the Cyrillic letters Ё and ё, which lie outside the contiguous
    // range from А to я.
    return u == '%' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
        || u == 0x0401 || u == 0x0451 || (u >= 0x0410 && u <= 0x044F);
}

} // namespace

QString ExtractLabel(const QString &line)
{
    int end = 0;
    while (end < line.size() && IsLabelChar(line.at(end)))
        ++end;
    return line.left(end);
}

QStringList ExtractLabels(const QStringList &lines)
{
    QStringList labels;
    for (const QString &line : lines) {
        const QString label = ExtractLabel(line);
        if (!label.isEmpty())
            labels.append(label);
    }
    return labels;
}

int FindLabelLine(const QStringList &lines, const QString &text)
{
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    const QString label = ExtractLabel(plus < 0 ? text : text.left(plus));
    if (label.isEmpty())
        return -1;
    bool ok = false;
    int offset = plus < 0 ? 0 : text.mid(plus + 1).trimmed().toInt(&ok);
    if (!ok)
        offset = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (ExtractLabel(lines.at(i)) == label)
            return i + offset;
    return -1;
}

// ---- Matching brace

namespace {

bool PairAt(const QString &s, int i, char first, char second)
{
    return i + 1 < s.size() && s.at(i) == QLatin1Char(first) && s.at(i + 1) == QLatin1Char(second);
}

std::optional<TTextPos> ScanForward(const QStringList &lines, TTextPos from)
{
    int depth = 0;
    bool inComment = false;
    for (int l = from.Line; l < lines.size(); ++l) {
        const QString &s = lines.at(l);
        // Starts behind the opening brace, so depth counts inner pairs only. In "{ {} }" from
        // column 0, the inner pair raises depth to 1 and back to 0, and the brace at column 5
        // matches.
        for (int i = l == from.Line ? from.Column + 1 : 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (inComment) {
                if (PairAt(s, i, '*', '/')) {
                    inComment = false;
                    ++i;
                }
            } else if (c == QLatin1Char('}')) {
                if (depth == 0)
                    return TTextPos{l, i};
                --depth;
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char(';') || PairAt(s, i, '/', '/')) {
                break;
            } else if (PairAt(s, i, '/', '*')) {
                inComment = true;
                ++i;
            }
        }
    }
    return std::nullopt;
}

std::optional<TTextPos> ScanBackward(const QStringList &lines, TTextPos from)
{
    int depth = 0;
    bool inComment = false;
    for (int l = from.Line; l >= 0; --l) {
        const QString &s = lines.at(l);
        // Braces after a line comment (";" or "//") are no code.
        int limit = int(s.size());
        // The marker is looked for from the left, since the first one on the line decides where
        // code ends, although the braces are then read from the right.
        for (int i = 0; i < s.size(); ++i)
            if (s.at(i) == QLatin1Char(';') || PairAt(s, i, '/', '/')) {
                limit = i;
                break;
            }
        // On the starting line the scan begins before the given brace, on others at the last
        // character, and never inside the line comment. In "} ; {" the limit is 2, so reading
        // starts at column 1. An empty line gives -1 and is passed over.
        const int start = std::min(l == from.Line ? from.Column - 1 : int(s.size()) - 1, limit - 1);
        for (int i = start; i >= 0; --i) {
            const QChar c = s.at(i);
            if (i > 0 && PairAt(s, i - 1, '*', '/')) {
                inComment = true;
                --i;
            } else if (i > 0 && PairAt(s, i - 1, '/', '*')) {
                inComment = false;
                --i;
            } else if (inComment) {
                continue;
            } else if (c == QLatin1Char('}')) {
                ++depth;
            } else if (c == QLatin1Char('{')) {
                if (depth == 0)
                    return TTextPos{l, i};
                --depth;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<TTextPos> MatchingBrace(const QStringList &lines, TTextPos pos)
{
    // Line and column are checked before the character is read; a caret behind the last character
    // therefore has no match.
    if (pos.Line < 0 || pos.Line >= lines.size() || pos.Column < 0
        || pos.Column >= lines.at(pos.Line).size())
        return std::nullopt;
    const QChar c = lines.at(pos.Line).at(pos.Column);
    if (c == QLatin1Char('{'))
        return ScanForward(lines, pos);
    if (c == QLatin1Char('}'))
        return ScanBackward(lines, pos);
    return std::nullopt;
}
