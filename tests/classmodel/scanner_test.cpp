/*
 * Runs short texts through TScanner and compares the resulting token list with hand-counted
 * expectations: kind, text, row, column and offset. A test sets the character sets, comment
 * markers, keywords or token event first, then calls Scan, and the list ends with a ttEnd token
 * unless the event stops the scan early. Most checks go through ExpectTokens, which also compares
 * the number of tokens, so an extra or a lost token fails too. The last test drives the same
 * scanner one token at a time through Start and Next and holds the result against a whole Scan.
 */
#include "classmodel/scanner.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using TT = TTokenType;

// Aggregate initialisation depends on the order of these fields, both in the tables below and
// where the last test appends what Next returned. Row and column count from 1, position from 0
// over the whole text, line ends included: in "a\rb" the b is at row 2, column 1, position 2.
struct Expected
{
    TT kind;
    // The text without its delimiters: "$1F" gives 1F, a quoted string loses its quotes and a
    // comment its markers and outer blanks. Its length therefore can't be used to work out where
    // the next token starts.
    QByteArray text;
    int row;
    int column;
    qint64 position;
};

std::string Describe(const TToken &t)
{
    return "kind " + std::to_string(int(t.TokenType)) + " '" + t.Text.toStdString() + "' at " + std::to_string(t.Row)
        + ":" + std::to_string(t.Column) + " @" + std::to_string(t.Position);
}

// The fatal assertions need a function returning void, and they leave only this helper: the
// calling test goes on with its next check. The count is asserted first so that the loop indexes
// both lists within their bounds.
void ExpectTokens(const TScanner &s, const QList<Expected> &expected, const std::string &label)
{
    ASSERT_EQ(s.TokenCount(), expected.size()) << label;
    for (int i = 0; i < expected.size(); ++i) {
        const TToken *t = s.Tokens(i);
        ASSERT_NE(t, nullptr);
        const Expected &e = expected[i];
        EXPECT_EQ(t->TokenType, e.kind) << label << " token " << i << ": " << Describe(*t);
        EXPECT_EQ(t->Text, e.text) << label << " token " << i << ": " << Describe(*t);
        EXPECT_EQ(t->Row, e.row) << label << " token " << i << ": " << Describe(*t);
        EXPECT_EQ(t->Column, e.column) << label << " token " << i << ": " << Describe(*t);
        EXPECT_EQ(t->Position, e.position) << label << " token " << i << ": " << Describe(*t);
    }
}

} // namespace

TEST(Scanner, Defaults)
{
    TScanner s;
    EXPECT_EQ(s.AdditionalChars(), QByteArray());
    EXPECT_TRUE(s.AllowFigures());
    EXPECT_TRUE(s.AllowIdentifier());
    EXPECT_EQ(s.CommentLine(), "//");
    EXPECT_EQ(s.CommentBegin(), "{");
    EXPECT_EQ(s.CommentEnd(), "}");
    EXPECT_TRUE(s.Keywords().isEmpty());
    EXPECT_FALSE(s.KeywordsCaseSensitive());
    EXPECT_EQ(s.SpecialChars(), QByteArray());
    EXPECT_EQ(s.Tokens(0), nullptr);
    // Codes decide the order read back: % is 37, the dot 46 and the underscore 95, while the b is
    // dropped.
    s.SetAdditionalChars("_b%.");
    s.SetSpecialChars(";=(");
    // Reading gives the sets in character-code order, letters left out of the identifier set.
    EXPECT_EQ(s.AdditionalChars(), "%._");
    EXPECT_EQ(s.SpecialChars(), "(;=");
}

