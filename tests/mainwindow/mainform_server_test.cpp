// The main window against the development server: the terminal command box, the keep-alive
// timer, server events reaching the event log, the documentation command and server dates.
#include "mainform_fixture.h"

#include "tools/view/toolsarea.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"

#include "listcodec/cachelist.h"
#include "mainwindow/outputwindow.h"
#include "support/devserver.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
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
        logFile = logDir.filePath("wire.log");
        KESTRIN_START_DEVSERVER(server, {}, {"--log", logFile});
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
    const struct
    {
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
    // ... selected, so the next command the user types replaces it rather than joining it.
    QTest::keyClicks(form.Output()->TerminalBox()->lineEdit(), QStringLiteral("w 1"));
    EXPECT_EQ(form.Output()->TerminalBox()->currentText(), QStringLiteral("w 1"));
    // A command the server rejects shows the server's error in Messages, as a terminal would,
    // and the program goes on.
    const struct
    {
        const char *typed;
        const char *error;
    } refused[] = {
        {"w $$nosuch^nowhere()", "<NOROUTINE>"},
        {"w 1/0", "<DIVIDE>"},
        {"w undefinedVariable", "<UNDEFINED>"},
        {"foo bar", "<SYNTAX>"},
    };
    QListWidget *lines = form.Output()->Messages();
    for (const auto &r : refused) {
        messages.clear();
        form.Output()->TerminalBox()->setEditText(r.typed);
        PressEnter(form.Output()->TerminalBox());
        EXPECT_TRUE(connection.Active()) << r.typed;
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_GT(lines->count(), 0) << r.typed;
        EXPECT_TRUE(lines->item(lines->count() - 1)->text().startsWith(r.error))
            << r.typed << " gave " << lines->item(lines->count() - 1)->text().toStdString();
        EXPECT_EQ(form.Output()->TerminalBox()->currentText(), r.typed);
    }
    EXPECT_EQ(connection.GetValueRaw("1+1"), "2"); // in step after every refusal
}

TEST_F(MainFormServerTest, AFloodOfTerminalOutputEndsInABoundedList)
{
    TMainForm form(connection, vr);
    TOutputWindow *output = form.Output();
    // Each line comes as CR LF and its text; a receive may end inside a line. Complete lines go
    // to Messages as they arrive, the way the data module hands them over.
    int pieces = 0;
    QByteArray held;
    const auto linesOf = [](const QByteArray &text) {
        QStringList lines;
        for (const QByteArray &line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QString::fromLatin1(line.trimmed());
        return lines;
    };
    connection.OnTerminalOutput = [&](const QByteArray &text) {
        ++pieces;
        held += text;
        const qsizetype end = held.lastIndexOf("\r\n");
        if (end > 0) {
            output->AddMessages(linesOf(held.left(end)));
            held.remove(0, end);
        }
    };
    const int total = TOutputWindow::MaxMessageLines + TOutputWindow::MaxMessageLines / 2;
    output->TerminalBox()->setEditText(QStringLiteral("f i=1:1:%1 w \"loop \",i,!").arg(total));
    PressEnter(output->TerminalBox());
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(output->PendingMessageCount(), 0); // all that came is in the list when the command ends
    output->AddMessages(linesOf(held));
    output->FlushMessages();
    QListWidget *lines = output->Messages();
    ASSERT_EQ(lines->count(), TOutputWindow::MaxMessageLines);
    for (int i = 0; i < lines->count(); i += 999)
        EXPECT_EQ(lines->item(i)->text(),
                  QStringLiteral("loop %1").arg(total - TOutputWindow::MaxMessageLines + 1 + i));
    EXPECT_EQ(lines->item(lines->count() - 1)->text(), QStringLiteral("loop %1").arg(total));
    EXPECT_EQ(connection.GetValueRaw("1+1"), "2");
}

TEST_F(MainFormServerTest, ReconnectReplacesTheCaption)
{
    TMainForm form(connection, vr);
    form.SetCaption(form.GetTitleText());
    // The desktop adds the display name to a title that does not end with it; it must never
    // have to.
    struct Watch : QObject
    {
        QStringList added;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::WindowTitleChange) {
                const QString title = static_cast<QWidget *>(watched)->windowTitle();
                if (!title.endsWith(QGuiApplication::applicationDisplayName()))
                    added << title + " + " + QGuiApplication::applicationDisplayName();
            }
            return false;
        }
    } watch;
    form.installEventFilter(&watch);
    form.ShowConnectionDialog = [] { return true; };
    for (const char *nameSpace : {"%SYS", "USER"}) {
        form.Reconnect = [&] {
            connection.SetActive(false);
            connection.SetNameSpace(nameSpace);
            connection.SetActive(true);
            return connection.Active();
        };
        form.Command(CommandId::miReconnect)->trigger();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("[127.0.0.1,%1] Tolvan Developer").arg(nameSpace));
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), form.windowTitle());
        // %SYS lists no class here: the class commands are off, but a first class, another
        // namespace and the projects stay within reach.
        if (form.Explorer().Tree().RootCount() == 0) {
            EXPECT_FALSE(form.Command(CommandId::tbCompile)->isEnabled()) << nameSpace;
            for (const TCommandId name :
                 {CommandId::miReconnect, CommandId::miNewClass, CommandId::miProjectOpen, CommandId::miProjectNew})
                EXPECT_TRUE(form.Command(name)->isEnabled()) << name << " in " << nameSpace;
        }
    }
    EXPECT_TRUE(watch.added.isEmpty()) << watch.added.join('\n').toStdString();
    form.removeEventFilter(&watch);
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
    connection.ExecuteTerminalRaw("w \"tick\",!");
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(connection.GetValueRaw("1+1"), "2"); // the connection is in step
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
    connection.ExecuteRaw(send);
    EXPECT_EQ(connection.GetValueRaw("1"), "1");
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
    connection.ExecuteRaw("d SubsMsgs^%ZKVLOS(\"DEBUGEVENT\",0,0,\"\")");
    connection.ExecuteRaw(send);
    EXPECT_EQ(connection.GetValueRaw("1"), "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Output()->EventLog()->topLevelItemCount(), 1);
}

