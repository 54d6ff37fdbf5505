// The output window: showing, hiding and dragging its height, the pop-up commands of its three
// lists, progress on the status bar, and the small shared routines of the main window.
#include "mainform_fixture.h"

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
    const int bar = TMainForm::StatusBarHeight;
    ASSERT_EQ(form.OutputPaneHeight(), 0);

    // The first showing takes 65 pixels in all; a second showing changes nothing.
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.DockHeight(), TMainForm::DefaultOutputHeight);
    EXPECT_TRUE(form.miOutputWindow->isChecked());
    form.BottomDockPanel1CanResize(200);
    EXPECT_EQ(form.OutputPaneHeight(), 200 - bar);
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.OutputPaneHeight(), 200 - bar);

    // Hiding twice keeps the last height for the next showing.
    form.ShowOutputWindow(false);
    form.ShowOutputWindow(false);
    EXPECT_EQ(form.OutputPaneHeight(), 0);
    EXPECT_EQ(form.DockHeight(), bar);
    EXPECT_EQ(form.OutputHeight(), 200 - bar);
    EXPECT_FALSE(form.miOutputWindow->isChecked());
    form.ShowOutputWindow(true);
    EXPECT_EQ(form.OutputPaneHeight(), 200 - bar);

    // Dragged below the status bar: the pane is 0 and the last height stays.
    form.BottomDockPanel1CanResize(5);
    EXPECT_EQ(form.DockHeight(), bar);
    EXPECT_EQ(form.OutputPaneHeight(), 0);
    EXPECT_EQ(form.OutputHeight(), 200 - bar);
    EXPECT_EQ(form.BottomDockPanel1->maximumHeight(), bar);

    // The View menu item toggles it.
    form.miOutputWindow->trigger();
    EXPECT_EQ(form.OutputPaneHeight(), 200 - bar);
    form.miOutputWindow->trigger();
    EXPECT_EQ(form.OutputPaneHeight(), 0);
}

TEST_F(MainFormTest, PopupCommandsCopyAndClearTheListTheyWereOpenedOn)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    QClipboard *clipboard = QApplication::clipboard();

    // An empty list copies an empty text.
    clipboard->setText("before");
    form.CopyAllToClipboard(form.MessagesLB);
    EXPECT_EQ(clipboard->text(), "");

    form.AddMessages({"first", "second", "third"});
    EXPECT_EQ(form.MessagesLB->currentRow(), 2);
    form.CopyAllToClipboard(form.MessagesLB);
    EXPECT_EQ(clipboard->text(), "first\r\nsecond\r\nthird");
    form.MessagesLB->setCurrentRow(1);
    form.CopyLineToClipboard(form.MessagesLB);
    EXPECT_EQ(clipboard->text(), "second");

    // Without a selected line nothing is copied.
    form.ImportLB->addItems({"imported"});
    clipboard->setText("kept");
    form.CopyLineToClipboard(form.ImportLB);
    EXPECT_EQ(clipboard->text(), "kept");

    form.AddDebugEvent("10:00", "App", "started");
    form.AddDebugEvent("10:01", "App", "stopped");
    EXPECT_EQ(form.pcOutput->currentWidget(), form.lstMessages);
    form.CopyAllToClipboard(form.lstMessages);
    EXPECT_EQ(clipboard->text(), "10:00\tApp\tstarted\t\r\n10:01\tApp\tstopped\t\r\n");
    form.lstMessages->topLevelItem(1)->setSelected(true);
    form.CopyLineToClipboard(form.lstMessages);
    EXPECT_EQ(clipboard->text(), "10:01");

    form.ClearMessages(form.MessagesLB);
    form.ClearMessages(form.lstMessages);
    EXPECT_EQ(form.MessagesLB->count(), 0);
    EXPECT_EQ(form.lstMessages->topLevelItemCount(), 0);
    EXPECT_EQ(form.ImportLB->count(), 1);
}

TEST_F(MainFormTest, ProgressDrivesTheGaugePanel)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.ProgressBegin();
    EXPECT_TRUE(form.STB->PanelEnabled(1));
    EXPECT_TRUE(form.STB->PanelBevel(1));
    form.ProgressSet(40);
    EXPECT_EQ(form.STB->GaugePosition(1), 40);
    form.ProgressEnd();
    EXPECT_EQ(form.STB->GaugePosition(1), 0);
    EXPECT_FALSE(form.STB->PanelEnabled(1));
    EXPECT_TRUE(form.STB->PanelBevel(1));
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

TEST(MainFormRoutines, DocumentationUrlEscapesLeadingPercent)
{
    const struct {
        const char *library, *cls, *member, *url;
    } cases[] = {
        {"%SYS", "%Library.String", "",
         "http://host:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=%25SYS&CLASSNAME=%25Library.String&MEMBER="},
        {"USER", "Sample.Person", "%Save",
         "http://host:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER&CLASSNAME=Sample.Person&MEMBER=%25Save"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMainForm::DocumentationUrl("host", "57772", c.library, c.cls, c.member), QString::fromLatin1(c.url));
}
