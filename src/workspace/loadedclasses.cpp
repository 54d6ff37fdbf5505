/*
 * Keeps the class documents in a vector and maps each class name to its position there, so a
 * lookup by name needs no scan. Registration and replacement pass through Adopt, which ties a
 * document's undo stack to this list; Take cuts those ties before it hands the document over. Undo
 * changes travel from the document's stack through UndoChanged to the registered listeners.
 * Whatever changes a name or a position must update the vector and the index together.
 */
#include "loadedclasses.h"

#include "classdocument.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"

#include <QByteArrayList>

TLoadedClasses::TLoadedClasses() = default;
TLoadedClasses::~TLoadedClasses() = default;

// Reaches only documents built from here on: the pointers are handed over in the constructor call
// in RegisterLoadedClass, and the listed documents are not revisited.
void TLoadedClasses::SetDocumentServices(const TClassStore *Store, TObjectLocks *Locks)
{
    FStore = Store;
    FLocks = Locks;
}

void TLoadedClasses::SetEditor(TClassEditorHooks *Editor)
{
    FEditor = Editor;
    for (const auto &document : FClasses)
        document->SetEditor(Editor);
}

void TLoadedClasses::AddUndoListener(const void *Owner, std::function<void(TCacheClass *Class)> Listener)
{
    FUndoListeners.emplace_back(Owner, std::move(Listener));
}

void TLoadedClasses::RemoveUndoListeners(const void *Owner)
{
    std::erase_if(FUndoListeners, [Owner](const auto &listener) { return listener.first == Owner; });
}

void TLoadedClasses::UndoChanged(TCacheClass *Class) const
{
    // A listener may add or remove listeners: the list is read as it was.
    const auto listeners = FUndoListeners;
    for (const auto &listener : listeners)
        listener.second(Class);
}

TCacheClass *TLoadedClasses::At(int i) const { return &FClasses.at(size_t(i))->Class(); }

TClassDocument *TLoadedClasses::DocumentOf(const TCacheClass *Class) const
{
    if (!Class)
        return nullptr;
    // The name may be listed for another object, so the address is compared too. When the index
    // gives no match, the scan below goes by address alone.
    const auto it = FIndex.constFind(Class->Name);
    if (it != FIndex.constEnd() && &FClasses.at(size_t(*it))->Class() == Class)
        return FClasses.at(size_t(*it)).get();
    for (const auto &document : FClasses)
        if (&document->Class() == Class)
            return document.get();
    return nullptr;
}

TCacheClass *TLoadedClasses::Find(const QByteArray &Name) const
{
    const auto it = FIndex.constFind(Name);
    return it == FIndex.constEnd() ? nullptr : At(*it);
}

TCacheClass *TLoadedClasses::FindLoadedClass(const QByteArray &ClassName, int ServerMajorVersion) const
{
    QByteArray name = ClassName;
    // Both the short and the qualified spelling of the type end up here, because the name is
    // qualified before the comparison. The replacement is then qualified in its turn by the lookup
    // below.
    if (FullClassName(name, ServerMajorVersion) == "%Library.CacheString")
        name = "%String";
    return Find(FullClassName(name, ServerMajorVersion));
}

std::unique_ptr<TClassDocument> TLoadedClasses::Adopt(std::unique_ptr<TClassDocument> Document)
{
    // Both callbacks capture this list, so a document that outlives its place in it must lose them
    // first, as Take sees to.
    TClassUndo &undo = Document->Undo();
    // Undoing a rename goes through the index as the rename did.
    undo.RenameOwner = [this](TCacheClass &cls, const QByteArray &name) { RenameLoadedClass(&cls, name); };
    undo.UndoChanged = [this](TClassUndo *changed) { UndoChanged(changed->Owner()); };
    Document->SetEditor(FEditor);
    return Document;
}

TCacheClass *TLoadedClasses::RegisterLoadedClass(std::unique_ptr<TCacheClass> Class)
{
    return RegisterLoadedClass(std::make_unique<TClassDocument>(std::move(Class), FStore, FLocks));
}

TCacheClass *TLoadedClasses::RegisterLoadedClass(std::unique_ptr<TClassDocument> Document)
{
    // The size before the push is the new position: with three classes listed, the fourth gets 3.
    // The name is read here because the document is moved away on the next line.
    FIndex.insert(Document->Name(), int(FClasses.size()));
    FClasses.push_back(Adopt(std::move(Document)));
    return &FClasses.back()->Class();
}

void TLoadedClasses::RenameLoadedClass(TCacheClass *Class, const QByteArray &NewName)
{
    const auto it = FIndex.find(Class->Name);
    if (it != FIndex.end() && At(*it) == Class) {
        // The position is copied before the erase, which ends the iterator. A class that the index
        // does not hold under its present name skips this block and only has its name set.
        const int position = *it;
        FIndex.erase(it);
        FIndex.insert(NewName, position);
    }
    // Set last, because the lookup above needs the old name as its key.
    Class->SetName(NewName);
}

// The document that Take returns is dropped at once, which frees the class together with its undo
// stack.
void TLoadedClasses::Remove(TCacheClass *Class) { Take(Class); }

std::unique_ptr<TClassDocument> TLoadedClasses::Take(TCacheClass *Class)
{
    for (size_t i = 0; i < FClasses.size(); ++i) {
        if (At(int(i)) != Class)
            continue;
        // Each later document moves down one place: taking position 1 out of four sets the entries
        // of positions 2 and 3 to 1 and 2.
        for (size_t j = i + 1; j < FClasses.size(); ++j)
            FIndex[FClasses[j]->Name()] = int(j - 1);
        // The default of -1 equals no position, so a name missing from the index removes nothing.
        if (FIndex.value(Class->Name, -1) == int(i))
            FIndex.remove(Class->Name);
        // Moved out before the erase, which would otherwise destroy the document.
        std::unique_ptr<TClassDocument> taken = std::move(FClasses[i]);
        FClasses.erase(FClasses.begin() + qsizetype(i));
        taken->Undo().RenameOwner = nullptr;
        taken->Undo().UndoChanged = nullptr;
        taken->SetEditor(nullptr);
        return taken;
    }
    return nullptr;
}

TCacheClass *TLoadedClasses::Replace(TCacheClass *Listed, std::unique_ptr<TClassDocument> Document)
{
    const auto it = FIndex.constFind(Listed->Name);
    if (it == FIndex.constEnd() || At(*it) != Listed || Document->Name() != Listed->Name)
        return nullptr;
    // The assignment frees the old document, so Listed dangles from here on. The index needs no
    // change, since name and position stay the same.
    FClasses[size_t(*it)] = Adopt(std::move(Document));
    return At(*it);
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
        names.append(c->Name());
    return names.join("\r\n");
}

bool TLoadedClasses::AnyModified() const
{
    for (const auto &c : FClasses)
        if (c->Modified())
            return true;
    return false;
}
