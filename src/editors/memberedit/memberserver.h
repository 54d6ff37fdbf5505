#pragma once

// What the member dialogs read from the server: the parameter definitions of a projection class,
// the classes a foreign key may reference and the keys of each, and the projection classes.

#include "classmodel/cachemembers.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>

class TMConnect;
class TMListQuery;
class TMObjectHolder;

// The parameter records of a class as its dictionary definition holds them, in the
// definition's order. A class the dictionary does not have gives none. The server variables
// used on the way are killed afterwards.
QList<TCacheParameter> LoadParameterDefinitions(TMConnect &Connection, const QByteArray &ClassName);

// Class queries of the member dialogs. The ClassInfo rows of the class dictionary carry the
// Hidden flag third ("1" for a class not offered), the IndexInfo rows of a compiled class the
// index type third ("idkey" for the IDKEY index, which a foreign key does not name).
class TMemberQueries
{
public:
    TMemberQueries(TMConnect &Connection, int ServerMajorVersion);
    ~TMemberQueries();

    // The classes that are not hidden, trimmed, sorted, each once.
    QList<QByteArray> ReferenceClasses();
    // Those of them that are data types, in the same order.
    QList<QByteArray> DataTypeClasses();
    // The keys a foreign key may reference in that class, in the server's order; read once per
    // class for the life of this object.
    QList<QByteArray> KeysOf(const QByteArray &ClassName);
    // Every direct or indirect subclass of ClassName, without the class itself, in the order the
    // server lists them (a subclass listed before its superclass comes later).
    QList<QByteArray> Subclasses(const QByteArray &ClassName);

private:
    const QList<QList<QByteArray>> &ClassRows();
    QList<QByteArray> ClassNames(bool DataTypesOnly);
    QList<QList<QByteArray>> Rows(const QByteArray &ClassName, const QByteArray &Query, const QByteArray &Arg = {});

    TMConnect &FConnection;
    int FVersion;
    std::unique_ptr<TMListQuery> FQuery;
    std::unique_ptr<TMObjectHolder> FHolder;
    QHash<QByteArray, QList<QByteArray>> FKeys;
    QList<QList<QByteArray>> FClassRows;
    bool FClassRowsRead = false;
};
