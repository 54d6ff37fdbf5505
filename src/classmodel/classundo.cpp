#include "classundo.h"

#include "cacheclass.h"

#include <stdexcept>

TUndoItem UndoItemOf(int Kind, const void *Member)
{
    switch (Kind) {
    case ckProperty:
        return static_cast<const TCacheProperty *>(Member);
    case ckMethod:
        return static_cast<const TCacheMethod *>(Member);
    case ckParameter:
        return static_cast<const TCacheParameter *>(Member);
    case ckQuery:
        return static_cast<const TCacheQuery *>(Member);
    case ckXData:
        return static_cast<const TCacheXData *>(Member);
    default:
        return std::monostate();
    }
}

namespace {

template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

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

// Puts a member back by the snapshot's name: an added member is deleted, a deleted one is added
// again (at the end of its list), a changed one gets the snapshot copied over it. A changed member
// that no longer exists under that name restores nothing.
template <class T, class Add, class Get, class Delete>
void RestoreMember(TUndoAction action, const T &snapshot, Add add, Get get, Delete remove,
                   void (*assign)(const T &, T &))
{
    switch (action) {
    case uaAdded:
        remove(snapshot.Name);
        break;
    case uaDeleted:
        assign(snapshot, *add(snapshot.Name));
        break;
    case uaChanged:
        if (T *member = get(snapshot.Name))
            assign(snapshot, *member);
        break;
    }
}

} // namespace

TClassUndo::TClassUndo(TCacheClass *Owner, int MaxCount) : FMaxCount(MaxCount), FOwner(Owner) {}

void TClassUndo::Add(TUndoAction Action, TClassNodeKind Kind, TUndoItem Item)
{
    while (!FEntries.empty() && int(FEntries.size()) >= FMaxCount)
        FEntries.erase(FEntries.begin());
    FEntries.push_back(TUndoEntry{Action, Kind, MakeSnapshot(Kind, Item)});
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
    return std::visit(Overloaded{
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
    const TUndoAction action = entry.Action;
    std::visit(Overloaded{
                   [](const std::monostate &) {},
                   // The header comes back whatever the action; name and members stay as they are.
                   [&](const TClassHeaderSnapshot &s) { AssignClassHeader(s.Header, c); },
                   [&](const TCacheProperty &s) {
                       RestoreMember(
                           action, s, [&](const QByteArray &n) { return c.AddProperty(n); },
                           [&](const QByteArray &n) { return c.GetProperty(n); },
                           [&](const QByteArray &n) { c.DeleteProperty(n); }, &AssignCacheProperty);
                   },
                   [&](const TCacheMethod &s) {
                       RestoreMember(
                           action, s, [&](const QByteArray &n) { return c.AddMethod(n); },
                           [&](const QByteArray &n) { return c.GetMethod(n); },
                           [&](const QByteArray &n) { c.DeleteMethod(n); }, &AssignCacheMethod);
                   },
                   [&](const TCacheParameter &s) {
                       RestoreMember(
                           action, s, [&](const QByteArray &n) { return c.AddParameter(n); },
                           [&](const QByteArray &n) { return c.GetParameter(n); },
                           [&](const QByteArray &n) { c.DeleteParameter(n); }, &AssignCacheParameter);
                   },
                   [&](const TCacheQuery &s) {
                       RestoreMember(
                           action, s, [&](const QByteArray &n) { return c.AddQuery(n); },
                           [&](const QByteArray &n) { return c.GetQuery(n); },
                           [&](const QByteArray &n) { c.DeleteQuery(n); }, &AssignCacheQuery);
                   },
                   [&](const TCacheXData &s) {
                       RestoreMember(
                           action, s, [&](const QByteArray &n) { return c.AddXData(n); },
                           [&](const QByteArray &n) { return c.GetXData(n); },
                           [&](const QByteArray &n) { c.DeleteXData(n); }, &AssignCacheXData);
                   },
               },
               entry.Snapshot);
}
