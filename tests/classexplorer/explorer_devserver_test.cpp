// The explorer end to end against the development server: the class list at first run, opening a
// class through the read hooks, two studios on one class, hook modes and superclass cycles.
#include "editors/classexplorer/classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/objectlocks.h"

#include "classexplorer/nodecaptions.h"
#include "classmodel/cacheclass.h"
#include "connection/blob_devserver_fixture.h"
#include "connection/cacheroutine.h"
#include "support/hookroutine.h"
#include "support/routinesource.h"
#include "support/sentlog.h"

#include <QLoggingCategory>

#include <algorithm>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One studio: a connection, its lock list and its explorer, which tells and asks through the
// connection's notifier as in the window.
struct ExplorerStudio
{
    // The members are built in the order of their declaration, conn, locks, explorer, so the
    // explorer gets a finished lock list. Both callbacks below capture this, so a studio must stay
    // where it was built, and its connection must outlive it.
    explicit ExplorerStudio(TMConnect &c) : conn(c), locks(c), explorer(c, locks, c.Notify())
    {
        // The lock list asks here which object is current. The answer is true even with no class
        // open, and then the name is empty.
        locks.CurrentObject = [this](QByteArray &name, TObjectKind &kind) {
            name = explorer.CurrentClassName();
            kind = TObjectKind::Class;
            return true;
        };
        // Only the last text is kept: a later call overwrites an earlier one.
        locks.ShowLockIndicator = [this](const QString &text) { indicator = text; };
        explorer.ReadServerMajorVersion();
    }
    // Searches the top level only. The result is nullptr when the filter hides the class or it is
    // not listed, and a pointer from here must not be used after the tree is rebuilt.
    TClassNode *Root(const QByteArray &name) { return explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name); }
    TMConnect &conn;
    TObjectLocks locks;
    TClassExplorer explorer;
    QString indicator;
};

// The fixture adds two probes of the server. They return the reason as text instead of skipping
// themselves, because GTEST_SKIP only leaves the function it stands in and must therefore be used
// in the test body.
class ExplorerDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        // Questions about changed classes are declined unless a test sets another answer, so a
        // refresh drops the edits.
        notes.choice = TNotifier::TAnswer::No;
    }
    // Why a server feature the test needs is missing; empty when it is there.
    std::string MissingHookCalls()
    {
        // The hook routine stays installed after the probe. Tests that need hooks rely on this
        // call and do not install the routine themselves.
        InstallHooks(conn);
        conn.ExecuteRaw("s ^KHook(\"PreRead\")=1");
        // The variable starts at 0, so a 1 read back can only have been written by the routine
        // through its by-reference argument.
        conn.ExecuteRaw("s TLOpenMode=0");
        conn.ExecuteRaw("s TLMessage=\"\"");
        // The blanks between the arguments are deliberate: the explorer sends the call in this
        // form, as the list of steps in AnOpenRunsTheReadHooksAroundTheLoad shows.
        const QByteArray status =
            conn.GetValueRaw("$$PreRead^KestrinHooks(\"dev\", \"Demo.Person\", \"CLS\", .TLOpenMode, .TLMessage)");
        const QByteArray mode = conn.GetValueRaw("TLOpenMode");
        // Without this reset the second call could pass on the 1 left behind by the first.
        conn.ExecuteRaw("s TLOpenMode=0");
        // The same call without blanks separates a server that only refuses the blanks from one
        // that cannot make the call at all.
        const QByteArray packed =
            conn.GetValueRaw("$$PreRead^KestrinHooks(\"dev\",\"Demo.Person\",\"CLS\",.TLOpenMode,.TLMessage)");
        const QByteArray packedMode = conn.GetValueRaw("TLOpenMode");
        // The hook modes and the probe's variables go again, so a caller must set its own ^KHook
        // modes after this probe, not before.
        conn.ExecuteRaw("k ^KHook");
        conn.KillVarRaw("TLOpenMode");
        conn.KillVarRaw("TLMessage");
        // Status 0 with mode 1 means that the routine ran and wrote its argument. The form with
        // blanks decides; the packed form only chooses between the two messages.
        if (status == "0" && mode == "1")
            return {};
        if (packed == "0" && packedMode == "1")
            return "the development server refuses blanks between the arguments of an extrinsic call "
                   "(answered "
                + status.toStdString() + ")";
        return "the development server does not call hook routines as extrinsic functions with "
               "by-reference arguments (answered "
            + packed.toStdString() + ", mode " + packedMode.toStdString() + ")";
    }
    std::string MissingSharedLocks(TMConnect &other)
    {
        // With a time-out of 0 the lock is tried once without waiting, and $T tells the outcome: 1
        // for taken, 0 for refused.
        conn.ExecuteRaw("Lock +^oddDEF(\"Probe.Lock\"):0 s lockresult=$T");
        const QByteArray first = conn.GetValueRaw("lockresult");
        // The first job still holds the lock here, so a server with a shared lock table must
        // answer 0.
        other.ExecuteRaw("Lock +^oddDEF(\"Probe.Lock\"):0 s lockresult=$T");
        const QByteArray second = other.GetValueRaw("lockresult");
        conn.ExecuteRaw("Lock -^oddDEF(\"Probe.Lock\")");
        // The second job gives back only a lock it really got; otherwise the probe's lock would
        // stay with its connection.
        if (second == "1")
            other.ExecuteRaw("Lock -^oddDEF(\"Probe.Lock\")");
        if (first != "1" || second != "0")
            return "the development server has no lock table shared by its jobs for \"Lock +ref:0\" and $T "
                   "(answered "
                + first.toStdString() + " and " + second.toStdString() + ")";
        return {};
    }
};

} // namespace

