/*
 * Splits a byte text into tokens: words, strings, numbers, comments and single characters, each
 * with its offset, row and column. Start loads the text, and each Next has ReadToken classify what
 * lies at FPos, copies the result out of FText and the FStart fields, then applies the keyword
 * test and the OnTokenRead callback. Scan drives that loop to its end and gathers the tokens in
 * FTokens; a caller that uses Start and Next directly gets them one at a time and FTokens stays
 * empty. FInBlockComment carries an open block comment from one ReadToken call to the next.
 */
#include "classmodel/scanner.h"

#include <QIODevice>

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Gives the set back in byte order without duplicates, so a getter need not return the characters
// in the order they were set.
QByteArray CharsOf(const std::bitset<256> &set, bool skipLetters)
{
    QByteArray result;
    for (int c = 0; c < 256; ++c) {
        if (set.test(c) && !(skipLetters && IsLetter(char(c))))
            result.append(char(c));
    }
    return result;
}

// Removes spaces (only spaces) at both ends; returns how many were removed at the front.
int TrimSpaces(QByteArray &text)
{
    int front = 0;
    while (front < text.size() && text.at(front) == ' ')
        ++front;
    int back = text.size();
    while (back > front && text.at(back - 1) == ' ')
        --back;
    text = text.mid(front, back - front);
    return front;
}

} // namespace

TScanner::TScanner() { SetAdditionalChars(QByteArray()); }

QByteArray TScanner::AdditionalChars() const { return CharsOf(FIdentChars, true); }

// Replaces the earlier extra characters rather than adding to them; ASCII letters are put back
// each time and so cannot be taken out.
void TScanner::SetAdditionalChars(const QByteArray &chars)
{
    FIdentChars.reset();
    for (int c = 0; c < 256; ++c) {
        if (IsLetter(char(c)))
            FIdentChars.set(c);
    }
    // The cast keeps bytes from 0x80 up in the range 128 to 255; as a signed char they would be
    // negative and no valid bitset position.
    for (char c : chars)
        FIdentChars.set(quint8(c));
}

QByteArray TScanner::SpecialChars() const { return CharsOf(FSpecialChars, false); }

void TScanner::SetSpecialChars(const QByteArray &chars)
{
    FSpecialChars.reset();
    for (char c : chars)
        FSpecialChars.set(quint8(c));
}

void TScanner::SetKeywords(const QList<QByteArray> &keywords)
{
    FKeywords = keywords;
    std::sort(FKeywords.begin(), FKeywords.end());
    RebuildKeywordIndex();
}

// The index holds upper-cased keys when case does not matter, so it has to be rebuilt whenever the
// flag changes. The flag also governs how PeekMatches compares comment markers.
void TScanner::SetKeywordsCaseSensitive(bool value)
{
    FKeywordsCaseSensitive = value;
    RebuildKeywordIndex();
}

void TScanner::RebuildKeywordIndex()
{
    FKeywordIndex.clear();
    for (const QByteArray &k : std::as_const(FKeywords))
        FKeywordIndex.insert(FKeywordsCaseSensitive ? k : k.toUpper());
}

bool TScanner::IsKeyword(const QByteArray &text) const
{
    return FKeywordIndex.contains(FKeywordsCaseSensitive ? text : text.toUpper());
}

// The pointer leads into FTokens, which Start clears, so it must not be kept across a new scan.
const TToken *TScanner::Tokens(int index) const
{
    if (index < 0 || index >= int(FTokens.size()))
        return nullptr;
    return &FTokens[size_t(index)];
}

// All movement that counts rows goes through here. CR LF is consumed as one '\n', and a lone CR
// also begins a new row. Columns count bytes from 1.
char TScanner::ReadChar()
{
    if (AtEnd())
        return '\0';
    char c = FData.at(FPos++);
    if (c == '\r' && FPos < FData.size() && FData.at(FPos) == '\n') {
        ++FPos;
        c = '\n';
    }
    if (c == '\r' || c == '\n') {
        ++FRow;
        FColumn = 1;
    } else {
        ++FColumn;
    }
    return c;
}

