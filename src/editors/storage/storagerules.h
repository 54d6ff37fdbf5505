#pragma once

// The rules of the class's storage list that need no window: default globals, names for new
// storages and members, renaming, changing a storage's type, the storage types a class may use
// and the properties offered to the storage dialogs.

#include "classmodel/storagedefinitions.h"
#include "connection/serverversion.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <functional>

class TCacheClass;
class TLoadedClasses;

// ---- Default globals of a new storage, by the server's version

// "^oo<class>D" below 4.2, "^<class>D" from 4.2 on; the counter uses the same global.
QByteArray DefaultDataLocation(const QByteArray &ClassName, const TServerVersion &Version);
QByteArray DefaultIdLocation(const QByteArray &ClassName, const TServerVersion &Version);
// "^oo<class>I" below 4.2, "^<class>I" from 4.2 on.
QByteArray DefaultIndexLocation(const QByteArray &ClassName, const TServerVersion &Version);
// "^<class>S" from version 5 on, empty before.
QByteArray DefaultStreamLocation(const QByteArray &ClassName, const TServerVersion &Version);

// ---- Names

// Pattern with "%1" filled with the smallest number 1..1000 that no name of Taken uses (compared
// without regard to case); 1001 when all of them are taken.
QByteArray FreeName(const QByteArray &Pattern, const QByteArrayList &Taken);

// The names of the items of a storage collection.
template <class TCollection>
QByteArrayList NamesOf(const TCollection &Items)
{
    QByteArrayList names;
    for (const auto &item : Items)
        names.append(item.Name);
    return names;
}

// "Default" for the first storage of a class, else the first free "NewStorage<n>".
QByteArray NewStorageName(const TStorageDefinitions &Storages);

// Adds a storage of the default type with the default globals of ClassName and returns it.
TStorageDefinition *AddNewStorage(TStorageDefinitions &Storages, const QByteArray &ClassName, int Major,
                                  const TServerVersion &Version);

// ---- Changing a storage

// Renames Storage; raises ETolvanUserError "Storage with the same name already exists!" when
// another storage of the collection has that name in any letter case. False when the name is
// exactly the old one (nothing changed).
bool RenameStorage(TStorageDefinition &Storage, const QByteArray &NewName);

// Empties the storage's data nodes, index nodes and SQL maps.
void ClearStorageDefinition(TStorageDefinition &Storage);
// Sets the type and clears the definitions; the globals and the description stay.
void SetStorageType(TStorageDefinition &Storage, const QByteArray &Type);

enum class TStorageTypeChange {
    Refused, // the class type does not allow it, or it is the storage's type already
    Immediate, // nothing would be lost
    AskFirst, // data, index or SQL map definitions would be removed
};
// Class type index of the Storage page: 0 none, 1 serial, 2 persistent, 3 datatype, 4 view.
// A persistent class takes only PersistentTypes, a serial one only SerialTypes, others any.
TStorageTypeChange CheckStorageTypeChange(const TStorageDefinition &Storage, const QByteArray &NewType,
                                          int ClassTypeIndex, const QByteArrayList &PersistentTypes,
                                          const QByteArrayList &SerialTypes);

// ---- Storage types

// Whether a comma-separated superclass list names ClassName (both qualified for Major).
bool SuperListHas(const QByteArray &SuperNames, const QByteArray &ClassName, int Major);
// Appends, in list order, every loaded class naming BaseClass among its superclasses, each
// followed depth first by its own subclasses. The base itself is not appended.
void AddStorageSubclasses(const TLoadedClasses &Classes, QByteArrayList &List, const QByteArray &BaseClass, int Major);
// The storage types a persistent (or serial) class may use: the server's own storage classes
// for that kind, then every loaded descendant of %Storage (or %SerialState) not named yet.
QByteArrayList StorageTypeChoices(const TLoadedClasses &Classes, bool Persistent, int Major);

// ---- Properties offered to the storage dialogs

struct TStoragePropertyChoice
{
    QByteArray Name;
    QByteArray Collection; // "array", "binarystream", "characterstream", "list" or empty
    bool operator==(const TStoragePropertyChoice &) const = default;
};

struct TStorageClassLookup
{
    int Major = 0;
    // The loaded class of that name (qualified for Major by the callee), or null.
    std::function<TCacheClass *(const QByteArray &Name)> FindLoadedClass;
    // Loads a class that is not loaded yet (without its superclasses); may raise.
    std::function<void(TCacheClass &Class)> OpenClass;
};

// The properties of Class and its superclasses, ancestors first; names beginning with "%" are
// left out. A superclass list that leads back to a class being walked is not followed again.
QList<TStoragePropertyChoice> CollectStorageProperties(TCacheClass &Class, const TStorageClassLookup &Lookup);