TEST_F(ExplorerDevServer, FirstRunListsTheNamespaceAndOpensTheFirstClass)
{
    ExplorerStudio s(conn);
    s.explorer.FirstRun();
    ASSERT_NE(s.Root("Demo.Person"), nullptr);
    // With no filter text the tree leaves out the '%' classes. The list of classes behind it still
    // has them, as the next check shows.
    for (int i = 0; i < s.explorer.Tree().RootCount(); ++i)
        EXPECT_FALSE(s.explorer.Tree().Root(i)->Text.contains('%')) << s.explorer.Tree().Root(i)->Text.constData();
    ASSERT_NE(s.explorer.FindLoadedClass("%Library.Persistent"), nullptr) << "listed, only not shown";
    // The first class was selected and opened.
    TClassNode *first = s.explorer.Tree().First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.explorer.Selected(), first);
    EXPECT_TRUE(first->Data.Class->Loaded);
    EXPECT_EQ(s.explorer.CurrentClassName(), first->Text);

    // The filter ignores letter case, and any text in it brings the '%' classes back: PERSISTENT
    // finds %Library.Persistent, which was hidden a moment ago.
    ASSERT_TRUE(s.explorer.ApplyClassFilterText("PERSISTENT"));
    ASSERT_NE(s.Root("%Library.Persistent"), nullptr);
    for (int i = 0; i < s.explorer.Tree().RootCount(); ++i)
        EXPECT_TRUE(s.explorer.Tree().Root(i)->Text.toLower().contains("persistent"));
}

