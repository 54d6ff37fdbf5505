// The player program: its argument list, and the program itself started by hand against the
// development server with the studio's switches and the password on its standard input.
#include "connection/mconnect.h"
#include "player/playerrun.h"
#include "player/view/playerwindow.h"

#include "support/devserver.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::DevServer;

namespace {

// The tests address these by position: Switches() overwrites 0 (-g) and 4 (-p), and the refused
// table changes 0, 3 (-t), 7 (-w-) and 8 (-od). A switch added in the middle would shift those
// indexes, so new ones belong at the end.
const QStringList kSwitches = {"-gDemo",      "-nUSER", "-a127.0.0.1", "-t10000", "-p7000",
                               "-h127.0.0.1", "-uann",  "-w-",         "-od"};

// A development server that knows one user, ann, with the password "pw".
class PlayerAgainstServer : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test starts the player
    // without a user file and a running server.
    void SetUp() override
    {
        KESTRIN_REQUIRE_DEVSERVER();
        ASSERT_TRUE(dir.isValid());
        const QString users = dir.filePath("users");
        // This run adds ann and ends before the server starts on the same users file. Her password
        // goes in on standard input.
        ASSERT_EQ(DevServer::runToEnd({"--users", users, "--add-user", "ann"}, "pw\n"), 0);
        ASSERT_TRUE(server.start({}, {"--users", users})) << server.error().toStdString();
    }
    // Works on a copy of kSwitches and puts in the port the started server reports, so the 7000 of
    // the list is never contacted by the server tests.
    QStringList Switches(const QString &first = "-gDemo") const
    {
        QStringList switches = kSwitches;
        switches[0] = first;
        switches[4] = "-p" + QString::number(server.port());
        return switches;
    }
    // Runs the program with the switches and the password on its standard input until it has
    // written what its window shows (lines), then ends it.
    QStringList RunProgram(const QStringList &switches, const QByteArray &password, int lines)
    {
        QProcess player;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window open on a machine without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        player.setProcessEnvironment(environment);
        player.start(QStringLiteral(KESTRIN_PLAYER_BIN), switches);
        if (!player.waitForStarted(10000))
            return {"not started"};
        player.write(password + '\n');
        // Closing the channel after the password line gives the program an end of input, so a read
        // beyond that line can't wait forever.
        player.closeWriteChannel();
        QByteArray out;
        QDeadlineTimer deadline(20000);
        // Three things end the wait: enough lines, 20 seconds gone, or the program's own exit.
        // Waiting in slices of 200 ms lets each of them be noticed soon.
        while (out.count('\n') < lines && !deadline.hasExpired() && player.state() == QProcess::Running) {
            player.waitForReadyRead(200);
            out += player.readAllStandardOutput();
        }
        // Picks up what arrived after the last read in the loop, such as the final words of a
        // program that has just ended.
        out += player.readAllStandardOutput();
        // Shown and waiting for its user: still running.
        const bool running = player.state() == QProcess::Running;
        // The running state had to be taken before this, since a killed program no longer counts
        // as running.
        player.kill();
        player.waitForFinished(5000);
        // Skipping empty parts drops the entry that the last newline would leave, so the result
        // compares directly with a list of lines.
        QStringList result = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
        // The extra entry makes an exact comparison of the lines fail even when the program
        // printed the right text but did not stay open.
        if (!running)
            result << "ended by itself";
        return result;
    }

    QTemporaryDir dir;
    DevServer server;
};

} // namespace

