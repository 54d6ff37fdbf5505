// The start-up sequence: the dialog until a connection stands, the splash, the main window with
// its caption, and the quit request when the loop ends; against a scripted listener for the
// exact bytes and against the development server end to end.
#include "formdesign/components/wrappers/mcomponent.h"
#include "startup_fixture.h"

#include "connection/mconnect.h"
#include "editors/search/view/findform.h"
#include "mainwindow/mainform.h"
#include "platform/buildinfo.h"
#include "startup/dm.h"
#include "startup/logoform.h"
#include "startup/startup.h"
#include "support/devserver.h"
#include "support/fakelistener.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace startuptest;
using namespace testsupport;

namespace {

QList<Step> StudioSession(const TTyped &typed)
{
    return LogonScript("USER", LogonList(typed))
        + QList<Step>{expect(WireRequest("x", {TDM::SubscribeCommand})), send(B("<OK>\0"))} + MainWindowScript()
        + QuitScript();
}

// A user who answers the dialog from a list: Connect with the given fields, or Cancel when the
// list has run out.
struct TScriptedUser
{
    QList<TTyped> answers;
    int shown = 0;

    int operator()(TConForm &form)
    {
        ++shown;
        if (answers.isEmpty()) {
            form.reject();
            return form.result();
        }
        return ConnectTyped(form, answers.takeFirst());
    }
};

// A start-up whose user connects once to a listener that plays a whole studio session.
struct TScriptedSession
{
    TScriptedSession() { startup.ShowConnectionDialog = std::ref(user); }
    FakeListener listener{{StudioSession(TTyped())}};
    TScriptedUser user{{Loopback(listener.port())}};
    TStartup startup;
};

// Counts the dialogs the start-up shows, each still answered as the start-up answers it.
void CountDialogs(TStartup &startup, int &dialogs)
{
    startup.ShowConnectionDialog = [&dialogs, show = startup.ShowConnectionDialog](TConForm &form) {
        ++dialogs;
        return show(form);
    };
}

using StartupSequenceTest = StartupTest;

} // namespace

