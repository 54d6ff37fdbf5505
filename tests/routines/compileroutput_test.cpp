// Finding the routine and line of a compiler message in the messages list.
#include "editors/routines/compileroutput.h"
#include "editors/routines/includeline.h"

#include <gtest/gtest.h>

TEST(CompilerOutput, TheHeaderIsTheFirstUnindentedLineAbove)
{
    const QStringList lines{"Compiling routine : ABC.MAC",
                            "ABC.INT(12) : Label 'X' is not defined : d X",
                            "  continued text",
                            "  more",
                            "",
                            "  after an empty line",
                            "Compile Finished"};
    const struct
    {
        int index;
        const char *header;
    } cases[] = {
        {1, "ABC.INT(12) : Label 'X' is not defined : d X"},
        {3, "ABC.INT(12) : Label 'X' is not defined : d X"},
        {0, ""}, // no '('
        {5, ""}, // the empty line above is the header, without '('
        {6, ""},
        {-1, ""},
        {42, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageHeaderLine(lines, c.index), QString::fromLatin1(c.header)) << c.index;
    EXPECT_EQ(MessageHeaderLine({"  a", "  b"}, 1), QString()) << "indented up to the top";
}

TEST(CompilerOutput, TheHeaderGivesNameAndLine)
{
    QString name;
    int line = -1;
    ASSERT_TRUE(ParseMessageHeader(QStringLiteral("ABC.INT(12) : error (x)"), name, line));
    EXPECT_EQ(name, QStringLiteral("ABC.INT"));
    EXPECT_EQ(line, 12);
    // Text in the parentheses that is no number still counts as a header, and the line becomes 0.
    ASSERT_TRUE(ParseMessageHeader(QStringLiteral("X.MAC(abc)"), name, line));
    EXPECT_EQ(line, 0);
    EXPECT_FALSE(ParseMessageHeader(QStringLiteral("no parenthesis"), name, line));
}

TEST(CompilerOutput, ACSPErrorLineGivesPageAndLine)
{
    // The word ERROR may be indented, but the URL has to start with a slash and the line number
    // has to be at least 1.
    const struct
    {
        const char *text;
        bool parsed;
        const char *url;
        int line;
    } cases[] = {
        {"ERROR: /csp/user/bad.csp line 3: <csp:if> is not closed", true, "/csp/user/bad.csp", 3},
        {"  ERROR: /csp/user/x.csp line 12: invalid expression #(1+)#: (x)", true, "/csp/user/x.csp", 12},
        {"ERROR: CSP page '/csp/user/x.csp' does not exist", false, "", 0},
        {"ERROR: /csp/user/x.csp line 0: nothing", false, "", 0},
        {"ERROR: x.csp line 2: not a URL", false, "", 0},
        {"ABC.INT(12) : error (x)", false, "", 0},
    };
    for (const auto &c : cases) {
        QString url;
        int line = 0;
        EXPECT_EQ(ParseCspErrorLine(QString::fromLatin1(c.text), url, line), c.parsed) << c.text;
        // For a refused line nothing is expected of url and line, so they are compared only after
        // a match.
        if (c.parsed) {
            EXPECT_EQ(url, QString::fromLatin1(c.url)) << c.text;
            EXPECT_EQ(line, c.line) << c.text;
        }
    }
}

TEST(IncludeLine, TheNameAtTheCaret)
{
    // Columns count from 1 and mean the caret in front of that character. "#include DemoInc" has
    // 16 characters, so 17 is the place after the last one and still finds the name, while 18 is
    // outside. A tab counts as one column: 13 in the third case is the e of DemoInc.
    const struct
    {
        const char *line;
        int column;
        const char *name; // empty: none
    } cases[] = {
        {"#include DemoInc", 12, "DemoInc.INC"},
        {"#include DemoInc", 17, "DemoInc.INC"}, // at the end
        {"  #INCLUDE\tDemoInc ; note", 13, "DemoInc.INC"},
        {"#include A,Other", 10, "A.INC"},
        {"#include A,Other", 13, "Other.INC"},
        {"#include DemoInc", 18, ""}, // past the end
        {"#include DemoInc", 3, ""},  // on the directive
        {"#include DemoInc", 9, ""},  // before the blank: no word between delimiters
        {" s x=DemoInc", 8, ""},      // not an include line
    };
    for (const auto &c : cases)
        EXPECT_EQ(IncludeNameAt(QString::fromLatin1(c.line), c.column), QString::fromLatin1(c.name))
            << c.line << " at " << c.column;
}
