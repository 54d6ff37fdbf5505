// The main window against the development server: the terminal command box, the keep-alive
// timer, server events reaching the event log, the documentation command and server dates.
#include "mainform_fixture.h"

#include "editors/classexplorer/classexplorer.h"

#include "connection/cachelist.h"
#include "mainwindow/outputwindow.h"
#include "support/devserver.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

class MainFormServerTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        if (!DevServer::available())
            GTEST_SKIP() << "no development server at " << DevServer::binaryPath().toStdString();
        logFile = logDir.filePath("wire.log");
        ASSERT_TRUE(server.start({}, {"--log", logFile})) << server.error().toStdString();
        PointAt(connection, server.port());
        connection.SetServerAddress("127.0.0.1");
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
    }
    void TearDown() override
    {
        connection.SetActive(false);
        MainFormTest::TearDown();
    }
    int LoggedCount(const QByteArray &text)
    {
        QFile log(logFile);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(text)) : -1;
    }

    QTemporaryDir logDir;
    QString logFile;
    DevServer server;
    TMConnect connection;
};

void PressEnter(QWidget *box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

} // namespace

TEST_F(MainFormServerTest, TerminalCommandRunsAndKeepsItsHistory)
{
    TMainForm form(connection, vr);
    QByteArray output;
    connection.OnTerminalOutput = [&](const QByteArray &text) { output += text; };
    const struct {
        const char *typed;
        const char *output; // expected in the terminal text
        QStringList history;
    } cases[] = {
        {"w 6*7", "42", {"w 6*7"}},
        {"w \"hi\"", "hi", {"w \"hi\"", "w 6*7"}},
        {"w 6*7", "42", {"w 6*7", "w \"hi\""}},
    };
    for (const auto &c : cases) {
        output.clear();
        form.Output()->TerminalBox()->setEditText(c.typed);
        PressEnter(form.Output()->TerminalBox());
        EXPECT_TRUE(output.contains(c.output)) << c.typed << " gave " << output.constData();
        QStringList history;
        for (int i = 0; i < form.Output()->TerminalBox()->count(); ++i)
            history << form.Output()->TerminalBox()->itemText(i);
        EXPECT_EQ(history, c.history);
        EXPECT_EQ(form.Output()->TerminalBox()->currentText(), c.typed); // the text stays in the box
    }
    // A command the server rejects is reported and the program goes on.
    messages.clear();
    form.Output()->TerminalBox()->setEditText("w $$nosuch^nowhere()");
    PressEnter(form.Output()->TerminalBox());
    EXPECT_TRUE(connection.Active());
    EXPECT_EQ(form.Output()->TerminalBox()->currentText(), "w $$nosuch^nowhere()");
}

TEST_F(MainFormServerTest, KeepAliveAsksTheTimeOnlyWhileIdle)
{
    TMainForm form(connection, vr);
    ASSERT_EQ(LoggedCount("$H"), 0);
    form.RxTimerEvent1Timer();
    EXPECT_TRUE(SpinUntil([&] { return LoggedCount("$H") == 1; }));

    // Fired while a request runs (its output handler lets events through): nothing is sent.
    bool busySeen = false;
    connection.OnTerminalOutput = [&](const QByteArray &) {
        busySeen = busySeen || connection.IsBusy();
        form.RxTimerEvent1Timer();
    };
    connection.ExecuteTerminal("w \"tick\",!");
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(connection.GetValue("1+1"), "2"); // the connection is in step
    connection.OnTerminalOutput = nullptr;

    // Without a connection the timer does nothing.
    messages.clear();
    connection.SetActive(false);
    form.RxTimerEvent1Timer();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(LoggedCount("$H"), 1);
}

TEST_F(MainFormServerTest, SubscribedDebugEventsReachTheEventLog)
{
    TMainForm form(connection, vr);
    connection.OnServerEvent = [&](const QByteArray &name, const QByteArray &params) {
        if (name != "DEBUGEVENT")
            return;
        const TCacheList list(params);
        form.Output()->AddDebugEvent(QString::fromLatin1(list.Item(1)), QString::fromLatin1(list.Item(2)),
                           QString::fromLatin1(list.Item(3)));
    };
    const QByteArray send = "d SendMsg^%ZKVLOS(\"DEBUGEVENT\",$lb(\"10:00\",\"App\",\"hello\"))";

    // Not subscribed: nothing arrives.
    connection.Execute(send);
    EXPECT_EQ(connection.GetValue("1"), "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Output()->EventLog()->topLevelItemCount(), 0);

    // The data module's subscription succeeds, and the event comes through.
    EXPECT_NO_THROW(connection.Execute("d SubsMsgs^%ZKVLOS(\"DEBUGEVENT\",1,0,\"OnMsgCallBack^%ZKVLOS\")"));
    connection.Execute(send);
    ASSERT_TRUE(SpinUntil([&] { return form.Output()->EventLog()->topLevelItemCount() == 1; }));
    const QTreeWidgetItem *row = form.Output()->EventLog()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "10:00");
    EXPECT_EQ(row->text(1), "App");
    EXPECT_EQ(row->text(2), "hello");
    EXPECT_EQ(form.Output()->Pages()->currentWidget(), form.Output()->EventLog());

    // Ended subscription: nothing more.
    connection.Execute("d SubsMsgs^%ZKVLOS(\"DEBUGEVENT\",0,0,\"\")");
    connection.Execute(send);
    EXPECT_EQ(connection.GetValue("1"), "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Output()->EventLog()->topLevelItemCount(), 1);
}

TEST_F(MainFormServerTest, DocumentationOpensTheSelectedClassPage)
{
    connection.Execute("s ^%SYS(\"WebServer\",\"Port\")=57772");
    TMainForm form(connection, vr);
    QStringList opened;
    form.OpenUrl = [&](const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); };
    form.tbShowDocumentationClick(); // no selection: nothing
    EXPECT_TRUE(opened.isEmpty());

    // A class and then one of its members, chosen in the class explorer.
    TClassExplorer &explorer = form.Explorer();
    form.ReadServerMajorVersion();
    explorer.LoadClassList();
    ASSERT_TRUE(explorer.ApplyClassFilterText("library.string"));
    TClassNode *cls = explorer.Tree().FindClassTreeNode(ckClass, "%Library.String", nullptr, "%Library.String");
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(explorer.Select(cls));
    form.tbShowDocumentationClick();
    TClassNode *member = explorer.Tree().FindClassTreeNode(ckMethodsGroup, "%Library.String", cls, "Methods");
    ASSERT_NE(member, nullptr);
    ASSERT_GT(member->ChildCount(), 0);
    member = member->Child(member->ChildCount() - 1);
    ASSERT_TRUE(explorer.Select(member));
    form.tbShowDocumentationClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "http://127.0.0.1:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER"
                         "&CLASSNAME=%25Library.String&MEMBER=");
    EXPECT_TRUE(opened[1].endsWith("&MEMBER=" + QString::fromLatin1(member->Text))) << opened[1].toStdString();
}