TEST_F(StartupSequenceTest, CancelEndsTheProgramWithoutServerTraffic)
{
    FakeListener listener({});
    TStartup startup;
    int shown = 0;
    startup.ShowConnectionDialog = [&](TConForm &form) {
        ++shown;
        // Fields that point at a listener, then Cancel: nothing may be sent there.
        form.LoadAliases();
        form.PageControl()->setCurrentWidget(form.UserConnectPage());
        form.UserEdit(0)->setText("127.0.0.1");
        form.UserEdit(2)->setText(QString::number(listener.port()));
        form.CancelButton()->click();
        return form.result();
    };
    bool looped = false;
    startup.RunMessageLoop = [&](TMainForm &) {
        looped = true;
        return 0;
    };
    EXPECT_EQ(startup.Run(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(looped);
    EXPECT_EQ(startup.DM(), nullptr);
    EXPECT_EQ(startup.MainForm(), nullptr);
    EXPECT_EQ(listener.connectionCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartupSequenceTest, ARefusedConnectionShowsOneMessageAndTheDialogAgain)
{
    const struct
    {
        const char *name;
        int refusals; // before the user cancels
        int dialogs;
        int failed;
    } cases[] = {
        {"one refusal, then Cancel", 1, 2, 1},
        {"refused every time: 81 attempts", 200, TStartup::MaxAttempts, TStartup::MaxAttempts},
    };
    const quint16 closed = ClosedPort();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TScriptedUser user;
        for (int i = 0; i < c.refusals; ++i)
            user.answers.append(Loopback(closed));
        TStartup startup;
        startup.ShowConnectionDialog = std::ref(user);
        startup.RunMessageLoop = [](TMainForm &) -> int {
            ADD_FAILURE() << "the message loop ran without a connection";
            return 1;
        };
        EXPECT_EQ(startup.Run(), 0);
        EXPECT_EQ(user.shown, c.dialogs);
        EXPECT_EQ(startup.FailedAttempts(), c.failed);
        EXPECT_EQ(startup.DM(), nullptr);
        EXPECT_EQ(startup.MainForm(), nullptr);
        ASSERT_EQ(messages.size(), c.failed);
        EXPECT_TRUE(messages[0].startsWith("Socket error. Code ")) << messages[0].toStdString();
    }
}

TEST_F(StartupSequenceTest, StepsFromLogonToTheQuitRequest)
{
    TScriptedSession session;
    TStartup &startup = session.startup;

    startup.PrepareApplication();
    EXPECT_EQ(QApplication::applicationDisplayName(), "Kestrin");
    EXPECT_EQ(QApplication::applicationVersion(), KestrinVersion()); // what the About box reads
    // Stored forms find the wrapper palette classes by name.
    for (const char *name : {"CGLPanel", "CGL", "TMGLPanel", "TMGL", "TMBitmap"})
        EXPECT_TRUE(TWrapperClasses::IsRegistered(QString::fromLatin1(name))) << name;
    ASSERT_TRUE(startup.Logon());
    ASSERT_NE(startup.DM(), nullptr);
    EXPECT_TRUE(startup.DM()->CC->Active());

    startup.ShowSplash();
    ASSERT_NE(startup.LogoForm(), nullptr);
    EXPECT_TRUE(startup.LogoForm()->isVisible());
    EXPECT_EQ(startup.LogoForm()->size(), QSize(TLogoForm::LogoWidth, TLogoForm::LogoHeight));

    startup.CreateForms();
    ASSERT_NE(startup.MainForm(), nullptr);
    ASSERT_NE(startup.FindForm(), nullptr);
    EXPECT_EQ(startup.FindForm()->parentWidget(), startup.MainForm());
    EXPECT_FALSE(startup.MainForm()->isVisible());
    EXPECT_TRUE(startup.LogoForm()->isVisible());

    startup.ShowMainWindow();
    EXPECT_TRUE(startup.MainForm()->isVisible());
    EXPECT_EQ(startup.MainForm()->windowTitle(), "[127.0.0.1,USER] Tolvan Developer");
    EXPECT_EQ(QApplication::applicationDisplayName(), "[127.0.0.1,USER] Tolvan Developer");
    // The main window's showing closes the splash, which frees itself.
    EXPECT_TRUE(SpinUntil([&] { return startup.LogoForm() == nullptr; }));

    startup.MainForm()->close();
    EXPECT_TRUE(startup.DM()->CC->Active()); // the quit request waits for the loop's end
    startup.Finish();
    EXPECT_FALSE(startup.DM()->CC->Active());
    ExpectScriptKept(session.listener);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StartupSequenceTest, ClosingTheMainWindowEndsTheMessageLoop)
{
    TScriptedSession session;
    TStartup &startup = session.startup;
    // The application's own loop; the user closes the window once it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (startup.MainForm() && startup.MainForm()->isVisible())
            startup.MainForm()->close();
    });
    closer.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the loop did not end when the main window closed";
        QCoreApplication::exit(99);
    });
    guard.start(10000);
    EXPECT_EQ(startup.Run(), 0);
    EXPECT_FALSE(startup.DM()->CC->Active());
    ExpectScriptKept(session.listener);
}

