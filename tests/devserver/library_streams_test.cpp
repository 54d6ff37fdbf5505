// Character streams read from a position: MoveTo counts from 1, Read(.len) gives back the count
// it read (-1 at the end), and a design method's Implementation reads its stored code.

#include "dictionary_fixture.h"

namespace {

using StreamPositions = dicttest::DictionaryFixture;

TEST_F(StreamPositions, MoveToCountsFromOneAndReadGivesTheCountBack)
{
    exec("s s=##class(%GlobalCharacterStream).%New() d s.Write(\"abcdef\")");
    const struct
    {
        const char *MoveTo, *Length, *Text, *Count;
    } cases[] = {
        {"1", "2", "ab", "2"}, {"3", "2", "cd", "2"}, {"5", "10", "ef", "2"}, {"7", "1", "", "-1"}, {"100", "1", "", "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.MoveTo);
        exec(QByteArray("d s.MoveTo(") + c.MoveTo + ") s len=" + c.Length + ",x=s.Read(.len)");
        EXPECT_EQ(eval("x"), c.Text);
        EXPECT_EQ(eval("len"), c.Count);
    }
}

TEST_F(StreamPositions, AMethodsImplementationReadsItsCodeFromAPosition)
{
    EXPECT_EQ(script({"s c=##class(%Dictionary.ClassDefinition).%New(\"Demo.Streams\")",
                      "s m=##class(%Dictionary.MethodDefinition).%New(\"Demo.Streams:Design\")",
                      "d c.Methods.Insert(m) d m.Implementation.WriteLine(\"#if 0\") d m.Implementation.WriteLine(\" ;0A0B\")",
                      "d m.Implementation.Write(\"#endif\") d c.%Save()"}),
              "");
    exec("s m=##class(%Dictionary.MethodDefinition).%OpenId(\"Demo.Streams||Design\") "
         "d m.Implementation.MoveTo(10) s len=4,x=m.Implementation.Read(.len)");
    EXPECT_EQ(eval("x"), "0A0B");
    EXPECT_EQ(eval("len"), "4");
}

} // namespace
