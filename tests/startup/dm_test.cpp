// The data module: connecting from the dialog's fields, reconnecting and restoring, terminal
// output and debug events for the output window, progress, and the subclass search.
#include "startup_fixture.h"

#include "connection/mcachedataset.h"
#include "connection/mconnect.h"
#include "connection/mobjectholder.h"
#include "connection/vregistry.h"
#include "listcodec/cachelist.h"
#include "mainwindow/outputwindow.h"
#include "platform/gui/statusbarpanels.h"
#include "platform/settingsfile.h"
#include "startup/dm.h"
#include "support/devserver.h"
#include "support/fakelistener.h"
#include "support/recordingnotifier.h"
#include "support/wirescript.h"

#include <QListWidget>

using namespace startuptest;
using namespace testsupport;

namespace {

// The exchange that follows the logon in a session. Scripts are matched in order, so it stands
// between LogonScript and whatever the test does next.
QList<Step> Subscription() { return OkStep("x", {TDM::SubscribeCommand}); }

using DataModuleTest = StartupTest;

} // namespace

TEST_F(DataModuleTest, CreationLoadsTheSettingsWithTheirDefaults)
{
    // The dialog is not shown here. The data module takes a reference to it, so the form is
    // declared first and outlives the module.
    TConForm form;
    TDM dm(form);
    // Constructing the module does not connect. That takes a call of DataModule1Create, as the
    // later tests make.
    EXPECT_FALSE(dm.CC->Active());
    EXPECT_EQ(dm.CC->NameSpace(), "%SYS");
    // Time-outs are held in milliseconds: 100 minutes are 6000000.
    EXPECT_EQ(dm.CC->TimeOut(), 100 * 60000);
    auto settings = OpenSettingsFile();
    // The file started out empty and a missing key would read as 0, so 47 shows that creating the
    // module stored its defaults.
    EXPECT_EQ(settings->value("MainWindow/Left").toInt(), 47);
    EXPECT_EQ(settings->value("Toolbars/Main").toInt(), 1);
    EXPECT_EQ(dm.VR->ReadValue("CompileOptions").toString(), "u");
}

