#pragma once

#include <QList>
#include <QString>

#include <optional>

// The owner of a bookmark: a method (of the class explorer) or an editor tab, by its id.
struct TBookmarkOwner
{
    QString Id;
    bool IsTab = false;
    bool operator==(const TBookmarkOwner &) const = default;
};

struct TBookmark
{
    int Number = 0;   // 0 to 9
    TBookmarkOwner Owner;
    int Line = 1;     // 1-based
    int Column = 1;   // 1-based
};

// The bookmark table shared by all code editors: bookmarks 0 to 9 name one place each in the
// whole studio. The editors' own bookmarks are set from it when a method or tab is shown.
class TGlobalBookmarksInfo
{
public:
    static constexpr int Count = 10;

    // Sets bookmark Number at the place, moving it from any other owner. False for a number
    // outside 0 to 9 or an owner without id.
    bool SetBookmark(int number, const TBookmarkOwner &owner, int line, int column);
    void RemoveBookmark(int number);
    // Drops every bookmark of the owner; called when its method is deleted or its tab closes.
    void RemoveOwnerBookmarks(const TBookmarkOwner &owner);

    // The set command of an editor: NumberOnCaretLine is the editor's first bookmark on the
    // caret line (-1 none). That bookmark is removed; setting the number it held toggles it
    // off, any other number is set at the caret. True when Number is set afterwards.
    bool ToggleBookmark(int number, const TBookmarkOwner &owner, int line, int column,
                        int numberOnCaretLine);

    std::optional<TBookmark> FindBookmark(int number) const;
    // The owner's bookmarks, by number.
    QList<TBookmark> OwnerBookmarks(const TBookmarkOwner &owner) const;
    // The numbers that are set, ascending (the check marks of the context menu).
    QList<int> Numbers() const;

private:
    std::optional<TBookmark> FEntries[Count];
};
