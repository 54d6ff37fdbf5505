// Routines kept in the routine globals: labels, formal parameters, by-reference arguments,
// extrinsic functions, NEW scoping, GOTO, dot blocks and the parsed-routine cache.

#include "lang_fixture.h"

using langtest::LangFixture;

namespace {

class LangRoutine : public LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        putRoutine("MATH", {
                               "MATH ; helpers",
                               "add(a,b) q a+b",
                               "inc(x) s x=x+1 q",
                               "swap(a,b) n t s t=a,a=b,b=t q",
                               "scope() n keep s keep=\"inner\",leak=1 q",
                               "fact(n) q:n<2 1 q n*$$fact(n-1)",
                               "opt(a,b) q $g(a,\"A\")_$g(b,\"B\")",
                               "loop(n) s r=\"\"",
                               " f i=1:1:n s r=r_i",
                               " q r",
                               "jump() s j=1 g there",
                               " s j=2",
                               "there s j=j_\"t\" q j",
                               "dots() s d=0",
                               " i 1 d",
                               " . s d=d+1",
                               " . i 1 d",
                               " . . s d=d+10",
                               " s d=d+100 q d",
                               "braces(x) if x>1 {",
                               "   s r=\"big\"",
                               " } else {",
                               "   s r=\"small\"",
                               " }",
                               " q r",
                               "test() i 0",
                               " q $t",
                               "noval() q",
                               "setit(x) s x=\"set\" q",
                               "deep(n) q $$deep(n+1)",
                           });
        putRoutine("%ZLIB", {"%ZLIB ;", "hello() q \"hello from %SYS\""}, "%SYS");
    }
};

TEST_F(LangRoutine, CallsAndParameters)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"$$add^MATH(2,3)", "5"},
        {"$$fact^MATH(10)", "3628800"},
        {"$$opt^MATH(,\"y\")", "Ay"},
        {"$$opt^MATH()", "AB"},
        {"$$loop^MATH(4)", "1234"},
        {"$$jump^MATH()", "1t"},
        {"$$dots^MATH()", "111"},
        {"$$braces^MATH(5)", "big"},
        {"$$braces^MATH(0)", "small"},
        {"$$hello^%ZLIB()", "hello from %SYS"},
        {"$t(add^MATH)", "add(a,b) q a+b"},
        {"$t(+3^MATH)", "inc(x) s x=x+1 q"},
        {"$p($$GetVersion^%apiOBJ(),\" \",4)", "5.0"},
    };
    for (const auto &entry : cases) {
        const char *expression = entry.first;
        const char *expected = entry.second;
        QByteArray got;
        const QByteArray error = errorOf([&] { got = eval(expression); });
        EXPECT_TRUE(error.isEmpty()) << expression << " raised " << error.constData();
        EXPECT_EQ(got, QByteArray(expected)) << expression;
    }
}

TEST_F(LangRoutine, ByReferenceAndNewScoping)
{
    exec("s v=1 d inc^MATH(.v)");
    EXPECT_EQ(eval("v"), QByteArray("2"));
    exec("s p=\"x\",q=\"y\" d swap^MATH(.p,.q)");
    EXPECT_EQ(eval("p_q"), QByteArray("yx"));
    EXPECT_EQ(eval("$d(t)"), QByteArray("0")); // NEW t inside swap is gone
    exec("s keep=\"outer\" d scope^MATH()");
    EXPECT_EQ(eval("keep"), QByteArray("outer"));
    EXPECT_EQ(eval("leak"), QByteArray("1"));
    exec("k u d setit^MATH(.u)"); // by reference to an undefined variable
    EXPECT_EQ(eval("u"), QByteArray("set"));
    EXPECT_TRUE(errorOf([&] { exec("k u d inc^MATH(.u)"); }).startsWith("<UNDEFINED>inc^MATH *x"));
    // A formal parameter hides the caller's variable of the same name only during the call.
    exec("s a=\"mine\" s r=$$add^MATH(1,2)");
    EXPECT_EQ(eval("a_r"), QByteArray("mine3"));
    // An extrinsic call keeps the caller's $T.
    exec("i 1 s r=$$test^MATH()");
    EXPECT_EQ(eval("r_$t"), QByteArray("01"));
}

TEST_F(LangRoutine, CallErrors)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"$$nope^MATH()", "<NOLINE>"},
        {"$$add^NOPE(1)", "<NOROUTINE>"},
        {"$$add^MATH(1,2,3)", "<PARAMETER>"},
        {"$$add^MATH(1)", "<UNDEFINED>"},
        {"$$noval^MATH()", "<COMMAND>"},
        {"$$deep^MATH(1)", "<FRAMESTACK>"},
    };
    for (const auto &entry : cases) {
        const char *expression = entry.first;
        const char *prefix = entry.second;
        const QByteArray error = errorOf([&] { eval(expression); });
        EXPECT_TRUE(error.startsWith(prefix)) << expression << " -> " << error.constData();
    }
    // The location names the routine line where the error happened.
    EXPECT_EQ(errorOf([&] { eval("$$add^MATH(1)"); }), QByteArray("<UNDEFINED>add^MATH *b"));
}

TEST_F(LangRoutine, ChangedRoutineIsParsedAgain)
{
    putRoutine("VER", {"v() q 1"});
    EXPECT_EQ(eval("$$v^VER()"), QByteArray("1"));
    putRoutine("VER", {"v() q 2"});
    EXPECT_EQ(eval("$$v^VER()"), QByteArray("2"));
    // Through ObjectScript too, as a routine editor saves.
    exec("s ^ROUTINE(\"VER\",0,1)=\"v() q 3\"");
    EXPECT_EQ(eval("$$v^VER()"), QByteArray("3"));
}

TEST_F(LangRoutine, DoWithArgumentsAndIndirection)
{
    exec("s x=\"inc^MATH(.c)\",c=5 d @x");
    EXPECT_EQ(eval("c"), QByteArray("6"));
    exec("d inc^MATH(.c):c>100,inc^MATH(.c):c<100");
    EXPECT_EQ(eval("c"), QByteArray("7"));
}

} // namespace
