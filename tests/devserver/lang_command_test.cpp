// Commands: each case runs command lines in a fresh job and reads expressions back.

#include "lang_fixture.h"

using langtest::LangFixture;

namespace {

// One row of a table-driven test: the lines run one after another in the same job, then each
// expression is evaluated and its result compared as text. Locals and $T carry over from line to
// line, which lets a row set up state in one request and test it in the next.
struct CommandCase
{
    const char *name;
    std::vector<const char *> lines; // x requests, in order
    std::vector<std::pair<const char *, const char *>> reads; // expression -> expected value
};

class LangCommand : public LangFixture
{
protected:
    // Replaces the job for each case but keeps env, so globals outlive a case. That is why the
    // cases that store globals kill them first. Failures are reported with the name of the case
    // and do not stop the remaining ones.
    void run(const std::vector<CommandCase> &cases)
    {
        for (const CommandCase &c : cases) {
            job = std::make_unique<devserver::Job>(env, 1, "USER"); // fresh locals and $T
            for (const char *line : c.lines) {
                const QByteArray error = errorOf([&] { exec(line); });
                EXPECT_TRUE(error.isEmpty()) << c.name << ": " << line << " raised " << error.constData();
            }
            for (const auto &entry : c.reads) {
                const char *expression = entry.first;
                const char *expected = entry.second;
                // Declared outside the lambda so that the comparison below still has a value, an
                // empty one, when the expression raises an error.
                QByteArray got;
                const QByteArray error = errorOf([&] { got = eval(expression); });
                EXPECT_TRUE(error.isEmpty()) << c.name << ": " << expression << " raised " << error.constData();
                EXPECT_EQ(got, QByteArray(expected)) << c.name << ": " << expression;
            }
        }
    }
};

// $DATA answers 0 for nothing, 1 for a value only, 10 for descendants only and 11 for both. After
// "s a(1)=1,a(1,2)=2,a=0" both a and a(1) give 11, while a(1,2) gives 1. KILL takes a node with
// its subtree; ZKILL takes the value alone, so g(1) drops from 11 to 10.
TEST_F(LangCommand, SetKillAndData)
{
    // Setting a piece or list element past the end fills the gap: piece 4 of "a^b" gives "a^b^^d",
    // and element 4 of a two-element list leaves element 3 empty.
    run({
        {"several targets", {"s (a,b)=5,c=a+b"}, {{"c", "10"}, {"a", "5"}}},
        {"set piece", {"s x=\"a^b\",$p(x,\"^\",4)=\"d\""}, {{"x", "a^b^^d"}}},
        {"set piece of undefined", {"s $p(y,\",\",2)=1"}, {{"y", ",1"}}},
        {"set extract", {"s x=\"abc\",$e(x,2)=\"ZZ\""}, {{"x", "aZZc"}}},
        {"set list element", {"s x=$lb(1,2),$li(x,2)=\"b\",$li(x,4)=4"}, {{"$lts(x)", "1,b,,4"}}},
        {"data states",
         {"s a(1)=1,a(1,2)=2,a=0"},
         {{"$d(a)", "11"}, {"$d(a(1))", "11"}, {"$d(a(2))", "0"}, {"$d(a(1,2))", "1"}, {"$d(zz)", "0"}}},
        {"kill subtree", {"s a(1)=1,a(1,2)=2,a(2)=3", "k a(1)"}, {{"$d(a(1,2))", "0"}, {"$d(a)", "10"}, {"a(2)", "3"}}},
        {"kill exclusive", {"s a=1,b=2,c=3", "k (a,c)"}, {{"$d(a)+$d(b)+$d(c)", "2"}}},
        {"zkill keeps descendants", {"s g(1)=1,g(1,1)=2", "zk g(1)"}, {{"$d(g(1))", "10"}}},
        {"global subtree", {"k ^t s ^t(1)=1,^t(1,\"x\")=2,^t(2)=3", "k ^t(1)"}, {{"$d(^t)", "10"}, {"$d(^t(1))", "0"}}},
        {"increment", {"k ^cnt s a=$i(^cnt),b=$i(^cnt,10)"}, {{"a", "1"}, {"b", "11"}, {"$i(n)", "1"}}},
        {"get with default", {"s x(1)=5"}, {{"$g(x(1))", "5"}, {"$g(x(2),\"d\")", "d"}, {"$g(nope)", ""}}},
        {"data copies the value", {"s v=7", "s d=$d(v,w)"}, {{"w", "7"}}},
        {"a blank after a set's comma", {"s a=1, b=2"}, {{"a+b", "3"}}},
        {"node of a multidimensional property",
         {"s o=##class(%Exception.SystemException).%New(\"<X>\")", "s o.Data(\"Label1\")=3,o.Data(2,\"b\")=4"},
         {{"o.Data(\"Label1\")", "3"}, {"o.Data(2,\"b\")", "4"}, {"o.Data(2)", ""}, {"o.Name", "<X>"}}},
    });
}

// Numeric subscripts come first in numeric order, then strings. "10 " with its trailing blank is a
// string, so it follows 10 and precedes "x". An empty subscript starts the walk, and an empty
// answer ends it, in both directions.
TEST_F(LangCommand, OrderQueryAndName)
{
    // $QUERY goes down before it goes sideways: a(1), a(1,"b"), a(2). With -1 it retraces the same
    // path, so from a(2) it returns to a(1,"b") and not to a(1).
    run({
        {"order of mixed subscripts",
         {"s a(10)=\"\",a(2)=\"\",a(\"x\")=\"\",a(-1.5)=\"\",a(\"10 \")=\"\"",
          "s k=\"\",o=\"\" f  s k=$o(a(k)) q:k=\"\"  s o=o_k_\"|\"",
          "s k=\"\",r=\"\" f  s k=$o(a(k),-1) q:k=\"\"  s r=r_k_\"|\""},
         {{"o", "-1.5|2|10|10 |x|"}, {"r", "x|10 |10|2|-1.5|"}, {"$o(a(2))", "10"}, {"$o(a(\"x\"))", ""}}},
        {"order with target", {"s a(1)=\"one\",a(2)=\"two\"", "s k=$o(a(1),1,v)"}, {{"k", "2"}, {"v", "two"}}},
        {"query walks depth first",
         {"s a(1)=1,a(1,\"b\")=2,a(2)=3"},
         {{"$q(a)", "a(1)"},
          {"$q(a(1))", "a(1,\"b\")"},
          {"$q(a(1,\"b\"))", "a(2)"},
          {"$q(a(2))", ""},
          {"$q(a(2),-1)", "a(1,\"b\")"}}},
        {"global order",
         {"k ^o s ^o(\"b\")=1,^o(3)=1,^o(\"a\",1)=1"},
         {{"$o(^o(\"\"))", "3"}, {"$o(^o(3))", "a"}, {"$o(^o(\"\"),-1)", "b"}, {"$q(^o(3))", "^o(\"a\",1)"}}},
        {"name",
         {"s i=2"},
         {{"$na(^g(1,\"x\",i))", "^g(1,\"x\",2)"},
          {"$na(x(1,2),1)", "x(1)"},
          {"$ql(\"^a(1,2)\")", "2"},
          {"$qs(\"^a(1,\"\"x\"\")\",2)", "x"}}},
    });
}

// The cases pin down which code a command governs. A line IF that fails skips the rest of its line
// and leaves $T at 0, which ELSE reads in the following request. A QUIT inside XECUTE ends only
// the executed string, and code after a closing brace goes on as usual.
TEST_F(LangCommand, ControlFlow)
{
    // "i=1:2:5,10,"x"" runs through 1, 3, 5, then 10, then x, giving "13510x". A range leaves its
    // variable at the last value used, so i is 10 after 1:1:10. DO WHILE tests after the body, so
    // n goes from 10 to 11 although 10 is not below 5.
    run({
        {"for range", {"s t=0 f i=1:1:10 s t=t+i"}, {{"t", "55"}, {"i", "10"}}},
        {"for downwards", {"s l=\"\" f i=3:-1:1 s l=l_i"}, {{"l", "321"}}},
        {"for values and ranges", {"s l=\"\" f i=1:2:5,10,\"x\" s l=l_i"}, {{"l", "13510x"}}},
        {"for without end stops at quit", {"s n=0 f i=1:1 s n=n+1 q:i=4"}, {{"n", "4"}}},
        {"argumentless for", {"s n=0 f  s n=n+1 q:n>4"}, {{"n", "5"}}},
        {"for with braces", {"s n=0 for { s n=n+1 quit:n=3 }"}, {{"n", "3"}}},
        {"the line goes on after a for block", {"s n=0 for { s n=n+1 quit:n=3 } s m=n*2"}, {{"m", "6"}}},
        {"nested for braces", {"s c=0 for i=1:1:3 { for j=1:1:3 { continue:j=2  s c=c+1 } }"}, {{"c", "6"}}},
        {"if line scope", {"s r=0 i 0 s r=1", "e  s r=2"}, {{"r", "2"}, {"$t", "0"}}},
        {"if true sets test", {"i 1,1 s r=1", "e  s r=2"}, {{"r", "1"}, {"$t", "1"}}},
        {"if braces", {"if 0 { s r=1 } elseif 1 { s r=2 } else { s r=3 }"}, {{"r", "2"}}},
        {"if braces else", {"if 0 { s r=1 } else { s r=3 } s after=1"}, {{"r", "3"}, {"after", "1"}}},
        {"post-conditions", {"s:0 a=1 s:1 b=1 s c=$d(a)"}, {{"c", "0"}, {"b", "1"}}},
        {"while", {"s n=0 while n<5 { s n=n+1 }"}, {{"n", "5"}}},
        {"do while", {"s n=10 do { s n=n+1 } while n<5"}, {{"n", "11"}}},
        {"xecute", {"x \"s y=1+1\",\"s z=y*3\""}, {{"y", "2"}, {"z", "6"}}},
        {"xecute quit ends only the xecute", {"x \"s a=1 q  s a=2\" s b=1"}, {{"a", "1"}, {"b", "1"}}},
        {"multi-line code", {"s a=1\r\ns b=a+1"}, {{"b", "2"}}},
        {"try catch", {"try { s x=1/0 } catch e { s n=e.Name }"}, {{"n", "<DIVIDE>"}, {"$d(x)", "0"}}},
        {"comments", {"s a=1 ; s a=2", "s b=1 // s b=2"}, {{"a", "1"}, {"b", "1"}}},
    });
}

// The text behind @ can stand for a name, a list of SET or KILL arguments, or an expression. In
// @g@(1,2) the subscripts are added to the name held in g, so "^ind" becomes ^ind(1,2).
TEST_F(LangCommand, IndirectionAndMerge)
{
    // MERGE moves the subtree to the new root: with a(1) as source and b(5) as target, a(1,2)
    // lands on b(5,2), and b(5,1) stays undefined.
    run({
        {"name indirection", {"s n=\"a\",@n=5"}, {{"a", "5"}, {"@n", "5"}}},
        {"subscript indirection",
         {"s g=\"^ind\" k @g s @g@(1)=3,@g@(1,2)=4"},
         {{"^ind(1)", "3"}, {"$d(@g@(1))", "11"}}},
        {"argument indirection", {"s cmd=\"z=7,w=8\" s @cmd"}, {{"z", "7"}, {"w", "8"}}},
        {"expression indirection", {"s e=\"1+2\""}, {{"@e", "3"}}},
        {"kill indirection", {"s a=1,b=2,k=\"a,b\" k @k"}, {{"$d(a)+$d(b)", "0"}}},
        {"merge local", {"s a(1)=1,a(1,2)=2 m b(5)=a(1)"}, {{"b(5)", "1"}, {"b(5,2)", "2"}, {"$d(b(5,1))", "0"}}},
        {"merge to and from globals",
         {"k ^m s a(1)=\"x\",a(2,3)=\"y\" m ^m(\"c\")=a", "m c=^m(\"c\")"},
         {{"^m(\"c\",2,3)", "y"}, {"c(1)", "x"}}},
        {"namespace", {"zn \"%SYS\" s n=$znspace zn \"USER\""}, {{"n", "%SYS"}, {"$zu(5)", "USER"}}},
    });
}

TEST_F(LangCommand, WriteFormatsAndTracksTheCursor)
{
    // The "!" sends CR LF, returns $X to 0 and raises $Y. After "c" the column is 1, so ?5 adds
    // four blanks; "d" and the character 65 then bring $X to 6.
    exec("w \"ab\",!,\"c\",?5,\"d\",*65");
    EXPECT_EQ(out.terminal, QByteArray("ab\r\nc    dA"));
    EXPECT_EQ(eval("$x"), QByteArray("6"));
    EXPECT_EQ(eval("$y"), QByteArray("1"));
    // Output gathers in the same buffer across requests, so it is emptied before each new
    // comparison.
    out.terminal.clear();
    // Numbers print in canonical form: no zero before the point and no exponent for 1E3.
    exec("w 1/2,\" \",-1/4,\" \",1E3");
    EXPECT_EQ(out.terminal, QByteArray(".5 -.25 1000"));
    out.terminal.clear();
    // Strings are quoted in both subscripts and values, numbers are not, and the nodes come in
    // subscript order.
    exec("s a(1)=\"x\",a(\"k\")=2 zw a");
    EXPECT_EQ(out.terminal, QByteArray("a(1)=\"x\"\r\na(\"k\")=2\r\n"));
}

TEST_F(LangCommand, NewAtRequestLevelLastsUntilTheNextNew)
{
    // The studio runs "n cspage", then uses cspage in later requests.
    exec("s cspage=1");
    exec("n cspage");
    // The NEW must outlast the request that ran it. If it were undone at the end of that request,
    // the earlier value 1 would be back and $DATA would give 1.
    EXPECT_EQ(eval("$d(cspage)"), QByteArray("0"));
    exec("s cspage=2");
    EXPECT_EQ(eval("cspage"), QByteArray("2"));
}

TEST_F(LangCommand, ErrorsOfCommands)
{
    // Only the start of the error text is compared, so details after the bracketed name may vary.
    struct ErrorCase
    {
        const char *line;
        const char *prefix;
    };
    const std::vector<ErrorCase> cases = {
        {"s a(\"\")=1", "<SUBSCRIPT>"},
        {"s =1", "<SYNTAX>"},
        {"zz 1", "<SYNTAX>"},
        {"s x=1 s y=x+nothere", "<UNDEFINED>"},
        {"zn \"NOWHERE\"", "<NAMESPACE>"},
        {"d nolabel", "<NOLINE>"},
        {"d ^NOROUTINE", "<NOROUTINE>"},
        {"r x", "<COMMAND>"},
        {"s x=$j(1,2,3,4)", "<SYNTAX>"},
        // Method code parses here, but a request runs outside any object.
        {"s x=..Name", "<NO CURRENT OBJECT>"},
        {"d ..Form.SetMultiProperty($lb(\"A\"),$lb(1))", "<NO CURRENT OBJECT>"},
        {"s x=$lb(##this,\"Button1Click\")", "<NO CURRENT OBJECT>"},
    };
    // All lines run in the fixture's one job, so what an earlier line set before failing, such as
    // x=1, is still there for later ones.
    for (const ErrorCase &c : cases) {
        const QByteArray error = errorOf([&] { exec(c.line); });
        EXPECT_TRUE(error.startsWith(c.prefix)) << c.line << " -> " << error.constData();
    }
    // $PROPERTY is a target of SET as well as a value.
    exec("s o=##class(%Dictionary.ClassDefinition).%New(\"Test.Prop\") s $property(o,\"Description\")=\"set\"");
    EXPECT_EQ(eval("o.Description"), QByteArray("set"));
    // What ran before the error stays done.
    errorOf([&] { exec("s ^before=1 s x=1/0"); });
    // The division fails after the SET of ^before, and the error does not roll that SET back.
    EXPECT_EQ(eval("^before"), QByteArray("1"));
}

// Hostile or runaway code ends in an error, never in a crash of the server.
TEST_F(LangCommand, RunawayCodeEndsInAnError)
{
    // A chain of 20000 additions is long but not nested, so it must give 20001. The 5000 brackets,
    // 5000 signs and 3000 open blocks that follow are nested and must end in <SYNTAX>, not exhaust
    // the native stack.
    QByteArray chain = "1";
    for (int i = 0; i < 20000; ++i)
        chain += "+1";
    EXPECT_EQ(eval(chain), QByteArray("20001"));
    EXPECT_TRUE(errorOf([&] { eval(QByteArray(5000, '(') + "1" + QByteArray(5000, ')')); }).startsWith("<SYNTAX>"));
    EXPECT_TRUE(errorOf([&] { exec(QByteArray(5000, '-') + "1"); }).startsWith("<SYNTAX>"));
    QByteArray blocks;
    for (int i = 0; i < 3000; ++i)
        blocks += "if 1 { ";
    EXPECT_TRUE(errorOf([&] { exec(blocks); }).startsWith("<SYNTAX>"));
    // The text in x names x itself by indirection, so resolving it never reaches a value. The
    // string in c likewise executes itself again and again.
    exec("s x=\"@x\"");
    EXPECT_TRUE(errorOf([&] { eval("@x"); }).startsWith("<FRAMESTACK>"));
    exec("s c=\"x c\"");
    EXPECT_TRUE(errorOf([&] { exec("x c"); }).startsWith("<FRAMESTACK>"));
    // The subject ends in a letter while the pattern wants a digit at the end, so nothing matches.
    // Trying each way to share out the letters among the six open-ended parts would take far too
    // long.
    EXPECT_TRUE(errorOf([&] {
                    eval("\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\"?.A.A.A.A.A.A1N");
                }).startsWith("<COMPLEX PATTERN>"));
    // The result would be a billion characters wide, as would the string of commas needed to reach
    // piece 1E9 in the next check.
    EXPECT_TRUE(errorOf([&] { eval("$j(1,1E9)"); }).startsWith("<MAXSTRING>"));
    EXPECT_TRUE(errorOf([&] { exec("s $p(v,\",\",1E9)=1"); }).startsWith("<MAXSTRING>"));
    // The job still works afterwards.
    EXPECT_EQ(eval("1+1"), QByteArray("2"));
}

// Every command written alone, and the argumentless forms that need a context, end in an
// answer: the ones that need an argument refuse, none reads an argument that is not there.
TEST_F(LangCommand, CommandsWithoutArgumentsAnswer)
{
    // (FOR alone loops until interrupted.)
    const char *names[] = {"B", "C", "CONT", "D", "E", "G", "H", "I", "J", "K", "L", "M", "N", "O", "Q", "R",
                           "RET", "S", "TC", "THROW", "TRO", "TS", "U", "V", "WHILE", "W", "X", "ZK", "ZN", "ZW"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        // Either outcome is accepted, success or an error in angle brackets. The evaluation after
        // it shows that the job can still be used after each command.
        const QByteArray error = errorOf([&] { exec(name); });
        EXPECT_TRUE(error.isEmpty() || error.startsWith('<')) << error.constData();
        EXPECT_EQ(eval("1+1"), QByteArray("2"));
    }
    // THROW without an argument raises the error of the enclosing catch again, so it is <COMMAND>
    // where there is none, even just after a catch has ended. In the last case an inner catch
    // deals with the undefined z, and the outer THROW must still raise <DIVIDE>.
    const struct
    {
        const char *code;
        const char *error;
    } cases[] = {
        {"zn", "<SYNTAX>"},
        {"throw", "<COMMAND>"},
        {"while", "<SYNTAX>"},
        {"try { s x=1/0 } catch { throw }", "<DIVIDE>"},
        {"try { s x=1/0 } catch { s y=1 } throw", "<COMMAND>"},
        {"try { s x=1/0 } catch { try { s y=z } catch { } throw }", "<DIVIDE>"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(errorOf([&] { exec(c.code); }).startsWith(c.error)) << c.code;
}

// Names, numbers and subscripts as the server takes them.
TEST_F(LangCommand, NamesNumbersAndSubscriptsWithinTheServersLimits)
{
    // A literal that is too large fails as <SYNTAX>, while the same digits in a string fail as
    // <MAXNUMBER> once used as a number. 9223372036854775807E127 is about 9.2E145 and still fits,
    // but ten times that does not. $j("",n) builds a subscript of n blanks: 400 is accepted in a
    // global, 600 is not, and even a $DATA on one too long is refused.
    const struct
    {
        const char *code;
        const char *error; // empty: runs
    } cases[] = {
        {"s ^1X=1", "<SYNTAX>"},
        {"s ^%1X=1", "<SYNTAX>"},
        {"s ^X1=1,^%X=2", ""},
        {"s x=1E400", "<SYNTAX>"},
        {"s x=\"1E400\"+0", "<MAXNUMBER>"},
        {"s x=\"1E146\"*1", "<MAXNUMBER>"},
        {"i \"1E200\" s x=1", "<MAXNUMBER>"},
        {"s x=1E145,y=9223372036854775807E127", ""},
        {"s x=9223372036854775807E127*10", "<MAXNUMBER>"},
        {"s ^G($j(\"\",600))=1", "<SUBSCRIPT>"},
        {"s g(1,$j(\"\",1000000))=1", "<SUBSCRIPT>"},
        {"s x=$d(^G($j(\"\",1000000)))", "<SUBSCRIPT>"},
        {"s ^G($j(\"\",400))=1", ""},
        {"k tmp s @tmp=1", "<UNDEFINED>"},
        {"k tmp s x=@tmp", "<UNDEFINED>"},
        {"k tmp d @tmp", "<UNDEFINED>"},
    };
    for (const auto &c : cases) {
        const QByteArray error = errorOf([&] { exec(c.code); });
        // Tests the first character, so an empty string means the line must run without an error.
        if (*c.error)
            EXPECT_TRUE(error.startsWith(c.error)) << c.code << " -> " << error.constData();
        else
            EXPECT_EQ(error, QByteArray()) << c.code;
    }
    // The number is written out in full, a 1 with 145 zeros, which makes 146 characters.
    EXPECT_EQ(eval("$l(1E145)"), QByteArray("146"));
    // The accepted subscript comes back at its full length, not cut short.
    EXPECT_EQ(eval("$l($o(^G(\"\")))"), QByteArray("400"));
}

// A subscribed job's own event goes to its request's output, whatever carries it on.
TEST_F(LangCommand, ServerEventsGoToTheRequestsOutput)
{
    // Records each event as name=parameters and returns true to report it as delivered. SendMsg
    // answers 1 only if the job has subscribed and the request's output takes the event.
    class EventOutput : public langtest::RecordingOutput
    {
    public:
        bool serverEvent(const QByteArray &name, const QByteArray &parameters) override
        {
            events.append(name + '=' + parameters);
            return true;
        }
        QList<QByteArray> events;
    } events;
    // Not subscribed yet, so the answer is 0 even though this output would accept the event.
    EXPECT_EQ(job->evaluate("$$SendMsg^%ZKVLOS(\"EV\",\"p\")", events), QByteArray("0"));
    job->execute("d SubsMsgs^%ZKVLOS(\"EV\",1)", events);
    EXPECT_EQ(job->evaluate("$$SendMsg^%ZKVLOS(\"EV\",\"p\")", events), QByteArray("1"));
    // Exactly one entry: the send before the subscription must not have been recorded or held back
    // for later.
    EXPECT_EQ(events.events, QList<QByteArray>{"EV=p"});
    // An output that leads to no studio delivers nothing.
    EXPECT_EQ(eval("$$SendMsg^%ZKVLOS(\"EV\",\"p\")"), QByteArray("0"));
    job->execute("d SubsMsgs^%ZKVLOS(\"EV\",0)", events);
}

TEST_F(LangCommand, SetAndKillVariableRequests)
{
    // The first argument is a variable reference with its subscripts, while the value is taken as
    // raw text: its quotes are not doubled and it is not evaluated.
    job->setVariable("v(\"a\",1)", "text \"quoted\"", out);
    EXPECT_EQ(eval("v(\"a\",1)"), QByteArray("text \"quoted\""));
    job->setVariable("^gv(2)", "x", out);
    EXPECT_EQ(eval("^gv(2)"), QByteArray("x"));
    // Killing v by its bare name takes the node v("a",1) with it, so $DATA gives 0 and not 10.
    job->killVariable("v", out);
    EXPECT_EQ(eval("$d(v)"), QByteArray("0"));
    // The name must be something that can be assigned to, so an expression is refused with
    // <SYNTAX>.
    EXPECT_TRUE(errorOf([&] { job->setVariable("1+1", "x", out); }).startsWith("<SYNTAX>"));
}

} // namespace