// The end of the data looks like a line break, which lets the comment and string loops stop there
// without a test of their own.
char TScanner::PeekChar() const { return AtEnd() ? '\n' : FData.at(FPos); }

// An empty marker would match everywhere, so callers test for that first.
bool TScanner::PeekMatches(const QByteArray &marker) const
{
    if (FData.size() - FPos < marker.size())
        return false;
    const QByteArray ahead = FData.mid(FPos, marker.size());
    if (FKeywordsCaseSensitive)
        return ahead == marker;
    return ahead.toUpper() == marker.toUpper();
}

void TScanner::AddChar()
{
    if (AtEnd())
        return;
    FText.append(ReadChar());
}

void TScanner::SkipMarker(const QByteArray &marker)
{
    for (qsizetype i = 0; i < marker.size(); ++i)
        ReadChar();
}

void TScanner::MarkStart()
{
    FStartPos = FPos;
    FStartRow = FRow;
    FStartColumn = FColumn;
}

// Yields one token per line: a line break ends the token but leaves FInBlockComment set, so the
// next ReadToken resumes here. Only the end marker clears the flag. A blank line inside the
// comment gives an empty token.
TTokenType TScanner::ReadBlockComment()
{
    FInBlockComment = true;
    for (;;) {
        const char c = PeekChar();
        if (c == '\r' || c == '\n') {
            ReadChar();
            break;
        }
        if (!FCommentEnd.isEmpty() && PeekMatches(FCommentEnd)) {
            SkipMarker(FCommentEnd);
            FInBlockComment = false;
            break;
        }
        AddChar();
    }
    // The column follows the trimmed text while FStartPos stays put: "  x" starting at column 3 is
    // reported as "x" at column 5.
    FStartColumn += TrimSpaces(FText);
    return TTokenType::ttComment;
}

