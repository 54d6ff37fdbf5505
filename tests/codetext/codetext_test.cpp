// The code editor's text functions: search and replace on the real text, Enter continuation,
// comment toggle, labels and brace matching.
#include "editors/codetext/codetext.h"
#include "editors/codetext/textsearch.h"

#include <gtest/gtest.h>

namespace {

// ---- SearchText and TextMatches

struct SearchCase
{
    const char *find;
    const char *text;
    bool wholeWord;
    bool caseSensitive;
    bool backward;
    int expected; // 1-based, 0 none
};

TEST(CodeTextSearch, SearchTextCases)
{
    const SearchCase cases[] = {
        {"abc", "x abc(1)", true, false, false, 3},
        {"abc", "xabc", true, false, false, 0},
        {"abc", "abc1", true, false, false, 0},
        {"abc", "abc", true, false, false, 1}, // whole text: both ends are boundaries
        {"abc", "x abc", true, false, false, 3}, // at the end
        {"abc", "abc_x", true, false, false, 1}, // only digits and Latin letters join words
        {"abc", "abcd abc", true, false, false, 6}, // a later whole word after a part word
        {"ABC", "x abc", false, true, false, 0},
        {"ABC", "x abc", false, false, false, 3},
        {"ab", "ab ab", false, false, true, 4}, // backward: the last one
        {"ab", "ab ab", false, false, false, 1},
        {"abc", "\tabc", false, false, false, 2}, // a tab is one character
        {"", "abc", false, false, false, 0},
        {"abcd", "abc", false, false, false, 0},
        {"abc", "", false, false, true, 0},
    };
    for (const SearchCase &c : cases)
        EXPECT_EQ(SearchText(c.find, c.text, c.wholeWord, c.caseSensitive, c.backward), c.expected)
            << c.find << " in " << c.text << (c.backward ? " backward" : "");
}

TEST(CodeTextSearch, FindAndSearchAgainOnTheRealText)
{
    // Offsets are those of the editor's text: a tab is one character, a line break two.
    const QString text = QStringLiteral("set a=1\r\n\tset a=2\r\nset ab=3");
    TFindRec rec;
    rec.Text = QStringLiteral("a");
    rec.WholeWord = true;
    ASSERT_TRUE(FindInEditorText(text, rec));
    EXPECT_EQ(rec.Position, 4);
    rec.CaretOffset = FoundCaretOffset(rec);
    EXPECT_EQ(rec.CaretOffset, 5);

    ASSERT_TRUE(FindInEditorText(text, rec)); // search again continues after the match
    EXPECT_EQ(rec.Position, 14);
    EXPECT_EQ(text.mid(rec.Position, 3), QStringLiteral("a=2"));
    rec.CaretOffset = FoundCaretOffset(rec);
    EXPECT_FALSE(FindInEditorText(text, rec)); // "ab" is no whole word "a"

    rec.Backward = true;
    rec.CaretOffset = 14; // a backward match leaves the caret at its start
    ASSERT_TRUE(FindInEditorText(text, rec));
    EXPECT_EQ(rec.Position, 4);
    EXPECT_EQ(FoundCaretOffset(rec), 4);

    rec.Origin = 1; // the entire scope ignores the caret
    rec.Backward = false;
    rec.CaretOffset = 20;
    ASSERT_TRUE(FindInEditorText(text, rec));
    EXPECT_EQ(rec.Position, 4);
}

TEST(CodeTextSearch, WholeWordIsJudgedOnTheWholeTextAtTheCaret)
{
    TFindRec rec;
    rec.Text = QStringLiteral("abc");
    rec.WholeWord = true;
    rec.CaretOffset = 1; // caret inside "xabc": the rest of the word is not a word
    ASSERT_TRUE(FindInEditorText(QStringLiteral("xabc abc"), rec));
    EXPECT_EQ(rec.Position, 5);
}

TEST(CodeTextSearch, ReplaceAll)
{
    TFindRec rec;
    rec.Text = QStringLiteral("a");
    rec.WholeWord = true;
    rec.CaretOffset = 2;
    QString text = QStringLiteral("a b a b ab a");
    EXPECT_EQ(ReplaceAllInText(text, rec, QStringLiteral("x")), 2); // only after the caret
    EXPECT_EQ(text, QStringLiteral("a b x b ab x"));

    // A replacement holding the searched text ends, forward and backward.
    for (bool backward : {false, true}) {
        rec = TFindRec{};
        rec.Text = QStringLiteral("a");
        rec.Backward = backward;
        rec.CaretOffset = backward ? 3 : 0;
        text = QStringLiteral("a a");
        EXPECT_EQ(ReplaceAllInText(text, rec, QStringLiteral("aa")), 2) << backward;
        EXPECT_EQ(text, QStringLiteral("aa aa"));
    }

    rec = TFindRec{};
    rec.Text = QStringLiteral("B");
    rec.CaseSensitive = true;
    text = QStringLiteral("b B b");
    EXPECT_EQ(ReplaceAllInText(text, rec, QStringLiteral("c")), 1);
    EXPECT_EQ(text, QStringLiteral("b c b"));
}

TEST(CodeTextSearch, TextMatchesCases)
{
    struct Case
    {
        const char *text;
        const char *find;
        bool caseSensitive;
        bool wholeWord;
        bool expected;
    } const cases[] = {
        {"abc node", "abc", false, true, true}, // at the start of the caption
        {"node abc", "abc", false, true, true}, // at its end
        {"abc", "abc", false, true, true},
        {"abcd abc", "abc", false, true, true}, // not only the first occurrence counts
        {"xabc", "abc", false, true, false},
        {"a(abc)", "abc", false, true, false}, // captions separate words by blanks
        {"a(abc)", "abc", false, false, true},
        {"ABC", "abc", true, false, false},
        {"ABC", "abc", false, false, true},
        {"node", "x", false, false, false},
        {"node", "", false, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextMatches(c.text, c.find, c.caseSensitive, c.wholeWord), c.expected) << c.find << " in " << c.text;
}

// ---- Caret status

TEST(CodeTextCaretStatus, EmptyLinesCountOrNot)
{
    const QStringList lines{"a", "", " \t", "b", "c", ""};
    EXPECT_EQ(CaretStatusText(lines, 5, 7, true), QStringLiteral("7:5"));
    EXPECT_EQ(CaretStatusText(lines, 5, 7, false), QStringLiteral("7:3"));
    EXPECT_EQ(CaretStatusText(lines, 6, 1, false), QStringLiteral("1:3")); // an empty caret line
    EXPECT_EQ(CaretStatusText(lines, 9, 1, false), QStringLiteral("1:9")); // past the text
}

// ---- Enter continuation

TEST(CodeTextContinuation, Cases)
{
    struct Case
    {
        const char *line;
        int caretColumn;
        bool continues;
        const char *caretLine;
        const char *newLine;
        int newColumn;
    } const cases[] = {
        {"  ;word", 8, true, "  ;word", "  ;", 4},
        {"  ; note", 9, true, "  ; note", "  ; ", 4}, // the blanks after ";" go on
        {" . set x=1", 4, true, " . ", " . set x=1", 4}, // the rest moves down
        {" . . w 1", 9, true, " . . w 1", " . . ", 6},
        {"\t.;x", 5, true, "\t.;x", "\t.;", 4},
        {"  ;word  ", 8, true, "  ;word  ", "  ;", 4}, // trailing blanks stay
        {"  ;word", 20, true, "  ;word", "  ;", 4}, // caret past the end
        {"  ;word", 3, false, "", "", 0}, // caret before the ";"
        {"  ;", 4, false, "", "", 0}, // nothing after the prefix
        {"set x=1", 8, false, "", "", 0},
        {"", 1, false, "", "", 0},
        {"   ", 4, false, "", "", 0},
    };
    for (const Case &c : cases) {
        const auto result = ContinueLine(c.line, c.caretColumn);
        ASSERT_EQ(result.has_value(), c.continues) << c.line << " @" << c.caretColumn;
        if (!result)
            continue;
        EXPECT_EQ(result->CaretLine, QString::fromUtf8(c.caretLine)) << c.line;
        EXPECT_EQ(result->NewLine, QString::fromUtf8(c.newLine)) << c.line;
        EXPECT_EQ(result->NewCaretColumn, c.newColumn) << c.line;
    }
}

// ---- Comment toggle

TEST(CodeTextComments, ToggleCases)
{
    struct Case
    {
        const char *text;
        const char *expected;
    } const cases[] = {
        {"set a=1\r\n;set b=2\r\n", ";set a=1\r\n;set b=2\r\n"}, // commented lines stay
        {";set a=1\r\n  ;b\r\nc\r\n", "set a=1\r\n  b\r\nc\r\n"},
        {"\r\n  ;x\r\n", "\r\n  x\r\n"}, // first non-empty line decides
        {"\ta\n\n  \n", "\t;a\n\n ; \n"}, // keeps "\n" breaks
        {"a\r\nb", ";a\r\n;b"}, // no break added at the end
        {" ; x ;y", "  x ;y"}, // only the first prefix goes
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToggleLineComments(c.text), QString::fromUtf8(c.expected)) << c.text;

    const QString code = QStringLiteral("set a\r\n  set b\r\n");
    EXPECT_EQ(ToggleLineComments(ToggleLineComments(code)), code);
}

// ---- Labels

TEST(CodeTextLabels, ExtractAndFind)
{
    const struct
    {
        const char *line;
        const char *label;
    } labels[] = {
        {"Start(x) ;go", "Start"},
        {"%Label1 q", "%Label1"},
        {"Метка q", "Метка"},
        {" set x=1", ""},
        {"\tq", ""},
        {"", ""},
    };
    for (const auto &c : labels)
        EXPECT_EQ(ExtractLabel(QString::fromUtf8(c.line)), QString::fromUtf8(c.label)) << c.line;

    const QStringList lines{"Main ;", " s x=1", "Sub(a)", " w 1", " w 2", " q", "sub"};
    EXPECT_EQ(ExtractLabels(lines), (QStringList{"Main", "Sub", "sub"}));
    const struct
    {
        const char *text;
        int line;
    } finds[] = {
        {"Sub", 2},    {"Sub+2", 4}, {"Sub + 2 ", 4}, {"Sub+x", 2}, {"sub", 6},
        {"Main+1", 1}, {"Nope", -1}, {"", -1},        {"+2", -1},
    };
    for (const auto &c : finds)
        EXPECT_EQ(FindLabelLine(lines, c.text), c.line) << c.text;
}

// ---- Matching brace

TEST(CodeTextBraces, MatchingCases)
{
    const QStringList code{
        "if x {", // 0
        "  /* } */", // 1: a brace in a block comment
        "  w 1 ; }", // 2: a brace in a line comment
        "  w 2 // }", // 3
        "  /* {", // 4: a block comment over two lines
        "  */", // 5
        "}", // 6
    };
    const struct
    {
        QStringList lines;
        TTextPos from;
        std::optional<TTextPos> to;
    } cases[] = {
        {code, {0, 5}, TTextPos{6, 0}},
        {code, {6, 0}, TTextPos{0, 5}},
        {{"a { b { c } d }"}, {0, 2}, TTextPos{0, 14}},
        {{"a { b { c } d }"}, {0, 14}, TTextPos{0, 2}},
        {{"a { b { c } d }"}, {0, 6}, TTextPos{0, 10}},
        {{"a { b { c } d }"}, {0, 10}, TTextPos{0, 6}},
        {{"{ /* ; */ }"}, {0, 0}, TTextPos{0, 10}}, // ";" inside a block comment is no comment
        {{"{ x"}, {0, 0}, std::nullopt},
        {{"x }"}, {0, 2}, std::nullopt},
        {{"a { b"}, {0, 0}, std::nullopt}, // no brace at the caret
        {{"a {"}, {0, 3}, std::nullopt}, // past the end of the line
        {{"a {"}, {1, 0}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchingBrace(c.lines, c.from), c.to)
            << c.lines.join('|').toStdString() << " @" << c.from.Line << ":" << c.from.Column;
}

} // namespace

TEST(CodeTextSearch, FindCaptionWalksFromTheGivenNodeInTheDirection)
{
    const QStringList captions{"^G", "^G(1)=\"one\"", "^G(2)=\"two\"", "^G(3)=\"one more\""};
    EXPECT_EQ(FindCaption(captions, 0, "one", false, false, false), 1);
    EXPECT_EQ(FindCaption(captions, 2, "one", false, false, false), 3);
    EXPECT_EQ(FindCaption(captions, 2, "one", false, false, true), 1); // backward from the start node
    EXPECT_EQ(FindCaption(captions, 1, "one", false, false, false), 1); // the start node itself counts
    EXPECT_EQ(FindCaption(captions, 4, "one", false, false, false), -1); // past the last node
    EXPECT_EQ(FindCaption(captions, -1, "one", false, false, true), -1); // before the first, backward
    EXPECT_EQ(FindCaption(captions, 0, "ONE", true, false, false), -1);
}
