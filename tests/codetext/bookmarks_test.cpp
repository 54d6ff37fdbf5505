// The bookmark table shared by the code editors: ten numbers, each in one place of the studio.
#include "editors/codetext/bookmarks.h"

#include <gtest/gtest.h>

namespace {

TEST(CodeTextBookmarks, TableAcrossEditors)
{
    TGlobalBookmarksInfo table;
    const TBookmarkOwner tab1{"routine:A.mac", true};
    const TBookmarkOwner tab2{"routine:B.mac", true};
    const TBookmarkOwner method{"User.Person:Save", false};
    const TBookmarkOwner sameIdNode{"routine:A.mac", false};

    ASSERT_TRUE(table.SetBookmark(3, tab1, 10, 2));
    ASSERT_TRUE(table.SetBookmark(3, method, 4, 1));  // 3 moves to the method
    ASSERT_TRUE(table.FindBookmark(3));
    EXPECT_EQ(table.FindBookmark(3)->Owner, method);
    EXPECT_EQ(table.FindBookmark(3)->Line, 4);
    EXPECT_TRUE(table.OwnerBookmarks(tab1).isEmpty());

    EXPECT_FALSE(table.SetBookmark(10, tab1, 1, 1));
    EXPECT_FALSE(table.SetBookmark(-1, tab1, 1, 1));
    EXPECT_FALSE(table.SetBookmark(1, TBookmarkOwner{}, 1, 1));
    EXPECT_FALSE(table.FindBookmark(10));

    // Toggling the number on the caret line removes it; another number takes its line.
    ASSERT_TRUE(table.SetBookmark(5, tab2, 7, 1));
    EXPECT_FALSE(table.ToggleBookmark(5, tab2, 7, 1, 5));
    EXPECT_FALSE(table.FindBookmark(5));
    ASSERT_TRUE(table.SetBookmark(7, tab2, 8, 1));
    EXPECT_TRUE(table.ToggleBookmark(2, tab2, 8, 3, 7));
    EXPECT_FALSE(table.FindBookmark(7));
    EXPECT_EQ(table.FindBookmark(2)->Column, 3);
    EXPECT_TRUE(table.ToggleBookmark(9, tab1, 1, 1, -1));

    ASSERT_TRUE(table.SetBookmark(0, method, 1, 1));
    ASSERT_TRUE(table.SetBookmark(1, sameIdNode, 1, 1));
    EXPECT_EQ(table.Numbers(), (QList<int>{0, 1, 2, 3, 9}));
    const QList<TBookmark> ofMethod = table.OwnerBookmarks(method);
    ASSERT_EQ(ofMethod.size(), 2);
    EXPECT_EQ(ofMethod[0].Number, 0);
    EXPECT_EQ(ofMethod[1].Number, 3);

    // Dropping an owner (a deleted method, a closed tab) drops its bookmarks and no others.
    table.RemoveOwnerBookmarks(method);
    EXPECT_EQ(table.Numbers(), (QList<int>{1, 2, 9}));
    table.RemoveOwnerBookmarks(tab1);
    EXPECT_EQ(table.Numbers(), (QList<int>{1, 2}));
    EXPECT_EQ(table.FindBookmark(1)->Owner, sameIdNode);
}

} // namespace
