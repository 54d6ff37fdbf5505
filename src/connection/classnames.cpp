/*
 * Builds member and class names in the form the server version expects, switching at version 4.
 * These are pure text functions that ask the server nothing.
 */
#include "connection/classnames.h"

// ---- Class and member names

QByteArray JoinNames(const QList<QByteArray> &parts, int serverVersion)
{
    const char separator = serverVersion < 4 ? '.' : ':';
    QByteArray out;
    for (const QByteArray &part : parts) {
        // The test is on the result, not the position, so leading empty parts add no separator:
        // from version 4 on, the parts "", "A", "", "B" give "A::B".
        if (!out.isEmpty())
            out += separator;
        out += part;
    }
    return out;
}

QByteArray FullClassName(const QByteArray &name, int serverVersion)
{
    if (name.isEmpty())
        return {};
    if (serverVersion < 4) {
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0)
            return name;
        const QByteArray last = name.mid(dot + 1);
        // The percent sign belongs to the package part just cut off, so it is put back.
        return name.startsWith('%') ? '%' + last : last;
    }
    if (name.contains('.'))
        return name;
    if (name.startsWith('%'))
        return "%Library." + name.mid(1);
    return "User." + name;
}

QByteArray QualifyClassName(const QByteArray &name, int serverVersion, const QByteArray &package)
{
    if (name.isEmpty())
        return {};
    if (serverVersion < 4 || name.contains('.'))
        return name;
    if (name.startsWith('%'))
        return "%Library." + name.mid(1);
    if (!package.isEmpty())
        return package + '.' + name;
    return "User." + name;
}