TEST_F(ExplorerDevServer, SelectingAClassLoadsItsMembersUnderIt)
{
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    TClassNode *person = s.Root("Demo.Person");
    ASSERT_NE(person, nullptr);
    // Loading the list brings in the names only; the members are read when the class is selected.
    EXPECT_FALSE(person->Data.Class->Loaded);
    ASSERT_TRUE(s.explorer.Select(person));
    EXPECT_TRUE(person->Data.Class->Loaded);
    EXPECT_TRUE(s.explorer.ClassCommandsEnabled());

    TClassTree &tree = s.explorer.Tree();
    // "Inherited" is not a member of the class but the placeholder node for what the superclasses
    // add. It stands in name order among the others, here between Home and Name.
    EXPECT_EQ(ChildCaptions(tree.FindGroup(person, ckPropertiesGroup)),
              (QByteArrayList{"Age", "DOB", "Employer", "Home", "Inherited", "Name", "Phones"}));
    EXPECT_EQ(ChildCaptions(tree.FindGroup(person, ckMethodsGroup)), (QByteArrayList{"AgeGet", "Greet", "Inherited"}));
    EXPECT_EQ(ChildCaptions(tree.FindGroup(person, ckParametersGroup)),
              (QByteArrayList{"EXTENTQUERYSPEC", "Inherited"}));
    EXPECT_EQ(ChildCaptions(tree.FindGroup(person, ckQueriesGroup)), (QByteArrayList{"ByName", "Inherited"}));
    TClassNode *name = tree.FindClassTreeNode(ckProperty, "Demo.Person", person, "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(TClassTree::NodeProperty(&name->Data), person->Data.Class->GetProperty("Name"));

    // A double click on a property shows its type class below it, opened.
    TClassNode *home = tree.FindClassTreeNode(ckProperty, "Demo.Person", person, "Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(s.explorer.TypeTextOf(home), QByteArray("Demo.Address")) << "qualified with the class's package";
    s.explorer.ClassTreeDblClick(home, s.explorer.TypeTextOf(home));
    ASSERT_EQ(home->ChildCount(), 1);
    TClassNode *address = home->Child(0);
    // The node below the property uses the listed class object, not a second one, so a class shown
    // in two places has one state.
    EXPECT_EQ(address->Data.Class, s.explorer.FindLoadedClass("Demo.Address"));
    EXPECT_TRUE(address->Data.Class->Loaded);
    EXPECT_NE(tree.FindClassTreeNode(ckProperty, "Demo.Address", address, "Zip"), nullptr);
    // The path starts at the root class of the tree, with a colon before the first property and an
    // arrow before the next: Zip in the address below Home gives Demo.Person:Home->Zip.
    EXPECT_EQ(TClassTree::GetPathClassProperty(tree.FindClassTreeNode(ckProperty, "Demo.Address", address, "Zip")),
              QByteArray("Demo.Person:Home->Zip"));
    // The type must come qualified, as TypeTextOf gives it. A bare "Address" raises, and the node
    // shown by the first double click is gone afterwards as well.
    EXPECT_THROW(s.explorer.ClassTreeDblClick(home, "Address"), ETolvanUserError);
    EXPECT_EQ(home->ChildCount(), 0);

    // An unknown name changes nothing.
    EXPECT_FALSE(s.explorer.GotoClass("No.Such\"Class"));
    EXPECT_EQ(s.explorer.Selected(), person);
}

TEST_F(ExplorerDevServer, GoingToAClassByName)
{
    // $d gives 11 for a node that has both a value and nodes below it, as a stored class
    // definition does. Anything else is taken as a refusal of the blanks.
    const QByteArray probe = conn.GetValueRaw("$d( ^oddDEF(\"Demo.Person\") )");
    if (probe != "11")
        GTEST_SKIP() << "the development server refuses blanks after an opening parenthesis in a function call "
                        "(answered "
                     << probe.toStdString() << ")";
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    // A shown class is selected, and read again on its next selection.
    ASSERT_TRUE(s.explorer.GotoClass("Demo.Person"));
    ASSERT_NE(s.explorer.Selected(), nullptr);
    EXPECT_EQ(s.explorer.Selected()->Text, QByteArray("Demo.Person"));
    EXPECT_EQ(s.explorer.CurrentClassName(), QByteArray("Demo.Person"));
    EXPECT_FALSE(s.explorer.FindLoadedClass("Demo.Person")->Loaded);

    // A class the filter hides gets a node of its own, opened; its class object is the listed one.
    TCacheClass *listed = s.explorer.FindLoadedClass("%Library.Persistent");
    ASSERT_NE(listed, nullptr);
    // The short name %Persistent stands for %Library.Persistent, and the node is found under the
    // full name.
    ASSERT_TRUE(s.explorer.GotoClass("%Persistent"));
    TClassNode *node = s.Root("%Library.Persistent");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Data.Class, listed);
    EXPECT_TRUE(listed->Loaded);
    EXPECT_EQ(s.explorer.Selected(), node);
}

TEST_F(ExplorerDevServer, ASecondStudioCannotChangeAClassTheFirstHoldsModified)
{
    TMConnect otherConn;
    // Both connections report into the same notes, so the message list checked below covers both
    // studios.
    notes.Attach(otherConn);
    Open(otherConn);
    if (const std::string missing = MissingSharedLocks(otherConn); !missing.empty())
        GTEST_SKIP() << missing;

    ExplorerStudio first(conn), second(otherConn);
    for (ExplorerStudio *s : {&first, &second}) {
        s->explorer.LoadClassList();
        ASSERT_TRUE(s->explorer.Select(s->Root("Demo.Person")));
    }
    {
        TClassNode *edited = first.Root("Demo.Person");
        // ResetClean makes the class count as modified without touching a member. ClassEdited then
        // tells the explorer, which asks the server for the edit lock.
        edited->Data.Class->Undo->ResetClean();
        first.explorer.ClassEdited(edited);
    }
    ASSERT_TRUE(ClassModified(*first.explorer.FindLoadedClass("Demo.Person")));
    // The document is looked up at each call, so the checks after the refresh do not rest on a
    // pointer from before it.
    const auto document = [](ExplorerStudio &s) {
        return s.explorer.Classes().DocumentOf(s.explorer.FindLoadedClass("Demo.Person"));
    };
    EXPECT_TRUE(document(first)->EditLockHeld());
    EXPECT_TRUE(notes.messages.isEmpty());

    // The second studio's edit gets no lock: the user is told, and the edit is kept unlocked
    // (its save asks the hooks again), never passed off as the server's class.
    {
        TClassNode *edited = second.Root("Demo.Person");
        edited->Data.Class->Undo->ResetClean();
        second.explorer.ClassEdited(edited);
    }
    EXPECT_FALSE(document(second)->EditLockHeld());
    EXPECT_EQ(notes.messages,
              QStringList{QStringLiteral("Can not edit class \"Demo.Person\" - it is being edited by another user.")});

    // Refreshing the class and declining its changes lets the other studio in.
    ASSERT_TRUE(first.explorer.RefreshClass());
    EXPECT_FALSE(ClassModified(*first.explorer.FindLoadedClass("Demo.Person")));
    EXPECT_FALSE(document(first)->EditLockHeld());
    // The second studio's class is still modified from its refused edit, so reporting the edit
    // again is enough to ask for the lock once more.
    second.explorer.ClassEdited(second.Root("Demo.Person"));
    EXPECT_TRUE(document(second)->EditLockHeld());
    EXPECT_TRUE(ClassModified(*second.explorer.FindLoadedClass("Demo.Person")));
}

TEST_F(ExplorerDevServer, HookModesDecideHowAClassOpens)
{
    if (const std::string missing = MissingHookCalls(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Case
    {
        const char *what;
        // The value goes into ^KHook("PreRead"); the two fields after it are what the open must
        // lead to.
        int preReadMode;
        bool loaded;
        bool readOnly;
    };
    const QList<Case> cases = {
        {"writable", 0, true, false},
        {"read-only", 1, true, true},
        {"not opened", 2, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both modes are written on every pass, so PostRead does not keep the 1 of the read-only
        // case when the next case runs.
        conn.ExecuteRaw("s ^KHook(\"PreRead\")=" + QByteArray::number(c.preReadMode)
                        + ",^KHook(\"PostRead\")=" + QByteArray::number(c.preReadMode == 1 ? 1 : 0));
        // A new studio for each case starts with no class loaded, an empty indicator and a lock
        // list of its own.
        ExplorerStudio s(conn);
        s.explorer.LoadClassList();
        // The result is ignored on purpose, since in the last case the class does not open. The
        // checks below look at the state instead.
        s.explorer.Select(s.Root("Demo.Person"));
        TCacheClass *person = s.explorer.FindLoadedClass("Demo.Person");
        EXPECT_EQ(person->Loaded, c.loaded);
        // A class opened read-only has an entry in the lock list; a negative index means there is
        // none. The writable and the unopened class both have none.
        EXPECT_EQ(s.locks.Items().IndexOf(TObjectKind::Class, "Demo.Person") >= 0, c.readOnly);
        // An empty QString equals a null one, so this holds whether the indicator was never set or
        // was set to an empty text.
        EXPECT_EQ(s.indicator, c.readOnly ? QStringLiteral("RO") : QString());
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}

TEST_F(ExplorerDevServer, AnOpenRunsTheReadHooksAroundTheLoad)
{
    if (const std::string missing = MissingHookCalls(); !missing.empty())
        GTEST_SKIP() << missing;
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();

    QByteArrayList sent;
    {
        // The log starts after the class list is loaded, so it holds only what the open itself
        // sends.
        SentLog log;
        s.explorer.OpenClass("Demo.Person", false);
        sent = log.Take();
    }

    // The steps must appear in this order, but other requests may stand between them. TLOpenMode
    // and TLMessage are listed twice because they are read twice before the class is opened.
    const QList<QByteArray> steps = {
        // Whether the hook routine is there, with the protection check of the class.
        "$lb($d(^rMAC(\"KestrinHooks\")),$d(^rOBJ(\"KestrinHooks\")),$$CheckProtect^%qccServer(\"Demo.Person\"))",
        "s TLOpenMode=0",
        "s TLMessage=\"\"",
        "$$PreRead^KestrinHooks(\"dev\", \"Demo.Person\", \"CLS\", .TLOpenMode, .TLMessage)",
        "TLOpenMode",
        "TLMessage",
        "TLOpenMode",
        "TLMessage",
        "%OpenId(\"Demo.Person\")",
        "IsTolvanForm(\"Demo.Person\")",
        // The open asked whether the hook routine is there once, for both hooks.
        "$$PostRead^KestrinHooks(\"dev\", \"Demo.Person\", \"CLS\", .TLOpenMode, .TLMessage)",
    };
    qsizetype at = 0;
    for (const QByteArray &step : steps) {
        const auto found =
            std::find_if(sent.begin() + at, sent.end(), [&](const QByteArray &line) { return line.contains(step); });
        // This has to stop the test: a failed search returns the end, and the position computed
        // from it would lie past the end for the next step.
        ASSERT_NE(found, sent.end()) << "missing or out of order: " << step.constData() << "\nsent:\n"
                                     << sent.join('\n').constData();
        // The search goes on behind the line just matched, so a repeated step needs a line of its
        // own: a match at index 3 makes the next search start at 4.
        at = found - sent.begin() + 1;
    }
    // The count runs over the whole log, because the ordered search above would not notice a
    // second request.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const QByteArray &line) { return line.contains("$d(^rMAC(\"KestrinHooks\"))"); }),
              1);
    EXPECT_TRUE(s.explorer.FindLoadedClass("Demo.Person")->Loaded);
}

TEST_F(ExplorerDevServer, AHookRoutineAddedAfterAnOpenRunsAtTheNextOpen)
{
    // Source and object code both go, because the explorer's check for the routine looks at both
    // globals.
    conn.ExecuteRaw("k ^rMAC(\"KestrinHooks\"),^rOBJ(\"KestrinHooks\"),^KHook");
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    s.explorer.OpenClass("Demo.Person", false);
    ASSERT_TRUE(s.explorer.FindLoadedClass("Demo.Person")->Loaded);
    EXPECT_LT(s.locks.Items().IndexOf(TObjectKind::Class, "Demo.Person"), 0);

    // The probe puts the routine back. It also clears ^KHook, so the modes can only be set after
    // it.
    if (const std::string missing = MissingHookCalls(); !missing.empty())
        GTEST_SKIP() << missing;
    conn.ExecuteRaw("s ^KHook(\"PreRead\")=1,^KHook(\"PostRead\")=1");
    // Another class in the same explorer: a new studio would not show that the earlier answer, no
    // routine, has been forgotten.
    s.explorer.OpenClass("Demo.Company", false);
    EXPECT_GE(s.locks.Items().IndexOf(TObjectKind::Class, "Demo.Company"), 0)
        << "the next open asks for the hook routine again and runs it";
    conn.ExecuteRaw("k ^KHook");
}

TEST_F(ExplorerDevServer, CyclicAndMissingSuperclassesEndTheOpen)
{
    // Cyc.A and Cyc.B name each other as superclass, Cyc.B also names a class that does not exist,
    // and Cyc.C names itself.
    conn.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Cyc.A\",c.Super=\"Cyc.B\" d c.%Save()");
    conn.ExecuteRaw(
        "s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Cyc.B\",c.Super=\"Cyc.A,No.Such\" d c.%Save()");
    conn.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Cyc.C\",c.Super=\"Cyc.C\" d c.%Save()");
    conn.KillVarRaw("c");
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    ASSERT_NE(s.explorer.FindLoadedClass("Cyc.A"), nullptr) << "the classes were not created";

    // With true the superclasses are opened too. Cyc.A leads to Cyc.B, which leads back to Cyc.A,
    // and the walk has to end there.
    s.explorer.OpenClass("Cyc.A", true);
    EXPECT_TRUE(s.explorer.FindLoadedClass("Cyc.A")->Loaded);
    EXPECT_TRUE(s.explorer.FindLoadedClass("Cyc.B")->Loaded);
    s.explorer.OpenClass("Cyc.C", true);
    EXPECT_TRUE(s.explorer.FindLoadedClass("Cyc.C")->Loaded);
    // A superclass that the server does not have gets no entry in the list.
    EXPECT_EQ(s.explorer.FindLoadedClass("No.Such"), nullptr);

    // Shown with their placeholders; selecting them goes without a hang.
    ASSERT_TRUE(s.explorer.Select(s.Root("Cyc.B")));
    EXPECT_NE(s.explorer.Tree().FindClassTreeNode(ckInheritedProperties, "Cyc.B", s.Root("Cyc.B"), "Inherited"),
              nullptr);
}

TEST_F(ExplorerDevServer, RefreshAllNeverSavesDeclinedChanges)
{
    TMConnect otherConn;
    Open(otherConn);
    if (const std::string missing = MissingSharedLocks(otherConn); !missing.empty())
        GTEST_SKIP() << missing;
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    ASSERT_TRUE(s.explorer.Select(s.Root("Demo.Person")));
    TCacheClass *person = s.explorer.FindLoadedClass("Demo.Person");
    // This changes the class in memory only; the server keeps the property until a save.
    person->DeleteProperty("Name");
    {
        TClassNode *edited = s.Root("Demo.Person");
        edited->Data.Class->Undo->ResetClean();
        s.explorer.ClassEdited(edited);
    }
    ASSERT_TRUE(ClassModified(*person));

    notes.questions.clear();
    // The queued answers are used up before the standing choice applies: the first RefreshAll gets
    // Cancel, the second the No from SetUp.
    notes.choices = {TNotifier::TAnswer::Cancel};
    EXPECT_FALSE(s.explorer.RefreshAll()) << "Cancel keeps everything";
    // Comparing the pointers shows that Cancel left the very same object in the list, not a newly
    // read one.
    EXPECT_EQ(s.explorer.FindLoadedClass("Demo.Person"), person);
    EXPECT_TRUE(s.explorer.RefreshAll());
    const QStringList &asked = notes.questions;
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked.at(0).startsWith(QLatin1String("Class 'Demo.Person' was changed.")));

    // The server still has the property; the class is listed anew, clean.
    EXPECT_EQ(conn.GetValueRaw("$d(^oddDEF(\"Demo.Person\",\"a\",\"Name\"))>0"), QByteArray("1"));
    // The class must be looked up again, because the second refresh lists it anew and the earlier
    // pointer can no longer be used.
    TCacheClass *again = s.explorer.FindLoadedClass("Demo.Person");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(ClassModified(*again));

    // The declined class's server lock was released: another job can take it.
    otherConn.ExecuteRaw("Lock +^oddDEF(\"Demo.Person\"):0 s lockresult=$T");
    EXPECT_EQ(otherConn.GetValueRaw("lockresult"), QByteArray("1"));
}

TEST_F(ExplorerDevServer, AReloadFollowsTheServersList)
{
    conn.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Gone.Soon\" d c.%Save() k c");
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    ASSERT_NE(s.explorer.FindLoadedClass("Gone.Soon"), nullptr);
    // Selecting the class that is about to vanish forces the reload to find another selection,
    // which is the first node of the tree.
    ASSERT_TRUE(s.explorer.Select(s.Root("Gone.Soon")));

    // The definition is removed behind the explorer's back, so only the reload can tell it.
    conn.ExecuteRaw("k ^oddDEF(\"Gone.Soon\")");
    ASSERT_TRUE(s.explorer.RefreshAll());
    EXPECT_EQ(s.explorer.FindLoadedClass("Gone.Soon"), nullptr);
    EXPECT_EQ(s.Root("Gone.Soon"), nullptr);
    EXPECT_NE(s.explorer.FindLoadedClass("Demo.Person"), nullptr);
    EXPECT_EQ(s.explorer.Selected(), s.explorer.Tree().First());
}

