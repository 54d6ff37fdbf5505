/*
 * Drives TCodeEditor directly and checks its margin, its mapping between places and offsets,
 * selection, search and replace, and bookmarks. Lines and columns count from 1 and caret offsets
 * from 0, with two for each line break whatever the text holds; selection starts count from 1.
 * Each test builds its own editor, so no text, caret or bookmark carries over.
 */
#include "platform/gui/codeeditor.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

void Key(TCodeEditor &editor, int key, Qt::KeyboardModifiers mods)
{
    // The event carries no text, so it can act as a shortcut but types nothing. sendEvent delivers
    // it before returning, so callers can check the result at once.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&editor, &press);
}

struct Match
{
    int Line;
    int Column;
    QString Text;
    bool operator==(const Match &) const = default;
};

Match Selection(const TCodeEditor &editor)
{
    int line = 0;
    int column = 0;
    editor.PlaceOfOffset(editor.SelStart() - 1, line, column);
    return {line, column, editor.SelText()};
}

} // namespace

TEST(CodeEditor, MonospaceFontAndLineNumbers)
{
    TCodeEditor editor;
    EXPECT_TRUE(QFontInfo(editor.font()).fixedPitch());

    editor.SetLines(QStringList(5, QStringLiteral("x")));
    const int narrow = editor.marginWidth(TCodeEditor::LineNumberMargin);
    EXPECT_GT(narrow, 0);
    // Five-digit line numbers need a wider margin than one-digit ones.
    editor.SetLines(QStringList(20000, QStringLiteral("x")));
    const int wide = editor.marginWidth(TCodeEditor::LineNumberMargin);
    EXPECT_GT(wide, narrow);

    editor.SetLineNumbersVisible(false);
    EXPECT_EQ(editor.marginWidth(TCodeEditor::LineNumberMargin), 0);
    // Showing the numbers again restores the width for the present line count.
    editor.SetLineNumbersVisible(true);
    EXPECT_EQ(editor.marginWidth(TCodeEditor::LineNumberMargin), wide);
}

TEST(CodeEditor, OffsetsCountTwoPerLineBreak)
{
    TCodeEditor editor;
    // LF and CRLF lines count alike; Cyrillic letters count as one character each.
    editor.setText(QStringLiteral("abc\r\n\n\u041f\u0440\u0438 x"));
    ASSERT_EQ(editor.Lines(), (QStringList{"abc", "", QStringLiteral("\u041f\u0440\u0438 x")}));
    struct Case
    {
        int Line;
        int Column;
        int Offset;
    };
    const Case cases[] = {{1, 1, 0}, {1, 4, 3}, {2, 1, 5}, {3, 1, 7}, {3, 4, 10}, {3, 6, 12}};
    for (const Case &c : cases) {
        EXPECT_EQ(editor.OffsetOf(c.Line, c.Column), c.Offset) << c.Line << ":" << c.Column;
        int line = 0;
        int column = 0;
        editor.PlaceOfOffset(c.Offset, line, column);
        EXPECT_EQ(line, c.Line) << c.Offset;
        EXPECT_EQ(column, c.Column) << c.Offset;
        editor.SetCaret(c.Line, c.Column);
        EXPECT_EQ(editor.CaretOffset(), c.Offset);
    }
    // Inside a line break, past the end and before the start.
    int line = 0;
    int column = 0;
    editor.PlaceOfOffset(4, line, column);
    EXPECT_EQ(std::pair(line, column), std::pair(2, 1));
    // Offsets past the end stop after the last character, here column 6 of a five-letter line.
    // SetCaret limits line and column in the same way.
    editor.PlaceOfOffset(500, line, column);
    EXPECT_EQ(std::pair(line, column), std::pair(3, 6));
    editor.SetCaret(99, 99);
    EXPECT_EQ(std::pair(editor.CaretLine(), editor.CaretColumn()), std::pair(3, 6));
}

TEST(CodeEditor, SelectionByOffsets)
{
    TCodeEditor editor;
    editor.SetLines({QStringLiteral("abc"), QStringLiteral("de")});
    struct Case
    {
        int Start;
        int Length;
        QString Text;
    };
    // The length counts a line break as two although SelText returns one "\n" for it: start 3 with
    // length 3 covers "c" and the break. Start 6 is offset 5, the first letter of "de".
    const Case cases[] = {{1, 3, "abc"}, {2, 1, "b"}, {3, 3, "c\n"}, {3, 4, "c\nd"}, {6, 2, "de"}, {1, 0, ""}};
    for (const Case &c : cases) {
        editor.SetSelection(c.Start, c.Length);
        EXPECT_EQ(editor.SelText(), c.Text) << c.Start;
        EXPECT_EQ(editor.SelStart(), c.Start) << c.Start;
        EXPECT_EQ(editor.SelLength(), c.Length) << c.Start;
    }
    editor.SetSelection(2, 1);
    editor.SetSelText(QStringLiteral("XY"));
    EXPECT_EQ(editor.Lines(), (QStringList{"aXYc", "de"}));
}

