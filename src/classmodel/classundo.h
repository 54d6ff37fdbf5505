#pragma once

#include "cachemembers.h"
#include "classnodekind.h"
#include "memberref.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class TCacheClass;
class TClassUndo;

enum TUndoAction : quint8 {
    uaAdded = 0, // the item was added (record it after adding)
    uaDeleted = 1, // the item was deleted (record it before deleting)
    uaChanged = 2, // the item is about to change (record it before changing)
};

// What a class-header entry keeps: the keywords and the class UDL texts, and the name for the
// Undo command's caption.
struct TClassHeaderSnapshot
{
    QByteArray Name;
    TCacheClassHeader Header;
    TCacheUDLTexts UDLTexts;
    bool operator==(const TClassHeaderSnapshot &) const = default;
};

// What a class-content entry keeps: every member list, the storages and the design of the class
// (a copy of the class without its keywords), and the class name for the caption.
struct TClassContentSnapshot
{
    QByteArray Name;
    std::shared_ptr<const TCacheClass> Content;
};

// The item passed to Add: the class itself for ckClass and ckClassContent, else the member record.
using TUndoItem = std::variant<std::monostate, const TCacheClass *, const TCacheProperty *, const TCacheMethod *,
                               const TCacheParameter *, const TCacheQuery *, const TCacheXData *, const TCacheIndex *,
                               const TCacheTrigger *, const TForeignKey *>;

// The undo item of a member record (property, method, parameter, query, XData, index, SQL
// trigger, foreign key); monostate for none.
TUndoItem UndoItemOf(const TMemberRef &Member);

// A deep copy owned by its entry; monostate for kinds without a snapshot.
using TUndoSnapshot =
    std::variant<std::monostate, TClassHeaderSnapshot, TCacheProperty, TCacheMethod, TCacheParameter, TCacheQuery,
                 TCacheXData, TCacheIndex, TCacheTrigger, TForeignKey, TClassContentSnapshot>;

struct TUndoEntry
{
    TUndoAction Action = uaChanged;
    TClassNodeKind Kind = ckClass;
    TUndoSnapshot Snapshot;
    // A changed member as it was recorded: the record and its place in its list, so that a change
    // that renamed it is still undone (the name then comes back too).
    TUndoItem Changed;
    // The member's place in its list: where a changed member is found again and where a deleted
    // one is put back.
    int Position = -1;
};

using TUndoChangedEvent = std::function<void(TClassUndo *Sender)>;

// The undo stack of one class model: at most MaxCount entries, oldest first; a full stack drops
// its oldest entry. Each entry holds a deep copy of the item as it was, which Undo copies back
// through the class's member operations.
//
// The stack also knows its clean state: the class as it was last read from or written to the
// server. A class is modified exactly when its stack is not clean, so an edit marks it and the
// Undo of that edit takes the mark back.
class TClassUndo
{
public:
    static constexpr int DefaultMaxCount = 25;

    TClassUndo(TCacheClass *Owner, int MaxCount);
    ~TClassUndo() = default; // entries go without an UndoChanged
    TClassUndo(const TClassUndo &) = delete;
    TClassUndo &operator=(const TClassUndo &) = delete;

    // Records an entry with a snapshot of Item. A kind without snapshots (or an item that does
    // not match the kind) still takes a place on the stack; its undo only removes it. Kind
    // ckClassContent with the class as Item keeps every member list, the storages and the design.
    void Add(TUndoAction Action, TClassNodeKind Kind, TUndoItem Item);
    // Records a change of the class's content from Before (a copy taken with ContentCopy before
    // the change was made in place).
    void AddContentChange(std::shared_ptr<const TCacheClass> Before);
    // A copy of the class's member lists, storages and design, as a content entry keeps them.
    static std::shared_ptr<const TCacheClass> ContentCopy(const TCacheClass &Class);
    bool CanUndo() const { return !FEntries.empty(); }
    // Restores the newest entry into the owner and removes it; nothing when empty.
    void Undo();
    // Empties the stack; the empty stack is clean.
    void Clear();

    // The clean state. SetClean makes the stack as it is now clean (after a load or a save);
    // ResetClean leaves no state clean (a class the server does not hold as it is here: new,
    // copied, imported) until the next SetClean. A clean state whose entries were dropped from a
    // full stack, or undone and then replaced by a new edit, is not reached again.
    void SetClean();
    void ResetClean();
    bool IsClean() const { return FCleanCount == Count() && !FUnrecordedEdits; }
    // An edit that records no entry (an XData block) still makes the class modified: the mark
    // stays through Undo until SetClean (a save) or Clear (a whole read) drops it.
    void MarkUnrecordedEdit();
    bool UnrecordedEdits() const { return FUnrecordedEdits; }
    // While recording is suspended (suspensions nest), Add and AddContentChange record nothing
    // and Undo takes nothing back: the steps of an edit that records one entry of its own once
    // they are done (a design edit with the members the code side makes for it).
    void SuspendRecording() { ++FSuspended; }
    void ResumeRecording();
    bool RecordingSuspended() const { return FSuspended > 0; }
    // How many entries suspended recording has let go since the stack was made: whether the
    // steps of an edit changed anything.
    int LetGo() const { return FLetGo; }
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
    void Push(TUndoEntry entry);
    void Restore(const TUndoEntry &entry);

    std::vector<TUndoEntry> FEntries;
    int FCleanCount = 0; // the entries of the clean state; -1 for none
    int FSuspended = 0;
    int FLetGo = 0;
    bool FUnrecordedEdits = false;
    int FMaxCount;
    TCacheClass *FOwner;
};