// Numbers, strings and unknown characters with a scanner whose only special characters are
// ';' and '.', and "$" not special.
TEST(Scanner, TokenKindsAndPositions)
{
    struct Case
    {
        const char *input;
        QList<Expected> tokens;
    };
    // A dot or comma joins a number only when a digit follows. In "12.x" the integer ends at
    // offset 2 and the dot comes out as a special character of its own. A prefixed hex number or a
    // string is placed at its prefix or opening quote, not at the first character of its text.
    const QList<Case> cases = {
        {"12.5", {{TT::ttFloat, "12.5", 1, 1, 0}, {TT::ttEnd, "", 1, 5, 4}}},
        {"1,5 x", {{TT::ttFloat, "1,5", 1, 1, 0}, {TT::ttIdentifier, "x", 1, 5, 4}, {TT::ttEnd, "", 1, 6, 5}}},
        {"12.x",
         {{TT::ttInteger, "12", 1, 1, 0},
          {TT::ttSpecialChar, ".", 1, 3, 2},
          {TT::ttIdentifier, "x", 1, 4, 3},
          {TT::ttEnd, "", 1, 5, 4}}},
        {"12.", {{TT::ttInteger, "12", 1, 1, 0}, {TT::ttSpecialChar, ".", 1, 3, 2}, {TT::ttEnd, "", 1, 4, 3}}},
        {"0x1F", {{TT::ttHexNumber, "1F", 1, 1, 0}, {TT::ttEnd, "", 1, 5, 4}}},
        {"0 07 0.5",
         {{TT::ttInteger, "0", 1, 1, 0},
          {TT::ttInteger, "07", 1, 3, 2},
          {TT::ttFloat, "0.5", 1, 6, 5},
          {TT::ttEnd, "", 1, 9, 8}}},
        {"$1F;", {{TT::ttHexNumber, "1F", 1, 1, 0}, {TT::ttSpecialChar, ";", 1, 4, 3}, {TT::ttEnd, "", 1, 5, 4}}},
        {"$g", {{TT::ttUnknown, "$g", 1, 1, 0}, {TT::ttEnd, "", 1, 3, 2}}},
        {"\"a b\" 'c'", {{TT::ttString, "a b", 1, 1, 0}, {TT::ttString, "c", 1, 7, 6}, {TT::ttEnd, "", 1, 10, 9}}},
        // A doubled quote ends one string and starts the next: there is no escape.
        {"\"a\"\"b\"", {{TT::ttString, "a", 1, 1, 0}, {TT::ttString, "b", 1, 4, 3}, {TT::ttEnd, "", 1, 7, 6}}},
        // An unterminated string ends at the line end; the next line scans normally.
        {"\"abc\r\nx", {{TT::ttUnknown, "abc", 1, 1, 0}, {TT::ttIdentifier, "x", 2, 1, 6}, {TT::ttEnd, "", 2, 2, 7}}},
        {"\"abc", {{TT::ttUnknown, "abc", 1, 1, 0}, {TT::ttEnd, "", 1, 5, 4}}},
        {"a#\tb",
         {{TT::ttIdentifier, "a", 1, 1, 0},
          {TT::ttUnknown, "#", 1, 2, 1},
          {TT::ttIdentifier, "b", 1, 4, 3},
          {TT::ttEnd, "", 1, 5, 4}}},
        // A lone CR ends a line as well as CR LF and LF.
        {"a\rb\nc\r\nd",
         {{TT::ttIdentifier, "a", 1, 1, 0},
          {TT::ttIdentifier, "b", 2, 1, 2},
          {TT::ttIdentifier, "c", 3, 1, 4},
          {TT::ttIdentifier, "d", 4, 1, 7},
          {TT::ttEnd, "", 4, 2, 8}}},
        {"", {{TT::ttEnd, "", 1, 1, 0}}},
    };
    for (const Case &c : cases) {
        // A fresh scanner for each case keeps settings and tokens of one input from reaching the
        // next.
        TScanner s;
        s.SetSpecialChars(";.");
        s.Scan(QByteArray(c.input));
        ExpectTokens(s, c.tokens, c.input);
    }
}

// Making '$' special takes away its role as hex prefix. The rest of "$1F;" is then read afresh, so
// the decimal number stops at 1 and F becomes an identifier.
TEST(Scanner, DollarAsSpecialCharacterIsGivenBack)
{
    TScanner s;
    s.SetSpecialChars("$;");
    s.Scan(QByteArray("$1F;"));
    ExpectTokens(s,
                 {{TT::ttSpecialChar, "$", 1, 1, 0},
                  {TT::ttInteger, "1", 1, 2, 1},
                  {TT::ttIdentifier, "F", 1, 3, 2},
                  {TT::ttSpecialChar, ";", 1, 4, 3},
                  {TT::ttEnd, "", 1, 5, 4}},
                 "$1F;");
    // A second Scan on the same scanner replaces the list and counts rows, columns and offsets
    // from the start again.
    s.Scan(QByteArray("$ x"));
    ExpectTokens(s, {{TT::ttSpecialChar, "$", 1, 1, 0}, {TT::ttIdentifier, "x", 1, 3, 2}, {TT::ttEnd, "", 1, 4, 3}},
                 "$ x");
}

