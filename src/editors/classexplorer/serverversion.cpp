/*
 * Reads a version number out of a server's answer and tells error answers from ordinary ones by
 * their leading angle-bracket word.
 */
#include "serverversion.h"

#include <QList>

TServerVersion TServerVersion::FromAnswer(const QByteArray &answer)
{
    const QList<QByteArray> words = answer.split(' ');
    // The version is the fourth word: "a b c 5.2.1" gives Major 5 and Minor 2. Fewer words give a
    // default version.
    if (words.size() < 4)
        return {};
    const QList<QByteArray> parts = words.at(3).split('.');
    bool ok = false;
    TServerVersion v;
    v.Major = parts.value(0).toInt(&ok);
    if (!ok)
        v.Major = 0;
    v.Minor = parts.value(1).toInt(&ok);
    if (!ok)
        v.Minor = 0;
    return v;
}

bool IsServerErrorAnswer(const QByteArray &answer)
{
    if (answer.size() < 3 || answer.at(0) != '<' || answer.at(1) < 'A' || answer.at(1) > 'Z')
        return false;
    const qsizetype close = answer.indexOf('>');
    if (close < 2)
        return false;
    // "<NO ROUTINE>x" passes; "<Abc>" fails at its first small letter.
    for (qsizetype i = 1; i < close; ++i) {
        const char c = answer.at(i);
        if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '-'))
            return false;
    }
    return true;
}
