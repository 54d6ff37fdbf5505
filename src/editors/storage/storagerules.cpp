/*
 * Works out the default globals, names and permitted types of a class's storages, and gathers
 * storage types and properties by walking the loaded classes. Storage names are compared without
 * regard to case, while class names are qualified by FullClassName before a superclass list is
 * searched. Both walks are recursive, one down to subclasses and one up to superclasses. Each
 * remembers only the classes on its current path, which ends a cycle but still lets a class be
 * reached along two separate branches.
 */
#include "editors/storage/storagerules.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "listcodec/tolvanerror.h"
#include "workspace/loadedclasses.h"

#include <QSet>

#include <algorithm>

namespace {

bool NewGlobals(const TServerVersion &Version) { return Version.AtLeast(4, 2); }

QByteArray Location(const char *OldForm, const char *NewForm, const QByteArray &ClassName, const TServerVersion &Version)
{
    // Plain text replacement, not printf formatting, so a class name that begins with "%" goes in
    // unchanged.
    return QByteArray(NewGlobals(Version) ? NewForm : OldForm).replace("%s", ClassName);
}

bool SameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QByteArray DefaultDataLocation(const QByteArray &ClassName, const TServerVersion &Version)
{
    return Location("^oo%sD", "^%sD", ClassName, Version);
}

QByteArray DefaultIdLocation(const QByteArray &ClassName, const TServerVersion &Version)
{
    return DefaultDataLocation(ClassName, Version);
}

QByteArray DefaultIndexLocation(const QByteArray &ClassName, const TServerVersion &Version)
{
    return Location("^oo%sI", "^%sI", ClassName, Version);
}

QByteArray DefaultStreamLocation(const QByteArray &ClassName, const TServerVersion &Version)
{
    return Version.AtLeast(5, 0) ? "^" + ClassName + "S" : QByteArray();
}

QByteArray FreeName(const QByteArray &Pattern, const QByteArrayList &Taken)
{
    // Declared outside the loop because the value is used after it: a break leaves the free
    // number, running out leaves 1001, which is not checked against Taken. With "map1" and "MAP2"
    // taken, "Map%1" gives "Map3".
    int i = 1;
    for (; i <= 1000; ++i) {
        const QByteArray candidate = QByteArray(Pattern).replace("%1", QByteArray::number(i));
        if (std::none_of(Taken.begin(), Taken.end(), [&](const QByteArray &n) { return SameName(n, candidate); }))
            break;
    }
    return QByteArray(Pattern).replace("%1", QByteArray::number(i));
}

QByteArray NewStorageName(const TStorageDefinitions &Storages)
{
    return Storages.IsEmpty() ? QByteArray("Default") : FreeName("NewStorage%1", NamesOf(Storages));
}

TStorageDefinition *AddNewStorage(TStorageDefinitions &Storages, const QByteArray &ClassName, int Major,
                                  const TServerVersion &Version)
{
    // Must come before Add: afterwards the collection is no longer empty, and a class's first
    // storage would be called "NewStorage1" instead of "Default".
    const QByteArray name = NewStorageName(Storages);
    TStorageDefinition *s = Storages.Add();
    s->Name = name;
    s->Type = FullClassName("%CacheStorage", Major);
    s->DataLocation = DefaultDataLocation(ClassName, Version);
    s->IdLocation = DefaultIdLocation(ClassName, Version);
    s->IndexLocation = DefaultIndexLocation(ClassName, Version);
    s->StreamLocation = DefaultStreamLocation(ClassName, Version);
    return s;
}

bool RenameStorage(TStorageDefinition &Storage, const QByteArray &NewName)
{
    // Storage must belong to a collection, since the result of Collection() is dereferenced. It is
    // skipped by address, not by name, so changing "Main" to "main" is allowed and returns true.
    // The check runs before the assignment, so a raised error leaves the name as it was.
    for (const TStorageDefinition &other : *Storage.Collection())
        if (&other != &Storage && SameName(other.Name, NewName))
            throw ETolvanUserError(QStringLiteral("Storage with the same name already exists!"));
    if (NewName == Storage.Name)
        return false;
    Storage.Name = NewName;
    return true;
}

void ClearStorageDefinition(TStorageDefinition &Storage)
{
    Storage.SQLMaps.Clear();
    Storage.Data.Clear();
    Storage.Indices.Clear();
}

void SetStorageType(TStorageDefinition &Storage, const QByteArray &Type)
{
    // Clears without asking; CheckStorageTypeChange tells a caller beforehand whether definitions
    // would be lost.
    Storage.Type = Type;
    ClearStorageDefinition(Storage);
}

TStorageTypeChange CheckStorageTypeChange(const TStorageDefinition &Storage, const QByteArray &NewType,
                                          int ClassTypeIndex, const QByteArrayList &PersistentTypes,
                                          const QByteArrayList &SerialTypes)
{
    // The lists are searched in exact case. With index 2, a type found only in SerialTypes is
    // refused; with index 0, 3 or 4 neither list is consulted.
    const bool allowed = ClassTypeIndex == 2 ? PersistentTypes.contains(NewType)
        : ClassTypeIndex == 1                ? SerialTypes.contains(NewType)
                                             : true;
    if (!allowed || NewType == Storage.Type)
        return TStorageTypeChange::Refused;
    // Looks at the same three collections that ClearStorageDefinition empties. One added there
    // must be added here too, or its items would be removed without a question.
    const bool empty = Storage.Data.IsEmpty() && Storage.Indices.IsEmpty() && Storage.SQLMaps.IsEmpty();
    return empty ? TStorageTypeChange::Immediate : TStorageTypeChange::AskFirst;
}

bool SuperListHas(const QByteArray &SuperNames, const QByteArray &ClassName, int Major)
{
    const QByteArray wanted = FullClassName(ClassName, Major);
    // Blank pieces are skipped, as splitting an empty list still yields one. Whole names are
    // compared, so "Demo.Base" does not match "Demo.BaseItem".
    for (const QByteArray &name : SuperNames.split(','))
        if (!name.trimmed().isEmpty() && FullClassName(name.trimmed(), Major) == wanted)
            return true;
    return false;
}

namespace {

void AddSubclasses(const TLoadedClasses &Classes, QByteArrayList &List, const QByteArray &BaseClass, int Major,
                   QSet<QByteArray> &Walking)
{
    // Qualified first, so that two spellings of one class count as the same entry in Walking.
    const QByteArray base = FullClassName(BaseClass, Major);
    if (Walking.contains(base))
        return;
    Walking.insert(base);
    for (int i = 0; i < Classes.Count(); ++i) {
        const TCacheClass *c = Classes.At(i);
        if (SuperListHas(c->Super, BaseClass, Major)) {
            // Appended before the recursion, which puts a class ahead of its own subclasses.
            // Nothing filters repeats here: a class that lists two descendants of the base is
            // appended once for each.
            List.append(c->Name);
            AddSubclasses(Classes, List, c->Name, Major, Walking);
        }
    }
    // Taken out again so that the set holds only the current path; leaving it in would hide this
    // class's subclasses when another branch reaches it.
    Walking.remove(base);
}

} // namespace

void AddStorageSubclasses(const TLoadedClasses &Classes, QByteArrayList &List, const QByteArray &BaseClass, int Major)
{
    QSet<QByteArray> walking;
    AddSubclasses(Classes, List, BaseClass, Major, walking);
}

QByteArrayList StorageTypeChoices(const TLoadedClasses &Classes, bool Persistent, int Major)
{
    QByteArrayList choices;
    if (Persistent)
        choices = {FullClassName("%CacheStorage", Major), FullClassName("%CacheSQLStorage", Major)};
    else
        choices = {FullClassName("%CacheSerialState", Major)};
    QByteArrayList loaded;
    AddStorageSubclasses(Classes, loaded, Persistent ? "%Storage" : "%SerialState", Major);
    // Drops both the storage classes already put first and the repeats the walk can produce. Names
    // are compared exactly as the loaded classes spell them.
    for (const QByteArray &name : loaded)
        if (!choices.contains(name))
            choices.append(name);
    return choices;
}

namespace {

QByteArray PackageOf(const QByteArray &ClassName)
{
    // "A.B.C" gives "A.B"; a name without a dot gives an empty package.
    const qsizetype dot = ClassName.lastIndexOf('.');
    return dot < 0 ? QByteArray() : ClassName.left(dot);
}

void Collect(TCacheClass &Class, const TStorageClassLookup &Lookup, QList<TStoragePropertyChoice> &List,
             QList<const TCacheClass *> &Walking)
{
    if (Walking.contains(&Class))
        return;
    Walking.append(&Class);
    // Must precede the loops below, which read Super and Properties. Without an OpenClass function
    // the class is used as it stands. If loading raises, the walk ends there and the error reaches
    // the caller of CollectStorageProperties.
    if (!Class.Loaded && Lookup.OpenClass)
        Lookup.OpenClass(Class);
    for (const QByteArray &super : Class.Super.split(',')) {
        QByteArray name = super.trimmed();
        if (name.isEmpty())
            continue;
        // From version 4 on, a short name that is not found directly is tried in the package of
        // the class naming it: "Base" in "Demo.Person" becomes "Demo.Base" if that class is
        // loaded. A direct match wins, and without either the name stays as written.
        if (Lookup.Major >= 4 && !name.contains('.') && !Lookup.FindLoadedClass(name)) {
            const QByteArray package = PackageOf(Class.Name);
            if (!package.isEmpty() && Lookup.FindLoadedClass(package + '.' + name))
                name = package + '.' + name;
        }
        // A superclass that is not loaded contributes nothing, and its own ancestors are not
        // reached through it.
        if (TCacheClass *parent = Lookup.FindLoadedClass(name))
            Collect(*parent, Lookup, List, Walking);
    }
    // Runs after the superclasses have been collected, which is what puts inherited properties
    // first.
    for (const TCacheProperty &p : Class.Properties)
        if (!p.Name.startsWith('%'))
            List.append({p.Name, CollectionName(p.Collection)});
    // Each call removes the entry it appended, so the last element is this class again once the
    // recursive calls have returned.
    Walking.removeLast();
}

} // namespace

QList<TStoragePropertyChoice> CollectStorageProperties(TCacheClass &Class, const TStorageClassLookup &Lookup)
{
    QList<TStoragePropertyChoice> list;
    QList<const TCacheClass *> walking;
    Collect(Class, Lookup, list, walking);
    return list;
}