TEST(CodeEditor, FindWithOptions)
{
    TCodeEditor editor;
    editor.SetLines({QStringLiteral("Alpha beta alphabet"), QStringLiteral("set BETA=%alpha")});
    struct Case
    {
        QString Text;
        TEditorSearchOptions Options;
        std::vector<Match> Matches; // every match in turn, by FindAgain
    };
    // The flags are given by position: match case, whole word, backward; the fourth stays off
    // throughout this test.
    const TEditorSearchOptions plain{false, false, false, false};
    const TEditorSearchOptions cased{true, false, false, false};
    const TEditorSearchOptions whole{false, true, false, false};
    const TEditorSearchOptions back{false, false, true, false};
    const Case cases[] = {
        {"beta", plain, {{1, 7, "beta"}, {2, 5, "BETA"}}},
        {"BETA", cased, {{2, 5, "BETA"}}},
        {"alpha", whole, {{1, 1, "Alpha"}, {2, 11, "alpha"}}}, // '%' is no word character
        {"alpha", plain, {{1, 1, "Alpha"}, {1, 12, "alpha"}, {2, 11, "alpha"}}},
        {"beta", back, {{2, 5, "BETA"}, {1, 7, "beta"}}},
        {"gamma", plain, {}},
    };
    for (const Case &c : cases) {
        editor.SetCaret(1, 1);
        std::vector<Match> found;
        bool ok = editor.Find(c.Text, c.Options);
        // FindAgain has to return false after the last match. The limit of ten turns an endless
        // search into a failed comparison instead of a hanging test.
        while (ok && found.size() < 10) {
            found.push_back(Selection(editor));
            ok = editor.FindAgain();
        }
        EXPECT_EQ(found, c.Matches) << c.Text.toStdString();
    }

    // Backward leaves the caret at the match's start, forward at its end.
    editor.Find(QStringLiteral("set"), back);
    EXPECT_EQ(std::pair(editor.CaretLine(), editor.CaretColumn()), std::pair(2, 1));
    // "set" occurs once, so both searches select the same match and only the caret differs: column
    // 1 after the backward one, column 4 after this one.
    editor.Find(QStringLiteral("set"), plain);
    EXPECT_EQ(std::pair(editor.CaretLine(), editor.CaretColumn()), std::pair(2, 4));
    EXPECT_FALSE(editor.Find(QString(), plain));
}

TEST(CodeEditor, ReplaceAllIsOneUndoStep)
{
    TCodeEditor editor;
    editor.SetLines({QStringLiteral("a ba"), QStringLiteral("A")});
    const QString before = editor.text();
    // Case is ignored by default, so "A" counts as the third match. The replacement contains the
    // search text, so replaced text must not be searched again.
    EXPECT_EQ(editor.ReplaceAll(QStringLiteral("a"), QStringLiteral("aa"), {}), 3);
    EXPECT_EQ(editor.Lines(), (QStringList{"aa baa", "aa"}));
    editor.undo();
    EXPECT_EQ(editor.text(), before);
    EXPECT_EQ(editor.ReplaceAll(QStringLiteral("a"), QString(), {true, false, false, false}), 2);
    EXPECT_EQ(editor.Lines(), (QStringList{" b", "A"}));
    EXPECT_EQ(editor.ReplaceAll(QString(), QStringLiteral("x"), {}), 0);
}

TEST(CodeEditor, BookmarksFollowTheirLines)
{
    TCodeEditor editor;
    editor.SetLines({"one", "two", "three", "four"});
    EXPECT_TRUE(editor.SetBookmark(3, 2, 2));
    EXPECT_TRUE(editor.SetBookmark(0, 4));
    EXPECT_FALSE(editor.SetBookmark(10, 1));
    EXPECT_FALSE(editor.SetBookmark(1, 9));
    EXPECT_FALSE(editor.SetBookmark(-1, 1));

    editor.insertAt(QStringLiteral("new\nnewer\n"), 0, 0);
    int line = 0;
    int column = 0;
    ASSERT_TRUE(editor.GetBookmark(3, line, column));
    EXPECT_EQ(std::pair(line, column), std::pair(4, 2));
    EXPECT_EQ(editor.BookmarkAtLine(4), 3);
    EXPECT_EQ(editor.BookmarkAtLine(6), 0);
    // A line without a bookmark gives -1, since 0 is a valid bookmark number.
    EXPECT_EQ(editor.BookmarkAtLine(1), -1);

    // Setting it elsewhere moves it; there is one bookmark of a number.
    editor.SetBookmark(3, 1);
    EXPECT_EQ(editor.BookmarkAtLine(4), -1);
    EXPECT_EQ(editor.BookmarkAtLine(1), 3);

    EXPECT_TRUE(editor.GotoBookmark(0));
    EXPECT_EQ(editor.CaretLine(), 6);
    editor.ClearBookmarks();
    for (int n = 0; n < TCodeEditor::BookmarkCount; ++n)
        EXPECT_FALSE(editor.HasBookmark(n));
    EXPECT_FALSE(editor.GotoBookmark(0));
}

TEST(CodeEditor, BookmarkKeys)
{
    TCodeEditor editor;
    editor.SetLines({"one", "two", "three"});
    std::vector<int> placed;
    // The editor sets the bookmarks itself; this connection only records the numbers it signals.
    QObject::connect(&editor, &TCodeEditor::PlaceBookmark, &editor, [&](int n) { placed.push_back(n); });

    editor.SetCaret(2, 3);
    Key(editor, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.BookmarkAtLine(2), 5);
    editor.SetCaret(3, 1);
    Key(editor, Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier); // Shift+5 on US keys
    EXPECT_EQ(editor.BookmarkAtLine(3), 5);
    EXPECT_EQ(editor.BookmarkAtLine(2), -1);

    editor.SetCaret(1, 1);
    // Without Shift the key jumps to the bookmark, to the line and column where it was set.
    Key(editor, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(std::pair(editor.CaretLine(), editor.CaretColumn()), std::pair(3, 1));

    // On its own line the set key clears it.
    Key(editor, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(editor.HasBookmark(5));
    // One signal for each press of the set key, whether it placed, moved or cleared the bookmark;
    // the jump adds none.
    EXPECT_EQ(placed, (std::vector<int>{5, 5, 5}));

    // Other keys still type.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(&editor, &typed);
    EXPECT_EQ(editor.LineText(3), QStringLiteral("5three"));
}
