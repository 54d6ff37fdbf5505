// The ObjectScript and Basic highlighters: their tokenizers over styled ranges, and the lexers
// in an editor with their colours from the settings.

#include "editors/lexers/basiclexer.h"
#include "editors/lexers/basictokenizer.h"
#include "editors/lexers/objectscriptlexer.h"
#include "editors/lexers/objectscripttokenizer.h"
#include "platform/gui/codeeditor.h"
#include "platform/settingsfile.h"
#include "support/scopedenvdir.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The style of every character.
QList<int> CharStyles(const QString &text, const TStyledRanges &ranges)
{
    // A character that no run covers keeps -1. The inner loop also stops at the end of the text,
    // so a run that reaches too far cannot write outside the list.
    QList<int> styles(text.size(), -1);
    for (const TStyledRange &r : ranges)
        for (int i = r.Start; i < r.Start + r.Length && i < text.size(); ++i)
            styles[i] = r.Style;
    return styles;
}

// The runs cover the text exactly, in order, without gaps or empty runs.
void ExpectCoverage(const QString &text, const TStyledRanges &ranges)
{
    // Holds the place where the next run must start: after runs of 5 and 1 characters the third
    // must start at 6. An empty text passes with no runs at all.
    int at = 0;
    for (const TStyledRange &r : ranges) {
        ASSERT_EQ(r.Start, at) << text.toStdString();
        ASSERT_GT(r.Length, 0) << text.toStdString();
        at += r.Length;
    }
    ASSERT_EQ(at, text.size()) << text.toStdString();
}

// An expected piece of the text with the one style that all its characters must have.
struct TExpect
{
    const char *piece; // searched from the end of the previous piece
    int style;
};

// Pieces must be listed in text order, and text between them goes unchecked. A short piece matches
// its first occurrence after the previous one, so adding or leaving out a row can shift what the
// later rows hit.
void ExpectStyles(const QString &text, const TStyledRanges &ranges, const QList<TExpect> &expects)
{
    const QList<int> styles = CharStyles(text, ranges);
    int from = 0;
    for (const TExpect &e : expects) {
        const QString piece = QString::fromUtf8(e.piece);
        const int at = int(text.indexOf(piece, from));
        ASSERT_GE(at, 0) << e.piece;
        for (int i = at; i < at + piece.size(); ++i)
            EXPECT_EQ(styles[i], e.style) << "'" << e.piece << "' at " << i - at;
        // Moving past the piece lets the same text be listed twice: the two "q" rows of the sample
        // meet the command before ":x=1" and then the one at the end of that line.
        from = at + int(piece.size());
    }
}

// The first line starts in column one and so opens with a label; the indented lines open with
// commands. The Cyrillic string checks that runs count QString characters and not UTF-8 bytes.
const char *const kSample = "Greet(name) ; says hello\n"
                            " s x=\"a \"\"q\"\" b\",y=$piece(name,\",\",1) // trailing\n"
                            " d ##class(Demo.Person).%New(),..Run()\n"
                            " w $$$OK,$$Fn^Rtn(1),^Glob(1),3.5E2,!\n"
                            " /* a block\n"
                            "    comment */ q:x=1  q\n"
                            "#define Max 10\n"
                            " i x { w \"Привет\" }\n";

} // namespace

TEST(ObjectScriptTokenizer, ColoursASampleMethod)
{
    const QString text = QString::fromUtf8(kSample);
    // Passed by reference: it goes in as the state the text starts in and comes out as the state
    // it ends in. The block comment in the sample is closed, so it returns to normal.
    int state = ossNormal;
    const TStyledRanges ranges = TokenizeObjectScript(text, state);
    ExpectCoverage(text, ranges);
    EXPECT_EQ(state, ossNormal);
    ExpectStyles(text, ranges,
                 {{"Greet", osLabel},
                  {"name", osIdentifier},
                  {"; says hello", osComment},
                  {"s", osCommand},
                  {"x", osIdentifier},
                  {"\"a \"\"q\"\" b\"", osString},
                  {"$piece", osFunction},
                  {"\",\"", osString},
                  {"1", osNumber},
                  {"// trailing", osComment},
                  {"d", osCommand},
                  {"##class(Demo.Person)", osClassRef},
                  {"%New", osIdentifier},
                  {"Run", osIdentifier},
                  {"w", osCommand},
                  {"$$$OK", osMacro},
                  {"$$Fn^Rtn", osFunction},
                  {"^Glob", osGlobal},
                  {"3.5E2", osNumber},
                  {"/* a block\n    comment */", osBlockComment},
                  {"q", osCommand},
                  {"x", osIdentifier},
                  {"1", osNumber},
                  {"q", osCommand},
                  {"#define", osPreprocessor},
                  {"Max", osIdentifier},
                  {"i", osCommand},
                  {"w", osCommand},
                  {"\"Привет\"", osString}});
}

