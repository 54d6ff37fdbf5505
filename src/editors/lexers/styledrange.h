#pragma once

#include <QChar>
#include <QList>

// A run of characters of one style, as a tokenizer hands it to a lexer: Start and Length count
// UTF-16 code units of the tokenized text.
struct TStyledRange
{
    int Start = 0;
    int Length = 0;
    int Style = 0;
    bool operator==(const TStyledRange &) const = default;
};
using TStyledRanges = QList<TStyledRange>;

// The tokenizers end a line at either character.
inline bool IsLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }
