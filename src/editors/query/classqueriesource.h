#pragma once

// What the SQL builder asks the server about classes: whether one is persistent, and its
// properties with their types in the dictionary's order. Class and property names go into the
// requests as string literals.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

class TMConnect;

class TClassQuerySource
{
public:
    explicit TClassQuerySource(TMConnect &connect) : FConnect(connect) {}

    // Asked once per class and remembered.
    bool IsPersistent(const QByteArray &className);
    // Property name and full type class name, as the dictionary orders them.
    QList<QPair<QByteArray, QByteArray>> Properties(const QByteArray &className);

private:
    TMConnect &FConnect;
    QHash<QByteArray, bool> FPersistent;
};