TEST(Scanner, IdentifierCharactersAndFigures)
{
    TScanner s;
    // With '-' in the set, "-5" starts as an identifier and the digit continues it, so no number
    // is produced.
    s.SetAdditionalChars(".%-");
    s.SetSpecialChars(";");
    s.Scan(QByteArray("%Library.String a1 -5;"));
    ExpectTokens(s,
                 {{TT::ttIdentifier, "%Library.String", 1, 1, 0},
                  {TT::ttIdentifier, "a1", 1, 17, 16},
                  {TT::ttIdentifier, "-5", 1, 20, 19},
                  {TT::ttSpecialChar, ";", 1, 22, 21},
                  {TT::ttEnd, "", 1, 23, 22}},
                 "figures allowed");
    // Without figures a digit ends the identifier: "a1" splits into a at offset 0 and the integer
    // 1 at offset 1.
    s.SetAllowFigures(false);
    s.Scan(QByteArray("a1"));
    ExpectTokens(s, {{TT::ttIdentifier, "a", 1, 1, 0}, {TT::ttInteger, "1", 1, 2, 1}, {TT::ttEnd, "", 1, 3, 2}},
                 "figures not allowed");
    // A character placed among the identifier characters loses its other roles.
    s.SetAdditionalChars("\"");
    s.Scan(QByteArray("\"ab\""));
    ExpectTokens(s, {{TT::ttIdentifier, "\"ab\"", 1, 1, 0}, {TT::ttEnd, "", 1, 5, 4}}, "quote as identifier");
}

TEST(Scanner, Comments)
{
    // The line marker keeps its default "//", so both comment forms are active here.
    TScanner s;
    s.SetCommentBegin("/*");
    s.SetCommentEnd("*/");
    s.SetSpecialChars(";");
    s.Scan(QByteArray("a /*  one\r\n   two  \r\nthree */ b // tail  \r\n// last"));
    // A block comment gives one token per line. Its column points at the first non-blank
    // character, but its position is where that line's part begins: "one" has column 7 and
    // position 4, just behind the marker. A line comment has both directly behind its marker, so
    // "tail" is at column 14 and position 34 although a blank comes first.
    ExpectTokens(s,
                 {{TT::ttIdentifier, "a", 1, 1, 0},
                  {TT::ttComment, "one", 1, 7, 4},
                  {TT::ttComment, "two", 2, 4, 11},
                  {TT::ttComment, "three", 3, 1, 21},
                  {TT::ttIdentifier, "b", 3, 10, 30},
                  {TT::ttComment, "tail", 3, 14, 34},
                  {TT::ttComment, "last", 4, 3, 45},
                  {TT::ttEnd, "", 4, 8, 50}},
                 "block and line comments");
    // A block comment left open at the end of the input ends with it.
    s.Scan(QByteArray("/* open\r\n"));
    ExpectTokens(s, {{TT::ttComment, "open", 1, 4, 2}, {TT::ttEnd, "", 2, 1, 9}}, "open block comment");
    // Empty markers switch a comment form off.
    s.SetCommentLine(QByteArray());
    s.SetCommentBegin(QByteArray());
    s.Scan(QByteArray("//"));
    ExpectTokens(s, {{TT::ttUnknown, "/", 1, 1, 0}, {TT::ttUnknown, "/", 1, 2, 1}, {TT::ttEnd, "", 1, 3, 2}},
                 "no comments");
}

