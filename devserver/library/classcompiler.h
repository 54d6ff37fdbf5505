#pragma once

// A minimal class compiler: for each class it checks that the class, its superclasses and its
// property types and the include files of the class and its superclasses are defined and that
// member names are unique (ignoring case), checks the code of its methods (methodcheck.h),
// generates the
// Default storage of a persistent or serial class, and marks the class compiled in ^oddCOM.
// It reports as terminal lines: one line per class, one per error and a summary. It leaves the
// class's TimeChanged alone, so that a studio holding the class sees no change by another user.

#include "devserver/library/dictobject.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace devserver {

class Store;
class ClassWalk;
class MethodCodeCheck;

// Names packed one after another in one block, each found by its number: the member names of a
// class of a hundred thousand members cost their bytes and four more each.
class PackedNames
{
public:
    int add(QByteArrayView name);
    QByteArrayView at(int i) const;
    int size() const { return int(FEnds.size()); }
    // Gives back the room kept for names to come.
    void squeeze();

private:
    QByteArray FBytes;
    std::vector<quint32> FEnds; // where each name ends in FBytes
};

class ClassCompiler
{
public:
    using LineOutput = std::function<void(const QByteArray &line)>;

    ClassCompiler(Store &store, const QByteArray &nameSpace, LineOutput output);

    // The classes of a comma-separated list ("User.A,User.B", ".cls" allowed). Returns the
    // number of errors.
    int compileList(const QByteArray &classList, const QByteArray &flags);
    int compile(const QList<QByteArray> &classes, const QByteArray &flags);

    const QList<QByteArray> &errors() const { return FErrors; }
    // The include files named by the class and its superclasses (IncludeCode), each once.
    QList<QByteArray> includeFiles(const QByteArray &className) const;

private:
    bool compileClass(const QByteArray &className);
    // The faults of one read of the class (`walk` saw its members), empty when it compiles.
    QList<QByteArray> check(const QByteArray &className, const ClassWalk &walk,
                            const QList<QByteArray> &includeFaults) const;
    // Gives the check the include files of the class and its superclasses; the faults of those
    // missing.
    QList<QByteArray> addIncludes(const QByteArray &className, MethodCodeCheck &methodCheck) const;
    void error(const QByteArray &text);
    // The values a compile adds to the storage's data: their names in order, numbered from
    // `first`, and written below the data once the class is saved, a value at a time, so that a
    // class of many properties never holds an object per value.
    struct StorageValues
    {
        std::shared_ptr<dictionary::DictObject> data;
        int first = 1;
        dictionary::MemberNumbering numbering;
        PackedNames wanted; // the stored properties' names, in order
        std::vector<int> names; // the numbers of those to add
    };
    // Adds the default storage to the definition that was checked (in memory: the caller saves
    // it once it knows the class did not change meanwhile) and answers the values it lacks.
    StorageValues generateStorage(dictionary::Context &ctx, const std::shared_ptr<dictionary::DictObject> &def,
                                  const ClassWalk &walk, const QByteArray &classType);
    // Writes the values below their saved data definition, a step between values; false when
    // another request changed the dictionary while the server was handed on (what was written
    // stays: read again, it counts as present).
    bool writeStorageValues(dictionary::Context &ctx, StorageValues &values);
    // A form class's reports into their named blobs (reportblobs.h).
    void storeReports(const QByteArray &className, dictionary::DictObject &def);

    Store &FStore;
    QByteArray FNameSpace;
    LineOutput FOutput;
    QList<QByteArray> FErrors;
};

} // namespace devserver
