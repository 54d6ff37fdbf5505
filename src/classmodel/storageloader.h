#pragma once

// Reading the storage definitions of a class from its definition object: keywords, data nodes
// with their values, index locations and the SQL storage with its maps. Servers of major version
// 5 and later answer with the %Dictionary names, older ones with the old storage and SQL-binding
// classes.

#include "recordfields.h"

#include <QByteArray>
#include <QList>

class TCacheClass;
class TClassRequests;
class TRecords;
class TStorageDefinition;
class TSQLMapDefinition;

class TStorageLoader
{
public:
    // v: the server variable holding the class definition object.
    TStorageLoader(TCacheClass &cls, TClassRequests &requests, const QByteArray &v, int cacheVersion)
        : C(cls), R(requests), V(v), FMajor(cacheVersion), FNew(cacheVersion >= 5)
    {}

    // The server program that puts every storage of the class object into records, and the
    // reading of one storage from them (added to the class's Storages); see
    // TClassRequests::FetchRecords.
    QByteArray Program() const;
    void Read(TRecords &in);
    // Server locals the program leaves behind.
    static QList<QByteArray> Locals();

private:
    QByteArray MapProgram() const;
    void ReadMap(TRecords &in, TSQLMapDefinition &map);
    // A list record of a storage record kind's table in the server's dialect (its places by
    // Place, or by OldPlace for servers before version 5), and its reading; the counts it
    // carries go to counts.
    template <class T>
    QByteArray Record(const QByteArray &object, int record = 1) const;
    template <class T>
    void Fill(const TCacheList &list, T &fields, TMemberCounts &counts, int record = 1) const;

    TCacheClass &C;
    TClassRequests &R;
    QByteArray V;
    int FMajor;
    bool FNew;
};
