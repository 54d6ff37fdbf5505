// Exact requests against a scripted listener: the class list read in chunks, the server locks
// and the source-control hook calls.
#include "editors/classexplorer/classexplorer.h"
#include "workspace/classlistreader.h"
#include "workspace/objectlocks.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "listcodec/cachelist.h"
#include "support/fakelistener.h"
#include "support/recordingnotifier.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One exchange that answers the request with an error text ended by a NUL byte. The NUL is
// appended as a one-byte array because a QByteArray made from a literal stops before the literal's
// terminator.
QList<Step> Error(const char *command, const QByteArray &arg, const QByteArray &error)
{
    return {expect(WireRequest(command, {arg})), send(error + QByteArray(1, '\0'))};
}

// The request must match byte for byte, runs of blanks included. It fills a stream on the server
// with one name per line, rewinds it and kills TempStream, so no older value is there when the
// reads pass that variable by reference.
const QByteArray ListCommand =
    "s stream=##class(%GlobalCharacterStream).%New()   d stream.Clear()  s res=##class(%ResultSet).%New("
    "\"%Dictionary.ClassDefinition:Summary\")  d res.Execute()  f {  q:'res.Next()   d stream.WriteLine("
    "res.GetData(1))   }  d stream.Rewind()  k TempStream";
// Expected after the regular end of the list and also after a failed read, so the stream variable
// does not stay behind in the server process.
const QByteArray ListCleanup = " s stream=\"\"  k stream";

// The chunks of the stream, each followed by its length, and the end.
QList<Step> ListScript(const QList<QByteArray> &chunks)
{
    // The stream is built by one execute request; the reading follows as separate requests.
    QList<Step> s = OkStep("x", {ListCommand});
    // A chunk costs two round trips: the call returns the data, and the variable passed by
    // reference then gives the length. For "Demo.Person\r\n" the second answer is "13", 11
    // characters plus CR and LF.
    for (const QByteArray &chunk : chunks)
        s += ValueStep("stream.Read(.TempStream)", chunk) + ValueStep("TempStream", QByteArray::number(chunk.size()));
    // The end is told by the length -1, not by the empty data alone, and the cleanup comes after
    // it.
    s += ValueStep("stream.Read(.TempStream)", "") + ValueStep("TempStream", "-1") + OkStep("x", {ListCleanup});
    return s;
}

// Base of the request tests: a connection talks to a listener that knows the exact requests and
// their order, so a request too many, too few or out of order makes the test fail.
class Scripted : public ::testing::Test
{
protected:
    // Plays one logon. The script holds just the requests of the work itself; logon and quit are
    // put around it here, so a test that needs fresh per-logon answers calls Run again.
    void Run(const QList<Step> &script, const std::function<void(TMConnect &)> &work)
    {
        // The listener has to exist before the connection is pointed at it, because its port is
        // known only then.
        FakeListener listener({LogonScript() + script + QuitScript()});
        TMConnect conn;
        notes.Attach(conn);
        PointAt(conn, listener.port());
        // This user name comes back as the first argument of the hook calls in HookCall.
        conn.Authorization() = {false, "dev", {}, {}};
        conn.SetActive(true);
        work(conn);
        // Disconnecting plays the quit steps at the end of the script, so it has to happen before
        // the listener is waited for.
        conn.SetActive(false);
        // A failed ASSERT leaves Run but not the test that called it; the checks after Run are
        // still carried out.
        ASSERT_TRUE(listener.wait()) << "received: " << escaped(listener.received()).constData();
        EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
    }
    // Lives as long as the test, not as long as one Run, so messages from several logons add up
    // unless a test clears them.
    RecordingNotifier notes;
};

} // namespace