namespace {

// %Library.String listed and chosen in the class explorer; null when it is not there.
TClassNode *SelectStringClass(TMainForm &form)
{
    TClassExplorer &explorer = form.Explorer();
    form.ReadServerMajorVersion();
    explorer.LoadClassList();
    if (!explorer.ApplyClassFilterText("library.string"))
        return nullptr;
    TClassNode *cls = explorer.Tree().FindClassTreeNode(ckClass, "%Library.String", nullptr, "%Library.String");
    return cls && explorer.Select(cls) ? cls : nullptr;
}

} // namespace

// Without a browser to start (none on the search path, none named), the user is told which page
// could not be shown.
TEST_F(MainFormServerTest, APageNoBrowserShowsIsSaidPlainly)
{
    connection.ExecuteRaw("s ^%SYS(\"WebServer\",\"Port\")=57772");
    TMainForm form(connection, vr);
    ASSERT_NE(SelectStringClass(form), nullptr);
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
    qputenv("PATH", QFile::encodeName(empty.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    form.Command(CommandId::tbShowDocumentation)->trigger();
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    if (!defaultBrowser.isEmpty())
        qputenv("DEFAULT_BROWSER", defaultBrowser);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("No web browser could be started to show http://"))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(":57772/")) << messages.first().toStdString();
}

TEST_F(MainFormServerTest, DocumentationOpensTheSelectedClassPage)
{
    connection.ExecuteRaw("s ^%SYS(\"WebServer\",\"Port\")=57772");
    UrlRecordingForm form(connection, vr);
    const QStringList &opened = form.Opened;
    QAction *documentation = form.Command(CommandId::tbShowDocumentation);
    documentation->trigger(); // no selection: nothing
    EXPECT_TRUE(opened.isEmpty());

    // A class and then one of its members, chosen in the class explorer.
    TClassExplorer &explorer = form.Explorer();
    TClassNode *cls = SelectStringClass(form);
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(documentation->isEnabled());
    documentation->trigger();
    TClassNode *member = explorer.Tree().FindClassTreeNode(ckMethodsGroup, "%Library.String", cls, "Methods");
    ASSERT_NE(member, nullptr);
    ASSERT_GT(member->ChildCount(), 0);
    member = member->Child(member->ChildCount() - 1);
    ASSERT_TRUE(explorer.Select(member));
    ASSERT_TRUE(documentation->isEnabled());
    documentation->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0],
              "http://127.0.0.1:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER"
              "&CLASSNAME=%25Library.String&MEMBER=");
    EXPECT_TRUE(opened[1].endsWith("&MEMBER=" + QString::fromLatin1(member->Text))) << opened[1].toStdString();
}

TEST_F(MainFormServerTest, ToolsLoadAFileIntoTheDefaultGlobalAndExportJava)
{
    TMainForm form(connection, vr);
    QTemporaryDir dir;
    const QString path = dir.filePath("image.jpg");
    QByteArray bytes(5001, 'x');
    bytes[5000] = 'y';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList asked;
    {
        // The file dialog, then the global name box, which is taken as proposed.
        testsupport::TModalScript script({testsupport::TModalScript::ChooseFile(path), [&](QWidget *modal) {
                                              auto *box = qobject_cast<QInputDialog *>(modal);
                                              ASSERT_NE(box, nullptr);
                                              asked << box->windowTitle() << box->textValue();
                                              box->accept();
                                          }});
        form.Command(CommandId::Bin1)->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(asked, (QStringList{"Введите имя Глобала", "^BLOB(\"image.jpg\")"}));
    // The two terminal requests of the blocks, and the global holds 5000 and 1 bytes.
    EXPECT_EQ(LoggedCount("s @GlobalNameDst@("), 2);
    EXPECT_EQ(connection.GetValueRaw("$l(^BLOB(\"image.jpg\",1))_\",\"_^BLOB(\"image.jpg\",2)"), "5000,y");
    const QStringList page = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(page.size(), 92);
    EXPECT_EQ(page.at(45), "   s glob=\"^BLOB(\"\"image.jpg\"\")\"  ");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Файл загружен в глобал. Код для получения данных находится в буфере.");

    // A name without "^" is refused with the message and nothing is sent.
    {
        testsupport::TModalScript script({testsupport::TModalScript::ChooseFile(path), [](QWidget *modal) {
                                              auto *box = qobject_cast<QInputDialog *>(modal);
                                              ASSERT_NE(box, nullptr);
                                              box->setTextValue(QStringLiteral("BLOB"));
                                              box->accept();
                                          }});
        form.Command(CommandId::Bin1)->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(messages.last().contains("^"));
    EXPECT_EQ(LoggedCount("GlobalNameDst=\"BLOB\""), 0);

    // The Java export asks for classes and a folder, and the server says why it cannot.
    QByteArray terminal;
    connection.OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };
    form.Tools().Prompts.ChooseClasses = [] { return std::optional<QStringList>(QStringList{"%Library.String"}); };
    {
        testsupport::TModalScript script({testsupport::TModalScript::ChooseFile(dir.path())});
        form.Command(CommandId::ExportJAVA)->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(terminal.contains("no Java")) << terminal.constData();
    // The log doubles the quotes of what it records.
    EXPECT_EQ(LoggedCount("ExportJava(\"\"%Library.String\"\",\"\"" + dir.path().toUtf8() + "\"\")"), 1);
}
