// The output window: showing, hiding and dragging its height, the pop-up commands of its three
// lists, progress on the status bar, and the small shared routines of the main window.
#include "mainform_fixture.h"

#include "mainwindow/outputwindow.h"

#include "platform/gui/statusbarpanels.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QTreeWidget>

using namespace mainformtest;

TEST_F(MainFormTest, OutputWindowShowsHidesAndKeepsItsHeight)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    const int bar = TOutputWindow::StatusBarHeight;
    ASSERT_EQ(form.Output()->PaneHeight(), 0);

    // The first showing takes 65 pixels in all; a second showing changes nothing.
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.Output()->DockHeight(), TOutputWindow::DefaultOutputHeight);
    EXPECT_TRUE(form.OutputWindowAction()->isChecked());
    form.Output()->DockCanResize(200);
    EXPECT_EQ(form.Output()->PaneHeight(), 200 - bar);
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.Output()->PaneHeight(), 200 - bar);

    // Hiding twice keeps the last height for the next showing.
    form.ShowOutputWindow(false);
    form.ShowOutputWindow(false);
    EXPECT_EQ(form.Output()->PaneHeight(), 0);
    EXPECT_EQ(form.Output()->DockHeight(), bar);
    EXPECT_EQ(form.Output()->OutputHeight(), 200 - bar);
    EXPECT_FALSE(form.OutputWindowAction()->isChecked());
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.Output()->PaneHeight(), 200 - bar);

    // Dragged below the status bar: the pane is 0 and the last height stays.
    form.Output()->DockCanResize(5);
    EXPECT_EQ(form.Output()->DockHeight(), bar);
    EXPECT_EQ(form.Output()->PaneHeight(), 0);
    EXPECT_EQ(form.Output()->OutputHeight(), 200 - bar);
    EXPECT_EQ(form.Output()->Dock()->maximumHeight(), bar);

    // The View menu item toggles it.
    form.OutputWindowAction()->trigger();
    EXPECT_EQ(form.Output()->PaneHeight(), 200 - bar);
    form.OutputWindowAction()->trigger();
    EXPECT_EQ(form.Output()->PaneHeight(), 0);
}

TEST_F(MainFormTest, PopupCommandsCopyAndClearTheListTheyWereOpenedOn)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    QClipboard *clipboard = QApplication::clipboard();

    // An empty list copies an empty text.
    clipboard->setText("before");
    form.Output()->CopyAllToClipboard(form.Output()->Messages());
    EXPECT_EQ(clipboard->text(), "");

    form.Output()->AddMessages({"first", "second", "third"});
    EXPECT_EQ(form.Output()->Messages()->currentRow(), 2);
    form.Output()->CopyAllToClipboard(form.Output()->Messages());
    EXPECT_EQ(clipboard->text(), "first\r\nsecond\r\nthird");
    form.Output()->Messages()->setCurrentRow(1);
    form.Output()->CopyLineToClipboard(form.Output()->Messages());
    EXPECT_EQ(clipboard->text(), "second");

    // Without a selected line nothing is copied.
    form.Output()->Import()->addItems({"imported"});
    clipboard->setText("kept");
    form.Output()->CopyLineToClipboard(form.Output()->Import());
    EXPECT_EQ(clipboard->text(), "kept");

    form.Output()->AddDebugEvent("10:00", "App", "started");
    form.Output()->AddDebugEvent("10:01", "App", "stopped");
    EXPECT_EQ(form.Output()->Pages()->currentWidget(), form.Output()->EventLog());
    form.Output()->CopyAllToClipboard(form.Output()->EventLog());
    EXPECT_EQ(clipboard->text(), "10:00\tApp\tstarted\t\r\n10:01\tApp\tstopped\t\r\n");
    form.Output()->EventLog()->topLevelItem(1)->setSelected(true);
    form.Output()->CopyLineToClipboard(form.Output()->EventLog());
    EXPECT_EQ(clipboard->text(), "10:01");

    form.Output()->ClearMessages(form.Output()->Messages());
    form.Output()->ClearMessages(form.Output()->EventLog());
    EXPECT_EQ(form.Output()->Messages()->count(), 0);
    EXPECT_EQ(form.Output()->EventLog()->topLevelItemCount(), 0);
    EXPECT_EQ(form.Output()->Import()->count(), 1);
}

TEST_F(MainFormTest, ProgressDrivesTheGaugePanel)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.ProgressBegin();
    EXPECT_TRUE(form.StatusBar()->PanelEnabled(1));
    EXPECT_TRUE(form.StatusBar()->PanelBevel(1));
    form.ProgressSet(40);
    EXPECT_EQ(form.StatusBar()->GaugePosition(1), 40);
    form.ProgressEnd();
    EXPECT_EQ(form.StatusBar()->GaugePosition(1), 0);
    EXPECT_FALSE(form.StatusBar()->PanelEnabled(1));
    EXPECT_TRUE(form.StatusBar()->PanelBevel(1));
}

TEST(MainFormRoutines, IdentifierCharactersAndDotParts)
{
    const struct {
        QChar ch;
        bool ident;
    } chars[] = {{'%', true}, {'0', true}, {'9', true}, {'A', true}, {'z', true},
                 {'_', false}, {'.', false}, {' ', false}, {QChar(0x00E9), false}, {QChar(0x0416), false}};
    for (const auto &c : chars)
        EXPECT_EQ(TMainForm::IsIdentChar(c.ch), c.ident) << QString(c.ch).toStdString();

    const struct {
        const char *text, *stripped;
    } parts[] = {{"User.Sample.Person", "User.Sample"}, {"Person", ""}, {"A.", "A"}, {"", ""}, {".x", ""}};
    for (const auto &p : parts)
        EXPECT_EQ(TMainForm::StripLastDotPart(p.text), QString::fromLatin1(p.stripped)) << p.text;
}