// The cut points of the chunks carry no meaning: a reader has to hold back an unfinished line
// until its end arrives. In the third cutting "%Library.Str" yields nothing by itself; the next
// chunk starts with "ing\r\n" and completes "%Library.String", while its tail "Demo.Add" waits for
// "ress".
TEST_F(Scripted, ClassListChunksNeverSplitOrJoinNames)
{
    // One result for all the cuttings: the empty line of the last one gives no empty name, and the
    // missing last LF of the fourth does not lose "Demo.Person".
    const QByteArrayList expected{"%Library.String", "Demo.Address", "Demo.Person"};
    const QList<QList<QByteArray>> cuttings = {
        {"%Library.String\r\nDemo.Address\r\nDemo.Person\r\n"}, // one chunk
        {"%Library.String\r\n", "Demo.Address\r\n", "Demo.Person\r\n"}, // at line ends
        {"%Library.Str", "ing\r\nDemo.Add", "ress\r\nDemo.Person\r\n"}, // inside names
        {"%Library.String\r", "\nDemo.Address\r\nDemo.Person"}, // between CR and LF, no last LF
        {"%", "Library.String\r\nDemo.Address\r\n\r\nDemo.Person\r\n"}, // an empty line
    };
    // A cutting gets a logon of its own, since Run creates a new listener and connection.
    for (const auto &chunks : cuttings) {
        SCOPED_TRACE(chunks.join('|').toStdString());
        QByteArrayList names;
        Run(ListScript(chunks), [&](TMConnect &c) { names = ReadClassList(c); });
        EXPECT_EQ(names, expected);
    }
}

// A partial list must not look like a complete one: the names read before the error are given up
// and the caller gets an exception.
TEST_F(Scripted, ClassListEndsOnAnErrorAndSaysSo)
{
    // The first chunk is good, 13 bytes with its line end, and the second read fails. No length is
    // asked after the error, but the cleanup still has to be sent.
    const QList<Step> script = OkStep("x", {ListCommand}) + ValueStep("stream.Read(.TempStream)", "Demo.Person\r\n")
        + ValueStep("TempStream", "13") + Error("r", "stream.Read(.TempStream)", "<INVALID OREF>")
        + OkStep("x", {ListCleanup});
    Run(script, [](TMConnect &c) {
        try {
            ReadClassList(c);
            // Needed besides the script: the requests would be the same if the reader swallowed
            // the error and returned "Demo.Person" alone.
            ADD_FAILURE() << "an error answer must not pass as the end of the list";
        } catch (const ECacheObjectError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("<INVALID OREF>"))) << e.message().toStdString();
        }
    });
}

// Three kinds go to the server in three ways: a class by a Lock on its ^oddDEF node, routines and
// CSP files by the LockRoutine method of their class, with 1 to lock and 0 to unlock.
TEST_F(Scripted, ServerLocksOfEachKind)
{
    // The timeout 0 makes the Lock return at once with $T telling whether it was granted, so a
    // class held elsewhere does not block the caller. LockRoutine returns its result directly and
    // needs no second request. A quote in a name is doubled for the string literal: A"B.MAC is
    // sent as "A""B.MAC".
    const QList<Step> script = OkStep("x", {"Lock +^oddDEF(\"Demo.Person\"):0 s lockresult=$T"})
        + ValueStep("lockresult", "0") + ValueStep("##class(%Routine).LockRoutine(\"A\"\"B.MAC\",1)", "1")
        + ValueStep("##class(%CSP.Routine).LockRoutine(\"/csp/a.csp\",1)", "1")
        + OkStep("x", {"Lock -^oddDEF(\"Demo.Person\")"})
        + OkStep("x", {"d ##class(%Routine).LockRoutine(\"A\"\"B.MAC\",0)"})
        + OkStep("x", {"d ##class(%CSP.Routine).LockRoutine(\"/csp/a.csp\",0)"});
    Run(script, [](TMConnect &c) {
        TObjectLocks locks(c);
        EXPECT_FALSE(locks.LockItem("Demo.Person", TObjectKind::Class));
        EXPECT_TRUE(locks.LockItem("A\"B.MAC", TObjectKind::Mac));
        EXPECT_TRUE(locks.LockItem("/csp/a.csp", TObjectKind::Csp));
        // The script has no step for this call or for the matching unlock, so a request for a
        // project would break the sequence.
        EXPECT_FALSE(locks.LockItem("Proj", TObjectKind::Project)) << "projects take no server lock";
        // The unlock is sent although the lock was refused above; the caller need not remember
        // which locks it got.
        locks.UnlockItem("Demo.Person", TObjectKind::Class);
        locks.UnlockItem("A\"B.MAC", TObjectKind::Mac);
        locks.UnlockItem("/csp/a.csp", TObjectKind::Csp);
        locks.UnlockItem("Proj", TObjectKind::Project);
    });
}

