#include "classundo.h"

#include "cacheclass.h"
#include "memberlists.h"
#include "memberref.h"

#include <stdexcept>
#include <utility>

TUndoItem UndoItemOf(const TMemberRef &Member)
{
    return std::visit(TOverloaded{[](std::monostate) -> TUndoItem { return std::monostate(); },
                                  [](auto *member) -> TUndoItem {
                                      using T = std::remove_pointer_t<decltype(member)>;
                                      if constexpr (std::is_constructible_v<TUndoItem, const T *>)
                                          return static_cast<const T *>(member);
                                      else
                                          return std::monostate();
                                  }},
                      Member);
}

namespace {

template <class T>
const T *ItemAs(const TUndoItem &item)
{
    const T *const *held = std::get_if<const T *>(&item);
    return held ? *held : nullptr;
}

template <class T>
TUndoSnapshot RecordSnapshot(const TUndoItem &item)
{
    if (const T *held = ItemAs<T>(item))
        return *held;
    return std::monostate();
}

// A deep copy of the item when it is of the kind's type; nothing for other kinds.
TUndoSnapshot MakeSnapshot(TClassNodeKind kind, const TUndoItem &item)
{
    switch (kind) {
    case ckClass:
        if (const TCacheClass *c = ItemAs<TCacheClass>(item))
            return TClassHeaderSnapshot{c->Name, *c, c->UDLTexts};
        break;
    case ckClassContent:
        if (const TCacheClass *c = ItemAs<TCacheClass>(item))
            return TClassContentSnapshot{c->Name, TClassUndo::ContentCopy(*c)};
        break;
    case ckProperty:
        return RecordSnapshot<TCacheProperty>(item);
    case ckMethod:
        return RecordSnapshot<TCacheMethod>(item);
    case ckParameter:
        return RecordSnapshot<TCacheParameter>(item);
    case ckQuery:
        return RecordSnapshot<TCacheQuery>(item);
    case ckXData:
        return RecordSnapshot<TCacheXData>(item);
    case ckIndex:
        return RecordSnapshot<TCacheIndex>(item);
    case ckSqlTrigger:
        return RecordSnapshot<TCacheTrigger>(item);
    case ckForeignKey:
        return RecordSnapshot<TForeignKey>(item);
    default:
        break;
    }
    return std::monostate();
}

// Copies Source over Dest with the copy procedure of its type (Dest keeps its class name).
template <class T>
void AssignRecord(const T &Source, T &Dest)
{
    if constexpr (std::is_same_v<T, TCacheProperty>)
        AssignCacheProperty(Source, Dest);
    else if constexpr (std::is_same_v<T, TCacheMethod>)
        AssignCacheMethod(Source, Dest);
    else if constexpr (std::is_same_v<T, TCacheParameter>)
        AssignCacheParameter(Source, Dest);
    else if constexpr (std::is_same_v<T, TCacheQuery>)
        AssignCacheQuery(Source, Dest);
    else if constexpr (std::is_same_v<T, TCacheXData>)
        AssignCacheXData(Source, Dest);
    else if constexpr (std::is_same_v<T, TCacheIndex>)
        AssignCacheIndex(Source, Dest);
    else if constexpr (std::is_same_v<T, TCacheTrigger>)
        AssignCacheTrigger(Source, Dest);
    else {
        static_assert(std::is_same_v<T, TForeignKey>, "not a member record type");
        AssignForeignKey(Source, Dest);
    }
}

// The recorded member of a change entry when it is still the record at the recorded place of
// its list: a change that renamed it finds it there.
template <class T>
T *RecordedMember(TOwnedList<T> &list, const TUndoEntry &entry)
{
    const T *recorded = ItemAs<T>(entry.Changed);
    if (!recorded || entry.Position < 0 || entry.Position >= list.Count() || list.IndexOf(recorded) != entry.Position)
        return nullptr;
    return &list[entry.Position];
}

// The member of that name; a method the class has not fetched yet is fetched.
template <class T>
T *FindForUndo(TCacheClass &owner, [[maybe_unused]] TOwnedList<T> &list, const QByteArray &name)
{
    if constexpr (std::is_same_v<T, TCacheMethod>)
        return owner.GetMethod(name);
    else
        return list.FindName(name);
}

// Puts a member back by the snapshot's name: an added member is deleted, a deleted one is added
// again at its place in its list, a changed one gets the snapshot copied over it, its name
// included. A changed member found neither under that name nor as the recorded record at its
// place restores nothing.
template <class T>
void RestoreMember(TCacheClass &owner, const TUndoEntry &entry, const T &snapshot)
{
    TOwnedList<T> &list = MemberListOf<T>(owner);
    switch (entry.Action) {
    case uaAdded:
        list.DeleteName(snapshot.Name);
        break;
    case uaDeleted: {
        const int at = entry.Position >= 0 && entry.Position <= list.Count() ? entry.Position : list.Count();
        T *back = list.Insert(at, std::make_unique<T>());
        back->ClassName = owner.Name;
        AssignRecord(snapshot, *back);
        break;
    }
    case uaChanged:
        if (T *member = FindForUndo(owner, list, snapshot.Name))
            AssignRecord(snapshot, *member);
        else if (T *renamed = RecordedMember(list, entry))
            AssignRecord(snapshot, *renamed);
        break;
    }
}

// The place of a member record in its list of the owner; -1 for the class and unknown records.
int PositionOf(const TCacheClass &owner, const TUndoItem &item)
{
    return std::visit(
        TOverloaded{
            [](const std::monostate &) { return -1; },
            [](const TCacheClass *) { return -1; },
            [&](const auto *record) {
                return MemberListOf<std::remove_cv_t<std::remove_pointer_t<decltype(record)>>>(owner).IndexOf(record);
            },
        },
        item);
}

} // namespace

