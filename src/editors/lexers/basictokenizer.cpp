/*
 * Cuts Basic text into styled runs in one pass from left to right and keeps no state between
 * calls, since no string or comment goes past its line. The first character of a run picks the
 * branch, and each branch adds its run and moves the position to that run's end, so the runs cover
 * the text without gaps.
 */
#include "editors/lexers/basictokenizer.h"

#include <QSet>

bool IsBasicKeyword(const QString &Word)
{
    static const QSet<QString> keywords = {
        "and",      "as",     "byref",  "byval",    "call",  "case",    "class",    "const",   "dim",
        "do",       "each",   "else",   "elseif",   "empty", "end",     "erase",    "error",   "exit",
        "explicit", "false",  "for",    "function", "get",   "goto",    "if",       "in",      "is",
        "let",      "loop",   "me",     "mod",      "new",   "next",    "not",      "nothing", "null",
        "on",       "option", "or",     "preserve", "print", "private", "property", "public",  "redim",
        "rem",      "resume", "return", "select",   "set",   "step",    "stop",     "sub",     "then",
        "to",       "true",   "until",  "wend",     "while", "with",    "xor",      "eqv",     "imp",
    };
    return keywords.contains(Word.toLower());
}

namespace {

bool IsBasicIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'%'; }

} // namespace

TStyledRanges TokenizeBasic(const QString &Text)
{
    TStyledRanges ranges;
    const int n = int(Text.size());
    // Joins a run to the one before when style and position fit: "<>" arrives as two operators and
    // leaves as one run of length 2. This also keeps both halves of a surrogate pair in one run,
    // which can then be converted to UTF-8.
    auto add = [&](int start, int end, int style) {
        if (end <= start)
            return;
        if (!ranges.isEmpty() && ranges.last().Style == style && ranges.last().Start + ranges.last().Length == start)
            ranges.last().Length += end - start;
        else
            ranges.append({start, end - start, style});
    };
    auto restOfLine = [&](int from) {
        while (from < n && !IsLineBreak(Text[from]))
            ++from;
        return from;
    };
    int pos = 0;
    while (pos < n) {
        const QChar c = Text[pos];
        if (c == u'\'') {
            const int end = restOfLine(pos);
            add(pos, end, bsComment);
            pos = end;
        } else if (c == u'"') {
            int i = pos + 1;
            while (i < n && !IsLineBreak(Text[i])) {
                if (Text[i] == u'"') {
                    // A doubled quote stands for a quote inside the string, so both are skipped:
                    // "a""b" is one run of six characters.
                    if (i + 1 < n && Text[i + 1] == u'"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(pos, i, bsString);
            pos = i;
        } else if (c.isDigit() || (c == u'.' && pos + 1 < n && Text[pos + 1].isDigit())) {
            int i = pos;
            // Letters count as well, so 12abc is one number; a sign does not, so 1e+5 becomes the
            // runs 1e, + and 5.
            while (i < n && (Text[i].isLetterOrNumber() || Text[i] == u'.'))
                ++i;
            add(pos, i, bsNumber);
            pos = i;
        } else if (c.isLetter() || c == u'_' || c == u'%') {
            int i = pos;
            while (i < n && IsBasicIdentChar(Text[i]))
                ++i;
            const QString word = Text.mid(pos, i - pos);
            // Tested before the keyword lookup, because "rem" is in that set too. The whole word
            // must match: "remark" stays an identifier.
            if (word.compare(QLatin1String("rem"), Qt::CaseInsensitive) == 0) {
                i = restOfLine(pos);
                add(pos, i, bsComment);
            } else {
                add(pos, i, IsBasicKeyword(word) ? bsKeyword : bsIdentifier);
            }
            pos = i;
        } else if (c.isSpace()) {
            int i = pos;
            while (i < n && Text[i].isSpace())
                ++i;
            add(pos, i, bsDefault);
            pos = i;
        } else {
            add(pos, pos + 1, bsOperator);
            ++pos;
        }
    }
    return ranges;
}
