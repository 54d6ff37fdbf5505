/*
 * Escapes byte text for ObjectScript literals, as the inside of a literal or as a whole
 * expression, and reverses the quote doubling.
 */
#include "connection/objectscriptstring.h"

// ---- Quoting

QByteArray DoubleQuotes(const QByteArray &text)
{
    QByteArray out = text;
    out.replace("\"", "\"\"");
    return out;
}

QByteArray UndoubleQuotes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            out.append(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            out.append('"');
            // Skips the second quote of the pair, so four quotes in a row give two.
            ++i;
        }
    }
    return out;
}

QByteArray ObjectScriptString(const QByteArray &text)
{
    QByteArray out = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The pair is tested before a lone CR: a, CR, LF, b becomes "a"_$c(13,10)_"b", with one $c
        // call.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\"_$c(13,10)_\"";
            ++i;
        } else if (c == '\r') {
            out += "\"_$c(13)_\"";
        } else if (c == '\n') {
            out += "\"_$c(10)_\"";
        } else if (c == '"') {
            out += "\"\"";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}