TEST_F(DataModuleTest, ConnectsWithTheDialogFieldsLogsOnAndSubscribes)
{
    // An empty time-out becomes 10 minutes and 3 is used as typed, while 150 is cut to 100
    // minutes. The limit is applied by the data module, as the dialog's own conversion has none.
    const struct
    {
        const char *timeOut;
        int expectedMs;
    } cases[] = {{"", 10 * 60000}, {"150", 100 * 60000}, {"3", 3 * 60000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timeOut);
        TTyped typed;
        typed.Login = "ann";
        typed.Password = "s3cret";
        // The script needs the logon list before the listener has a port. The login and password
        // are therefore set now, and once more after Loopback() has replaced the whole struct.
        FakeListener listener({LogonScript("USER", LogonList(typed)) + Subscription() + QuitScript()});
        typed = Loopback(listener.port());
        typed.Login = "ann";
        typed.Password = "s3cret";
        typed.TimeOut = c.timeOut;
        TConForm form;
        ASSERT_EQ(ConnectTyped(form, typed), QDialog::Accepted);
        // Two steps: the constructor sets the module up, then DataModule1Create connects with the
        // fields the dialog accepted.
        TDM dm(form);
        dm.DataModule1Create();
        EXPECT_TRUE(dm.CC->Active());
        EXPECT_EQ(dm.CC->ServerAddress(), "127.0.0.1");
        EXPECT_EQ(dm.CC->NameSpace(), "USER");
        EXPECT_EQ(dm.CC->TimeOut(), c.expectedMs);
        EXPECT_EQ(dm.CC->Authorization().Application, "Developer");
        // Closing the connection plays the quit part of the script, so it has to come before the
        // check that the script was kept.
        dm.CC->SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST_F(DataModuleTest, ARefusedConnectionRaisesAndLeavesTheConnectionInactive)
{
    TConForm form;
    ConnectTyped(form, Loopback(ClosedPort()));
    TDM dm(form);
    // A first connection that fails throws to the caller, whereas Reconnect reports the failure to
    // the notifier and returns false.
    try {
        dm.DataModule1Create();
        FAIL() << "connecting to a closed port succeeded";
    } catch (const ETolvanException &e) {
        EXPECT_TRUE(e.message().startsWith("Socket error. Code ")) << e.message().toStdString();
    }
    EXPECT_FALSE(dm.CC->Active());
}

TEST_F(DataModuleTest, ReconnectSucceedsOrReportsAndRestoresThePreviousConnection)
{
    const TTyped first = [] {
        TTyped t;
        t.Login = "ann";
        t.Password = "first-pw";
        return t;
    }();
    TTyped second;
    second.Login = "bob";
    second.Password = "second-pw";
    // Ends with the quit exchange because Reconnect closes this session before it tries the new
    // one.
    const QList<Step> firstSession = LogonScript("USER", LogonList(first)) + Subscription() + QuitScript();

    enum Outcome { Succeeds, Refused, NotUnderstood };
    const struct
    {
        const char *name;
        Outcome outcome;
    } cases[] = {{"another namespace", Succeeds}, {"closed port", Refused}, {"reply not understood", NotUnderstood}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One script per connection, in the order they are made. Success needs two: first and new.
        // A reply that is not understood needs three: first, failed and restored. A refused
        // attempt goes to another port and does not reach this listener, so it needs two: first
        // and restored.
        QList<QList<Step>> scripts{firstSession};
        if (c.outcome == Succeeds)
            scripts.append(LogonScript("%SYS", LogonList(second)) + Subscription() + QuitScript());
        // The logon is received as usual but answered with something the client does not know. The
        // client must then close this connection itself before it restores the old one.
        if (c.outcome == NotUnderstood)
            scripts.append(
                {expect("KV:cr:%SYS:" + QByteArray::number(LogonList(second).size()) + '\0' + LogonList(second)),
                 send(B("<HUH>:x\0")), expectClosed()});
        if (c.outcome != Succeeds)
            scripts.append(LogonScript("USER", LogonList(first)) + Subscription() + QuitScript());
        FakeListener listener(scripts);

        TTyped typed = Loopback(listener.port());
        typed.Login = first.Login;
        typed.Password = first.Password;
        TConForm form;
        ConnectTyped(form, typed);
        TDM dm(form);
        dm.DataModule1Create();
        ASSERT_TRUE(dm.CC->Active());
        // Restoring through whole minutes would lose this value, since 4321 ms is less than one
        // minute.
        dm.CC->SetTimeOutMilliseconds(4321); // not a whole number of minutes

        TTyped other = Loopback(c.outcome == Refused ? ClosedPort() : listener.port(), "%SYS");
        other.Login = second.Login;
        other.Password = second.Password;
        ConnectTyped(form, other);
        // Attached after the first connection, so the recorded messages come from the reconnect
        // alone.
        RecordingNotifier notes{*dm.CC};
        const bool result = dm.Reconnect();

        EXPECT_EQ(result, c.outcome == Succeeds);
        EXPECT_TRUE(dm.CC->Active());
        if (c.outcome == Succeeds) {
            EXPECT_TRUE(notes.messages.isEmpty());
            EXPECT_EQ(dm.CC->NameSpace(), "%SYS");
            EXPECT_EQ(dm.CC->Authorization().UserName, "bob");
        } else {
            // One message for the failed attempt and none for the restoring, and the new password
            // must not appear in it.
            ASSERT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
            EXPECT_FALSE(notes.messages[0].contains("second-pw"));
            EXPECT_EQ(dm.CC->NameSpace(), "USER");
            // Restoring has to bring back the port, time-out, user and password along with the
            // namespace; any of them could still hold the value of the failed attempt.
            EXPECT_EQ(dm.CC->ServerPort(), listener.port());
            EXPECT_EQ(dm.CC->TimeOut(), 4321);
            EXPECT_EQ(dm.CC->Authorization().UserName, "ann");
            EXPECT_EQ(dm.CC->Authorization().Password, "first-pw");
        }
        if (c.outcome == Refused) {
            EXPECT_TRUE(notes.messages[0].startsWith("Socket error. Code ")) << notes.messages[0].toStdString();
        }
        // The connection in use now, new or restored, still has its quit exchange to play.
        dm.CC->SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST_F(DataModuleTest, ReconnectToAServerThatIsGoneReportsItOnce)
{
    TTyped typed;
    TConForm form;
    // Declared before the data module and so destroyed after it: the notifier is still there while
    // the connection is torn down.
    RecordingNotifier notes;
    // A pointer, because the module needs the listener's port to be created but must live on after
    // the block below has destroyed the listener.
    std::unique_ptr<TDM> dm;
    {
        // The script has no quit exchange, as this server disappears while the session is open.
        FakeListener listener({LogonScript("USER", LogonList(typed)) + Subscription()});
        typed = Loopback(listener.port());
        ConnectTyped(form, typed);
        dm = std::make_unique<TDM>(form);
        notes.Attach(*dm->CC);
        dm->DataModule1Create();
        ASSERT_TRUE(dm->CC->Active());
    }
    // The server went away; the user reconnects to it with the same fields.
    ConnectTyped(form, typed);
    // Starts as true so that an exception, which would skip the assignment, also fails the check
    // on the result.
    bool result = true;
    EXPECT_NO_THROW(result = dm->Reconnect());
    EXPECT_FALSE(result);
    EXPECT_FALSE(dm->CC->Active());
    // Both the new attempt and the return to the previous connection meet the same missing server,
    // yet the user should be told once.
    ASSERT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(notes.messages[0].startsWith("Socket error. Code 10061")) << notes.messages[0].toStdString();
}

TEST_F(DataModuleTest, AnUnknownNamespaceIsNamed)
{
    KESTRIN_REQUIRE_DEVSERVER();
    DevServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    TTyped typed = Loopback(server.port(), "NOSUCHNS");
    TConForm form;
    ConnectTyped(form, typed);
    TDM dm(form);
    try {
        dm.DataModule1Create();
        // ADD_FAILURE does not return, so the check on the connection's state below still runs.
        ADD_FAILURE() << "connected to a namespace the server does not have";
    } catch (const ETolvanException &e) {
        EXPECT_TRUE(e.message().contains("\"NOSUCHNS\"")) << e.message().toStdString();
    }
    EXPECT_FALSE(dm.CC->Active());
}

TEST_F(DataModuleTest, TerminalOutputBecomesLinesOfTheMessagesList)
{
    // "\r\n" counts as one break, but "\n\r" as two, so "x\n\ry" has an empty line in the middle.
    // A break at the start or the end adds no empty line, and a blank counts as text.
    const struct
    {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        // Short output is output ("w 2+3"); only text that is nothing but line breaks adds nothing.
        {"ok", {"ok"}},
        {"\r\n5", {"5"}},
        {"7", {"7"}},
        {"\r\n", {}},
        {"\n", {}},
        {"\r\n\r\n", {}},
        {"", {}},
        {"\r\ndone", {"done"}},
        {"abc", {"abc"}},
        {"\r\nfirst\r\nsecond\r\n", {"first", "second"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"\r\nx\n\ry", {"x", "", "y"}},
        {" \r\n", {" "}},
    };
    TConForm form;
    TDM dm(form);
    QList<QStringList> added;
    // Each signal is kept as its own list, which tells no signal at all from a signal with no
    // lines.
    QObject::connect(&dm, &TDM::MessagesAdded, [&added](const QStringList &lines) { added.append(lines); });
    for (const auto &c : cases) {
        SCOPED_TRACE(testsupport::escaped(c.text).constData());
        added.clear();
        dm.CC->OnTerminalOutput(c.text); // the way the connection delivers it
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(added.isEmpty());
        } else {
            // All the lines of one output arrive together in a single signal.
            ASSERT_EQ(added.size(), 1);
            EXPECT_EQ(added[0], c.lines);
        }
    }
}

TEST_F(DataModuleTest, ALineSentInTwoPiecesIsOneMessagesLineButNeverJoinsTheNextRequest)
{
    TTyped typed;
    // Terminal output is raw text up to a NUL; each piece sent after a pause is a receive of its own.
    FakeListener listener({LogonScript("USER", LogonList(typed)) + Subscription()
                           + QList<Step>{expect(WireRequest("t", {"d Compile^%apiOBJ(\"Demo.Person\",\"u\",.r)"})),
                                         send("\r\nCompiling class Demo.Per"), sleep(150), send("son"), sleep(150),
                                         send(B("\r\nCompiling routine Demo.Person.1\r\nDone\0")), send(B("<OK>\0")),
                                         expect(WireRequest("t", {"w 1"})), send(B("1\0")), send(B("<OK>\0"))}});
    // The port is known once the listener exists, so the connection fields are filled in after the
    // script was built.
    typed = Loopback(listener.port());
    TConForm form;
    ConnectTyped(form, typed);
    TDM dm(form);
    dm.DataModule1Create();
    ASSERT_TRUE(dm.CC->Active());
    TOutputWindow output(new TStatusBarPanels); // the window takes the status bar in
    QObject::connect(&dm, &TDM::MessagesAdded, &output, &TOutputWindow::AddMessages);

    dm.CC->ExecuteTerminalRaw("d Compile^%apiOBJ(\"Demo.Person\",\"u\",.r)");
    // The second request's output begins without a line break: it is a line of its own.
    dm.CC->ExecuteTerminalRaw("w 1");
    // Neither "Done" nor "1" ends with a line break. Flushing before the list is read makes sure
    // that text the window may still be holding is counted.
    output.FlushMessages();
    QStringList lines;
    for (int i = 0; i < output.Messages()->count(); ++i)
        lines << output.Messages()->item(i)->text();
    // "Compiling class Demo.Per" and "son" arrive separately but form one line, because no break
    // lies between them. "1" has no break before it either, yet it belongs to another request and
    // must not become "Done1".
    EXPECT_EQ(lines, (QStringList{"Compiling class Demo.Person", "Compiling routine Demo.Person.1", "Done", "1"}));
    // Four lines give the rows 0 to 3, so the list has moved its current row to the newest line.
    EXPECT_EQ(output.Messages()->currentRow(), 3);
    dm.CC->SetActive(false);
    ExpectScriptKept(listener);
}

TEST_F(DataModuleTest, OnlyDebugEventsReachTheEventLog)
{
    const QByteArray params = TCacheList::Build({"10:15:02", "MyApp", "Breakpoint hit"});
    // The event name is compared with case. Parameters that are not a valid list still produce a
    // row, with three empty columns, so a malformed debug event is not lost.
    const struct
    {
        QByteArray name;
        QByteArray params;
        bool shown;
        QStringList columns;
    } cases[] = {
        {"DEBUGEVENT", params, true, {"10:15:02", "MyApp", "Breakpoint hit"}},
        {"DEBUGEVENT", "\x07\x01not a list", true, {"", "", ""}},
        {"OTHEREVENT", params, false, {}},
        {"debugevent", params, false, {}},
    };
    TConForm form;
    TDM dm(form);
    QList<QStringList> rows;
    QObject::connect(&dm, &TDM::DebugEvent, [&rows](const QString &time, const QString &app, const QString &msg) {
        rows.append({time, app, msg});
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.constData());
        rows.clear();
        // Called directly, in place of a server that sends the event.
        dm.CC->OnServerEvent(c.name, c.params);
        // The count is asserted first, since rows[0] is read below when an event is to be shown.
        ASSERT_EQ(rows.size(), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(rows[0], c.columns);
        }
    }
}

TEST_F(DataModuleTest, ProgressGoesToTheStatusTextAndTheGauge)
{
    TConForm form;
    TDM dm(form);
    RecordingNotifier notes{*dm.CC};
    dm.ShowProgress(nullptr, "Importing CDL definition for '%s' class...", 40, "User.Person");
    // The text is a format string: "%%" yields one percent sign and "%s" takes the argument,
    // giving "100% of A.B". A literal percent sign in such a text must be doubled.
    dm.ShowProgress(nullptr, "100%% of %s", 100, "A.B");
    EXPECT_EQ(notes.statuses, QStringList({"Importing CDL definition for 'User.Person' class...", "100% of A.B"}));
    EXPECT_EQ(notes.progress, QList<int>({40, 100}));
}

TEST(DataModuleSubclasses, FindsDirectAndIndirectSubclassesInTheOrderFound)
{
    using Row = TDM::TClassInfoRow;
    // Searching the chain for A: the first pass over D, C, B, A finds B and then A itself. The
    // second finds C through B, but D came earlier in that pass, so it needs a third. Hence the
    // order B, A, C, D, and hence the need to repeat until nothing new turns up.
    const struct
    {
        const char *name;
        // A row is a class name and its superclasses, which may be several separated by commas.
        QList<Row> rows;
        QByteArray className;
        // With version 5, names without a package are completed: "%Persistent" becomes
        // "%Library.Persistent" and "Person" becomes "User.Person". With version 3 they are
        // compared as they stand.
        int version;
        // Entries already in the list stay in front and count as duplicates. The "c" there keeps
        // "C" from being added, although its superclass "b" matches B.
        QStringList before;
        QStringList expected;
    } cases[] = {
        {"chain of three, listed backwards",
         {{"D", "C"}, {"C", "B"}, {"B", "A"}, {"A", "%RegisteredObject"}},
         "A",
         3,
         {},
         {"B", "A", "C", "D"}},
        {"superclasses are qualified for version 5",
         {{"%Library.Persistent", "%Library.RegisteredObject"},
          {"Sample.Person", "%Persistent"},
          {"Sample.Employee", "Sample.Person"},
          {"Other", "%SerialObject"}},
         "%Library.Persistent",
         5,
         {},
         {"%Library.Persistent", "Sample.Person", "Sample.Employee"}},
        {"row names are qualified too",
         {{"Person", "%Persistent"}, {"Employee", "Person"}},
         "%Library.Persistent",
         5,
         {},
         {"User.Person", "User.Employee"}},
        {"several superclasses, each subclass once",
         {{"User.M", "User.X, User.Y"}, {"User.X", ""}, {"User.Y", "User.X"}},
         "User.X",
         5,
         {},
         {"User.M", "User.X", "User.Y"}},
        {"the list is not cleared and is compared without case",
         {{"A", ""}, {"B", "A"}, {"C", "b"}},
         "A",
         3,
         {"keep", "c"},
         {"keep", "c", "A", "B"}},
        {"unknown class", {{"A", ""}, {"B", "A"}}, "Nope", 5, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy because AddSubclasses appends to the list it is given.
        QStringList list = c.before;
        TDM::AddSubclasses(list, c.rows, c.className, c.version);
        // For an unknown class the result is empty: the searched name itself is added just when a
        // row carries it.
        EXPECT_EQ(list, c.expected);
    }
}

TEST_F(DataModuleTest, GetSubclassesReadsTheClassListOfTheServer)
{
    DevServer server;
    KESTRIN_START_DEVSERVER(server);
    TConForm form;
    ConnectTyped(form, Loopback(server.port()));
    TDM dm(form);
    dm.DataModule1Create();
    ASSERT_TRUE(dm.CC->Active());

    QStringList list;
    dm.GetSubclasses(list, "%Library.RegisteredObject", 5);
    EXPECT_TRUE(list.contains("%Library.RegisteredObject")) << list.join(',').toStdString();
    EXPECT_TRUE(list.contains("%Library.Persistent")) << list.join(',').toStdString();
    // The counterexample: a function that simply returned each class of the server would pass the
    // two checks above.
    EXPECT_FALSE(list.contains("%Library.String")) << list.join(',').toStdString();
    // removeDuplicates() returns how many entries it took out, so 0 means that no class was listed
    // twice.
    EXPECT_EQ(list.removeDuplicates(), 0);

    // The shared class information holder runs class queries into the shared list query.
    dm.COH->RunClassQuery("%Library.ClassDefinition", "ClassInfo");
    // The query's rows are not returned by the call but left in the shared dataset, which has to
    // be open before it is walked through.
    ASSERT_TRUE(dm.CLQ->Active());
    QList<QByteArray> names;
    // The usual dataset walk: without Next() in the loop header Eof() would not be reached. The
    // first field of a row holds the class name.
    for (dm.CLQ->First(); !dm.CLQ->Eof(); dm.CLQ->Next())
        names << dm.CLQ->Fields().front()->AsString();
    EXPECT_TRUE(names.contains("Demo.Person")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("%Library.Persistent")) << names.join(',').toStdString();
    dm.CC->SetActive(false);
}

TEST_F(DataModuleTest, GetSubclassesAsksForTheClassListAndReportsAServerError)
{
    // The exact request the client must send; the listener compares it before it replies.
    const QByteArray request = WireRequest("fl", {"$$RunQuery^%ZKVLOS(\"%Library.ClassDefinition\",\"ClassInfo\")"});
    const struct
    {
        const char *name;
        // A row travels as name, superclass and a number, separated by "~". An empty row ends the
        // list and <OK> closes the reply. The error case sends its error text in place of any
        // rows.
        QByteArray reply;
        bool raises;
        QStringList expected;
    } cases[] = {
        {"rows",
         GoOn("User.A~%Library.Persistent~0") + GoOn("User.B~User.A~0") + GoOn("") + B("<OK>\0"),
         false,
         {"User.A", "User.B"}},
        {"error", B("<CLASS DOES NOT EXIST>zRunQuery+3^%ZKVLOS\0"), true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTyped typed;
        FakeListener listener({LogonScript("USER", LogonList(typed)) + Subscription()
                               + QList<Step>{expect(request), send(c.reply)} + QuitScript()});
        typed = Loopback(listener.port());
        TConForm form;
        ConnectTyped(form, typed);
        TDM dm(form);
        dm.DataModule1Create();

        QStringList list;
        if (c.raises) {
            try {
                dm.GetSubclasses(list, "User.A", 5);
                ADD_FAILURE() << "a server error gave a class list";
            } catch (const ETolvanException &e) {
                EXPECT_TRUE(e.message().startsWith("<CLASS DOES NOT EXIST>")) << e.message().toStdString();
            }
        } else {
            dm.GetSubclasses(list, "User.A", 5);
        }
        // Checked for both cases: after a server error the caller's list must still be empty.
        EXPECT_EQ(list, c.expected);
        // Both scripts end with the quit exchange, so a server error must leave the connection
        // open and able to log off in the normal way.
        dm.CC->SetActive(false);
        ExpectScriptKept(listener);
    }
}
