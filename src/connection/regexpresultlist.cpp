/*
 * Collects matches in the order they are added and hands out copies by zero-based index.
 */
#include "connection/regexpresultlist.h"

void TRegExpResultList::Add(int matchPos, int matchLen, const QString &match)
{
    FItems.append(TRegExpResultItem{matchPos, matchLen, match});
}

void TRegExpResultList::GetItem(int index, TRegExpResultItem &item) const
{
    if (index >= 0 && index < FItems.size())
        item = FItems[index];
}