TEST(Scanner, KeywordsAndTheirCaseRule)
{
    struct Case
    {
        bool caseSensitive;
        const char *input;
        TT kind;
    };
    const QList<Case> cases = {
        {false, "class", TT::ttKeyword}, {false, "CLASS", TT::ttKeyword},   {false, "klass", TT::ttIdentifier},
        {true, "class", TT::ttKeyword},  {true, "CLASS", TT::ttIdentifier},
    };
    for (const Case &c : cases) {
        TScanner s;
        s.SetKeywords({"method", "class"});
        s.SetKeywordsCaseSensitive(c.caseSensitive);
        s.Scan(QByteArray(c.input));
        // The word and the end token; stopping here on another count also protects the dereference
        // below.
        ASSERT_EQ(s.TokenCount(), 2);
        EXPECT_EQ(s.Tokens(0)->TokenType, c.kind) << c.input << " case-sensitive " << c.caseSensitive;
    }
    TScanner s;
    s.SetKeywords({"method", "class"});
    EXPECT_EQ(s.Keywords(), (QList<QByteArray>{"class", "method"}));
    // With identifiers switched off, only keywords survive as words.
    s.SetAllowIdentifier(false);
    // The refused word stays whole as one unknown token instead of falling apart into characters.
    s.Scan(QByteArray("class Foo"));
    ExpectTokens(s, {{TT::ttKeyword, "class", 1, 1, 0}, {TT::ttUnknown, "Foo", 1, 7, 6}, {TT::ttEnd, "", 1, 10, 9}},
                 "identifiers off");
}

TEST(Scanner, TokenEventFiltersAndStops)
{
    TScanner s;
    // addToList arrives as true, so a handler needs to touch it only for tokens it wants dropped.
    s.OnTokenRead = [](TScanner &, TToken &token, bool &addToList, bool &) {
        if (token.TokenType == TTokenType::ttComment)
            addToList = false;
    };
    s.Scan(QByteArray("a // note\r\nb"));
    ExpectTokens(s, {{TT::ttIdentifier, "a", 1, 1, 0}, {TT::ttIdentifier, "b", 2, 1, 11}, {TT::ttEnd, "", 2, 2, 12}},
                 "comments dropped");

    // The token that sets stop is still listed, but nothing follows it, not even ttEnd.
    s.OnTokenRead = [](TScanner &, TToken &token, bool &, bool &stop) { stop = token.Text == "b"; };
    QBuffer buffer;
    // QBuffer accepts new data only while closed, so this must come before open.
    buffer.setData("a b c");
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(3); // Scan starts from the beginning whatever the stream's position.
    s.Scan(buffer);
    ExpectTokens(s, {{TT::ttIdentifier, "a", 1, 1, 0}, {TT::ttIdentifier, "b", 1, 3, 2}}, "stopped after b");
    EXPECT_EQ(s.Tokens(2), nullptr);
    EXPECT_EQ(s.Tokens(-1), nullptr);
}

// Token by token, the scanner hands over what a whole scan lists, the token event included.
TEST(Scanner, NextGivesTheTokensOfAScan)
{
    struct Case
    {
        QByteArray text;
        // An empty event leaves the scanner without a handler.
        TTokenEvent event;
    };
    const QList<Case> cases = {
        {"class A { x = \"a\"\"b\"; } // note\r\n/* c */ 12 3.5", {}},
        {"a // note\r\nb",
         [](TScanner &, TToken &token, bool &addToList, bool &) {
             addToList = token.TokenType != TTokenType::ttComment;
         }},
        {"a b c", [](TScanner &, TToken &token, bool &, bool &stop) { stop = token.Text == "b"; }},
        {"a b c",
         [](TScanner &, TToken &token, bool &addToList, bool &stop) {
             // Dropping and stopping on the same token leaves only a in the list, and Next must
             // then report the end without handing over b.
             addToList = token.Text != "b";
             stop = token.Text == "b";
         }},
        {"", {}},
    };
    // Both scanners must be set up identically, or a difference would say nothing about Next.
    const auto configure = [](TScanner &s, const TTokenEvent &event) {
        s.SetSpecialChars(";={}");
        s.SetCommentBegin("/*");
        s.SetCommentEnd("*/");
        s.SetKeywords({"class"});
        s.OnTokenRead = event;
    };
    for (const Case &c : cases) {
        TScanner whole;
        configure(whole, c.event);
        whole.Scan(c.text);
        // Guards against two empty lists agreeing; even the empty text yields its end token.
        ASSERT_GT(whole.TokenCount(), 0) << c.text.constData();

        TScanner stepped;
        configure(stepped, c.event);
        stepped.Start("x y"); // a new start forgets the text before it
        stepped.Start(c.text);
        QList<Expected> got;
        TToken t;
        // The end token is handed over like the others, and only the call after it returns false.
        while (stepped.Next(t))
            got.append({t.TokenType, t.Text, t.Row, t.Column, t.Position});
        EXPECT_FALSE(stepped.Next(t)) << c.text.constData();
        ExpectTokens(whole, got, c.text.toStdString());
    }
}
