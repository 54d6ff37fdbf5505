/*
 * Keeps the read-only objects as separately allocated entries, searched from front to back. An
 * object can be listed once per lock type, so Add compares kind, name and type, while Remove and
 * IndexOf leave the type out.
 */
#include "lockitemslist.h"

#include <algorithm>

int TLockItemsList::Add(TObjectKind Kind, const QByteArray &Name, int Id, const QByteArray &Info)
{
    if (IndexOfId(Kind, Name, Id) >= 0)
        return -1;
    auto item = std::make_unique<TLockItem>();
    item->Kind = Kind;
    item->Name = Name;
    item->Id = Id;
    item->Info = Info;
    FItems.push_back(std::move(item));
    return int(FItems.size()) - 1;
}

void TLockItemsList::Remove(TObjectKind Kind, const QByteArray &Name)
{
    // Later entries move up, so an index obtained before a removal may point at another entry or
    // past the end.
    std::erase_if(FItems,
                  [&](const std::unique_ptr<TLockItem> &item) { return item->Kind == Kind && item->Name == Name; });
}

int TLockItemsList::IndexOf(TObjectKind Kind, const QByteArray &Name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Kind == Kind && FItems[i]->Name == Name)
            return int(i);
    return -1;
}

int TLockItemsList::IndexOfId(TObjectKind Kind, const QByteArray &Name, int Id) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Kind == Kind && FItems[i]->Name == Name && FItems[i]->Id == Id)
            return int(i);
    return -1;
}