TTokenType TScanner::ReadToken()
{
    FText.truncate(0); // keeps the buffer for the next token
    // Tested before the block comment state, so a comment that is never closed still leads to
    // ttEnd.
    if (AtEnd()) {
        MarkStart();
        return TTokenType::ttEnd;
    }
    if (FInBlockComment) {
        MarkStart();
        return ReadBlockComment();
    }
    for (;;) {
        if (AtEnd()) {
            MarkStart();
            return TTokenType::ttEnd;
        }
        const char c = PeekChar();
        // Identifier characters are tried first, so a digit, quote or "$" configured as one starts
        // a word here instead of a number or string.
        if (IsIdentChar(c)) {
            MarkStart();
            AddChar();
            for (;;) {
                const char n = PeekChar();
                if (!(IsIdentChar(n) || (FAllowFigures && IsDigit(n))) || AtEnd())
                    return TTokenType::ttIdentifier;
                AddChar();
            }
        }
        // Only the same quote closes the string, and neither quote enters the text. There is no
        // escape: "a""b" reads as two strings. A string cut off by a line break is ttUnknown, and
        // the break is left unread.
        if (c == '"' || c == '\'') {
            MarkStart();
            ReadChar();
            for (;;) {
                const char n = PeekChar();
                if (n == c) {
                    ReadChar();
                    return TTokenType::ttString;
                }
                if (n == '\0' || n == '\r' || n == '\n')
                    return TTokenType::ttUnknown;
                AddChar();
            }
        }
        if (c == '$' || IsDigit(c)) {
            MarkStart();
            AddChar();
            bool fromDollar = false;
            if (c == '$') {
                if (!IsHexDigit(PeekChar()) || AtEnd()) {
                    if (IsSpecialChar('$'))
                        return TTokenType::ttSpecialChar;
                    AddChar();
                    return TTokenType::ttUnknown;
                }
                FText.truncate(0);
                fromDollar = true;
            } else if (c == '0') {
                const char n = PeekChar();
                // A leading zero takes the separator even with no digit behind it, so "0." is a
                // float, whereas "1." gives the integer "1" and leaves the ".".
                if (n == '.' || n == ',') {
                    AddChar();
                    while (IsDigit(PeekChar()) && !AtEnd())
                        AddChar();
                    return TTokenType::ttFloat;
                }
                if (n == 'x' || n == 'X') {
                    AddChar();
                    FText.truncate(0);
                } else if (!IsDigit(n) || AtEnd()) {
                    return TTokenType::ttInteger;
                }
            }
            // Empty text is the sign that a hexadecimal prefix was dropped; a decimal number
            // already holds its first digit here.
            if (FText.isEmpty()) {
                // Hexadecimal digits after "$", "0x" or "0X".
                while (IsHexDigit(PeekChar()) && !AtEnd())
                    AddChar();
                if (fromDollar && IsSpecialChar('$')) {
                    // "$" is an operator here: give it back alone and rescan what followed it.
                    FColumn -= int(FText.size());
                    FPos = FStartPos + 1;
                    FText = "$";
                    return TTokenType::ttSpecialChar;
                }
                return TTokenType::ttHexNumber;
            }
            // Decimal digits, possibly continuing into a fraction after "." or ",".
            for (;;) {
                const char n = PeekChar();
                if (IsDigit(n) && !AtEnd()) {
                    AddChar();
                    continue;
                }
                // Looks one character past the separator, so "3..5" gives the integer "3" and
                // "1,2" the float "1,2".
                if ((n == '.' || n == ',') && FPos + 1 < FData.size() && IsDigit(FData.at(FPos + 1))) {
                    AddChar();
                    while (IsDigit(PeekChar()) && !AtEnd())
                        AddChar();
                    return TTokenType::ttFloat;
                }
                return TTokenType::ttInteger;
            }
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            ReadChar();
            continue;
        }
        // Tried before the block marker, so the line comment wins when both match at the same
        // place.
        if (!FCommentLine.isEmpty() && PeekMatches(FCommentLine)) {
            SkipMarker(FCommentLine);
            MarkStart();
            for (;;) {
                const char n = PeekChar();
                if (n == '\r' || n == '\n') {
                    ReadChar();
                    break;
                }
                AddChar();
            }
            TrimSpaces(FText);
            return TTokenType::ttComment;
        }
        if (!FCommentBegin.isEmpty() && PeekMatches(FCommentBegin)) {
            SkipMarker(FCommentBegin);
            MarkStart();
            return ReadBlockComment();
        }
        MarkStart();
        AddChar();
        return IsSpecialChar(c) ? TTokenType::ttSpecialChar : TTokenType::ttUnknown;
    }
}

void TScanner::Scan(QIODevice &stream)
{
    stream.seek(0);
    Scan(stream.readAll());
}

// The ttEnd token is stored as well, unless the callback declines it.
void TScanner::Scan(const QByteArray &text)
{
    Start(text);
    TToken token;
    while (Next(token))
        FTokens.push_back(std::move(token));
}

void TScanner::Start(const QByteArray &text)
{
    FData = text;
    FPos = 0;
    FRow = 1;
    FColumn = 1;
    FInBlockComment = false;
    FTokens.clear();
    FScanning = true;
}

// Tokens the callback declines are skipped by looping on. The end token, or the one the callback
// stops at, is still delivered if accepted; the call after it returns false.
bool TScanner::Next(TToken &token)
{
    while (FScanning) {
        const TTokenType kind = ReadToken();
        // An exact copy, so that the reading buffer is not shared and keeps its capacity.
        TToken read{kind, QByteArray(FText.constData(), FText.size()), FStartPos, FStartRow, FStartColumn};
        if (read.TokenType == TTokenType::ttIdentifier && IsKeyword(read.Text))
            read.TokenType = TTokenType::ttKeyword;
        // Comes after the keyword test, so with identifiers disallowed the keywords still get
        // through and only other words turn into ttUnknown.
        if (!FAllowIdentifier && read.TokenType == TTokenType::ttIdentifier)
            read.TokenType = TTokenType::ttUnknown;
        bool addToList = true;
        bool stop = false;
        if (OnTokenRead)
            OnTokenRead(*this, read, addToList, stop);
        if (kind == TTokenType::ttEnd || stop) {
            FScanning = false;
            FData.clear();
        }
        if (addToList) {
            token = std::move(read);
            return true;
        }
    }
    return false;
}
