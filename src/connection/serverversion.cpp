/*
 * Reads a version from the fourth word of the server's answer; with fewer words, both numbers stay
 * 0.
 */
#include "serverversion.h"

#include <QList>

TServerVersion TServerVersion::FromAnswer(const QByteArray &answer)
{
    // split keeps empty words, so two blanks in a row shift the count.
    const QList<QByteArray> words = answer.split(' ');
    if (words.size() < 4)
        return {};
    const QList<QByteArray> parts = words.at(3).split('.');
    bool ok = false;
    TServerVersion v;
    v.Major = parts.value(0).trimmed().toInt(&ok);
    if (!ok)
        v.Major = 0;
    v.Minor = parts.value(1).trimmed().toInt(&ok);
    if (!ok)
        v.Minor = 0;
    return v;
}
