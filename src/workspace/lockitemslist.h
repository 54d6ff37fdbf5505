#pragma once

#include "connection/objectkind.h"

#include <QByteArray>

#include <memory>
#include <vector>

// One object this studio treats as read-only. Id is the lock type: 1 held by another user,
// 2 held by version control.
struct TLockItem
{
    TObjectKind Kind = TObjectKind::None;
    QByteArray Name;
    int Id = 0;
    QByteArray Info;
};

// The objects held read-only, compared by kind and name (case-sensitive). Owns its entries.
class TLockItemsList
{
public:
    // Appends an entry and returns its index; -1 and nothing added when one with the same kind,
    // name and lock type exists.
    int Add(TObjectKind Kind, const QByteArray &Name, int Id, const QByteArray &Info);
    // Removes every entry of that kind and name, whatever its lock type.
    void Remove(TObjectKind Kind, const QByteArray &Name);
    int IndexOf(TObjectKind Kind, const QByteArray &Name) const;
    int IndexOfId(TObjectKind Kind, const QByteArray &Name, int Id) const;

    int Count() const { return int(FItems.size()); }
    const TLockItem &Item(int index) const { return *FItems.at(size_t(index)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TLockItem>> FItems;
};
