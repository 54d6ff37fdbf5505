// Routine existence and compile: exact requests against a scripted listener, and the compile
// end to end against the development server.
#include "blob_devserver_fixture.h"
#include "connection/cacheroutine.h"
#include "support/fakelistener.h"
#include "support/routinesource.h"
#include "support/wirescript.h"

using namespace testsupport;

TEST(RoutineRequests, ExistsAsksForTheObjectCodeWithoutExtension)
{
    struct Case
    {
        QByteArray name;
        QByteArray asked;
        QByteArray answer;
        bool exists;
    };
    const QList<Case> cases = {
        {"ABC.MAC", "ABC", "1", true},   {"A.B.MAC", "A.B", "1", true},   {"Q\"R.INT", "Q\"\"R", "1", true},
        {"ABC.MAC", "ABC", "11", false}, {"ABC.MAC", "ABC", "10", false}, {"ABC.MAC", "ABC", "0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + " -> " + c.answer).toStdString());
        FakeListener listener({LogonScript() + ValueStep("$d(^rOBJ(\"" + c.asked + "\"))", c.answer) + QuitScript()});
        TMConnect conn;
        PointAt(conn, listener.port());
        conn.SetActive(true);
        EXPECT_EQ(TCacheRoutine::Exists(conn, c.name), c.exists);
        conn.SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST(RoutineRequests, OldServersCollectTheErrorLinesWhenAsked)
{
    for (bool withList : {true, false}) {
        SCOPED_TRACE(withList);
        QList<Step> script = LogonScript() + OkStep("k", {"TmpRes"})
            + OkStep("x", {"s RtnObj=##class(%Routine).%New(\"ABC.MAC\")"}) + ValueStep("RtnObj", "1@%Routine")
            + ValueStep("$$GetVersion^%apiOBJ()", "Server for Tests 3.1") + OkStep("k", {"output"})
            + OkStep("k", {"errmsgs"}) + OkStep("x", {"s TmpRes=RtnObj.Compile(.output,.errmsgs)"})
            + ValueStep("$G(errmsgs(0),0)", "2");
        if (withList)
            script +=
                ValueStep("$G(errmsgs(1),\"\")", "ABC(3) : bad") + ValueStep("$G(errmsgs(2),\"\")", "ABC(9) : worse");
        script += OkStep("k", {"output"}) + OkStep("k", {"errmsgs"}) + OkStep("x", {"d RtnObj.%Close()"})
            + OkStep("k", {"RtnObj"}) + ValueStep("$G(TmpRes)", "0 errors") + OkStep("k", {"TmpRes"}) + QuitScript();
        FakeListener listener({script});
        TMConnect conn;
        RecordingNotifier notes{conn};
        PointAt(conn, listener.port());
        conn.SetActive(true);
        QList<QByteArray> errors;
        EXPECT_FALSE(TCacheRoutine::Compile(conn, "ABC.MAC", withList ? &errors : nullptr));
        const QList<QByteArray> expected =
            withList ? QList<QByteArray>{"ABC(3) : bad", "ABC(9) : worse"} : QList<QByteArray>{};
        EXPECT_EQ(errors, expected);
        conn.SetActive(false);
        ExpectScriptKept(listener);
    }
}

// A %New the server never answers is no routine object: the compile stops there and says why,
// without asking the fresh connection (a new job) for an object it cannot hold.
TEST(RoutineRequests, AnUnansweredOpenStopsTheCompile)
{
    FakeListener listener(
        {LogonScript() + OkStep("k", {"TmpRes"})
             + QList<Step>{expect(WireRequest("x", {"s RtnObj=##class(%Routine).%New(\"ABC.MAC\")"}))}});
    TMConnect conn;
    RecordingNotifier notes{conn};
    PointAt(conn, listener.port());
    conn.SetTimeOutMilliseconds(200);
    conn.SetActive(true);
    EXPECT_FALSE(TCacheRoutine::Compile(conn, "ABC.MAC"));
    conn.SetActive(false);
    ExpectScriptKept(listener);
    EXPECT_EQ(notes.messages, QStringList{QStringLiteral("Routine ABC.MAC was not compiled: Server does not response.")});
}

using RoutineServer = ConnectedDevServer;

TEST_F(RoutineServer, CompileSendsItsOutputToTheTerminalAndReportsTheResult)
{
    QByteArray terminal;
    conn.OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };

    PutMacroRoutine(conn, "KGood", {"KGood ; a routine", "Add(a,b) q a+b", "#include KMissing"});
    EXPECT_FALSE(TCacheRoutine::Exists(conn, "KGood.MAC"));
    EXPECT_TRUE(TCacheRoutine::Compile(conn, "KGood.MAC"));
    EXPECT_TRUE(terminal.contains("KGood.MAC")) << terminal.constData();
    EXPECT_TRUE(TCacheRoutine::Exists(conn, "KGood.MAC"));
    EXPECT_EQ(conn.GetValueRaw("$$Add^KGood(2,3)"), QByteArray("5"));

    terminal.clear();
    PutMacroRoutine(conn, "KBad", {"KBad ; broken", " s x=(1", " q"});
    EXPECT_FALSE(TCacheRoutine::Compile(conn, "KBad.MAC"));
    EXPECT_TRUE(terminal.contains("KBad.INT(2)")) << terminal.constData();
    EXPECT_FALSE(TCacheRoutine::Exists(conn, "KBad.MAC"));

    // A routine that does not exist cannot be opened, let alone compiled.
    EXPECT_FALSE(TCacheRoutine::Compile(conn, "KNone.MAC"));
    EXPECT_EQ(conn.GetValueRaw("$d(RtnObj)"), QByteArray("0"));
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}
