// What the global viewer asks of the server: $O in both directions over a global's subscripts,
// $D, "s @tmp" storing an expression, a merge of a subtree, a namespace switch that fails and
// leaves the job where it was, and the bit-string form of a value.
#include "lang_fixture.h"

namespace {

class GlobalViewerServer : public langtest::LangFixture
{
};

} // namespace

TEST_F(GlobalViewerServer, OrderWalksBothWaysOverQuotedSubscripts)
{
    exec("k ^gv s ^gv(2)=\"b\",^gv(10)=\"c\",^gv(\"x\")=1,^gv(\"x\",1)=2,^gv(-1)=0");
    // The viewer sends every subscript quoted; numbers collate first, by value.
    const struct
    {
        const char *expression, *expected;
    } cases[] = {
        {"$O(^gv(\"\"))", "-1"},
        {"$O(^gv(\"-1\"))", "2"},
        {"$O(^gv(\"2\"))", "10"},
        {"$O(^gv(\"10\"))", "x"},
        {"$O(^gv(\"x\"))", ""},
        {"$O(^gv(\"\"),-1)", "x"},
        {"$O(^gv(\"x\"),-1)", "10"},
        {"$O(^gv(\"-1\"),-1)", ""},
        {"$O(^gv(\"x\",\"\"))", "1"},
        {"$D(^gv)", "10"},
        {"$D(^gv(\"x\"))", "11"},
        {"$D(^gv(\"2\"))", "1"},
        {"$D(^gv(\"nothing\"))", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;
    EXPECT_TRUE(errorOf([&] { eval("$O(^gv(\"\"),2)"); }).startsWith("<FUNCTION>"));
}

TEST_F(GlobalViewerServer, SetThroughIndirectionEvaluatesTheExpression)
{
    exec("k ^gs s tmp=\"^gs(1)=$LB(1,\"\"a\"\")\" s @tmp");
    EXPECT_EQ(eval("$LI(^gs(1),1)+1"), QByteArray("2"));
    EXPECT_EQ(eval("$LI(^gs(1),2)"), QByteArray("a"));
    exec("s tmp=\"^gs(\"\"k\"\")=\"\"a\"\"_$C(9)_\"\"b\"\"\" s @tmp");
    EXPECT_EQ(eval("^gs(\"k\")"), QByteArray("a\tb"));
}

TEST_F(GlobalViewerServer, MergeCopiesASubtree)
{
    exec("k ^ms,^mt s ^ms=0,^ms(1)=1,^ms(1,\"a\")=2,^ms(2,3)=4");
    exec("m ^mt(\"copy\")=^ms(1)");
    EXPECT_EQ(eval("^mt(\"copy\")"), QByteArray("1"));
    EXPECT_EQ(eval("^mt(\"copy\",\"a\")"), QByteArray("2"));
    EXPECT_EQ(eval("$D(^mt(\"copy\",2))"), QByteArray("0"));
    exec("m ^mt=^ms");
    EXPECT_EQ(eval("^mt(2,3)"), QByteArray("4"));
}

TEST_F(GlobalViewerServer, FailedNamespaceSwitchLeavesTheJobWhereItWas)
{
    exec("zn \"%SYS\"");
    EXPECT_TRUE(errorOf([&] { exec("zn \"NOWHERE\""); }).startsWith("<NAMESPACE>"));
    EXPECT_EQ(eval("$ZU(5)"), QByteArray("%SYS"));
    // An error later in the same line leaves the switch that ran before it.
    EXPECT_FALSE(errorOf([&] { exec("zn \"USER\" s x=1/0"); }).isEmpty());
    EXPECT_EQ(eval("$ZU(5)"), QByteArray("USER"));
}

TEST_F(GlobalViewerServer, BitStringOfAValue)
{
    const auto bits = [&](const QByteArray &value) {
        return eval("$LTS(##class(%Library.TLProject).GetGlobalNodeAsBitString(" + value + "))");
    };
    EXPECT_EQ(bits("$C(5)"), QByteArray("8,2,10100000"));
    EXPECT_EQ(bits("\"\""), QByteArray("0,0,"));
    EXPECT_EQ(bits("$C(0,128)"), QByteArray("16,1,0000000000000001"));
}
