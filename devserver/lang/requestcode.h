#pragma once

// What the interpreter's files share that needs no interpreter: where the code of a request
// runs, how many parsed texts a job keeps, and the language's string literals.

#include <QByteArray>

namespace devserver {

inline constexpr int CacheLimit = 2000; // parsed texts kept per job
// Where code of a request runs, for error texts.
inline const QByteArray RequestLocation = "zexec+1^%ZKVTRN";
inline const QByteArray ListenerRoutine = "%ZKVTRN";

// s as a string literal of the language: a"b becomes "a""b".
inline QByteArray quotedText(const QByteArray &s)
{
    QByteArray out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

} // namespace devserver
