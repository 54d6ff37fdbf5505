// Finding the routine and line of a compiler message in the messages list.
#include "editors/routines/compileroutput.h"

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
    ASSERT_TRUE(ParseMessageHeader(QStringLiteral("X.MAC(abc)"), name, line));
    EXPECT_EQ(line, 0);
    EXPECT_FALSE(ParseMessageHeader(QStringLiteral("no parenthesis"), name, line));
}
