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
        putRoutine("MATH",
                   {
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
        {"$$nope^MATH()", "<NOLINE>"},    {"$$add^NOPE(1)", "<NOROUTINE>"}, {"$$add^MATH(1,2,3)", "<PARAMETER>"},
        {"$$add^MATH(1)", "<UNDEFINED>"}, {"$$noval^MATH()", "<COMMAND>"},  {"$$deep^MATH(1)", "<FRAMESTACK>"},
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

// Call depth and expression nesting draw on one budget: each level of a deep recursion may
// nest its expression as deeply as the parser allows, and the request still ends in an error
// instead of exhausting the thread's stack.
TEST_F(LangRoutine, NestingInsideDeepRecursionEndsInFrameStack)
{
    const QByteArray minus(100, '-');
    putRoutine("NEST", {"r(n) q:n<1 0 q " + minus + "$$r(n-1)", "x(n) q:n<1 0 x \"s y=" + minus + "$$x(n-1)\" q y"});
    for (const char *expression : {"$$r^NEST(299)", "$$x^NEST(140)"})
        EXPECT_TRUE(errorOf([&] { eval(expression); }).startsWith("<FRAMESTACK>")) << expression;
    // Shallow calls with the same nesting still answer.
    EXPECT_EQ(eval("$$r^NEST(10)"), QByteArray("0"));
    EXPECT_EQ(eval("$$x^NEST(10)"), QByteArray("0"));
}

// A line count far above the lines stored costs nothing: only stored lines are read, and the
// lines between and after them are empty.
TEST_F(LangRoutine, LineCountAboveTheStoredLinesIsCheap)
{
    using devserver::collation::encode;
    store->set("USER", "ROUTINE", encode({"HUGE", "0", "0"}), "2000000000");
    store->set("USER", "ROUTINE", encode({"HUGE", "0", "1"}), "HUGE s ^ran=1");
    store->set("USER", "ROUTINE", encode({"HUGE", "0", "5"}), "f() q \"five\"");
    store->set("USER", "ROUTINE", encode({"HUGE", "0", "1000000"}), "far() q \"far\"");
    store->set("USER", "ROUTINE", encode({"HUGE", "0", "3000000000"}), "past() q \"past\"");
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"$$f^HUGE()", "five"}, {"$$far^HUGE()", "far"},      {"$t(+5^HUGE)", "f() q \"five\""},
        {"$t(f+1^HUGE)", ""},   {"$t(+1999999999^HUGE)", ""},
    };
    for (const auto &[expression, expected] : cases)
        EXPECT_EQ(eval(expression), QByteArray(expected)) << expression;
    // Running from the top passes the empty lines and ends at the last one.
    exec("d ^HUGE");
    EXPECT_EQ(eval("^ran"), QByteArray("1"));
    // A line past the count does not belong to the routine.
    EXPECT_TRUE(errorOf([&] { eval("$$past^HUGE()"); }).startsWith("<NOLINE>"));
    // Its compile reads the stored lines only and reports them by their numbers.
    store->set("USER", "ROUTINE", encode({"HUGE", "0", "7"}), " s (=1");
    exec("s sc=##class(%Routine).%New(\"HUGE.INT\").Compile(.out,.err)");
    EXPECT_EQ(eval("err(0)"), QByteArray("1"));
    EXPECT_TRUE(eval("err(1)").startsWith("HUGE.INT(7) : ")) << eval("err(1)").constData();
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