TEST(PlayerArguments, TheStudiosSwitchesAndNothingElse)
{
    QString error;
    const auto options = ParsePlayerArguments(kSwitches, error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->Run, TPlayerRun::Project);
    EXPECT_EQ(options->Name, "Demo");
    EXPECT_EQ(options->Logon.NameSpace, "USER");
    EXPECT_EQ(options->Logon.ServerAddress, "127.0.0.1");
    EXPECT_EQ(options->Logon.TimeOutMs, 10000);
    EXPECT_EQ(options->Logon.ServerPort, 7000);
    EXPECT_EQ(options->Logon.UserName, "ann");
    EXPECT_TRUE(options->DebugOutput);
    // What the studio writes, read back the same: a form run, a quote kept inside its argument.
    const auto form = ParsePlayerArguments(PlayerArguments(TPlayerRun::Form, "My\"Form", options->Logon), error);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Run, TPlayerRun::Form);
    EXPECT_EQ(form->Name, "My\"Form");

    // Each row alters one switch of a fresh kSwitches copy and gives a part of the message
    // expected. Row {3, "-tten"} turns -t10000 into a time that is no number; row {7, {}} removes
    // -w-, and the message must name it.
    const struct
    {
        int index;
        QString replaced; // empty: left out
        QString error;
    } refused[] = {
        {7, "-wsecret", "standard input only"},
        {7, {}, "-w-"},
        {0, {}, "-g"},
        {3, "-tten", "needs a number"},
        {8, "-x", "Unknown switch"},
    };
    for (const auto &r : refused) {
        QStringList switches = kSwitches;
        if (r.replaced.isEmpty())
            switches.removeAt(r.index);
        else
            switches[r.index] = r.replaced;
        // Cleared so that a message left by the previous row can't satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParsePlayerArguments(switches, error)) << r.replaced.toStdString();
        EXPECT_TRUE(error.contains(r.error)) << error.toStdString();
    }

    // Only the first line is the password. Its CR LF goes, its inner blank stays, and "more" is
    // not read into it.
    QBuffer input;
    input.setData("pass word\r\nmore\n");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadPassword(input), "pass word");
}

TEST_F(PlayerAgainstServer, StartedByHandItShowsTheDemoProjectOrTheLogonError)
{
    EXPECT_EQ(
        RunProgram(Switches(), "pw", 3),
        (QStringList{"Project Demo", "Main form: Demo.PersonForm", "Start-up forms: Demo.PersonForm (PersonForm)"}));

    // A refused logon still opens a window and stays there, so two lines are awaited and "ended by
    // itself" must be missing. The password tried must not show up in the output either.
    const QStringList refused = RunProgram(Switches(), "wrong", 2);
    ASSERT_GE(refused.size(), 2) << refused.join('|').toStdString();
    EXPECT_EQ(refused.first(), "Logon failed");
    EXPECT_FALSE(refused.contains("ended by itself"));
    EXPECT_FALSE(refused.join('\n').contains("wrong"));

    // A form class it was asked to run, and a class that is none.
    EXPECT_EQ(RunProgram(Switches("-fDemo.PersonForm"), "pw", 2),
              (QStringList{"Form Demo.PersonForm", "Form class: Demo.PersonForm"}));
    EXPECT_EQ(RunProgram(Switches("-fDemo.Person"), "pw", 2),
              (QStringList{"Form Demo.Person", "Demo.Person is not a form class."}));
}

TEST_F(PlayerAgainstServer, TheWindowNamesWhatRuns)
{
    QString error;
    const auto options = ParsePlayerArguments(Switches(), error);
    ASSERT_TRUE(options) << error.toStdString();
    // Runs the same steps inside the test process, once logged on and once refused, with a new
    // connection for each password so that the second pass can't profit from the first logon.
    for (const QByteArray &password : {QByteArray("pw"), QByteArray("wrong")}) {
        TMConnect connection;
        const TPlayerShow show = RunPlayer(*options, password, connection);
        TPlayerWindow window(show);
        window.show();
        EXPECT_EQ(show.LoggedOn, password == "pw");
        EXPECT_EQ(window.TitleLabel()->text(), password == "pw" ? "Project Demo" : "Logon failed");
        EXPECT_EQ(window.TitleLabel()->accessibleName(), password == "pw" ? "Running" : "Logon error");
        EXPECT_FALSE(window.Lines()->accessibleName().isEmpty());
        // The list shows one row for each entry of show.Lines, and after a refused logon too it
        // must hold at least one.
        EXPECT_EQ(window.Lines()->count(), show.Lines.size());
        EXPECT_GT(window.Lines()->count(), 0);
        if (connection.Active())
            connection.SetActive(false);
    }
}