// A question asked with a class lock's answer rides on the same request; a server that answers it
// with an error still gives the lock's answer, read alone.
TEST_F(Scripted, AClassLocksAnswerCarriesAQuestionOrIsReadAloneWhenTheQuestionFails)
{
    const QByteArray lock = "Lock +^oddDEF(\"Demo.Person\"):0 s lockresult=$T";
    const QByteArray stamp = "##class(%RoutineMgr).TS(\"Demo.Person.cls\")";
    // The list keeps the two answers apart: the first element is the lock's, the second the
    // question's.
    const QByteArray both = "$lb(lockresult," + stamp + ')';
    // Three rounds: granted with a stamp, refused with a stamp, and a joint read that fails. In
    // the last round just the reading is repeated. The Lock is incremental, so sending it again
    // would count it twice and one unlock would no longer release it.
    const QList<Step> script = OkStep("x", {lock}) + ValueStep(both, TCacheList::Build({1, "2026-12-18 08:00:00"}))
        + OkStep("x", {lock}) + ValueStep(both, TCacheList::Build({0, "2026-12-18 08:00:00"})) + OkStep("x", {lock})
        + Error("r", both, "<METHOD DOES NOT EXIST>") + ValueStep("lockresult", "1");
    Run(script, [&stamp](TMConnect &c) {
        TObjectLocks locks(c);
        // The first field is the expression to ask, the second receives the answer and starts out
        // empty.
        TLockQuestion granted{stamp, {}};
        EXPECT_TRUE(locks.LockItem("Demo.Person", TObjectKind::Class, &granted));
        EXPECT_EQ(granted.Answer, QByteArray("2026-12-18 08:00:00"));
        TLockQuestion refused{stamp, {}};
        // The 0 in the first list element decides the result, whatever the question's element
        // holds.
        EXPECT_FALSE(locks.LockItem("Demo.Person", TObjectKind::Class, &refused));
        TLockQuestion unanswered{stamp, {}};
        EXPECT_TRUE(locks.LockItem("Demo.Person", TObjectKind::Class, &unanswered));
        // A failed question differs from an empty answer: the optional stays unset while the lock
        // itself counts as granted.
        EXPECT_FALSE(unanswered.Answer.has_value());
    });
}

namespace {

// The source in ^rMAC is asked first and the compiled code in ^rOBJ second. When the source is
// missing, the second question is not sent, as the one-step scripts elsewhere show.
QList<Step> HookExists()
{
    return ValueStep("$d(^rMAC(\"KestrinHooks\"))", "1") + ValueStep("$d(^rOBJ(\"KestrinHooks\"))", "1");
}

// The two variables are set on the server first and passed by reference, so the hook can change
// them and the client reads them afterwards. The answer is given as raw bytes because a case may
// be a status followed by "<OK>" or a bare error text.
QList<Step> HookCall(const QByteArray &event, const QByteArray &statusStep)
{
    return HookExists() + OkStep("x", {"s TLOpenMode=0"}) + OkStep("x", {"s TLMessage=\"\""})
        + QList<Step>{expect(WireRequest("r",
                                         {"$$" + event
                                          + "^KestrinHooks(\"dev\", \"Demo.Person\", \"CLS\", "
                                            ".TLOpenMode, .TLMessage)"})),
                      send(statusStep)};
}

// The variables are removed after a failed call as well, but then their values are not read
// before.
QList<Step> HookEnd() { return OkStep("k", {"TLOpenMode"}) + OkStep("k", {"TLMessage"}); }

} // namespace

