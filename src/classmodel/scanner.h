#pragma once

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <bitset>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class QIODevice;

// Kinds of token; the ordinal is stored, so the order is fixed.
enum class TTokenType : quint8 {
    ttComment,
    ttEnd,
    ttUnknown,
    ttHexNumber,
    ttIdentifier,
    ttInteger,
    ttKeyword,
    ttFloat,
    ttSpecialChar,
    ttString,
};

struct TToken
{
    TTokenType TokenType = TTokenType::ttUnknown;
    QByteArray Text;
    qint64 Position = 0; // 0-based offset of the token start in the stream
    int Row = 1; // 1-based
    int Column = 1; // 1-based, every byte counts one column
};

static_assert(std::is_nothrow_move_constructible_v<TToken>);

class TScanner;
// Called for every token before it is stored; the handler may change the token, keep it out of
// the list (AddToList = false) or end the scan after it (Stop = true).
using TTokenEvent = std::function<void(TScanner &Sender, TToken &Token, bool &AddToList, bool &Stop)>;

// A configurable tokenizer over 8-bit text. It reads the whole input once and keeps every token,
// so that its user can look backwards and forwards by index.
class TScanner
{
public:
    TScanner();

    QByteArray AdditionalChars() const; // non-letter identifier characters in code order
    void SetAdditionalChars(const QByteArray &chars);
    bool AllowFigures() const { return FAllowFigures; }
    void SetAllowFigures(bool value) { FAllowFigures = value; }
    bool AllowIdentifier() const { return FAllowIdentifier; }
    void SetAllowIdentifier(bool value) { FAllowIdentifier = value; }
    QByteArray CommentLine() const { return FCommentLine; }
    void SetCommentLine(const QByteArray &value) { FCommentLine = value; }
    QByteArray CommentBegin() const { return FCommentBegin; }
    void SetCommentBegin(const QByteArray &value) { FCommentBegin = value; }
    QByteArray CommentEnd() const { return FCommentEnd; }
    void SetCommentEnd(const QByteArray &value) { FCommentEnd = value; }
    QList<QByteArray> Keywords() const { return FKeywords; } // sorted
    void SetKeywords(const QList<QByteArray> &keywords);
    bool KeywordsCaseSensitive() const { return FKeywordsCaseSensitive; }
    void SetKeywordsCaseSensitive(bool value);
    QByteArray SpecialChars() const; // in code order
    void SetSpecialChars(const QByteArray &chars);
    TTokenEvent OnTokenRead;

    // Tokenizes the whole input from its start, replacing the previous tokens.
    void Scan(QIODevice &stream);
    void Scan(const QByteArray &text);
    // The same tokens one at a time, for a reader that needs only a window of them: Start
    // resets the scanner to the beginning of text, every Next hands over the next token the
    // list would get (OnTokenRead is called as in Scan) and answers false once the scan is over.
    void Start(const QByteArray &text);
    bool Next(TToken &token);

    int TokenCount() const { return int(FTokens.size()); }
    const TToken *Tokens(int index) const; // nullptr when out of range
    // Hands the token list over to the caller; the scanner is empty afterwards.
    std::deque<TToken> TakeTokens() { return std::exchange(FTokens, {}); }
    bool IsKeyword(const QByteArray &text) const;

private:
    // Reading primitives over the input; CR LF reads as one LF.
    char ReadChar();
    char PeekChar() const;
    bool PeekMatches(const QByteArray &marker) const;
    void AddChar();
    void SkipMarker(const QByteArray &marker);
    void MarkStart();
    bool IsIdentChar(char c) const { return FIdentChars.test(quint8(c)); }
    bool IsSpecialChar(char c) const { return FSpecialChars.test(quint8(c)); }
    bool AtEnd() const { return FPos >= FData.size(); }
    TTokenType ReadToken();
    TTokenType ReadBlockComment();
    void RebuildKeywordIndex();

    std::bitset<256> FIdentChars;
    std::bitset<256> FSpecialChars;
    bool FAllowFigures = true;
    bool FAllowIdentifier = true;
    QByteArray FCommentLine = "//";
    QByteArray FCommentBegin = "{";
    QByteArray FCommentEnd = "}";
    QList<QByteArray> FKeywords;
    QSet<QByteArray> FKeywordIndex; // upper-cased unless comparisons respect case
    bool FKeywordsCaseSensitive = false;

    std::deque<TToken> FTokens;
    QByteArray FData;
    qint64 FPos = 0;
    int FRow = 1;
    int FColumn = 1;
    bool FInBlockComment = false;
    bool FScanning = false; // between Start and the end of the scan

    // The token being read.
    QByteArray FText;
    qint64 FStartPos = 0;
    int FStartRow = 1;
    int FStartColumn = 1;
};
