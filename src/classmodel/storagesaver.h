#pragma once

// Writing the storage definitions of a class into its definition object (the last member step of
// a save): storages with data nodes, values and index locations, and the SQL storage with its maps.
// The storage writer follows the decimal version (old member classes below 4.2), the SQL storage
// writer the integer major version (%Dictionary names above 4).

#include <QByteArray>

class TCacheClass;
class TClassRequests;
class TStorageDefinition;
class TSQLDefinition;

class TStorageSaver
{
public:
    TStorageSaver(TCacheClass &cls, TClassRequests &requests, const QByteArray &v, bool oldDialect, int major)
        : C(cls), R(requests), V(v), FOld(oldDialect), FMajor(major)
    {}

    void Save();
    // Refuses storage and storage item names outside their grammar.
    static void CheckNames(const TCacheClass &cls);
    // Whether a storage type names the SQL storage class (short or package-qualified).
    static bool IsSQLStorage(const QByteArray &type, int major);

private:
    void SaveOld(TStorageDefinition &s, int position);
    void SaveNew(TStorageDefinition &s);
    void SaveSQL(const QByteArray &sv, TStorageDefinition &s, TSQLDefinition &q);
    QByteArray Id(const QList<QByteArray> &names) const;
    // %New of a definition class into var: the old or the %Dictionary class.
    void New(const QByteArray &var, const char *oldClass, const char *newClass, bool useNew, const QByteArray &id);
    // One set command into var of the fields of a storage record's table (see recordfields.h).
    template <class Record>
    void Set(const QByteArray &var, const Record &fields, bool old, int group = 0);

    TCacheClass &C;
    TClassRequests &R;
    QByteArray V;
    bool FOld;
    int FMajor;
};