TClassUndo::TClassUndo(TCacheClass *Owner, int MaxCount) : FMaxCount(MaxCount), FOwner(Owner) {}

std::shared_ptr<const TCacheClass> TClassUndo::ContentCopy(const TCacheClass &Class)
{
    auto copy = std::make_shared<TCacheClass>();
    copy->MethodLoader = nullptr;
    copy->SetName(Class.Name);
    copy->AssignContent(Class);
    return copy;
}

void TClassUndo::AddContentChange(std::shared_ptr<const TCacheClass> Before)
{
    TUndoEntry entry;
    entry.Kind = ckClassContent;
    entry.Snapshot = TClassContentSnapshot{FOwner ? FOwner->Name : QByteArray(), std::move(Before)};
    Push(std::move(entry));
}

void TClassUndo::Push(TUndoEntry entry)
{
    if (FSuspended > 0) {
        ++FLetGo;
        return;
    }
    // A clean state above the newest entry (undone to below it) is replaced by this edit.
    if (FCleanCount > Count())
        FCleanCount = -1;
    while (!FEntries.empty() && int(FEntries.size()) >= FMaxCount) {
        FEntries.erase(FEntries.begin());
        if (FCleanCount >= 0)
            --FCleanCount;
    }
    FEntries.push_back(std::move(entry));
    Changed();
}

void TClassUndo::Add(TUndoAction Action, TClassNodeKind Kind, TUndoItem Item)
{
    TUndoEntry entry;
    entry.Action = Action;
    entry.Kind = Kind;
    entry.Snapshot = MakeSnapshot(Kind, Item);
    if (Action != uaAdded && FOwner && !std::holds_alternative<std::monostate>(entry.Snapshot)) {
        if (Action == uaChanged)
            entry.Changed = Item;
        entry.Position = PositionOf(*FOwner, Item);
    }
    Push(std::move(entry));
}

void TClassUndo::Undo()
{
    if (FEntries.empty() || FSuspended > 0)
        return;
    Restore(FEntries.back());
    FEntries.pop_back();
    Changed();
}

void TClassUndo::Clear()
{
    while (!FEntries.empty())
        FEntries.pop_back();
    FCleanCount = 0;
    FUnrecordedEdits = false;
    Changed();
}

void TClassUndo::SetClean()
{
    FCleanCount = Count();
    FUnrecordedEdits = false;
    Changed();
}

void TClassUndo::MarkUnrecordedEdit()
{
    if (!std::exchange(FUnrecordedEdits, true))
        Changed();
}

void TClassUndo::ResumeRecording()
{
    if (FSuspended > 0)
        --FSuspended;
}

void TClassUndo::ResetClean()
{
    FCleanCount = -1;
    Changed();
}

QByteArray TClassUndo::ItemName(int Index) const
{
    return std::visit(TOverloaded{
                          [](const std::monostate &) { return QByteArray(); },
                          [](const auto &snapshot) { return snapshot.Name; },
                      },
                      Entry(Index).Snapshot);
}

const TUndoEntry &TClassUndo::Entry(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FEntries[size_t(Index)];
}

void TClassUndo::Changed()
{
    if (UndoChanged)
        UndoChanged(this);
}

void TClassUndo::Restore(const TUndoEntry &entry)
{
    if (!FOwner)
        return;
    TCacheClass &c = *FOwner;
    std::visit(TOverloaded{
                   [](const std::monostate &) {},
                   // The keywords, the class UDL texts and the name come back whatever the action;
                   // members stay as they are, and so does what the server said of the class
                   // since (loaded, saved, compiled, its time stamps).
                   [&](const TClassHeaderSnapshot &s) {
                       if (!s.Name.isEmpty() && s.Name != c.Name) {
                           if (RenameOwner)
                               RenameOwner(c, s.Name);
                           else
                               c.SetName(s.Name);
                       }
                       const TCacheClassHeader now = c;
                       AssignClassHeader(s.Header, c);
                       c.Loaded = now.Loaded;
                       c.Compiled = now.Compiled;
                       c.ExistsOnServer = now.ExistsOnServer;
                       c.TimeChanged = now.TimeChanged;
                       c.TimeCreated = now.TimeCreated;
                       c.UDLTexts = s.UDLTexts;
                   },
                   [&](const TClassContentSnapshot &s) {
                       if (s.Content)
                           c.AssignContent(*s.Content);
                   },
                   [&](const auto &s) { RestoreMember(c, entry, s); },
               },
               entry.Snapshot);
}
