#include "connection/textmatching.h"

#include "listcodec/tolvanerror.h"

#include <QRegularExpression>

#include <vector>

// ---- Wildcard masks

// A mask element AnyChars tries the remaining text from each position in turn, first match
// wins; since every try is a pure function of (text position, mask position), the same answer
// comes from a table over those positions in O(text x mask) instead of the exponential search
// that several '*' in a user's filter would otherwise cost.
bool MatchMask(const QByteArray &text, const QByteArray &mask, bool caseSensitive, char anyChars, char oneChar)
{
    QByteArray t = text, m = mask;
    if (!caseSensitive) {
        t = t.toUpper();
        m = m.toUpper();
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        anyChars = upper(anyChars);
        oneChar = upper(oneChar);
    }
    const qsizetype n = t.size(), k = m.size();
    // row[i] = match of t[i..] against m[j..] for the current j, built from j = k down to 0.
    std::vector<char> next(size_t(n + 1)), row(size_t(n + 1));
    // j == k: only the empty text matches the empty mask.
    for (qsizetype i = 0; i <= n; ++i)
        next[size_t(i)] = i == n;
    for (qsizetype j = k - 1; j >= 0; --j) {
        const char c = m[j];
        // With the text used up the mask must be exactly one AnyChars.
        row[size_t(n)] = j == k - 1 && c == anyChars;
        if (c == oneChar) {
            for (qsizetype i = 0; i < n; ++i)
                row[size_t(i)] = next[size_t(i + 1)];
        } else if (c == anyChars) {
            bool any = next[size_t(n)];
            for (qsizetype i = n - 1; i >= 0; --i) {
                any = any || next[size_t(i)];
                row[size_t(i)] = any;
            }
        } else {
            for (qsizetype i = 0; i < n; ++i)
                row[size_t(i)] = t[i] == c && next[size_t(i + 1)];
        }
        std::swap(row, next);
    }
    return next[0];
}

// ---- Regular expressions

namespace {

QRegularExpression compiledExpression(const QString &expression, quint8 flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (flags & RegExCaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (flags & RegExDotAll)
        options |= QRegularExpression::DotMatchesEverythingOption;
    if (!(flags & RegExGreedy))
        options |= QRegularExpression::InvertedGreedinessOption;
    if (flags & RegExMultiLine)
        options |= QRegularExpression::MultilineOption;
    if (flags & RegExExtended)
        options |= QRegularExpression::ExtendedPatternSyntaxOption;
    QRegularExpression re(expression, options);
    if (!re.isValid())
        throw ETolvanUserError(QStringLiteral("Invalid regular expression at offset %1: %2")
                                   .arg(re.patternErrorOffset())
                                   .arg(re.errorString()));
    return re;
}

} // namespace

bool RegExMatch(const QString &text, const QString &expression, quint8 flags)
{
    return compiledExpression(expression, flags).match(text).hasMatch();
}

bool RegExFind(const QString &text, const QString &expression, TRegExpResultList *results, quint8 flags)
{
    if (!results)
        return false;
    const QRegularExpression re = compiledExpression(expression, flags);
    results->Clear();
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch())
        return false;
    constexpr int maxGroups = 15; // the whole match and 14 sub-expressions
    const int last = std::min(match.lastCapturedIndex(), maxGroups - 1);
    for (int g = 0; g <= last; ++g) {
        const qsizetype start = match.capturedStart(g);
        if (start < 0)
            continue;
        results->Add(int(start) + 1, int(match.capturedLength(g)), match.captured(g));
    }
    return true;
}
