#pragma once

// Reading the storage definitions of a class from its definition object: keywords, data nodes
// with their values, index locations and the SQL storage with its maps. Servers of major version
// 5 and later answer with the %Dictionary names, older ones with the old storage and SQL-binding
// classes.

#include <QByteArray>

class TCacheClass;
class TClassRequests;
class TStorageDefinition;
class TSQLMapDefinition;

class TStorageLoader
{
public:
    // v: the server variable holding the class definition object.
    TStorageLoader(TCacheClass &cls, TClassRequests &requests, const QByteArray &v, int cacheVersion)
        : C(cls), R(requests), V(v), FNew(cacheVersion >= 5)
    {
    }

    // Adds storage i (1-based) of the class object to the class's Storages and reads it.
    void Load(int i);

private:
    void ReadIndices(TStorageDefinition &s, int i, int count);
    void ReadData(TStorageDefinition &s, int i, int count);
    void ReadMap(TSQLMapDefinition &map, int i, int m);

    TCacheClass &C;
    TClassRequests &R;
    QByteArray V;
    bool FNew;
};
