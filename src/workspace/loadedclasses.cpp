#include "loadedclasses.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"

#include <QByteArrayList>

TLoadedClasses::TLoadedClasses() = default;
TLoadedClasses::~TLoadedClasses() = default;

TCacheClass *TLoadedClasses::Find(const QByteArray &Name) const
{
    const auto it = FIndex.constFind(Name);
    return it == FIndex.constEnd() ? nullptr : FClasses.at(size_t(*it)).get();
}

TCacheClass *TLoadedClasses::FindLoadedClass(const QByteArray &ClassName, int ServerMajorVersion) const
{
    QByteArray name = ClassName;
    if (FullClassName(name, ServerMajorVersion) == "%Library.CacheString")
        name = "%String";
    return Find(FullClassName(name, ServerMajorVersion));
}

TCacheClass *TLoadedClasses::Adopt(TCacheClass *Class)
{
    // Undoing a rename goes through the index as the rename did.
    Class->Undo.RenameOwner = [this](TCacheClass &cls, const QByteArray &name) { RenameLoadedClass(&cls, name); };
    return Class;
}

TCacheClass *TLoadedClasses::RegisterLoadedClass(std::unique_ptr<TCacheClass> Class)
{
    TCacheClass *c = Adopt(Class.get());
    FIndex.insert(c->Name, int(FClasses.size()));
    FClasses.push_back(std::move(Class));
    return c;
}

void TLoadedClasses::RenameLoadedClass(TCacheClass *Class, const QByteArray &NewName)
{
    const auto it = FIndex.find(Class->Name);
    if (it != FIndex.end() && FClasses.at(size_t(*it)).get() == Class) {
        const int position = *it;
        FIndex.erase(it);
        FIndex.insert(NewName, position);
    }
    Class->SetName(NewName);
}

void TLoadedClasses::Remove(TCacheClass *Class) { Take(Class); }

std::unique_ptr<TCacheClass> TLoadedClasses::Take(TCacheClass *Class)
{
    for (size_t i = 0; i < FClasses.size(); ++i) {
        if (FClasses[i].get() != Class)
            continue;
        for (size_t j = i + 1; j < FClasses.size(); ++j)
            FIndex[FClasses[j]->Name] = int(j - 1);
        if (FIndex.value(Class->Name, -1) == int(i))
            FIndex.remove(Class->Name);
        std::unique_ptr<TCacheClass> taken = std::move(FClasses[i]);
        FClasses.erase(FClasses.begin() + qsizetype(i));
        return taken;
    }
    return nullptr;
}

TCacheClass *TLoadedClasses::Replace(TCacheClass *Listed, std::unique_ptr<TCacheClass> Class)
{
    const auto it = FIndex.constFind(Listed->Name);
    if (it == FIndex.constEnd() || FClasses.at(size_t(*it)).get() != Listed || Class->Name != Listed->Name)
        return nullptr;
    TCacheClass *c = Adopt(Class.get());
    FClasses[size_t(*it)] = std::move(Class);
    return c;
}

void TLoadedClasses::Clear()
{
    FIndex.clear();
    FClasses.clear();
}

QByteArray TLoadedClasses::LoadedClassNames() const
{
    QByteArrayList names;
    for (const auto &c : FClasses)
        names.append(c->Name);
    return names.join("\r\n");
}

bool TLoadedClasses::AnyModified() const
{
    for (const auto &c : FClasses)
        if (c->Modified)
            return true;
    return false;
}
