#include "connection/literalchunks.h"

#include "connection/objectscriptstring.h"

namespace {

// Bytes that character i adds to a literal (with the pair it starts, when it is CR LF).
int literalCost(const QByteArray &text, qsizetype i, int &consumed)
{
    consumed = 1;
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        consumed = 2;
        return 13; // "_$c(13,10)_"
    }
    if (c == '\r' || c == '\n')
        return 10; // "_$c(13)_" or "_$c(10)_"
    if (c == '"')
        return 2;
    return 1;
}

} // namespace

QList<QByteArray> LiteralChunks(const QByteArray &text, int maxRaw, int maxLiteral)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        int literal = 2; // the enclosing quotes
        while (end < text.size()) {
            int consumed = 1;
            const int cost = literalCost(text, end, consumed);
            if (end + consumed - start > maxRaw || literal + cost > maxLiteral)
                break;
            literal += cost;
            end += consumed;
        }
        if (end == start) // limits too small for even one character: send it anyway
            end = start + 1;
        pieces.append(ObjectScriptString(text.mid(start, end - start)));
        start = end;
    }
    return pieces;
}