// Five hook results for one class: the open mode counts when the status is 0, the message is shown
// when it is not, and an error answer holds the object read-only.
TEST_F(Scripted, HookCallsFollowTheProtocol)
{
    // Mode 1 after a read: the class is held read-only without a message.
    const QList<Step> readOnly = HookCall("PostRead", GoOn("0") + B("<OK>\0")) + ValueStep("TLOpenMode", "1")
        + ValueStep("TLMessage", "held by jane") + HookEnd();
    // Mode 2 before a read refuses the open.
    const QList<Step> denied = HookCall("PreRead", GoOn("0") + B("<OK>\0")) + ValueStep("TLOpenMode", "2")
        + ValueStep("TLMessage", "") + HookEnd();
    // A status other than 0: its message is shown and the object stays writable.
    const QList<Step> status = HookCall("PreRead", GoOn("7") + B("<OK>\0")) + ValueStep("TLOpenMode", "1")
        + ValueStep("TLMessage", "checkout failed") + HookEnd();
    // A hook the server answers with an error: shown, and the object is held read-only.
    const QList<Step> failed = HookCall("PreRead", B("<UNDEFINED>PreRead+1^KestrinHooks\0")) + HookEnd();
    // A missing routine: no hook, writable, nothing more sent.
    const QList<Step> missing = ValueStep("$d(^rMAC(\"KestrinHooks\"))", "0");

    // The calls share one logon and one TObjectLocks, so their order matters: the list of held
    // items and the recorded messages carry over from one to the next.
    Run(readOnly + denied + status + failed + missing, [&](TMConnect &c) {
        TObjectLocks locks(c);
        EXPECT_TRUE(locks.LockOperation(THookEvent::PostRead, "Demo.Person", TObjectKind::Class));
        EXPECT_EQ(locks.Items().IndexOfId(TObjectKind::Class, "Demo.Person", 1), 0);
        // The hook did set the message "held by jane", but with status 0 it is not shown.
        EXPECT_TRUE(notes.messages.isEmpty());

        EXPECT_FALSE(locks.LockOperation(THookEvent::PreRead, "Demo.Person", TObjectKind::Class));
        EXPECT_TRUE(notes.messages.isEmpty());

        EXPECT_TRUE(locks.LockOperation(THookEvent::PreRead, "Demo.Person", TObjectKind::Class));
        // Mode 1 has no effect beside status 7. The entry that the first call recorded is gone by
        // now too, so an earlier read-only mark does not outlast a later writable result.
        EXPECT_EQ(locks.Items().IndexOf(TObjectKind::Class, "Demo.Person"), -1)
            << "a failing status leaves it writable";
        EXPECT_EQ(notes.messages, QStringList{QStringLiteral("checkout failed")});

        EXPECT_TRUE(locks.LockOperation(THookEvent::PreRead, "Demo.Person", TObjectKind::Class));
        EXPECT_EQ(locks.Items().IndexOf(TObjectKind::Class, "Demo.Person"), 0);
        // An ASSERT, because at(1) below needs the second message to exist.
        ASSERT_EQ(notes.messages.size(), 2);
        EXPECT_TRUE(notes.messages.at(1).contains(QLatin1String("<UNDEFINED>")));

        EXPECT_TRUE(locks.LockOperation(THookEvent::PreRead, "Demo.Person", TObjectKind::Class));
        // The read-only mark left by the failed hook is taken away again once the routine is found
        // missing.
        EXPECT_EQ(locks.Items().IndexOf(TObjectKind::Class, "Demo.Person"), -1);
        EXPECT_EQ(notes.messages.size(), 2);

        // Nothing is sent for an object without a kind.
        EXPECT_TRUE(locks.LockOperation(THookEvent::PreRead, "X", TObjectKind::None));
    });
}

// The routine name becomes part of the M code of the hook call, where a blank, a parenthesis or a
// caret would change the meaning, so such names are refused on the client.
TEST_F(Scripted, HookRoutineNamesAreCheckedBeforeAnythingIsSent)
{
    // The empty script leaves just logon and quit: a single request for one of these names fails
    // the test.
    Run({}, [&](TMConnect &c) {
        TObjectLocks locks(c);
        for (const QByteArray &routine : {QByteArray("Bad Name.MAC"), QByteArray("X(1).MAC"), QByteArray("A^B.MAC")}) {
            // Captured by value, because the function stored in locks must not refer to a loop
            // variable that ends with the round.
            locks.ProjectHookRoutine = [routine] { return routine; };
            // A bad name is treated like a failing hook: the open goes on, but the object is held
            // read-only.
            EXPECT_TRUE(locks.LockOperation(THookEvent::PostRead, "Demo.Person", TObjectKind::Class))
                << routine.constData();
            EXPECT_EQ(locks.Items().IndexOf(TObjectKind::Class, "Demo.Person"), 0) << "held read-only";
            // Emptied so that index 0 in the next round can come only from that round's own call.
            locks.Items().Clear();
        }
        // Without a routine extension no hook runs and nothing is said.
        notes.messages.clear();
        // A name without extension counts as no hook at all, unlike the malformed names above.
        locks.ProjectHookRoutine = [] { return QByteArray("Hooks"); };
        // The result is false without a message, whereas the refused class lock in the next test
        // tells the user.
        EXPECT_TRUE(locks.LockOperation(THookEvent::PostModify, "Proj", TObjectKind::Project) == false);
        EXPECT_TRUE(notes.messages.isEmpty());
        // A leading percent sign, inner dots and digits are allowed; a digit in first place is
        // not.
        EXPECT_TRUE(TObjectLocks::IsValidRoutineName("%Z.Hooks1"));
        EXPECT_FALSE(TObjectLocks::IsValidRoutineName("1Hooks"));
    });
}

