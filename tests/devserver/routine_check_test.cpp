// The routine compiler's syntax check line by line, and the global directory routines.
#include "lang_fixture.h"

using namespace devserver;

namespace {

// Sources go directly into the globals, so what a test compiles is exactly the lines it lists.
class RoutineCheck : public langtest::LangFixture
{
protected:
    void putMacro(const QByteArray &name, const QList<QByteArray> &lines)
    {
        using collation::encode;
        // Without the kill, a shorter source would leave the tail of a longer one behind it. Node
        // 0 then holds the line count and the lines follow from 1.
        store->kill("USER", "rMAC", encode({name}));
        store->set("USER", "rMAC", encode({name, "0", "0"}), QByteArray::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            store->set("USER", "rMAC", encode({name, "0", QByteArray::number(i + 1)}), lines[i]);
    }
};

} // namespace

TEST_F(RoutineCheck, EachFaultyLineIsReportedWithItsNumber)
{
    // Messages name the .INT routine although a macro routine is compiled. Labels are checked only
    // within the routine itself: the last case calls two routines that do not exist and still
    // compiles.
    const struct
    {
        const char *what;
        QByteArray line;
        QByteArray error; // empty: compiles
    } cases[] = {
        {"undefined label", " d Nowhere", "KChk.INT(2) : Label 'Nowhere' is not defined"},
        {"undefined extrinsic", " s x=$$Gone(1)", "KChk.INT(2) : Label 'Gone' is not defined"},
        {"goto undefined", " g Away", "KChk.INT(2) : Label 'Away' is not defined"},
        {"unknown command", " frobnicate x", "KChk.INT(2)"},
        {"unbalanced parenthesis", " s x=(1", "KChk.INT(2)"},
        {"unbalanced quote", " w \"open", "KChk.INT(2)"},
        {"defined label", " d Here", ""},
        {"other routine", " d ^Elsewhere s y=$$f^Other()", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The line under test is always the second, hence the (2) in each message, and Here on the
        // fourth line is the target for the defined label.
        putMacro("KChk", {"KChk ; check", c.line, " q", "Here q"});
        // Otherwise a message from an earlier case could satisfy this one.
        out.terminal.clear();
        exec("s r=##class(%Routine).%New(\"KChk.MAC\"),sc=r.Compile()");
        EXPECT_EQ(eval("+sc"), c.error.isEmpty() ? QByteArray("1") : QByteArray("0")) << out.terminal.constData();
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(out.terminal.contains("\r\n" + c.error)) << out.terminal.constData();
        }
        // The compiling cases come last, so no failing case finds object code from an earlier one.
        EXPECT_EQ(eval("$d(^rOBJ(\"KChk\"))"), c.error.isEmpty() ? QByteArray("1") : QByteArray("0"));
    }
}

TEST_F(RoutineCheck, TheGlobalDirectoryListsTheNamespacesGlobals)
{
    exec("s ^KAlpha(1)=1,^KBeta=2,^%KSys=3");
    // The names land under the job number with their leading caret, one node each, whether the
    // global has subscripts or a plain value.
    exec("d Fetch^%GD(\"*\",0,0)");
    EXPECT_EQ(eval("$d(^%utility($j,\"^KAlpha\"))"), "1");
    EXPECT_EQ(eval("$d(^%utility($j,\"^KBeta\"))"), "1");
    EXPECT_EQ(eval("$d(^%utility($j,\"^%KSys\"))"), "1") << "system globals are seen from every namespace";
    // Fetch is given a clean node here, as ^KBeta from the first call would otherwise still be
    // there and hide a mask that lets too much through.
    exec("k ^%utility($j) d Fetch^%GD(\"KA*\",0,0)");
    EXPECT_EQ(eval("$d(^%utility($j,\"^KBeta\"))"), "0");
    EXPECT_EQ(eval("$d(^%utility($j,\"^KAlpha\"))"), "1");
    exec("k ^%utility($j)");

    // This routine fills the local array whose name it is passed, and its names carry no caret,
    // unlike those from Fetch.
    exec("k lvn d GetDirNSP^%SYS.GD($ZU(5),\"lvn\")");
    EXPECT_EQ(eval("$d(lvn(\"KAlpha\"))"), "1");
    EXPECT_EQ(eval("$d(lvn(\"KBeta\"))"), "1");
    exec("k lvn d GetDir^%GD(\"%SYS\",\"lvn\")");
    EXPECT_EQ(eval("$d(lvn(\"KAlpha\"))"), "0") << "a USER global is not in %SYS";
    EXPECT_EQ(eval("$d(lvn(\"%KSys\"))"), "1");
}
