/*
 * Cuts the dotted expression at the end of an editor line into segments, and locates the call and
 * argument around a caret, by plain character scans without a parser. Both public splitters go
 * through one routine that reads back from the end of the text; the dialect decides how quotes,
 * comments and separators are treated. The argument functions track parenthesis depth in the same
 * way, and a call start found once can be passed back in to follow the caret.
 */
#include "editors/insight/exprsplit.h"

namespace {

// Index of the innermost "(" still open at the end of text, or -1; double-quoted strings are
// skipped in Basic.
qsizetype OpenCallParen(const QString &text, Dialect dialect)
{
    // Depth counts the ")" met while walking back, so finished calls are passed over: in
    // "f(a,g(b),c" the pair of g cancels out and index 1 is returned.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (dialect == Dialect::Basic && c == u'"') {
            inString = !inString;
            continue;
        }
        if (inString)
            continue;
        if (c == u')') {
            ++depth;
        } else if (c == u'(') {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

// A Basic line holding a comment quote has no expression to offer; a doubled quote or a quote
// just typed at the end is no comment.
bool HasBasicComment(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\'')
            continue;
        if (i == text.size() - 1)
            return false;
        if (text.at(i + 1) != u'\'')
            return true;
        // Steps over the second quote of a doubled pair, so it is not tested again as the start of
        // a comment.
        ++i;
    }
    return false;
}

SplitResult Split(QString text, bool skipToCall, Dialect dialect)
{
    SplitResult r;
    if (dialect == Dialect::ObjectScript) {
        // With ".." spelled out, "..Name" splits into "##this" and "Name", and the first segment
        // can then be typed as the current class.
        text.replace(QStringLiteral(".."), QStringLiteral("##this."));
        text.remove(u'\'');
    } else if (HasBasicComment(text)) {
        return r;
    }
    if (skipToCall) {
        const qsizetype open = OpenCallParen(text, dialect);
        if (open < 0)
            return r;
        text.truncate(open);
    }
    const QString enders = dialect == Dialect::ObjectScript ? QStringLiteral(",:*+-/\\_") : QStringLiteral(",:*+-/\\");
    int depth = 0;
    bool inString = false;
    qsizetype segmentEnd = text.size();
    qsizetype i = text.size() - 1;
    // Traced on "set x=a.B(1,2).C" in ObjectScript: the dots cut off "C" and "B(1,2)", whose comma
    // is at depth 1 and so is kept, and "=" stops the scan with "a" left for the code below.
    for (; i >= 0; --i) {
        const QChar c = text.at(i);
        if (dialect == Dialect::Basic && c == u'"')
            inString = !inString;
        else if (!inString) {
            if (c == u')') {
                ++depth;
            } else if (c == u'(') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == u' ' || c == u'=' || (depth == 0 && enders.contains(c))) {
                break;
            } else if (c == u'.' && depth == 0) {
                const QString segment = text.mid(i + 1, segmentEnd - i - 1);
                if (!segment.isEmpty())
                    r.Segments.prepend(segment);
                segmentEnd = i;
            }
        }
    }
    r.Expr = text.mid(i + 1);
    // The end mark goes in even when the expression is empty, which sets that result apart from
    // the early returns, whose list is empty.
    r.Segments.append(QString::fromUtf16(kSegmentEndMark));
    const QString first = text.mid(i + 1, segmentEnd - i - 1);
    if (!first.isEmpty())
        r.Segments.prepend(first);
    return r;
}

} // namespace

SplitResult SplitExpression(const QString &text, bool skipToCall)
{
    return Split(text, skipToCall, Dialect::ObjectScript);
}

SplitResult SplitBasicExpression(const QString &text, bool skipToCall)
{
    return Split(text, skipToCall, Dialect::Basic);
}

int FindClosingParen(const QString &line, int from)
{
    int depth = 0;
    for (qsizetype i = qMax(from, -1) + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth == 0)
                return int(i);
            --depth;
        }
    }
    return -1;
}

int ParamIndex(const QString &line, int caretColumn, int &callStart)
{
    const int caret = qBound(0, caretColumn, int(line.size()));
    int commas = 0;
    int depth = 0;
    if (callStart < 0) {
        for (int i = caret - 1; i >= 0; --i) {
            const QChar c = line.at(i);
            if (c == u')') {
                ++depth;
            } else if (c == u'(') {
                if (depth == 0) {
                    callStart = i;
                    break;
                }
                --depth;
            } else if (c == u',' && depth == 0) {
                ++commas;
            }
        }
        return commas + 1;
    }
    const int start = callStart;
    if (start >= caret || start >= line.size())
        return -1;
    const int close = FindClosingParen(line, start);
    // A caret column counts the characters to its left: in "f(a)" the ")" is at 3, so column 3 is
    // still inside and column 4 gives -1.
    if (close >= 0 && close < caret)
        return -1;
    for (int i = start + 1; i < caret; ++i) {
        const QChar c = line.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == u',' && depth == 0) {
            ++commas;
        }
    }
    return commas + 1;
}

bool FindMacroCall(const QString &line, int caretColumn, QString &name)
{
    int open = qMin(caretColumn, int(line.size()) - 1);
    while (open >= 0 && line.at(open) != u'(')
        --open;
    if (open < 0)
        return false;
    int dollar = open - 1;
    while (dollar >= 0 && line.at(dollar) != u'$')
        --dollar;
    // The test against 2 comes first because the two lookups after it need that many characters
    // before the "$".
    if (dollar < 2 || line.at(dollar - 1) != u'$' || line.at(dollar - 2) != u'$')
        return false;
    name = QStringLiteral("$$$") + line.mid(dollar + 1, open - dollar - 1);
    return true;
}
