// The desktop notifier: messages and questions in boxes, status and progress on the status bar.
#include "startup_fixture.h"

#include "connection/mconnect.h"
#include "platform/gui/statusbarpanels.h"
#include "startup/guinotifier.h"
#include "support/recordingnotifier.h"

#include <QAbstractButton>

using namespace startuptest;

namespace {

using GuiNotifierTest = StartupTest;

} // namespace

TEST_F(GuiNotifierTest, AConnectionReportsThroughTheNotifierItWasGiven)
{
    // This takes the place of the fixture's responder, which TearDown clears at the end. Recording
    // the text is what lets the test tell a box from a log entry.
    SetMessageBoxResponder([&](QMessageBox &box) {
        messages << box.text();
        return int(QMessageBox::Ok);
    });
    TMConnect connection;
    // Without one, the log: no box.
    EXPECT_EQ(&connection.Notify(), &LoggingNotifier());
    connection.Notify().message("logged only");
    EXPECT_TRUE(messages.isEmpty());

    TGuiNotifier notifier;
    // The return value is the notifier set before. It is null here because none was set, even
    // though Notify() already answered with the logging one.
    EXPECT_EQ(connection.SetNotifier(&notifier), nullptr);
    connection.Notify().message("Server does not response.");
    EXPECT_EQ(messages, QStringList{"Server does not response."});
    {
        // The recorder puts itself in as the connection's notifier for this block only, so
        // "recorded" lands in its own list and opens no box. Leaving the block ends it, and the
        // check after the block relies on that.
        testsupport::RecordingNotifier recorder(connection);
        connection.Notify().message("recorded");
        EXPECT_EQ(recorder.messages, QStringList{"recorded"});
    }
    EXPECT_EQ(&connection.Notify(), &notifier) << "the recorder gives the connection its notifier back";
}

TEST_F(GuiNotifierTest, MessagesAndQuestionsGoToBoxes)
{
    TGuiNotifier notifier;
    QList<QMessageBox::StandardButtons> buttons;
    QList<QMessageBox::Icon> icons;
    // Captured by reference, `answer` is read when a box appears, so changing it between two calls
    // decides what the next ask returns.
    SetMessageBoxResponder([&](QMessageBox &box) {
        messages << box.text();
        buttons << box.standardButtons();
        icons << box.icon();
        return int(answer);
    });
    notifier.message("Server does not response.");
    answer = QMessageBox::Yes;
    EXPECT_TRUE(notifier.ask("Save changes?"));
    answer = QMessageBox::No;
    EXPECT_FALSE(notifier.ask("Save changes?"));
    EXPECT_EQ(messages, QStringList({"Server does not response.", "Save changes?", "Save changes?"}));
    // An assertion, because the indexed reads below would run past the end of a shorter list.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0], QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(icons[0], QMessageBox::NoIcon);
    EXPECT_EQ(buttons[1], QMessageBox::Yes | QMessageBox::No);
}

TEST_F(GuiNotifierTest, StatusAndProgressReachTheAttachedStatusBar)
{
    TGuiNotifier notifier;
    // Calls made before a bar is attached must do no harm. They are also not kept for later: panel
    // 0 is still empty right after SetStatusBar.
    notifier.status("dropped: no status bar yet");
    notifier.progressSet(30);

    TStatusBarPanels bar;
    bar.AddPanel({});
    TStatusPanelDef gauge;
    gauge.Style = TStatusPanelStyle::Gauge;
    // The gauge starts disabled so that the later check proves progressBegin enabled it.
    gauge.Enabled = false;
    bar.AddPanel(gauge);
    notifier.SetStatusBar(&bar);
    EXPECT_EQ(bar.PanelText(0), "");

    notifier.status("Loading class User.Person...");
    EXPECT_EQ(bar.PanelText(0), "Loading class User.Person...");
    notifier.progressBegin();
    EXPECT_TRUE(bar.PanelEnabled(1));
    notifier.progressSet(45);
    EXPECT_EQ(bar.GaugePosition(1), 45);
    // Ending the progress both returns the gauge from 45 to 0 and disables its panel again.
    notifier.progressEnd();
    EXPECT_EQ(bar.GaugePosition(1), 0);
    EXPECT_FALSE(bar.PanelEnabled(1));
}
