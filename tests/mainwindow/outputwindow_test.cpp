// The output window: showing, hiding and dragging its height, the pop-up commands of its three
// lists, progress on the status bar, and the small shared routines of the main window.
#include "mainform_fixture.h"

#include "mainwindow/outputwindow.h"

#include "platform/gui/statusbarpanels.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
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
    EXPECT_TRUE(form.Command(CommandId::miOutputWindow)->isChecked());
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
    EXPECT_FALSE(form.Command(CommandId::miOutputWindow)->isChecked());
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.Output()->PaneHeight(), 200 - bar);

    // Dragged below the status bar: the pane is 0 and the last height stays.
    form.Output()->DockCanResize(5);
    EXPECT_EQ(form.Output()->DockHeight(), bar);
    EXPECT_EQ(form.Output()->PaneHeight(), 0);
    EXPECT_EQ(form.Output()->OutputHeight(), 200 - bar);
    EXPECT_EQ(form.Output()->Dock()->maximumHeight(), bar);

    // The View menu item toggles it.
    form.Command(CommandId::miOutputWindow)->trigger();
    EXPECT_EQ(form.Output()->PaneHeight(), 200 - bar);
    form.Command(CommandId::miOutputWindow)->trigger();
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
    const struct
    {
        QChar ch;
        bool ident;
    } chars[] = {{'%', true},           {'0', true},  {'9', true},
                 {'A', true},           {'z', true},  {'_', false},
                 {'.', false},          {' ', false}, {QChar(0x00E9), false},
                 {QChar(0x0416), false}};
    for (const auto &c : chars)
        EXPECT_EQ(TMainForm::IsIdentChar(c.ch), c.ident) << QString(c.ch).toStdString();

    const struct
    {
        const char *text, *stripped;
    } parts[] = {{"User.Sample.Person", "User.Sample"}, {"Person", ""}, {"A.", "A"}, {"", ""}, {".x", ""}};
    for (const auto &p : parts)
        EXPECT_EQ(TMainForm::StripLastDotPart(p.text), QString::fromLatin1(p.stripped)) << p.text;
}

TEST(OutputWindow, AFloodIsAddedInBatchesIntoABoundedList)
{
    TOutputWindow output(new TStatusBarPanels); // the window takes the bar
    int inserts = 0;
    QObject::connect(output.Messages()->model(), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
    // A timer that can only fire when the window gets to process events while output streams in.
    bool repainted = false;
    QTimer::singleShot(0, [&repainted] { repainted = true; });

    // Three times the list's bound, in the small pieces a terminal command delivers.
    const int total = 3 * TOutputWindow::MaxMessageLines;
    int delivered = 0;
    while (delivered < total) {
        QStringList piece;
        for (int i = 0; i < 7 && delivered < total; ++i)
            piece << QStringLiteral("loop %1").arg(++delivered);
        output.AddMessages(piece);
        // What waits for the next batch never grows past the list's bound.
        ASSERT_LE(output.PendingMessageCount(), TOutputWindow::MaxMessageLines);
    }
    output.FlushMessages();
    EXPECT_EQ(output.PendingMessageCount(), 0);
    EXPECT_TRUE(repainted);
    // Batches, not one insert per piece.
    EXPECT_LT(inserts, total / 7 / 10);
    // The oldest lines went; the newest are all there, the last one selected.
    QListWidget *list = output.Messages();
    ASSERT_EQ(list->count(), TOutputWindow::MaxMessageLines);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("loop %1").arg(total - TOutputWindow::MaxMessageLines + 1));
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("loop %1").arg(total));
    EXPECT_EQ(list->currentRow(), list->count() - 1);

    // Clearing drops what waits as well; a discarding window adds nothing.
    output.AddMessages({"late"});
    output.ClearMessages(list);
    output.FlushMessages();
    EXPECT_EQ(list->count(), 0);
    output.DiscardMessages(true);
    output.AddMessages({"after close"});
    output.FlushMessages();
    EXPECT_EQ(list->count(), 0);
}

TEST(OutputWindow, TheTerminalBoxNeverCompletesFromItsHistory)
{
    TOutputWindow output(new TStatusBarPanels); // the window takes the bar
    QStringList entered;
    QObject::connect(&output, &TOutputWindow::CommandEntered, [&entered](const QString &line) { entered << line; });
    QComboBox *box = output.TerminalBox();
    box->setEditText("w 7*6,!");
    output.TerminalEnter();
    box->setEditText(QString());
    // Typed key by key, as a user does: the prefix of a history entry stays what was typed.
    for (const QChar ch : QStringLiteral("w 7*6")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box->lineEdit(), &press);
    }
    EXPECT_EQ(box->currentText(), "w 7*6");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(entered, (QStringList{"w 7*6,!", "w 7*6"}));
    EXPECT_FALSE(box->accessibleName().isEmpty());
}
