/*
 * Finds and replaces text by trying match positions one after another. SearchTextRange does the
 * scanning for the editors; SearchText, FindInEditorText and ReplaceAllInText choose the part of
 * the text it looks at, from the record's origin, direction and caret. Offsets are 0-based with -1
 * for no match, and only SearchText shifts them to 1-based. Tree captions go through TextMatches
 * instead, which takes blanks rather than non-alphanumeric characters as word boundaries.
 */
#include "editors/codetext/textsearch.h"

#include <algorithm>

namespace {

// Only ASCII digits and letters count, so an underscore or a Cyrillic letter is a boundary: "cat"
// stands alone in "cat_1".
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsBlank(QChar c) { return c == QLatin1Char(' '); }

// The match of Find at Pos in Text stands alone when the character on each side is a boundary
// (or there is none).
template <typename Boundary>
bool StandsAlone(const QString &text, int pos, int len, Boundary isBoundary)
{
    return (pos == 0 || isBoundary(text.at(pos - 1))) && (pos + len >= text.size() || isBoundary(text.at(pos + len)));
}

} // namespace

int SearchTextRange(const QString &find, const QString &text, int from, int to, bool wholeWord, bool caseSensitive,
                    bool backward)
{
    from = std::clamp(from, 0, int(text.size()));
    // Clamping against the already clamped from turns a reversed range into an empty one and keeps
    // the lower bound of std::clamp from exceeding the upper.
    to = std::clamp(to, from, int(text.size()));
    const int len = int(find.size());
    if (len == 0 || to - from < len)
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto counts = [&](int pos) {
        return QStringView(text).mid(pos, len).compare(find, cs) == 0
            && (!wholeWord || StandsAlone(text, pos, len, [](QChar c) { return !IsWordChar(c); }));
    };
    if (backward) {
        // The match must end by to, so the scan starts len before it: "ab" in "abab" with to 3
        // tries 1, then finds 0.
        for (int pos = to - len; pos >= from; --pos)
            if (counts(pos))
                return pos;
    } else {
        for (int pos = from; pos <= to - len; ++pos)
            if (counts(pos))
                return pos;
    }
    return -1;
}

int SearchText(const QString &find, const QString &text, bool wholeWord, bool caseSensitive, bool backward)
{
    return SearchTextRange(find, text, 0, int(text.size()), wholeWord, caseSensitive, backward) + 1;
}

namespace {

// The part of the text a search from the record's origin looks at.
std::pair<int, int> SearchRange(const QString &text, const TFindRec &rec, int caret)
{
    if (rec.Origin != 0)
        return {0, int(text.size())};
    return rec.Backward ? std::pair{0, caret} : std::pair{caret, int(text.size())};
}

int SearchFrom(const QString &text, const TFindRec &rec, int caret)
{
    const auto [from, to] = SearchRange(text, rec, caret);
    return SearchTextRange(rec.Text, text, from, to, rec.WholeWord, rec.CaseSensitive, rec.Backward);
}

} // namespace

bool FindInEditorText(const QString &text, TFindRec &rec)
{
    rec.Position = SearchFrom(text, rec, rec.CaretOffset);
    return rec.Position >= 0;
}

int FoundCaretOffset(const TFindRec &rec) { return rec.Backward ? rec.Position : rec.Position + int(rec.Text.size()); }

int ReplaceAllInText(QString &text, const TFindRec &rec, const QString &replacement)
{
    TFindRec step = rec;
    int caret = rec.Origin != 0 ? (rec.Backward ? int(text.size()) : 0) : rec.CaretOffset;
    // The origin is taken up in caret above; left at 1 it would make each step search the whole
    // text again and find its own replacements.
    step.Origin = 0;
    int count = 0;
    for (;;) {
        const int pos = SearchFrom(text, step, caret);
        if (pos < 0)
            return count;
        // Forward, "a" to "aa" in "aba" gives "aaba" with the caret at 2, then "aabaa" with the
        // caret at 5, and ends with a count of 2.
        text.replace(pos, step.Text.size(), replacement);
        ++count;
        // Backward the next search ends where this match began, so a replacement that holds
        // the searched text is not found again.
        caret = step.Backward ? pos : pos + int(replacement.size());
    }
}

int FindCaption(const QStringList &captions, int from, const QString &find, bool caseSensitive, bool wholeWord,
                bool backward)
{
    const int step = backward ? -1 : 1;
    for (int i = from; i >= 0 && i < captions.size(); i += step)
        if (TextMatches(captions[i], find, caseSensitive, wholeWord))
            return i;
    return -1;
}

bool TextMatches(const QString &text, const QString &find, bool caseSensitive, bool wholeWord)
{
    if (find.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Stepping by one also tries overlapping occurrences: "a a" in "ba a a" fails at 1 after the
    // "b" but counts at 3.
    for (qsizetype pos = text.indexOf(find, 0, cs); pos >= 0; pos = text.indexOf(find, pos + 1, cs)) {
        if (!wholeWord || StandsAlone(text, int(pos), int(find.size()), IsBlank))
            return true;
    }
    return false;
}
