// %Routine: opening by name, compiling macro and intermediate code, output and object code.
#include "lang_fixture.h"

using namespace devserver;

namespace {

// Macro and intermediate sources share one layout, so a single helper writes both and the global's
// name decides which kind it is.
class RoutineClass : public langtest::LangFixture
{
protected:
    void putSource(const QByteArray &global, const QByteArray &name, const QList<QByteArray> &lines)
    {
        using collation::encode;
        // Old lines must go first, since KMac is written twice in one test, the second time with
        // other content.
        store->kill("USER", global, encode({name}));
        store->set("USER", global, encode({name, "0", "0"}), QByteArray::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            store->set("USER", global, encode({name, "0", QByteArray::number(i + 1)}), lines[i]);
    }
};

} // namespace

TEST_F(RoutineClass, NewOpensOnlyExistingRoutines)
{
    putSource("rMAC", "KOne", {"KOne ; x", " q"});
    EXPECT_NE(eval("##class(%Routine).%New(\"KOne.MAC\")"), QByteArray());
    EXPECT_NE(eval("##class(%Routine).%New(\"KOne.mac\")"), QByteArray());
    // In turn: a routine that exists only as a macro, one that does not exist, a name without
    // extension, a name with a quote in it, and an unknown extension. All give an empty reference
    // rather than an error. The quote is doubled so that it survives inside the string literal
    // being evaluated.
    for (const QByteArray &name : {QByteArray("KOne.INT"), QByteArray("KTwo.MAC"), QByteArray("KOne"),
                                   QByteArray("K\"One.MAC"), QByteArray("KOne.TXT")})
        EXPECT_EQ(eval("##class(%Routine).%New(\"" + QByteArray(name).replace("\"", "\"\"") + "\")"), QByteArray())
            << name.constData();
}

TEST_F(RoutineClass, CompileMakesObjectCodeOrReportsErrors)
{
    struct Case
    {
        const char *name;
        QByteArray global;
        QByteArray routine;
        QList<QByteArray> lines;
        bool compiles;
        QByteArray outputHas;
    };
    const QList<Case> cases = {
        {"macro", "rMAC", "KMac", {"KMac ; m", "#define X 1", "Sum(a,b) q a+b"}, true, "Compiling routine : KMac.MAC"},
        {"intermediate", "ROUTINE", "KInt", {"KInt ; i", "Sum(a,b) q a+b"}, true, "Compiled KInt.INT with 0 error(s)"},
        {"syntax error", "rMAC", "KErr", {"KErr ; e", " s x=(1", " q"}, false, "KErr.INT(2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putSource(c.global, c.routine, c.lines);
        // The extension has to agree with the global the source was put into, or %New finds
        // nothing.
        const QByteArray ext = c.global == "rMAC" ? ".MAC" : ".INT";
        out.terminal.clear();
        exec("s r=##class(%Routine).%New(\"" + c.routine + ext + "\"),sc=r.Compile()");
        EXPECT_EQ(eval("+sc"), c.compiles ? QByteArray("1") : QByteArray("0"));
        EXPECT_TRUE(out.terminal.startsWith("\r\n")) << "every line starts a new terminal line";
        EXPECT_TRUE(out.terminal.contains(c.outputHas)) << out.terminal.constData();
        // Object code must exist exactly when the status is good, so a failed compile leaves
        // nothing that could be run.
        EXPECT_EQ(eval("$d(^rOBJ(\"" + c.routine + "\"))"), c.compiles ? QByteArray("1") : QByteArray("0"));
        if (c.compiles) {
            // Running the label, 2+5 giving 7, shows that the object code works and is not merely
            // present.
            EXPECT_EQ(eval("$$Sum^" + c.routine + "(2,5)"), QByteArray("7"));
        }
    }
    // The macro compile left its intermediate code, preprocessor lines kept as comments.
    EXPECT_EQ(eval("^ROUTINE(\"KMac\",0,0)"), QByteArray("3"));
    EXPECT_EQ(eval("^ROUTINE(\"KMac\",0,2)"), QByteArray(" ;#define X 1"));

    // A broken recompile takes away the object code it had.
    putSource("rMAC", "KMac", {"KMac ; m", " s x=(", " q"});
    // This needs the object code KMac got in the loop above; without it the check would pass for
    // nothing.
    exec("s r=##class(%Routine).%New(\"KMac.MAC\"),sc=r.Compile()");
    EXPECT_EQ(eval("$d(^rOBJ(\"KMac\"))"), QByteArray("0"));
}

TEST_F(RoutineClass, CompileWithArraysFillsThemInsteadOfTheTerminal)
{
    putSource("rMAC", "KOld", {"KOld ; o", " s x=(1", " s y=(2", " q"});
    out.terminal.clear();
    // The leading dots pass both arrays by reference, which is how the caller gets them filled.
    exec("s r=##class(%Routine).%New(\"KOld.MAC\"),sc=r.Compile(.output,.errmsgs)");
    EXPECT_TRUE(out.terminal.isEmpty());
    // Node 0 holds the number of errors and the messages follow from 1.
    EXPECT_EQ(eval("errmsgs(0)"), QByteArray("2"));
    EXPECT_TRUE(eval("errmsgs(1)").startsWith("KOld.INT(2)"));
    EXPECT_TRUE(eval("errmsgs(2)").startsWith("KOld.INT(3)"));
    // Lines in the array come without the line break that leads each of them on the terminal.
    EXPECT_EQ(eval("output(1)"), QByteArray("Compiling routine : KOld.MAC"));
}