TEST_F(ExplorerDevServer, AReconnectToAnotherNamespaceSavesNothingIntoIt)
{
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    ASSERT_TRUE(s.explorer.Select(s.Root("Demo.Person")));
    s.explorer.FindLoadedClass("Demo.Person")->DeleteProperty("Name");
    s.explorer.FindLoadedClass("Demo.Person")->Undo->ResetClean();
    notes.questions.clear();
    // With Yes as the standing answer, a question asked at the wrong moment would lead to a save,
    // and the checks below would see it.
    notes.choice = TNotifier::TAnswer::Yes;

    conn.SetActive(false);
    // The namespace is changed while the connection is closed and takes effect when it opens
    // again.
    conn.SetNameSpace("%SYS");
    conn.SetActive(true);
    ASSERT_TRUE(conn.Active());
    s.explorer.AfterReconnect();

    EXPECT_TRUE(notes.questions.isEmpty()) << "the user was asked before the reconnect, not after";
    EXPECT_EQ(conn.GetValueRaw("$d(^oddDEF(\"Demo.Person\"))"), QByteArray("0"));
    EXPECT_EQ(s.explorer.FindLoadedClass("Demo.Person"), nullptr);
    // The new namespace may show no class at all with '%' names hidden; then the current name must
    // be empty.
    EXPECT_EQ(s.explorer.CurrentClassName(),
              s.explorer.Tree().First() ? s.explorer.Tree().First()->Text : QByteArray());

    // The first connection now looks at %SYS, so a fresh one is needed to see that the original
    // class still has its property.
    TMConnect user;
    Open(user);
    EXPECT_EQ(user.GetValueRaw("$d(^oddDEF(\"Demo.Person\",\"a\",\"Name\"))>0"), QByteArray("1"));
}