TEST_F(StartupSequenceTest, RunsAgainstTheDevelopmentServer)
{
    DevServer server;
    KESTRIN_START_DEVSERVER(server);

    const struct
    {
        const char *name;
        QString address;
        QString host;
        QString caption;
    } cases[] = {
        {"by address", "127.0.0.1", "", "[127.0.0.1,USER] Tolvan Developer"},
        {"by host name", "", "localhost", "[localhost,USER] Tolvan Developer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTyped typed = Loopback(server.port());
        typed.Address = c.address;
        typed.Host = c.host;
        TStartup startup;
        TScriptedUser user{{typed}};
        startup.ShowConnectionDialog = std::ref(user);
        TMConnect *connection = nullptr;
        startup.RunMessageLoop = [&](TMainForm &main) {
            connection = &main.CC();
            EXPECT_TRUE(main.isVisible());
            EXPECT_EQ(main.windowTitle(), c.caption);
            EXPECT_TRUE(main.CC().Active());
            // The connection is logged on to the namespace and answers.
            EXPECT_EQ(main.CC().GetValueRaw("1+2"), "3");
            main.close();
            return 7;
        };
        EXPECT_EQ(startup.Run(), 7);
        EXPECT_EQ(user.shown, 1);
        ASSERT_NE(connection, nullptr);
        EXPECT_FALSE(connection->Active());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

TEST(StartupArguments, AliasAndQuitWhenShown)
{
    const struct
    {
        QStringList arguments;
        bool accepted;
        QString alias;
        bool quitWhenShown;
    } cases[] = {
        {{"kestrin"}, true, "", false},
        {{"kestrin", "--alias", "Development server"}, true, "Development server", false},
        {{"kestrin", "--alias=Dev", "--quit-when-shown"}, true, "Dev", true},
        {{"kestrin", "--quit-when-shown"}, true, "", true},
        {{"kestrin", "--alias"}, false, "", false},
        {{"kestrin", "--alias", ""}, false, "", false},
        {{"kestrin", "--password", "secret"}, false, "", false},
        {{"kestrin", "stray"}, false, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        TStartup startup;
        QString error;
        EXPECT_EQ(startup.ParseArguments(c.arguments, &error), c.accepted);
        EXPECT_EQ(error.isEmpty(), c.accepted) << error.toStdString();
        if (c.accepted) {
            EXPECT_EQ(startup.StartAlias(), c.alias);
            EXPECT_EQ(startup.QuitWhenShown(), c.quitWhenShown);
        }
    }
}

// The start-up check a script runs: the real dialog and message loop, the alias chosen and
// Connect pressed on the dialog, the main window shown and closed, the quit request sent.
TEST_F(StartupSequenceTest, StartAliasLogsOnThroughTheDialogAndQuitsWhenShown)
{
    DevServer server;
    KESTRIN_START_DEVSERVER(server);
    ASSERT_TRUE(TConForm::SaveAlias({"Other", "127.0.0.1", "", QString::number(ClosedPort()), "USER", "10"}));
    ASSERT_TRUE(TConForm::SaveAlias({"Dev", "127.0.0.1", "", QString::number(server.port()), "USER", "10"}));

    TStartup startup;
    ASSERT_TRUE(startup.ParseArguments({"kestrin", "--alias", "Dev", "--quit-when-shown"}, nullptr));
    int dialogs = 0;
    CountDialogs(startup, dialogs);
    testing::internal::CaptureStdout();
    const int exitCode = startup.Run();
    const std::string reported = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(reported, "kestrin: logged on to USER\nkestrin: main window shown\n");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(startup.ConForm()->AliasName(), "Dev");
    EXPECT_EQ(startup.ConForm()->Password(), "");
    ASSERT_NE(startup.MainForm(), nullptr);
    EXPECT_FALSE(startup.MainForm()->isVisible());
    EXPECT_EQ(startup.MainForm()->windowTitle(), "[127.0.0.1,USER] Tolvan Developer");
    EXPECT_FALSE(startup.DM()->CC->Active());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StartupSequenceTest, AFirstLogonThatFailsEndsAStartupCheckWithOne)
{
    ASSERT_TRUE(TConForm::SaveAlias({"Closed", "127.0.0.1", "", QString::number(ClosedPort()), "USER", "10"}));
    // A check has nobody to close a message box: the failure goes to standard error.
    const struct
    {
        const char *alias;
        const char *said;
    } cases[] = {
        {"Closed", "kestrin: logon failed: "},
        {"Missing", "kestrin: there is no connection alias named \"Missing\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alias);
        messages.clear();
        TStartup startup;
        ASSERT_TRUE(startup.ParseArguments({"kestrin", "--alias", c.alias, "--quit-when-shown"}, nullptr));
        int dialogs = 0;
        CountDialogs(startup, dialogs);
        startup.RunMessageLoop = [](TMainForm &) -> int {
            ADD_FAILURE() << "the message loop ran without a connection";
            return 0;
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(startup.Run(), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(startup.MainForm(), nullptr);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        // The platform may add lines of its own; ours is one, naming the failure.
        const QStringList ours = QString::fromStdString(said).split('\n').filter(QRegularExpression("^kestrin: "));
        ASSERT_EQ(ours.size(), 1) << said;
        EXPECT_TRUE((ours.first() + '\n').startsWith(QString::fromLatin1(c.said))) << said;
    }
}
