#pragma once

#include "cachemembers.h"
#include "classnodekind.h"
#include "memberref.h"

#include <QByteArray>

#include <functional>
#include <variant>
#include <vector>

class TCacheClass;
class TClassUndo;

enum TUndoAction : quint8 {
    uaAdded = 0, // the item was added (record it after adding)
    uaDeleted = 1, // the item was deleted (record it before deleting)
    uaChanged = 2, // the item is about to change (record it before changing)
};

// What a class-header entry keeps: the keywords, and the name for the Undo command's caption.
struct TClassHeaderSnapshot
{
    QByteArray Name;
    TCacheClassHeader Header;
    bool operator==(const TClassHeaderSnapshot &) const = default;
};

// The item passed to Add: the class itself for ckClass, else the member record.
using TUndoItem = std::variant<std::monostate, const TCacheClass *, const TCacheProperty *, const TCacheMethod *,
                               const TCacheParameter *, const TCacheQuery *, const TCacheXData *>;

// The undo item of a member record (property, method, parameter, query, XData); monostate for
// none and for any other kind.
TUndoItem UndoItemOf(const TMemberRef &Member);

// A deep copy owned by its entry; monostate for kinds without a snapshot.
using TUndoSnapshot = std::variant<std::monostate, TClassHeaderSnapshot, TCacheProperty, TCacheMethod, TCacheParameter,
                                   TCacheQuery, TCacheXData>;

struct TUndoEntry
{
    TUndoAction Action = uaChanged;
    TClassNodeKind Kind = ckClass;
    TUndoSnapshot Snapshot;
    // A changed member as it was recorded: the record and its place in its list, so that a change
    // that renamed it is still undone (the name then comes back too).
    TUndoItem Changed;
    int Position = -1;
};

using TUndoChangedEvent = std::function<void(TClassUndo *Sender)>;

// The undo stack of one class model: at most MaxCount entries, oldest first; a full stack drops
// its oldest entry. Each entry holds a deep copy of the item as it was, which Undo copies back
// through the class's member operations.
class TClassUndo
{
public:
    static constexpr int DefaultMaxCount = 25;

    TClassUndo(TCacheClass *Owner, int MaxCount);
    ~TClassUndo() = default; // entries go without an UndoChanged
    TClassUndo(const TClassUndo &) = delete;
    TClassUndo &operator=(const TClassUndo &) = delete;

    // Records an entry with a snapshot of Item. A kind without snapshots (or an item that does
    // not match the kind) still takes a place on the stack; its undo only removes it.
    void Add(TUndoAction Action, TClassNodeKind Kind, TUndoItem Item);
    bool CanUndo() const { return !FEntries.empty(); }
    // Restores the newest entry into the owner and removes it; nothing when empty.
    void Undo();
    void Clear();
    // The caption name of the entry at Index (0 = oldest): the snapshot's Name for the class and
    // the member kinds with snapshots, else empty. Raises std::out_of_range outside the stack.
    QByteArray ItemName(int Index) const;

    int Count() const { return int(FEntries.size()); }
    const TUndoEntry &Entry(int Index) const;
    int MaxCount() const { return FMaxCount; }
    TCacheClass *Owner() const { return FOwner; }

    TUndoChangedEvent UndoChanged;
    // How undo gives the owner its recorded name back; by default the class's SetName. Whoever
    // keeps an index of classes by name sets it.
    std::function<void(TCacheClass &Owner, const QByteArray &Name)> RenameOwner;

private:
    void Changed();
    void Restore(const TUndoEntry &entry);

    std::vector<TUndoEntry> FEntries;
    int FMaxCount;
    TCacheClass *FOwner;
};
