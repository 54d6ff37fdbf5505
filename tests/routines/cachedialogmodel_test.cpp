// The server dialogs' logic: file types and masks, listing each kind for a mask, the namespace
// rule, the existence test and its name grammar, the name box's parts and the history.
#include "routines_fixture.h"

#include "editors/routines/cachedialogmodel.h"

#include "support/routinesource.h"
#include "support/scopedenvdir.h"

#include "connection/cacheobjecterror.h"
#include "listcodec/tolvanerror.h"
#include "platform/settingsfile.h"

#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Descriptions and masks alternate between the '|' signs, so type 0 is *.MAC and type 1 is *.INC.
const QString RoutineFilter = QStringLiteral("Macro routines (*.MAC)|*.MAC|Include  files (*.INC)|*.INC");

// Keeps the order of the items, so a position found in the result is also the position in the list
// it came from.
QByteArrayList Captions(const QList<TDialogItem> &items)
{
    QByteArrayList out;
    for (const TDialogItem &item : items)
        out.append(item.Caption);
    return out;
}

} // namespace

using DialogModelServer = RoutineServer;

TEST_F(DialogModelServer, MacroRoutinesAreListedForTheirTypeAndForATypedMask)
{
    ASSERT_TRUE(store->SaveRoutine("ABC.MAC", {"ABC ;"}));
    ASSERT_TRUE(store->SaveRoutine("ZED.MAC", {"ZED ;"}));
    ASSERT_TRUE(store->SaveRoutine("Zoo.INC", {" ;"}));
    ASSERT_TRUE(store->SaveRoutine("zz.MAC", {" ;"}));
    TCacheDialogModel model(conn, false);
    model.SetFilter(RoutineFilter);
    ASSERT_EQ(model.Descriptions(), (QStringList{"Macro routines (*.MAC)", "Include  files (*.INC)"}));

    const QList<TDialogItem> items = model.ListItems(model.MaskTexts()[0], 0);
    // A missing name would give indexOf -1, which is out of range as an index below, so the test
    // has to stop here.
    ASSERT_TRUE(Captions(items).contains("ABC.MAC"));
    const TDialogItem &abc = items[Captions(items).indexOf("ABC.MAC")];
    EXPECT_EQ(abc.Image(), 5);
    EXPECT_EQ(abc.TypeText(), QStringLiteral("Macro Routine"));
    EXPECT_FALSE(Captions(items).contains("Zoo.INC"));

    EXPECT_EQ(Captions(model.ListItems("Z*.MAC", 0)), QByteArrayList{"ZED.MAC"}) << "case-sensitive";
    // This mask names no extension, so type 1 supplies .INC: Zoo.INC is listed and ZED.MAC, which
    // also starts with Z, is not.
    EXPECT_EQ(Captions(model.ListItems("Z*", 1)), QByteArrayList{"Zoo.INC"}) << "the type's extension";
}

TEST_F(DialogModelServer, TheNamespaceRuleHidesSystemNamesOutsideSystemNamespaces)
{
    ASSERT_TRUE(store->SaveRoutine("%ABC.MAC", {" ;"}));
    TCacheDialogModel model(conn, false);
    model.SetFilter(RoutineFilter);
    EXPECT_TRUE(Captions(model.ListItems("*.MAC", 0)).contains("%ABC.MAC"));
    model.HideOtherNamespaces = true;
    EXPECT_FALSE(Captions(model.ListItems("*.MAC", 0)).contains("%ABC.MAC"));

    TMConnect system;
    PointAt(system, server.port(), "%SYS");
    system.Authorization() = {true, "dev", "pw", "Developer"};
    system.SetActive(true);
    ASSERT_TRUE(system.Active());
    // The store belongs to the other connection, so the routine is written here as a bare node.
    // Node (0,0) holds the number of lines, and 0 lines are enough for a listing.
    system.ExecuteRaw("s ^rMAC(\"%ABC\",0,0)=0");
    TCacheDialogModel inSystem(system, false);
    inSystem.SetFilter(RoutineFilter);
    inSystem.HideOtherNamespaces = true;
    EXPECT_TRUE(Captions(inSystem.ListItems("*.MAC", 0)).contains("%ABC.MAC"));
}

