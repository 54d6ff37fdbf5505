/*
 * Keeps bookmarks in a fixed table where the number is the index, so setting a number again
 * replaces its former place. Removal empties the slot, and the listing methods walk the table from
 * the start, which gives ascending numbers without sorting. Numbers passed in are range-checked
 * before they index the table.
 */
#include "editors/codetext/bookmarks.h"

namespace {

bool ValidNumber(int number)
{
    return number >= 0 && number < TGlobalBookmarksInfo::Count;
}

} // namespace

bool TGlobalBookmarksInfo::SetBookmark(int number, const TBookmarkOwner &owner, int line, int column)
{
    if (!ValidNumber(number) || owner.Id.isEmpty())
        return false;
    FEntries[number] = TBookmark{number, owner, line, column};
    return true;
}

void TGlobalBookmarksInfo::RemoveBookmark(int number)
{
    if (ValidNumber(number))
        FEntries[number].reset();
}

void TGlobalBookmarksInfo::RemoveOwnerBookmarks(const TBookmarkOwner &owner)
{
    // Owners are equal when both Id and IsTab match, so a tab and a method with the same id keep
    // separate bookmarks.
    for (auto &entry : FEntries)
        if (entry && entry->Owner == owner)
            entry.reset();
}

bool TGlobalBookmarksInfo::ToggleBookmark(int number, const TBookmarkOwner &owner, int line,
                                          int column, int numberOnCaretLine)
{
    if (!ValidNumber(number))
        return false;
    // The value -1 fails this test and goes straight to setting. With bookmark 3 on the caret
    // line, asking for 3 just removes it, while asking for 5 removes 3 and sets 5.
    if (ValidNumber(numberOnCaretLine)) {
        RemoveBookmark(numberOnCaretLine);
        if (numberOnCaretLine == number)
            return false;
    }
    return SetBookmark(number, owner, line, column);
}

std::optional<TBookmark> TGlobalBookmarksInfo::FindBookmark(int number) const
{
    return ValidNumber(number) ? FEntries[number] : std::nullopt;
}

QList<TBookmark> TGlobalBookmarksInfo::OwnerBookmarks(const TBookmarkOwner &owner) const
{
    QList<TBookmark> result;
    for (const auto &entry : FEntries)
        if (entry && entry->Owner == owner)
            result.append(*entry);
    return result;
}

QList<int> TGlobalBookmarksInfo::Numbers() const
{
    QList<int> result;
    for (const auto &entry : FEntries)
        if (entry)
            result.append(entry->Number);
    return result;
}
