#include "classundo.h"

#include "cacheclass.h"
#include "memberref.h"

#include <stdexcept>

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

// A deep copy of the item when it is of the kind's type; nothing for other kinds.
TUndoSnapshot MakeSnapshot(TClassNodeKind kind, const TUndoItem &item)
{
    switch (kind) {
    case ckClass:
        if (const TCacheClass *c = ItemAs<TCacheClass>(item))
            return TClassHeaderSnapshot{c->Name, *c};
        break;
    case ckProperty:
        if (const TCacheProperty *p = ItemAs<TCacheProperty>(item))
            return *p;
        break;
    case ckMethod:
        if (const TCacheMethod *m = ItemAs<TCacheMethod>(item))
            return *m;
        break;
    case ckParameter:
        if (const TCacheParameter *p = ItemAs<TCacheParameter>(item))
            return *p;
        break;
    case ckQuery:
        if (const TCacheQuery *q = ItemAs<TCacheQuery>(item))
            return *q;
        break;
    case ckXData:
        if (const TCacheXData *x = ItemAs<TCacheXData>(item))
            return *x;
        break;
    default:
        break;
    }
    return std::monostate();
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

// Puts a member back by the snapshot's name: an added member is deleted, a deleted one is added
// again (at the end of its list), a changed one gets the snapshot copied over it, its name
// included. A changed member found neither under that name nor as the recorded record at its
// place restores nothing.
template <class T, class Add, class Get, class Delete>
void RestoreMember(const TUndoEntry &entry, const T &snapshot, TOwnedList<T> &list, Add add, Get get,
                   Delete remove, void (*assign)(const T &, T &))
{
    switch (entry.Action) {
    case uaAdded:
        remove(snapshot.Name);
        break;
    case uaDeleted:
        assign(snapshot, *add(snapshot.Name));
        break;
    case uaChanged:
        if (T *member = get(snapshot.Name))
            assign(snapshot, *member);
        else if (T *renamed = RecordedMember(list, entry))
            assign(snapshot, *renamed);
        break;
    }
}

// The place of a member record in its list of the owner; -1 for the class and unknown records.
int PositionOf(const TCacheClass &owner, const TUndoItem &item)
{
    return std::visit(TOverloaded{
                          [](const std::monostate &) { return -1; },
                          [](const TCacheClass *) { return -1; },
                          [&](const TCacheProperty *p) { return owner.Properties.IndexOf(p); },
                          [&](const TCacheMethod *m) { return owner.Methods.IndexOf(m); },
                          [&](const TCacheParameter *p) { return owner.Parameters.IndexOf(p); },
                          [&](const TCacheQuery *q) { return owner.Queries.IndexOf(q); },
                          [&](const TCacheXData *x) { return owner.XDatas.IndexOf(x); },
                      },
                      item);
}

} // namespace

TClassUndo::TClassUndo(TCacheClass *Owner, int MaxCount) : FMaxCount(MaxCount), FOwner(Owner) {}

void TClassUndo::Add(TUndoAction Action, TClassNodeKind Kind, TUndoItem Item)
{
    while (!FEntries.empty() && int(FEntries.size()) >= FMaxCount)
        FEntries.erase(FEntries.begin());
    TUndoEntry entry;
    entry.Action = Action;
    entry.Kind = Kind;
    entry.Snapshot = MakeSnapshot(Kind, Item);
    if (Action == uaChanged && FOwner && !std::holds_alternative<std::monostate>(entry.Snapshot)) {
        entry.Changed = Item;
        entry.Position = PositionOf(*FOwner, Item);
    }
    FEntries.push_back(std::move(entry));
    Changed();
}

void TClassUndo::Undo()
{
    if (FEntries.empty())
        return;
    Restore(FEntries.back());
    FEntries.pop_back();
    Changed();
}

void TClassUndo::Clear()
{
    while (!FEntries.empty())
        FEntries.pop_back();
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
                   // The header and the name come back whatever the action; members stay as they are.
                   [&](const TClassHeaderSnapshot &s) {
                       if (!s.Name.isEmpty() && s.Name != c.Name) {
                           if (RenameOwner)
                               RenameOwner(c, s.Name);
                           else
                               c.SetName(s.Name);
                       }
                       AssignClassHeader(s.Header, c);
                   },
                   [&](const TCacheProperty &s) {
                       RestoreMember(
                           entry, s, c.Properties, [&](const QByteArray &n) { return c.AddProperty(n); },
                           [&](const QByteArray &n) { return c.GetProperty(n); },
                           [&](const QByteArray &n) { c.DeleteProperty(n); }, &AssignCacheProperty);
                   },
                   [&](const TCacheMethod &s) {
                       RestoreMember(
                           entry, s, c.Methods, [&](const QByteArray &n) { return c.AddMethod(n); },
                           [&](const QByteArray &n) { return c.GetMethod(n); },
                           [&](const QByteArray &n) { c.DeleteMethod(n); }, &AssignCacheMethod);
                   },
                   [&](const TCacheParameter &s) {
                       RestoreMember(
                           entry, s, c.Parameters, [&](const QByteArray &n) { return c.AddParameter(n); },
                           [&](const QByteArray &n) { return c.GetParameter(n); },
                           [&](const QByteArray &n) { c.DeleteParameter(n); }, &AssignCacheParameter);
                   },
                   [&](const TCacheQuery &s) {
                       RestoreMember(
                           entry, s, c.Queries, [&](const QByteArray &n) { return c.AddQuery(n); },
                           [&](const QByteArray &n) { return c.GetQuery(n); },
                           [&](const QByteArray &n) { c.DeleteQuery(n); }, &AssignCacheQuery);
                   },
                   [&](const TCacheXData &s) {
                       RestoreMember(
                           entry, s, c.XDatas, [&](const QByteArray &n) { return c.AddXData(n); },
                           [&](const QByteArray &n) { return c.GetXData(n); },
                           [&](const QByteArray &n) { c.DeleteXData(n); }, &AssignCacheXData);
                   },
               },
               entry.Snapshot);
}
