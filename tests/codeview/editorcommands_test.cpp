// The code editor's commands on a real editor control, offscreen: the comment toggle and Enter
// continuation on their keys, the caret status, the brace jump, labels, and bookmarks shared by
// several editors.
#include "editors/codetext/view/editorbookmarks.h"
#include "editors/codetext/view/editorcommands.h"
#include "editors/codetext/view/editordocument.h"
#include "editors/lexers/objectscriptlexer.h"
#include "platform/gui/codeeditor.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// An ObjectScript editor with the commands on its keys.
struct ScriptEditor
{
    explicit ScriptEditor(const QStringList &lines, bool withLexer = true)
    {
        if (withLexer)
            editor.setLexer(new TObjectScriptLexer(&editor));
        TEditorCommands::Attach(&editor, false);
        editor.SetLines(lines);
    }
    TCodeEditor editor;
};

} // namespace

TEST(EditorCommands, CtrlAltCTogglesCommentsOnTheSelectionOnly)
{
    ScriptEditor e({"a s x=1", " ;s y=2", " q"});
    e.editor.SetCaret(1, 1);
    QTest::keyClick(&e.editor, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(e.editor.Lines(), (QStringList{"a s x=1", " ;s y=2", " q"})) << "no selection: nothing";

    e.editor.setSelection(0, 0, 2, 0);
    QTest::keyClick(&e.editor, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(e.editor.Lines(), (QStringList{";a s x=1", " ;s y=2", " q"}));
    e.editor.setSelection(0, 0, 2, 0);
    QTest::keyClick(&e.editor, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(e.editor.Lines(), (QStringList{"a s x=1", " s y=2", " q"}));
}

TEST(EditorCommands, EnterContinuesCommentAndDotLines)
{
    struct Case
    {
        const char *line;
        int caretColumn;
        bool lexer;
        QStringList expected;
        int caretLine, caretAfter;
    };
    const Case cases[] = {
        {"  ;word", 8, true, {"  ;word", "  ;"}, 2, 4},
        {"  ; word", 9, true, {"  ; word", "  ; "}, 2, 4}, // the blanks after the prefix go on
        {" . s x=1 s y=2", 10, true, {" . s x=1 ", " . s y=2"}, 2, 4},
        {" .. ;note", 10, true, {" .. ;note", " .. ;"}, 2, 6},
        {" s x=1", 7, true, {" s x=1", " "}, 2, 2},      // an ordinary line: Enter as usual
        {"  ;word", 8, false, {"  ;word", "  "}, 2, 3}, // another highlighter: as usual
    };
    for (const Case &c : cases) {
        ScriptEditor e({QString::fromLatin1(c.line)}, c.lexer);
        e.editor.SetCaret(1, c.caretColumn);
        QTest::keyClick(&e.editor, Qt::Key_Return);
        EXPECT_EQ(e.editor.Lines(), c.expected) << c.line;
        EXPECT_EQ(e.editor.CaretLine(), c.caretLine) << c.line;
        EXPECT_EQ(e.editor.CaretColumn(), c.caretAfter) << c.line;
    }
}

TEST(EditorCommands, CaretStatusBraceJumpAndLabels)
{
    ScriptEditor e({"Start ; entry", "", " if x {", "   /* } */", "   s y=1", " }", "", "Next q", " q"});
    e.editor.SetCaret(5, 4);
    EXPECT_EQ(TEditorCommands::CaretStatus(e.editor, true), QStringLiteral("4:5"));
    EXPECT_EQ(TEditorCommands::CaretStatus(e.editor, false), QStringLiteral("4:4"));

    // The brace in the block comment is passed over, both ways.
    e.editor.SetCaret(3, 7);
    ASSERT_TRUE(TEditorCommands::JumpToMatchingBrace(e.editor));
    EXPECT_EQ(e.editor.CaretLine(), 6);
    EXPECT_EQ(e.editor.CaretColumn(), 2);
    ASSERT_TRUE(TEditorCommands::JumpToMatchingBrace(e.editor));
    EXPECT_EQ(e.editor.CaretLine(), 3);
    EXPECT_EQ(e.editor.CaretColumn(), 7);
    e.editor.SetCaret(1, 1);
    EXPECT_FALSE(TEditorCommands::JumpToMatchingBrace(e.editor));

    EXPECT_EQ(TEditorCommands::Labels(e.editor), (QStringList{"Start", "Next"}));
    ASSERT_TRUE(TEditorCommands::GotoLabel(e.editor, QStringLiteral("Start+2")));
    EXPECT_EQ(e.editor.CaretLine(), 3);
    EXPECT_EQ(e.editor.CaretColumn(), 1);
    ASSERT_TRUE(TEditorCommands::GotoLabel(e.editor, QStringLiteral("Next")));
    EXPECT_EQ(e.editor.CaretLine(), 8);
    EXPECT_FALSE(TEditorCommands::GotoLabel(e.editor, QStringLiteral("Missing")));
}

TEST(EditorCommands, TheFindDocumentSelectsTheRealText)
{
    // A tab is one character: the selection lands on the match, not three places before it.
    TCodeEditor editor;
    editor.SetLines({"\tset a=1", "\t\tset abc=2"});
    TCodeEditorDocument doc(editor);
    TTextSearchTarget target(doc);
    TFindRec rec;
    rec.Text = QStringLiteral("abc");
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(editor.SelText(), QStringLiteral("abc"));
    EXPECT_EQ(editor.CaretLine(), 2);
    EXPECT_EQ(editor.CaretColumn(), 10);
    rec.Backward = true;
    rec.Text = QStringLiteral("a");
    rec.WholeWord = true;
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(editor.CaretLine(), 1);
    EXPECT_EQ(editor.CaretColumn(), 6);
    EXPECT_EQ(editor.SelText(), QStringLiteral("a"));
}

TEST(EditorBookmarks, TenBookmarksAcrossEditorsFollowTheTable)
{
    TEditorBookmarks marks;
    TCodeEditor first, second, method;
    for (TCodeEditor *editor : {&first, &second, &method})
        editor->SetLines({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "l11"});
    const TBookmarkOwner tabA = TEditorBookmarks::TabOwner(&first);
    const TBookmarkOwner tabB = TEditorBookmarks::TabOwner(&second);
    const TBookmarkOwner node = TEditorBookmarks::MethodOwner(&method);
    marks.SetOwner(&first, tabA);
    marks.SetOwner(&second, tabB);
    marks.SetOwner(&method, node);
    QList<TBookmarkOwner> shown;
    marks.ShowOwner = [&](const TBookmarkOwner &owner) -> TCodeEditor * {
        shown.append(owner);
        return owner == tabA ? &first : owner == tabB ? &second : owner == node ? &method : nullptr;
    };

    // Ctrl+Shift+digit sets 0 to 9 spread over the three editors; Ctrl+digit goes to each.
    TCodeEditor *editors[] = {&first, &second, &method};
    for (int n = 0; n < 10; ++n) {
        TCodeEditor *editor = editors[n % 3];
        editor->SetCaret(n + 1, 2);
        QTest::keyClick(editor, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(marks.Table().Numbers().size(), 10);
    for (int n = 9; n >= 0; --n) {
        QTest::keyClick(&first, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
        TCodeEditor *editor = editors[n % 3];
        EXPECT_EQ(shown.last(), marks.OwnerOf(editor)) << n;
        EXPECT_EQ(editor->CaretLine(), n + 1) << n;
        EXPECT_EQ(editor->CaretColumn(), 2) << n;
    }

    // Setting 3 in the method moves it there: the first tab's editor no longer shows it.
    method.SetCaret(11, 1);
    marks.Toggle(&method, 3);
    EXPECT_FALSE(first.HasBookmark(3));
    EXPECT_TRUE(method.HasBookmark(3));
    EXPECT_EQ(marks.Table().FindBookmark(3)->Owner, node);
    // Toggling 5 on its own line clears it; 2 on the line of 8 replaces 8.
    method.SetCaret(6, 1);
    marks.Toggle(&method, 5);
    EXPECT_FALSE(marks.Table().FindBookmark(5));
    EXPECT_FALSE(method.HasBookmark(5));
    method.SetCaret(9, 1);
    marks.Toggle(&method, 2);
    EXPECT_FALSE(marks.Table().FindBookmark(8));
    EXPECT_EQ(method.BookmarkAtLine(9), 2);

    // A mark moves with its line as text goes in above it, and keeps that line.
    first.insertAt(QStringLiteral("new\n"), 0, 0);
    marks.SetOwner(&first, tabA);
    int line = 0, column = 0;
    ASSERT_TRUE(first.GetBookmark(0, line, column));
    EXPECT_EQ(line, 2);

    // The tab goes: its bookmarks leave the table and a go-to finds nothing.
    const QList<int> ofTabA = {0, 6, 9};
    marks.RemoveOwner(tabA);
    for (int n : ofTabA) {
        EXPECT_FALSE(marks.Table().FindBookmark(n)) << n;
        shown.clear();
        EXPECT_FALSE(marks.GoTo(n));
        EXPECT_TRUE(shown.isEmpty());
    }
    EXPECT_EQ(marks.Table().Numbers(), (QList<int>{1, 2, 3, 4, 7}));
}
