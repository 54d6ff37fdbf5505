// Expressions: numbers as the server prints them, operators strictly left to right, string
// and pattern comparisons, and the intrinsic functions.

#include "lang_fixture.h"

#include "devserver/lang/number.h"
#include "listcodec/cachelist.h"

using langtest::LangFixture;

namespace {

// Runs expression text through a job on a freshly seeded temporary store and compares the
// resulting bytes, or the error text, with what is written next to it. Tables of pairs go through
// one helper that evaluates each row and reports the expression on a mismatch. Tests that need
// state first execute commands that set variables or globals, then evaluate against the same job,
// so statement order inside a test matters. Nothing carries over between tests, because the
// fixture builds a new store and job for each one.
struct ExprCase
{
    // Source text as the job receives it, after C++ escaping: "\"3abc\"+1" reaches the server as
    // "3abc"+1.
    const char *expression;
    // Compared as a NUL-terminated string, so a result that holds a zero byte cannot be expected
    // through this table.
    const char *expected;
};

class LangExpression : public LangFixture
{
protected:
    // An ObjectScript error in one row is caught and reported, and the remaining rows still run.
    // The error check is needed besides the comparison: a row that raises leaves the result empty,
    // which would match a row expecting an empty string.
    void check(const std::vector<ExprCase> &cases)
    {
        for (const ExprCase &c : cases) {
            QByteArray got;
            const QByteArray error = errorOf([&] { got = eval(c.expression); });
            EXPECT_TRUE(error.isEmpty()) << c.expression << " raised " << error.constData();
            EXPECT_EQ(got, QByteArray(c.expected)) << c.expression;
        }
    }
};

TEST_F(LangExpression, NumbersPrintInCanonicalForm)
{
    // Canonical form has no zero before the point, no trailing zeros, no plus sign and no
    // exponent. Results keep nineteen significant digits, so 2/3 ends in a rounded 7 and
    // 1.23456789012345678901 loses its last two digits. Text used as a number counts up to its
    // first non-numeric character: "3abc"+1 is 4, and "abc"+1 is 1.
    check({
        {"1/3", ".3333333333333333333"},
        {"2/3", ".6666666666666666667"},
        {"10/4", "2.5"},
        {"1/2", ".5"},
        {"-1/2", "-.5"},
        {"1E20", "100000000000000000000"},
        {"1E3", "1000"},
        {"1.5E-3", ".0015"},
        {"010", "10"},
        {"+\"010\"", "10"},
        {"\"1.50\"+0", "1.5"},
        {"\"3abc\"+1", "4"},
        {"\"abc\"+1", "1"},
        {"--\"5\"", "5"},
        {".1+.2", ".3"},
        {"10-20", "-10"},
        {"1.23456789012345678901", "1.234567890123456789"},
        {"0.0", "0"},
        {"-0", "0"},
        {"123456789*987654321", "121932631112635269"},
    });
}

TEST_F(LangExpression, NineteenDigitIntegersAreExact)
{
    // The values sit around 9223372036854775807, the largest signed 64-bit integer, where falling
    // back to floating point would lose digits. Unary minus binds before the power: -2**63 stays
    // negative because the exponent is odd, while -2**64 is (-2)**64 and comes out positive.
    // Exactly, 2**64 is 18446744073709551616; its twentieth digit is rounded away, giving ...1620.
    check({
        {"2**63", "9223372036854775808"},
        {"-2**63", "-9223372036854775808"},
        {"-(2**63)", "-9223372036854775808"},
        {"9223372036854775807+1", "9223372036854775808"},
        {"-9223372036854775807-2", "-9223372036854775809"},
        {"9223372036854775808", "9223372036854775808"},
        {"9999999999999999999", "9999999999999999999"},
        {"-9999999999999999999", "-9999999999999999999"},
        {"9999999999999999999+1", "10000000000000000000"},
        {"9999999999999999999-1", "9999999999999999998"},
        {"2**63-1", "9223372036854775807"},
        {"2**63*1", "9223372036854775808"},
        {"2**63/2", "4611686018427387904"},
        {"2**63\\3", "3074457345618258602"},
        {"2**63#10", "8"},
        {"-(2**63)#10", "2"},
        {"\"9223372036854775808\"=(2**63)", "1"},
        {"2**63>9223372036854775807", "1"},
        {"2**63<9223372036854775809", "1"},
        {"-(2**63)<-9223372036854775807", "1"},
        {".9999999999999999999", ".9999999999999999999"},
        // Twenty digits round to nineteen significant ones.
        {"2**64", "18446744073709551620"},
        {"-2**64", "18446744073709551620"},
        {"-(2**64)", "-18446744073709551620"},
        {"99999999999999999995", "100000000000000000000"},
    });
}

TEST_F(LangExpression, NineteenDigitSubscriptsCollateByValue)
{
    // Subscripts arrive as computed numbers, literals and quoted text. The quoted
    // "9223372036854775809" is in canonical form and so files as a number, while the quoted
    // "2**63" is not evaluated and stays a string.
    exec("k ^ZBig s ^ZBig(2**64)=\"\",^ZBig(2**63)=\"\",^ZBig(9223372036854775807)=\"\","
         "^ZBig(-(2**63))=\"\",^ZBig(9999999999999999999)=\"\",^ZBig(\"9223372036854775809\")=\"\","
         "^ZBig(-9223372036854775807)=\"\",^ZBig(\"2**63\")=\"\"");
    QList<QByteArray> order;
    QByteArray key;
    // Eight subscripts need nine calls, the last returning the empty string. The bound ends a walk
    // that circles instead of hanging the test.
    for (int guard = 0; guard < 20; ++guard) {
        // An empty key is sent as "", which asks $o for the first subscript.
        key = eval("$o(^ZBig(" + (key.isEmpty() ? QByteArray("\"\"") : key) + "))");
        if (key.isEmpty())
            break;
        order.append(key);
        // A string subscript has to be quoted before it goes back into source text. Sent bare,
        // 2**63 would be computed as 9223372036854775808 and the walk would jump back to that
        // number. The key is recorded first, so the list holds it without quotes.
        if (!devserver::Number::isCanonical(key))
            key = "\"" + key + "\"";
    }
    // Numbers come first, ordered by value from the negatives up, and strings follow. The 2**64
    // node appears under its rounded value.
    const QList<QByteArray> expected = {
        "-9223372036854775808", "-9223372036854775807", "9223372036854775807", "9223372036854775808",
        "9223372036854775809",  "9999999999999999999",  "18446744073709551620", "2**63",
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(eval("$d(^ZBig(\"9223372036854775808\"))"), "1");
    // The trailing .0 makes the text non-canonical, so it names a separate string subscript that
    // was never set.
    EXPECT_EQ(eval("$d(^ZBig(\"9223372036854775808.0\"))"), "0");
    exec("k ^ZBig");
}

TEST_F(LangExpression, ArithmeticOperatorsGoLeftToRight)
{
    // There is no precedence between binary operators: 1+2*3 is (1+2)*3 = 9. Integer division
    // drops the fraction towards zero, so -7\2 is -3, but the result of # takes the sign of the
    // divisor: -7#3 is -7+9 = 2 and 7#-3 is 7-9 = -2.
    check({
        {"1+2*3", "9"},
        {"2*3+1", "7"},
        {"10-2-3", "5"},
        {"2**10", "1024"},
        {"2**-1", ".5"},
        {"4**.5", "2"},
        {"7\\2", "3"},
        {"-7\\2", "-3"},
        {"7#3", "1"},
        {"-7#3", "2"},
        {"7#-3", "-2"},
        {"5.5#2", "1.5"},
        {"-(1+2)", "-3"},
        {"'0", "1"},
        {"'\"abc\"", "1"},
        {"1+2=3", "1"}, // (1+2)=3
        {"3=1+2", "2"}, // (3=1)+2
    });
}

TEST_F(LangExpression, ComparisonsAndLogic)
{
    // The operator decides how operands are read. < converts both to numbers, ] compares text, so
    // "2" follows "10", and = compares text too, so "10.0" differs from 10. The two rows with 1/0
    // prove short-circuiting, since evaluating the right side would raise <DIVIDE>.
    check({
        {"2<10", "1"},
        {"\"2\"<\"10\"", "1"},
        {"\"2\"]\"10\"", "1"}, // string follows
        {"2]]10", "0"}, // numbers collate by value
        {"\"a\"]]10", "1"}, // strings after numbers
        {"\"10\"=10", "1"},
        {"\"10.0\"=10", "0"},
        {"\"abc\"[\"b\"", "1"},
        {"\"abc\"'[\"x\"", "1"},
        {"1'=2", "1"},
        {"3'<2", "1"},
        {"2>=2", "1"},
        {"1&0", "0"},
        {"1!0", "1"},
        {"0&&(1/0)", "0"},
        {"1||(1/0)", "1"},
        {"\"ab\"_\"cd\"_1", "abcd1"},
    });
}

TEST_F(LangExpression, PatternMatch)
{
    // A pattern must cover the whole string: 1.3U accepts one to three capitals, so the fourth
    // letter of ABCD fails the match. A lone point allows any count including zero, which is why
    // .E matches the empty string. After @ the pattern is taken from the value of an expression.
    check({
        {"\"123\"?3N", "1"},
        {"\"12a\"?.N", "0"},
        {"\"ABC-12\"?1.3U1\"-\"2N", "1"},
        {"\"ABCD-12\"?1.3U1\"-\"2N", "0"},
        {"\"cd\"?1(1\"ab\",1\"cd\")", "1"},
        {"\"\"?.E", "1"},
        {"\"a1\"?1A1N", "1"},
        {"\"x\"'?1N", "1"},
        {"\"a.b\"?1L1P1L", "1"},
        {"\"ab\"?@\"2L\"", "1"},
        {"$c(9)?1C", "1"},
    });
}

TEST_F(LangExpression, StringFunctions)
{
    // $f returns the position after the match: the first c in abcabc is at 3, giving 4, and a
    // search from 4 finds the one at 6, giving 7. $zhex depends on the type of its argument, not
    // its look: the number 10 becomes A, while the string "1"_"0" is read as hexadecimal and gives
    // 16. Results of $e and _ must therefore remain strings. In $tr, b has no counterpart and is
    // dropped.
    check({
        {"$p(\"a^b^c\",\"^\",2)", "b"},
        {"$p(\"a^b^c\",\"^\",2,3)", "b^c"},
        {"$p(\"a^b^c\",\"^\",5)", ""},
        {"$p(\"a::b\",\"::\",2)", "b"},
        {"$e(\"hello\",2,3)", "el"},
        {"$e(\"hello\")", "h"},
        {"$e(\"hello\",4,99)", "lo"},
        {"$l(\"a,b,c\",\",\")", "3"},
        {"$l(\"abc\")", "3"},
        {"$l(\"\",\",\")", "1"},
        {"$f(\"abcabc\",\"c\")", "4"},
        {"$f(\"abcabc\",\"c\",4)", "7"},
        {"$f(\"abc\",\"x\")", "0"},
        {"$a(\"A\")", "65"},
        {"$a(\"\")", "-1"},
        {"$c(72,105)", "Hi"},
        {"$j(3.14159,8,2)", "    3.14"},
        {"$j(.5,0,2)", "0.50"},
        {"$j(\"ab\",4)", "  ab"},
        {"$tr(\"abc\",\"ab\",\"A\")", "Ac"},
        {"$re(\"abc\")", "cba"},
        {"$s(0:\"a\",1:\"b\")", "b"},
        {"$case(2,1:\"a\",2:\"b\",:\"z\")", "b"},
        {"$case(5,1:\"a\",:\"z\")", "z"},
        {"$zabs(-2.5)", "2.5"},
        {"$zcvt(\"abc\",\"U\")", "ABC"},
        {"$zconvert(\"ABC\",\"l\")", "abc"},
        {"$zcvt(\"hello world\",\"W\")", "Hello World"},
        {"$zhex(255)", "FF"},
        {"$zhex(\"FF\")", "255"},
        {"$zhex($e(\"x10\",2,3))", "16"},
        {"$zhex(\"1\"_\"0\")", "16"},
        {"$zhex(10)", "A"},
        {"$zstrip(\"  a b  \",\"<>W\")", "a b"},
        {"$zstrip(\"a1b2\",\"*N\")", "ab"},
        {"$fn(1234567.891,\",\",2)", "1,234,567.89"},
        {"$fn(-1234.5,\",P\",1)", "(1,234.5)"},
        {"$j(-.456,6,2)", " -0.46"},
        {"$number(\"12.5\")", "12.5"},
        {"$number(\"12x\")", ""},
        {"$isvalidnum(\"1E3\")", "1"},
    });
}

TEST_F(LangExpression, DateAndTimeFunctions)
{
    // Day 0 is 12/31/1840 and times are seconds since midnight, so 3661 is 3600+60+1, or 01:01:01.
    // In the last two rows the run of commas reaches the ninth argument, the value returned
    // instead of raising an error.
    check({
        {"$zd(58074,3)", "2000-01-01"},
        {"$zd(0)", "12/31/1840"},
        {"$zd(58074)", "01/01/2000"},
        {"$zdh(\"2000-01-01\",3)", "58074"},
        {"$zdh(\"01/01/2000\")", "58074"},
        {"$zdt(\"58074,3661\",3)", "2000-01-01 01:01:01"},
        {"$zdatetime(\"58074,43200\",3,1)", "2000-01-01 12:00:00"},
        {"$zdth(\"2000-01-01 01:01:01\",3)", "58074,3661"},
        {"$zdatetimeh(\"2000-01-01 12:00\",3)", "58074,43200"},
        {"$zth(\"01:01:01\")", "3661"},
        {"$ztimeh(\"12:00PM\")", "43200"},
        {"$zt(3661)", "01:01:01"},
        {"$zt(3661,2)", "01:01"},
        {"$zd(-5,3,,,,,,,\"bad\")", "bad"},
        {"$zdh(\"nonsense\",3,,,,,,,\"bad\")", "bad"},
    });
    // $H is "days,seconds" for today
    const QByteArray h = eval("$h");
    const QList<QByteArray> parts = h.split(',');
    // Fatal on failure, because both parts are indexed below.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_GT(parts[0].toInt(), 66000);
    EXPECT_LT(parts[1].toInt(), 86400);
    // Unary plus reads $h as a number up to the comma, which leaves the day count.
    EXPECT_EQ(eval("$zd(+$h,3)"), QDate::currentDate().toString("yyyy-MM-dd").toLatin1());
}

TEST_F(LangExpression, ListFunctions)
{
    // An omitted element keeps its position but has no value, so $ld gives 0 and $lg its default.
    // $lg past the end gives an empty string, where $li raises <NULL VALUE>. $li with a range
    // returns a list, hence the $lts around it. $c(9,1) is no list, as its first byte claims nine
    // bytes and there are two.
    check({
        {"$ll($lb(1,2,\"x\"))", "3"},
        {"$lg($lb(1,,3),2,\"d\")", "d"},
        {"$lg($lb(1,,3),3)", "3"},
        {"$lg($lb(1),5)", ""},
        {"$li($lb(\"a\",\"b\"),2)", "b"},
        {"$li($lb(\"a\",\"b\"),-1)", "b"},
        {"$ld($lb(1,,3),2)", "0"},
        {"$ld($lb(1,,3),3)", "1"},
        {"$lf($lb(\"a\",\"b\"),\"b\")", "2"},
        {"$lf($lb(\"a\",\"b\"),\"c\")", "0"},
        {"$ls($lb(1,\"a\"),$lb(1,\"a\"))", "1"},
        {"$ls($lb(1,\"a\"),$lb(1,\"b\"))", "0"},
        {"$lts($lb(1,2.5,\"x\"))", "1,2.5,x"},
        {"$lts($li($lb(1,2,3,4),2,3))", "2,3"},
        {"$ll($lfs(\"a,b,c\"))", "3"},
        {"$lv($c(9,1))", "0"},
        {"$ll(\"\")", "0"},
        {"$lg($lb(1.5))+1", "2.5"},
        {"$li($lb(-1.25))", "-1.25"},
        {"$li($lb(12345678901234))", "12345678901234"},
        {"$li($lb(1E20))", "100000000000000000000"},
    });
}

// The studio's list codec must read what $LISTBUILD makes: integers as integers, decimals as
// decimals and text as text.
TEST_F(LangExpression, ListBuildMatchesTheStudiosCodec)
{
    // Each element starts with its total length and a type byte: 01 for text, 04 for non-negative
    // and 05 for negative integers. Integer bytes are low first with redundant high ones left out,
    // so 300 is 04 04 2C 01, and 0 and -1 need no data bytes.
    const QByteArray list = eval("$lb(\"ab\",5,-2,0,-1,300,1.5,-1.5,\"\",,\"007\")");
    // The integer and string elements have one encoding only.
    EXPECT_TRUE(list.startsWith(QByteArray::fromHex("040161620304050305FE020402050404"
                                                    "2C01")))
        << list.toHex().constData();
    TCacheList decoded(list);
    ASSERT_EQ(decoded.Count(), 11);
    // The empty string and the omitted element both read as empty here, and "007" keeps its zeros
    // because it was stored as text.
    const char *expected[] = {"ab", "5", "-2", "0", "-1", "300", "1.5", "-1.5", "", "", "007"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(decoded.Item(i + 1), QByteArray(expected[i])) << "element " << i + 1;
    // The studio's own encoding of the same values reads back the same on the server.
    const QByteArray studio = TCacheList::Build(
        {TListValue("ab"), TListValue(5), TListValue(-2), TListValue(1.5), TListValue(-1.5), TListValue()});
    // The list holds control bytes that cannot be typed into a line of code, so it is sent as
    // $c(4,1,97,98,...).
    exec("s studio=" + QByteArray("$c(") + [&] {
        QByteArray codes;
        // Without the unsigned cast, a byte such as FE could be written as -2 instead of 254 where
        // char is signed.
        for (char c : studio)
            codes += (codes.isEmpty() ? "" : ",") + QByteArray::number(uchar(c));
        return codes;
    }() + ")");
    // The trailing separator comes from the sixth element, which exists but has no value, as the
    // next check confirms.
    EXPECT_EQ(eval("$lts(studio,\"|\")"), QByteArray("ab|5|-2|1.5|-1.5|"));
    EXPECT_EQ(eval("$ld(studio,6)"), QByteArray("0"));
    EXPECT_EQ(eval("$lg(studio,4)*2"), QByteArray("3"));
}

TEST_F(LangExpression, ErrorsNameTheirCause)
{
    struct ErrorCase
    {
        const char *expression;
        const char *prefix;
        // Left empty where the ending is not checked, since every text ends with an empty string.
        const char *suffix;
    };
    const std::vector<ErrorCase> cases = {
        {"x", "<UNDEFINED>", " *x"},
        {"y(1,\"a\")", "<UNDEFINED>", " *y(1,\"a\")"},
        {"^nope(2)", "<UNDEFINED>", " *^nope(2)"},
        {"1/0", "<DIVIDE>", ""},
        {"5#0", "<DIVIDE>", ""},
        {"$zz(1)", "<FUNCTION>", ""},
        // argument counts are checked when the code is parsed
        {"$p(\"a\")", "<SYNTAX>", ""},
        {"$p(,\",\")", "<SYNTAX>", ""},
        {"$e(1,1,1,1)", "<SYNTAX>", ""},
        {"$zdt()", "<SYNTAX>", ""},
        {"1+", "<SYNTAX>", ""},
        {"\"abc", "<SYNTAX>", ""},
        {"$li($lb(1),2)", "<NULL VALUE>", ""},
        {"$li(\"garbage\",1)", "<LIST>", ""},
        {"$s(0:1)", "<SELECT>", ""},
        {"$zobjref(999)", "<INVALID OREF>", ""},
        {"##class(No.Such).%New()", "<CLASS DOES NOT EXIST>", " *No.Such"},
        {"$system.Status.Nope()", "<METHOD DOES NOT EXIST>", " *Nope,%SYSTEM.Status"},
        {"$$nolabel^NOSUCH()", "<NOROUTINE>", " *NOSUCH"},
        {"^|\"NOWHERE\"|g", "<NAMESPACE>", ""},
    };
    for (const ErrorCase &c : cases) {
        // When nothing is raised the text is empty and the prefix check fails, so a missing error
        // is also caught.
        const QByteArray error = errorOf([&] { eval(c.expression); });
        EXPECT_TRUE(error.startsWith(c.prefix)) << c.expression << " -> " << error.constData();
        EXPECT_TRUE(error.endsWith(c.suffix)) << c.expression << " -> " << error.constData();
    }
    // $ze keeps the latest error, so this depends on the <NAMESPACE> case staying last in the
    // table.
    EXPECT_TRUE(eval("$ze").startsWith("<NAMESPACE>"));
    // A line with a wrong count never runs, not even its first command.
    EXPECT_TRUE(errorOf([&] { exec("s ran=1 w $l()"); }).startsWith("<SYNTAX>"));
    EXPECT_EQ(eval("$d(ran)"), QByteArray("0"));
    // Any number of arguments where the function takes them, abbreviations as full names.
    EXPECT_EQ(eval("$lb()_$c()_$C(65,66)_$CHAR(67)_$char(68)"), QByteArray("ABCD"));
}

// The form the XData editor sends to carry a file's bytes: blanks after '=' and inside the
// parentheses.
TEST_F(LangExpression, Base64WithBlanksAsTheXDataEditorSendsIt)
{
    exec("  s tmp= $system.Encryption.Base64Encode( $c(0,1,2,255,65) ) ");
    EXPECT_EQ(eval("tmp"), QByteArray("AAEC/0E="));
    // The expected bytes start with a zero, so the length 5 is given explicitly. The literal is
    // split before A, which would otherwise be read as another digit of the hexadecimal escape.
    EXPECT_EQ(eval("$system.Encryption.Base64Decode( \"AAEC/0E=\" )"),
              QByteArray("\0\1\2\xff"
                         "A",
                         5));
    exec("w $system.Encryption.Base64Decode(\"aGk=\")");
    // Terminal output accumulates over a test; this is the first write in it.
    EXPECT_EQ(out.terminal, QByteArray("hi"));
}

TEST_F(LangExpression, SpecialVariables)
{
    // The job number and the USER namespace below come from how the fixture creates the job.
    EXPECT_EQ(eval("$j"), QByteArray("1"));
    EXPECT_EQ(eval("$zu(5)"), QByteArray("USER"));
    EXPECT_EQ(eval("$znspace"), QByteArray("USER"));
    EXPECT_EQ(eval("$p($zv,\" \",4)"), env.serverVersion);
    // The pattern asks for five digits, a comma, one to five digits, a point and exactly three
    // decimals.
    EXPECT_EQ(eval("$zts?5N1\",\"1.5N1\".\"3N"), QByteArray("1"));
    // $t holds the outcome of the latest if, so one has to run first.
    exec("i 1");
    EXPECT_EQ(eval("$t"), QByteArray("1"));
    exec("s ^zr(1)=2");
    EXPECT_EQ(eval("$zr"), QByteArray("^zr(1)"));
    EXPECT_EQ(eval("$zh>0"), QByteArray("1"));
}

} // namespace

TEST_F(LangExpression, ConvertTranslatesBetweenUtf8AndTheServerCodePage)
{
    // "Привет" in UTF-8 and in windows-1251, the code page the studio and the server share.
    const QByteArray utf8 = QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82").toUtf8();
    // Six letters take one byte each here and two each in UTF-8, so a conversion that did nothing
    // would be noticed.
    const QByteArray cp1251("\xCF\xF0\xE8\xE2\xE5\xF2");
    // The bytes are set directly as variables, which keeps them out of the source text the job
    // parses.
    job->setVariable("u", utf8, out);
    job->setVariable("w", cp1251, out);
    EXPECT_EQ(eval("$ZCVT(u,\"I\",\"UTF8\")"), cp1251);
    EXPECT_EQ(eval("$ZCVT(w,\"O\",\"UTF8\")"), utf8);
    EXPECT_EQ(eval("$ZCVT($ZCVT(w,\"O\",\"UTF8\"),\"I\",\"UTF8\")"), cp1251);
    // Decoding makes a single pass: &amp;amp; becomes &amp; and is not reduced further to a bare
    // ampersand.
    check({
        {"$ZCVT(\"a<b & \"\"c\"\"\",\"O\",\"HTML\")", "a&lt;b &amp; &quot;c&quot;"},
        {"$ZCVT(\"&lt;x&gt; &amp;amp;\",\"I\",\"HTML\")", "<x> &amp;"},
        {"$ZCVT(\"abc\",\"U\")", "ABC"},
    });
}