TEST(ObjectScriptTokenizer, UnterminatedStringsAndCommentsEndAndNeverHang)
{
    struct Case
    {
        const char *text;
        int stateAfter;
    };
    // An open block comment is the one thing here that outlasts the text. The cut-off forms, such
    // as "##class(" or "$$$" with no name, must still be covered to their last character and end
    // in the normal state.
    const Case cases[] = {
        {" s x=\"abc\n w 1", ossNormal},
        {" s x=\"abc", ossNormal},
        {" /* open to the end\n s x=1", ossBlockComment},
        {"/*", ossBlockComment},
        {" d ##class(", ossNormal},
        {" w $", ossNormal},
        {" w $$$", ossNormal},
        {" s ^", ossNormal},
        {"#", ossNormal},
        {"##", ossNormal},
        {" s:", ossNormal},
        {"\r\n\r\n", ossNormal},
        {"", ossNormal},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        int state = ossNormal;
        const TStyledRanges ranges = TokenizeObjectScript(text, state);
        ExpectCoverage(text, ranges);
        EXPECT_EQ(state, c.stateAfter) << c.text;
    }
    // An unterminated string ends with its line: the next line is code again.
    const QString text = QStringLiteral(" s x=\"abc\n w 1");
    int state = ossNormal;
    ExpectStyles(text, TokenizeObjectScript(text, state), {{"\"abc", osString}, {"w", osCommand}});
    // A text that starts inside a block comment.
    state = ossBlockComment;
    const QString rest = QStringLiteral("still */ q");
    ExpectStyles(rest, TokenizeObjectScript(rest, state), {{"still */", osBlockComment}, {"q", osCommand}});
    EXPECT_EQ(state, ossNormal);

    // Random texts from the characters that steer the tokenizer.
    const QString alphabet = QStringLiteral("\"/*;#$^(){}:.,=+- \t\r\nabsw%0123456789Eé");
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 3000; ++round) {
        QString t;
        // The bound is exclusive, so texts have 0 to 39 characters and the empty one is among the
        // possible cases.
        const int n = int(random.bounded(40));
        for (int i = 0; i < n; ++i)
            t += alphabet[int(random.bounded(int(alphabet.size())))];
        // Yields 0 or 1, so rounds do not all begin in the same state. Basic gets the same text
        // but takes no state.
        int s = int(random.bounded(2));
        ExpectCoverage(t, TokenizeObjectScript(t, s));
        ExpectCoverage(t, TokenizeBasic(t));
    }
}

TEST(BasicTokenizer, KeywordsStringsAndComments)
{
    // String after As is expected as an identifier, not a keyword. The apostrophe and REM comments
    // both end with their line, since code is expected right after each.
    const QString text = QStringLiteral("Dim x As String ' note\nx = \"a\"\"b\" & 42\nREM old\nIf x Then Print x");
    const TStyledRanges ranges = TokenizeBasic(text);
    ExpectCoverage(text, ranges);
    ExpectStyles(text, ranges,
                 {{"Dim", bsKeyword},
                  {"x", bsIdentifier},
                  {"As", bsKeyword},
                  {"String", bsIdentifier},
                  {"' note", bsComment},
                  {"\"a\"\"b\"", bsString},
                  {"42", bsNumber},
                  {"REM old", bsComment},
                  {"If", bsKeyword},
                  {"Then", bsKeyword},
                  {"Print", bsKeyword}});
}

TEST(ObjectScriptLexer, StylesTheEditorWithColoursFromTheSettings)
{
    // Comes before the settings file is opened, so that the test's values go to a directory of its
    // own.
    testsupport::ScopedEnvDir config("XDG_CONFIG_HOME");
    {
        // The block closes the settings object after the sync, before the lexers below are built
        // and read the colours.
        auto settings = OpenSettingsFile();
        settings->setValue(QStringLiteral("Color/Command/Foreground"), QStringLiteral("#123456"));
        settings->setValue(QStringLiteral("Color/Command/Bold"), false);
        // Basic has its own VB group, so the two languages' colours are set apart from each other.
        settings->setValue(QStringLiteral("Color/VB/Keyword/Foreground"), QStringLiteral("#abcdef"));
        settings->sync();
    }
    TObjectScriptLexer lexer;
    EXPECT_EQ(lexer.color(osCommand), QColor("#123456"));
    EXPECT_FALSE(lexer.font(osCommand).bold());
    EXPECT_EQ(lexer.color(osString), lexer.defaultColor(osString)); // nothing stored: the default
    EXPECT_EQ(lexer.StyleCount(), osStyleCount);
    TBasicLexer basic;
    EXPECT_EQ(basic.color(bsKeyword), QColor("#abcdef"));

    // In an editor, styled from the line where a change starts with the block comment carried.
    TCodeEditor editor;
    editor.setLexer(&lexer);
    editor.setText(QString::fromUtf8(" /* one\n two */ s x=\"ё\"\n w 1"));
    // Styles the whole document at once, from position 0 to the end (-1), because the editor is
    // not shown here and the checks read the styles directly.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    auto styleAt = [&](int line, int index) {
        // Turns a line and a character index into Scintilla's byte position; the two part ways
        // after a character such as "ё", which takes two bytes in UTF-8.
        const long pos = editor.positionFromLineIndex(line, index);
        return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    };
    EXPECT_EQ(styleAt(1, 1), osBlockComment);
    EXPECT_EQ(styleAt(1, 8), osCommand);
    EXPECT_EQ(styleAt(1, 12), osString);
    EXPECT_EQ(styleAt(2, 1), osCommand);
    // Closing the comment earlier restyles the next line from its start.
    editor.setSelection(0, 1, 0, 3);
    editor.replaceSelectedText(QStringLiteral("//"));
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(styleAt(0, 1), osComment);
    EXPECT_EQ(styleAt(1, 1), osIdentifier);
    // Detaches the lexer while both objects still exist.
    editor.setLexer(nullptr);
}