TEST_F(Scripted, FirstChangeRefusedByTheServerLockUndoesAndTells)
{
    // The hook routine is looked up first; as there is none, the change goes on to the class lock,
    // which is refused.
    const QList<Step> script = ValueStep("$d(^rMAC(\"KestrinHooks\"))", "0")
        + OkStep("x", {"Lock +^oddDEF(\"Demo.Person\"):0 s lockresult=$T"}) + ValueStep("lockresult", "0");
    Run(script, [&](TMConnect &c) {
        TObjectLocks locks(c);
        int undone = 0;
        // Counts the calls, since the refused change has to be taken back exactly once; a second
        // undo would remove an earlier edit.
        locks.UndoActiveCodeEditor = [&] {
            ++undone;
            return true;
        };
        EXPECT_FALSE(locks.LockOperation(THookEvent::PostModify, "Demo.Person", TObjectKind::Class));
        EXPECT_EQ(undone, 1);
        EXPECT_EQ(
            notes.messages,
            QStringList{QStringLiteral("Can not edit class \"Demo.Person\" - it is being edited by another user.")});
    });
}

// An open asks whether the hook routine is there and whether the class is protected in one
// request, and its read hooks and protection check then ask nothing more. A server without the
// protection check refuses the joint question: it is asked each alone, and not jointly again in
// that logon.
TEST_F(Scripted, AnOpenAsksTheHookRoutineAndTheProtectionTogether)
{
    // The elements are source, compiled code and protection, in this order. WireList({"0", "0",
    // "1"}) therefore means no hook routine and a protected class.
    const QByteArray joint = "$lb($d(^rMAC(\"KestrinHooks\")),$d(^rOBJ(\"KestrinHooks\")),"
                             "$$CheckProtect^%qccServer(\"Demo.Person\"))";
    const QByteArray protection = "$$CheckProtect^%qccServer(\"Demo.Person\")";
    const QByteArray source = "$d(^rMAC(\"KestrinHooks\"))";
    // In the first case the joint answer covers both read hooks and the protection check, and the
    // lone question after it belongs to the second open. In the second case the joint question
    // fails, source and protection are asked singly, the failed protection counts as not
    // protected, and the last step is again the second open.
    const struct
    {
        const char *server;
        QList<Step> script;
        bool isProtected;
    } cases[] = {
        {"answers", ValueStep(joint, WireList({"0", "0", "1"})) + ValueStep(source, "0"), true},
        {"lacks the protection check",
         Error("r", joint, "<NOROUTINE>") + ValueStep(source, "0") + Error("r", protection, "<NOROUTINE>")
             + ValueStep(source, "0"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        Run(c.script, [&](TMConnect &conn) {
            // Sets the version without a request, so the scripts need no GetVersion step. The
            // protection of a class is asked from 5.0 on.
            conn.AssumeServerVersionAnswer("Cache Objects Version 5.0");
            TObjectLocks locks(conn);
            {
                // While this scope lives, what was learned about the hook routine serves both read
                // hooks. The block ends it before the second open, which is why the routine is
                // asked once more there.
                const TObjectLocks::THookScope open(locks);
                locks.AskBeforeOpen("Demo.Person", TObjectKind::Class);
                EXPECT_TRUE(locks.LockOperation(THookEvent::PreRead, "Demo.Person", TObjectKind::Class));
                EXPECT_TRUE(locks.LockOperation(THookEvent::PostRead, "Demo.Person", TObjectKind::Class));
                EXPECT_EQ(locks.IsProtected("Demo.Person", TObjectKind::Class), c.isProtected);
            }
            // A second open: the protection is known; the hook routine is asked again.
            const TObjectLocks::THookScope open(locks);
            // With the protection already known there is nothing left to join, so just the routine
            // question goes out.
            locks.AskBeforeOpen("Demo.Person", TObjectKind::Class);
            EXPECT_TRUE(locks.LockOperation(THookEvent::PreRead, "Demo.Person", TObjectKind::Class));
        });
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}

TEST_F(Scripted, ProtectionIsAskedOncePerObject)
{
    // Two requests for the whole test: the three hovers share the first, and the two calls for the
    // routine share the second. A class and a routine are checked by different server functions.
    const QList<Step> script = ValueStep("$$CheckProtect^%qccServer(\"Demo.Person\")", "1")
        + ValueStep("##class(%Routine).CheckProtect(\"ABC.MAC\")", "0");
    Run(script, [&](TMConnect &c) {
        TObjectLocks locks(c);
        // The version is the connection's answer for the logon.
        c.AssumeServerVersionAnswer("Cache Objects Version 4.10");
        // The false given here is not kept as the object's answer; otherwise the hint after the
        // switch to 5.0 would never ask the server.
        EXPECT_FALSE(locks.IsProtected("Demo.Person", TObjectKind::Class)) << "4.10 is below 5.0: not asked";
        c.AssumeServerVersionAnswer("Cache Objects Version 5.0");
        QByteArray current = "Demo.Person";
        // Supplies the object that the hint is about, by filling both references and returning
        // true.
        locks.CurrentObject = [&](QByteArray &name, TObjectKind &kind) {
            name = current;
            kind = TObjectKind::Class;
            return true;
        };
        for (int hover = 0; hover < 3; ++hover)
            EXPECT_EQ(locks.GetLockHint(), QStringLiteral("Object is mapped from another namespace"));
        EXPECT_FALSE(locks.IsProtected("ABC.MAC", TObjectKind::Mac));
        // A negative answer is kept just like a positive one.
        EXPECT_FALSE(locks.IsProtected("ABC.MAC", TObjectKind::Mac));
    });
}

TEST_F(Scripted, TimeStampsByServerVersion)
{
    const QByteArray version5 = "Cache Objects Version 5.0.12";
    const QByteArray version4 = "Cache Objects Version 4.10";
    // From a 5.0 server the stamp comes straight from %RoutineMgr, with no search for a support
    // class first.
    const QList<Step> newServer = ValueStep("$$GetVersion^%apiOBJ()", version5)
        + ValueStep("##class(%RoutineMgr).TS(\"Demo.Person.cls\")", "2026-12-16 10:00:00");
    // 4.10 is above 4.2: the dictionary class is the new one. The form support class is one of
    // the server facts, asked once.
    const QList<Step> oldServer = ValueStep("$$GetVersion^%apiOBJ()", version4)
        + ValueStep("##class(%Library.CompiledClass).%ExistsId(\"%Library.TLProject\")", "1") + OkStep("x", {"n tmpcd"})
        + OkStep("x", {"s tmpcd=##class(%Dictionary.ClassDefinition).%OpenId(\"%Library.TLProject\")"})
        + ValueStep("tmpcd.Methods.Count()", "2") + ValueStep("tmpcd.Methods.GetAt(1).Name", "Ts")
        + ValueStep("tmpcd.Methods.GetAt(2).Name", "TS") + OkStep("k", {"tmpcd"})
        + Error("r", "##class(%TLProject).TS(\"A\"\"B.MAC\")", "<METHOD DOES NOT EXIST>");
    // One logon each: the version is asked once per logon.
    Run(newServer, [&](TMConnect &c) {
        TObjectLocks locks(c);
        TClassExplorer explorer(c, locks, notes);
        EXPECT_EQ(explorer.GetObjectTimeStamp("Demo.Person.cls"), QByteArray("2026-12-16 10:00:00"));
    });
    // The search for the TS method is case-sensitive: of the two methods "Ts" does not match, so
    // the second name is read too and "TS" ends the search. Only then is the stamp asked through
    // %TLProject, where the scripted error has to become an empty result and not the error text.
    Run(oldServer, [&](TMConnect &c) {
        TObjectLocks locks(c);
        TClassExplorer explorer(c, locks, notes);
        EXPECT_EQ(explorer.GetObjectTimeStamp("A\"B.MAC"), QByteArray()) << "an error answer is no time stamp";
    });
}