TEST_F(ExplorerDevServer, ClosingAClassDeletesItAndEveryNodeOfIt)
{
    conn.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Demo.Scratch\" d c.%Save() k c");
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    ASSERT_TRUE(s.explorer.Select(s.Root("Demo.Scratch")));
    // Also shown as the type of a property elsewhere.
    TClassNode *person = s.Root("Demo.Person");
    ASSERT_TRUE(s.explorer.Select(person));
    TClassNode *home = s.explorer.Tree().FindClassTreeNode(ckProperty, "Demo.Person", person, "Home");
    ASSERT_NE(home, nullptr);
    // Home is really of type Demo.Address. Passing another class gives Demo.Scratch a second node,
    // below a property of Demo.Person.
    s.explorer.ShowPropertyTypeClass(home, "Demo.Scratch");
    ASSERT_TRUE(s.explorer.Select(s.Root("Demo.Scratch")));
    const int listed = s.explorer.Classes().Count();

    // Closing here also deletes the definition on the server, so the test uses a class made for
    // it.
    s.explorer.CloseClass("Demo.Scratch");
    EXPECT_EQ(conn.GetValueRaw("$d(^oddDEF(\"Demo.Scratch\"))"), QByteArray("0"));
    EXPECT_EQ(s.explorer.FindLoadedClass("Demo.Scratch"), nullptr);
    EXPECT_EQ(s.explorer.Classes().Count(), listed - 1);
    EXPECT_EQ(home->ChildCount(), 0) << "no node outlives its class";
    EXPECT_EQ(s.explorer.Selected(), nullptr);
    EXPECT_TRUE(s.explorer.CurrentClassName().isEmpty());
    // Removing a class shifts those behind it. Each one must still be found under its own name; an
    // index with old positions would return a neighbour.
    for (int i = 0; i < s.explorer.Classes().Count(); ++i) {
        TCacheClass *c = s.explorer.Classes().At(i);
        EXPECT_EQ(s.explorer.FindLoadedClass(c->Name), c) << c->Name.constData();
    }
}