TEST_F(DialogModelServer, AllFilesListsEveryKind)
{
    ASSERT_TRUE(store->SaveRoutine("M1.MAC", {" ;"}));
    ASSERT_TRUE(store->SaveRoutine("I1.INT", {" ;"}));
    ASSERT_TRUE(store->SaveRoutine("B1.BAS", {" ;"}));
    ASSERT_TRUE(store->SaveRoutine("N1.INC", {" ;"}));
    conn.ExecuteRaw("s ^KGlobal(1)=2");
    conn.ExecuteRaw("s ^TLProject(\"P1\")=1");
    TCacheDialogModel model(conn, false);
    model.SetFilter(QStringLiteral("All files (*.*)|*.*"));
    const QByteArrayList all = Captions(model.ListItems("*.*", 0));
    for (const char *expected : {"M1.MAC", "I1.INT", "B1.BAS", "N1.INC", "^KGlobal.glb", "P1.prj", "Demo.Person.cls"})
        EXPECT_TRUE(all.contains(expected)) << expected << "\n" << all.join(' ').constData();
    // B1.BAS lives in ^ROUTINE, where .INT code is kept too, so a listing by node alone would show
    // it a second time as B1.INT.
    EXPECT_FALSE(all.contains("B1.INT")) << "Basic and intermediate code are told apart by LANG";
    // $d gives 0 only when the node has neither a value nor descendants; $j is the job number of
    // this connection's server process.
    EXPECT_EQ(conn.GetValueRaw("$d(^%utility($j))"), "0") << "the global list's scratch is gone";
}

TEST_F(DialogModelServer, FiltersAndMasksOutsideTheKnownKindsAreRefused)
{
    TCacheDialogModel open(conn, false);
    try {
        open.SetFilter(QStringLiteral("Text (*.txt)|*.txt"));
        ADD_FAILURE() << "no error";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File Open dialog contains invalid filter value (*.txt)"));
    }
    TCacheDialogModel save(conn, true);
    EXPECT_THROW(save.SetFilter(QStringLiteral("Text (*.txt)|*.txt")), ETolvanUserError);
    save.SetFilter(RoutineFilter);
    try {
        save.ListItems("A*.TXT", 0);
        ADD_FAILURE() << "no error";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Filter string contains invalid filter extension (.TXT)"));
    }
}

