// The desktop notifier: messages and questions in boxes, status and progress on the status bar.
#include "startup_fixture.h"

#include "platform/gui/statusbarpanels.h"
#include "startup/guinotifier.h"
#include "support/recordingnotifier.h"

#include <QAbstractButton>

using namespace startuptest;

namespace {

using GuiNotifierTest = StartupTest;

} // namespace

TEST_F(GuiNotifierTest, InstallsItselfForItsLifetime)
{
    testsupport::RecordingNotifier outer;
    {
        TGuiNotifier notifier;
        EXPECT_EQ(Notifier(), &notifier);
    }
    EXPECT_EQ(Notifier(), &outer);
}

TEST_F(GuiNotifierTest, MessagesAndQuestionsGoToBoxes)
{
    TGuiNotifier notifier;
    QList<QMessageBox::StandardButtons> buttons;
    QList<QMessageBox::Icon> icons;
    SetMessageBoxResponder([&](QMessageBox &box) {
        messages << box.text();
        buttons << box.standardButtons();
        icons << box.icon();
        return int(answer);
    });
    Notifier()->message("Server does not response.");
    answer = QMessageBox::Yes;
    EXPECT_TRUE(Notifier()->ask("Save changes?"));
    answer = QMessageBox::No;
    EXPECT_FALSE(Notifier()->ask("Save changes?"));
    EXPECT_EQ(messages, QStringList({"Server does not response.", "Save changes?", "Save changes?"}));
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0], QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(icons[0], QMessageBox::NoIcon);
    EXPECT_EQ(buttons[1], QMessageBox::Yes | QMessageBox::No);
}

TEST_F(GuiNotifierTest, StatusAndProgressReachTheAttachedStatusBar)
{
    TGuiNotifier notifier;
    Notifier()->status("dropped: no status bar yet");
    Notifier()->progressSet(30);

    TStatusBarPanels bar;
    bar.AddPanel({});
    TStatusPanelDef gauge;
    gauge.Style = TStatusPanelStyle::Gauge;
    gauge.Enabled = false;
    bar.AddPanel(gauge);
    notifier.SetStatusBar(&bar);
    EXPECT_EQ(bar.PanelText(0), "");

    Notifier()->status("Loading class User.Person...");
    EXPECT_EQ(bar.PanelText(0), "Loading class User.Person...");
    Notifier()->progressBegin();
    EXPECT_TRUE(bar.PanelEnabled(1));
    Notifier()->progressSet(45);
    EXPECT_EQ(bar.GaugePosition(1), 45);
    Notifier()->progressEnd();
    EXPECT_EQ(bar.GaugePosition(1), 0);
    EXPECT_FALSE(bar.PanelEnabled(1));
}
