/*
 * Checks a delimited text cut into a cached list: reads outside it give empty, writes past its end
 * pad it, and Text() keeps the original string after edits.
 */
#include "connection/delimitedtext.h"

#include <gtest/gtest.h>

TEST(CachePiece, SplitAndSet)
{
    TCachePiece p("a~b~", '~');
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Piece(0), "a");
    EXPECT_EQ(p.Piece(2), "");
    EXPECT_EQ(p.Piece(3), "");
    EXPECT_EQ(p.Piece(-1), "");
    EXPECT_EQ(TCachePiece("", '~').Count(), 0);

    TCachePiece q("a~b", '~');
    q.SetPiece(4, "x");
    EXPECT_EQ(q.Pieces(), (QList<QByteArray>{"a", "b", "", "", "x"}));
    q.SetPiece(1, QByteArray("y\0z", 3));
    EXPECT_EQ(q.Piece(1), "y");
    q.SetPiece(-1, "w");
    EXPECT_EQ(q.Count(), 5);
    EXPECT_EQ(q.Text(), "a~b");
}