TEST_F(DialogModelServer, ExistenceByKindRunsNoTypedText)
{
    ASSERT_TRUE(store->SaveRoutine("E1.MAC", {" ;"}));
    conn.ExecuteRaw("s ^KHere=1");
    conn.ExecuteRaw("s ^TLProject(\"Proj\")=1");
    TCacheDialogModel model(conn, true);
    // E1.mac finds E1.MAC, and the caret of a global may be left out, but E1 without an extension
    // is false. The names with a quote, or with a parenthesis followed by a set command, must give
    // false too.
    const struct
    {
        const char *name;
        bool exists;
    } cases[] = {
        {"E1.MAC", true},
        {"E1.mac", true},
        {"E2.MAC", false},
        {"^KHere.glb", true},
        {"KHere.GLB", true},
        {"^KNot.glb", false},
        {"Demo.Person.cls", true},
        {"Demo.Nobody.cls", false},
        {"Proj.prj", true},
        {"E1", false},
        {"X) s ^KHacked=1 ;.glb", false},
        {"^KHere(1)) s ^KHacked=1.glb", false},
        {"A\"B.MAC", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(model.ServerItemExists(c.name), c.exists) << c.name;
    // A name whose text had run as a command would have set this node.
    EXPECT_EQ(conn.GetValueRaw("$d(^KHacked)"), "0");
}

TEST_F(DialogModelServer, AnExistenceTestThatGetsNoAnswerRaises)
{
    TCacheDialogModel model(conn, true);
    conn.SetTimeOutMilliseconds(700);
    // SIGSTOP suspends the server process but leaves its connection open, so the request can be
    // sent and simply gets no reply.
    server.signal(SIGSTOP);
    QThread::msleep(300); // the stop reaches the server before the request does
    EXPECT_THROW(model.ServerItemExists("E1.MAC"), ECacheObjectError);
    // EXPECT_THROW does not end the test when it fails, so the server is resumed in either case.
    server.signal(SIGCONT);
}

TEST_F(DialogModelServer, ANewCspFolderStaysInsideItsParent)
{
    TCacheDialogModel model(conn, true);
    SentLog log;
    for (const char *bad : {"../up", "a/b", "a\\b", "..", "C:x", ""})
        EXPECT_THROW(model.CreateCspFolder("/csp/user", bad), ETolvanUserError) << bad;
    EXPECT_TRUE(log.Take().isEmpty()) << "nothing was sent";
    EXPECT_TRUE(TCacheDialogModel::IsValidFolderName("New Folder"));
}

TEST(DialogModel, TheNameBoxSplitsIntoNamesWithTheirExtensions)
{
    TMConnect unused;
    TCacheDialogModel model(unused, true);
    // The additions are type 2, with two masks in one entry, and type 3, with *.*; the numbers
    // passed to CompleteName below follow this order.
    model.SetFilter(RoutineFilter + QStringLiteral("|All (*.MAC, *.INC)|*.MAC, *.INC|Any (*.*)|*.*"));
    EXPECT_EQ(TCacheDialogModel::SplitNames("\"A.MAC\", \"B\"\"Q.MAC\", \"C\"", true),
              (QList<QByteArray>{"A.MAC", "B\"Q.MAC", "C"}));
    EXPECT_EQ(TCacheDialogModel::SplitNames(" X.MAC \t Y ", false), (QList<QByteArray>{"X.MAC", "Y"}));
    EXPECT_EQ(TCacheDialogModel::JoinChosen({"A.MAC", "B\"Q.MAC"}), "\"A.MAC\", \"B\"\"Q.MAC\"");

    // The extension goes to that part alone.
    EXPECT_EQ(model.CompleteName("A", 0), "A.MAC");
    EXPECT_EQ(model.CompleteName("A", 1), "A.INC");
    EXPECT_EQ(model.CompleteName("A.mac", 0), "A.mac");
    // The extension .txt is not a known one, so it counts as part of the name and .MAC is added
    // after it.
    EXPECT_EQ(model.CompleteName("A.txt", 0), "A.txt.MAC");
    EXPECT_EQ(model.CompleteName("A", 2), "A.MAC") << "the first of several";
    EXPECT_EQ(model.CompleteName("A", 3), "A") << "\"*.*\" has no extension to add";
    // The given extension MAC wins over type 1, which is *.INC. It replaces .txt, is added to B,
    // and leaves C.int alone because .int is a known extension.
    EXPECT_EQ(model.ApplySaveExtensions({"A.txt", "B", "C.int"}, "MAC", 1),
              (QList<QByteArray>{"A.MAC", "B.MAC", "C.int"}));
    EXPECT_EQ(model.ApplySaveExtensions({"B"}, "", 1), (QList<QByteArray>{"B.INC"}));
    EXPECT_TRUE(TCacheDialogModel::MaskTextValid("*.*"));
    EXPECT_TRUE(TCacheDialogModel::MaskTextValid("*.int, *.mac, *.inc, *.bas"));
    EXPECT_FALSE(TCacheDialogModel::MaskTextValid("*.txt"));

    // What a name may contain depends on its extension: a blank is refused in a routine or class
    // name but accepted in a project name.
    for (const char *bad : {"A B.MAC", "1x.INT", "^G(1).glb", "Bad Class.cls"})
        EXPECT_THROW(TCacheDialogModel::CheckItemName(bad), ETolvanUserError) << bad;
    for (const char *good : {"A.MAC", "^G.glb", "Demo.Person.cls", "any thing.prj"})
        EXPECT_NO_THROW(TCacheDialogModel::CheckItemName(good)) << good;
}

TEST(DialogModel, TheHistoryKeepsTenNamesNewestFirstAcrossRuns)
{
    // The history goes to the settings file, so the configuration directory is replaced before the
    // first write.
    ScopedEnvDir config("XDG_CONFIG_HOME");
    QStringList history;
    for (int i = 1; i <= 11; ++i)
        history = TCacheDialogModel::PushHistory(history, QStringLiteral("R%1.MAC").arg(i));
    // R5 is already in the list, and a known name keeps its place: R11 stays first and the size
    // stays 10. R1 was dropped when R11 came in.
    history = TCacheDialogModel::PushHistory(history, QStringLiteral("R5.MAC"));
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.first(), QStringLiteral("R11.MAC"));
    EXPECT_EQ(history.last(), QStringLiteral("R2.MAC")) << "the oldest went";
    TCacheDialogModel::WriteHistory(history);
    EXPECT_EQ(TCacheDialogModel::ReadHistory(), history);
    // The names are stored under the keys 0 to 9, with 0 for the newest, so the order survives a
    // new run.
    auto settings = OpenSettingsFile();
    settings->beginGroup(QStringLiteral("CacheDialog/MRU"));
    EXPECT_EQ(settings->childKeys().size(), 10);
    EXPECT_EQ(settings->value(QStringLiteral("0")).toString(), QStringLiteral("R11.MAC"));
    EXPECT_EQ(settings->value(QStringLiteral("9")).toString(), QStringLiteral("R2.MAC"));
    settings->endGroup();

    // The mask is matched without regard to case and against the name inside the quotes, yet the
    // entry comes back still quoted. B.inc is left out.
    EXPECT_EQ(TCacheDialogModel::HistoryFor({"A.MAC", "B.inc", "\"C\"\"D.mac\""}, "*.MAC"),
              (QStringList{"A.MAC", "\"C\"\"D.mac\""}));
    bool dontUse = true;
    EXPECT_FALSE(TCacheDialogModel::ReadDontUseOther(dontUse));
    TCacheDialogModel::WriteDontUseOther(true);
    ASSERT_TRUE(TCacheDialogModel::ReadDontUseOther(dontUse));
    EXPECT_TRUE(dontUse);
}