TEST_F(ExplorerDevServer, AListLongerThanOneChunkLosesNoName)
{
    // About 50 bytes a line: 800 classes need two reads of the server's stream. Made in one
    // request, which under the sanitizers outlasts the usual time-out (and a request cut by its
    // time-out leaves nothing behind).
    conn.SetTimeOutMilliseconds(std::max<qint32>(conn.TimeOut(), 120000));
    conn.ExecuteRaw("f i=1:1:800 s c=##class(%Dictionary.ClassDefinition).%New(),"
                    "c.Name=\"Bulk.ClassesForAListOfSeveralChunks.Class\"_i d c.%Save()");
    conn.KillVarRaw("c");
    ExplorerStudio s(conn);
    s.explorer.LoadClassList();
    // A name cut inside this prefix where two chunks meet would not be counted, so the total shows
    // that the pieces were joined.
    int bulk = 0;
    for (int i = 0; i < s.explorer.Classes().Count(); ++i)
        bulk += s.explorer.Classes().At(i)->Name.startsWith("Bulk.ClassesForAListOfSeveralChunks.Class") ? 1 : 0;
    EXPECT_EQ(bulk, 800);
    // A cut within the number would still pass the count, so the last name made is also looked up
    // in full.
    EXPECT_NE(s.explorer.FindLoadedClass("Bulk.ClassesForAListOfSeveralChunks.Class800"), nullptr);
    EXPECT_NE(s.explorer.FindLoadedClass("Demo.Person"), nullptr);
}
