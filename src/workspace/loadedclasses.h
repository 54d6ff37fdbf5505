#pragma once

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TCacheClass;
class TClassDocument;
class TClassEditorHooks;
class TClassStore;
class TObjectLocks;

// Every class of the namespace the studio knows, in the order the server listed them (classes
// added later at the end), with a name index that always holds each class's position. Each class
// is held by its document (TClassDocument), which owns it.
class TLoadedClasses
{
public:
    TLoadedClasses();
    ~TLoadedClasses();
    TLoadedClasses(const TLoadedClasses &) = delete;
    TLoadedClasses &operator=(const TLoadedClasses &) = delete;

    // The store and the locks the documents save and lock through (either may be null).
    void SetDocumentServices(const TClassStore *Store, TObjectLocks *Locks);
    // The editor showing the classes, given to every document listed now and later (null: none);
    // a document taken out leaves it behind.
    void SetEditor(TClassEditorHooks *Editor);

    int Count() const { return int(FClasses.size()); }
    TCacheClass *At(int i) const;
    TClassDocument &DocumentAt(int i) const { return *FClasses.at(size_t(i)); }
    // The document holding Class; null when the class is not listed here.
    TClassDocument *DocumentOf(const TCacheClass *Class) const;
    // The class listed under exactly this name, or null.
    TCacheClass *Find(const QByteArray &Name) const;
    // The class a name means on a server of that major version: names without a package are
    // qualified, and %CacheString means %String as the server lists it.
    TCacheClass *FindLoadedClass(const QByteArray &ClassName, int ServerMajorVersion) const;
    // Takes ownership; the class must have its name set and not be listed yet. A class comes in a
    // new document with an empty undo stack; a document taken out before comes with its stack.
    TCacheClass *RegisterLoadedClass(std::unique_ptr<TCacheClass> Class);
    TCacheClass *RegisterLoadedClass(std::unique_ptr<TClassDocument> Document);
    void RenameLoadedClass(TCacheClass *Class, const QByteArray &NewName);
    // Takes the class out of the list and the index; the class is freed.
    void Remove(TCacheClass *Class);
    // Takes the class's document (the class with its undo stack) out of the list and the index
    // and hands it over; null when not listed.
    std::unique_ptr<TClassDocument> Take(TCacheClass *Class);
    // Puts the class of Document in the place of the listed class of the same name, which is
    // freed; null (and nothing changed) when Listed is not listed under that name.
    TCacheClass *Replace(TCacheClass *Listed, std::unique_ptr<TClassDocument> Document);
    void Clear();
    // The names in list order joined by CR LF.
    QByteArray LoadedClassNames() const;
    bool AnyModified() const;

    // The class documents' "modified changed" notification: Listener hears every change of a
    // listed class's undo stack (an edit, an undo, its clean state), whoever made it. Owner names
    // the listener for its removal; each listener is removed before it goes.
    void AddUndoListener(const void *Owner, std::function<void(TCacheClass *Class)> Listener);
    void RemoveUndoListeners(const void *Owner);

private:
    std::unique_ptr<TClassDocument> Adopt(std::unique_ptr<TClassDocument> Document);
    void UndoChanged(TCacheClass *Class) const;

    std::vector<std::unique_ptr<TClassDocument>> FClasses;
    QHash<QByteArray, int> FIndex;
    const TClassStore *FStore = nullptr;
    TObjectLocks *FLocks = nullptr;
    TClassEditorHooks *FEditor = nullptr;
    std::vector<std::pair<const void *, std::function<void(TCacheClass *Class)>>> FUndoListeners;
};
