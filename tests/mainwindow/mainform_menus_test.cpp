// The main window's menus: every item in place with its hint, command enabling by page, the
// clipboard commands, the View toggles and their settings, the output window's drag and Help.
#include "formdesign/view/designarea.h"
#include "mainform_fixture.h"

#include "mainwindow/menutexts.h"
#include "mainwindow/outputwindow.h"
#include "platform/gui/helpviewer.h"
#include "platform/gui/lookupcombo.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

using namespace mainformtest;

TEST_F(MainFormTest, MenusHoldEveryCommandWithItsHint)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    QStringList menus;
    for (QAction *action : form.menuBar()->actions())
        menus << action->objectName();
    EXPECT_EQ(menus,
              (QStringList{"File1", "Edit1", "Search1", "View1", "mmiProject", "mmiClass", "mmiBuild", "miTools",
                           "mnRoutines", "mnCSP", "About1"}));
    // Help holds Contents and About around a separator, and no row of dashes drawn as an item.
    QStringList help;
    for (QAction *action : form.findChild<QMenu *>("About1")->actions())
        help << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    EXPECT_EQ(help, (QStringList{CommandId::miContents, "|", CommandId::miAbout}));
    // The Replace item comes with the showing, at the Search menu's fourth place.
    EXPECT_EQ(form.Command(CommandId::miReplace), nullptr);
    QMenu *search = form.findChild<QMenu *>("Search1");
    form.AddReplaceMenuItem(search, 3);
    form.AddReplaceMenuItem(search, 3);
    ASSERT_EQ(search->actions().size(), 4);
    EXPECT_EQ(search->actions().at(3)->objectName(), CommandId::miReplace);
    EXPECT_EQ(search->actions().at(3)->shortcut(), QKeySequence("Ctrl+R"));

    form.SetMenuHints();
    ASSERT_EQ(TMenuTexts::Hints().size(), 92);
    for (const auto &[name, hint] : TMenuTexts::Hints()) {
        QAction *action = form.ActionNamed(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        EXPECT_TRUE(hint.startsWith('|')) << name.toStdString();
        EXPECT_EQ(action->statusTip(), hint.mid(1)) << name.toStdString();
    }
    // The hints read as written sentences.
    EXPECT_EQ(TMenuTexts::Hint(CommandId::miNewRoutine), "|Creates a new Cache ObjectScript Routine.");
    EXPECT_EQ(TMenuTexts::Hint(CommandId::miProjectOpen), "|Opens existing Project.");
    EXPECT_EQ(TMenuTexts::Hint("miTools"), "|Contains commands to assist you while working with Studio");
    EXPECT_EQ(TMenuTexts::HelpContext(CommandId::miFind), 1066);
    EXPECT_EQ(form.Command(CommandId::miAbout)->property("HelpContext").toInt(), 1085);
    // Object names are unique, so an area finds exactly its command.
    QSet<QString> names;
    for (QAction *action : form.findChildren<QAction *>()) {
        if (action->objectName().isEmpty() || action->menu())
            continue;
        EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
        names.insert(action->objectName());
    }
    // "Export Java Packet" has no work: present and never enabled.
    ASSERT_NE(form.ActionNamed(QStringLiteral("ExportJavaPacket1")), nullptr);
    EXPECT_FALSE(form.ActionNamed(QStringLiteral("ExportJavaPacket1"))->isEnabled());
}

TEST_F(MainFormTest, AltFOpensTheFileMenu)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    // No control of the window takes F as its accelerator.
    for (QLabel *label : form.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QLatin1String("&F"), Qt::CaseInsensitive)) << label->text().toStdString();
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    QMenu *fileMenu = form.findChild<QMenu *>(QStringLiteral("File1"));
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_TRUE(fileMenu->isVisible()) << "Alt+F drops the File menu down";
    fileMenu->hide();
}

TEST_F(MainFormTest, CommandsFollowThePageAndTheirHandlersRules)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.AddReplaceMenuItem(form.findChild<QMenu *>("Search1"), 3);
    int aligned = 0;
    form.HookCommand(CommandId::miAlign, [&] { ++aligned; });
    form.HookCommand(CommandId::miReplace, [] {});
    form.HookCommand(CommandId::miIncrementalSearch, [] {});
    bool undoable = false;
    form.HookCommand(CommandId::miUndo, [] {});
    form.SetCommandCondition(CommandId::miUndo, [&] { return undoable; });
    const struct
    {
        const char *tab;
        QList<TCommandId> on, off;
    } cases[] = {
        // Copy has no focused control to copy from, Show Documentation no class: both are off.
        {"tsClasses",
         {CommandId::miReconnect, CommandId::miReplace},
         {CommandId::miAlign, CommandId::miUndo, CommandId::miCopy, CommandId::miShowDocumentation}},
        {"tsOI",
         {CommandId::miAlign},
         {CommandId::miReconnect, CommandId::miReplace, CommandId::miShowDocumentation, CommandId::miCopy}},
        {"tsGlobals",
         {CommandId::miIncrementalSearch, CommandId::miReconnect},
         {CommandId::miReplace, CommandId::miCopy, CommandId::miAlign}},
        {"tsRoutinesList",
         {CommandId::miReplace},
         {CommandId::miAlign, CommandId::miShowDocumentation, CommandId::miCopy}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        ShowPage(form, c.tab);
        for (const TCommandId name : c.on)
            EXPECT_TRUE(form.Command(name)->isEnabled()) << name;
        for (const TCommandId name : c.off)
            EXPECT_FALSE(form.Command(name)->isEnabled()) << name;
        // Commands of work that is not in the studio yet stay off on every page; with no class,
        // no open tab and no project, Run, Save and Compile have nothing to act on.
        for (const TCommandId name :
             {CommandId::mmiAddclasses, CommandId::miRun, CommandId::miSave, CommandId::miCompile})
            EXPECT_FALSE(form.Command(name)->isEnabled()) << name;
        // The Class menu is there only on the Classes page; the "Go to" box only on Routines.
        EXPECT_EQ(form.ActionNamed(QStringLiteral("mmiClass"))->isVisible(), QString(c.tab) == "tsClasses");
        EXPECT_EQ(form.findChild<QWidget *>("cbLabelsList")->isEnabled(), QString(c.tab) == "tsRoutinesList");
    }
    // An area's own condition joins the table's answer.
    undoable = true;
    form.UpdateCommands();
    EXPECT_TRUE(form.Command(CommandId::miUndo)->isEnabled());
    ShowPage(form, "tsOI");
    form.Command(CommandId::miAlign)->trigger();
    EXPECT_EQ(aligned, 1);
    // The View menu checks the page in front.
    ShowPage(form, "tsGlobals");
    EXPECT_TRUE(form.Command(CommandId::Globals1)->isChecked());
    EXPECT_FALSE(form.Command(CommandId::Classes1)->isChecked());
    form.Command(CommandId::Classes1)->trigger();
    EXPECT_EQ(Navigator(form)->currentWidget()->objectName(), "tsClasses");
    EXPECT_TRUE(form.Command(CommandId::Classes1)->isChecked());
}

TEST_F(MainFormTest, ClipboardCommandsReachTheFocusedControl)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QClipboard *clipboard = QApplication::clipboard();

    auto *edit = new QLineEdit("hello world", form.EditorPage("tsClass"));
    form.EditorPages()->setCurrentWidget(form.EditorPage("tsClass"));
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == edit; }));
    edit->setSelection(0, 5);
    clipboard->setText("before");
    RunEditMenuItem(form, CommandId::miCopy);
    EXPECT_EQ(clipboard->text(), "hello");
    RunEditMenuItem(form, CommandId::miCut);
    EXPECT_EQ(edit->text(), " world");
    edit->setCursorPosition(edit->text().size());
    RunEditMenuItem(form, CommandId::miPaste);
    EXPECT_EQ(edit->text(), " worldhello");

    // The Messages list copies all its lines; cut does nothing there.
    form.Output()->AddMessages({"one", "two"});
    form.Output()->FlushMessages();
    form.Output()->Messages()->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == form.Output()->Messages(); }));
    RunEditMenuItem(form, CommandId::miCopy);
    EXPECT_EQ(clipboard->text(), "one\r\ntwo");
    clipboard->setText("kept");
    RunEditMenuItem(form, CommandId::miCut);
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(form.Output()->Messages()->count(), 2);

    // The Design page sends them to the form designer, whatever control has the focus: the
    // focused box's selection is neither copied nor replaced.
    form.EditorPages()->setCurrentWidget(form.EditorPage("tsDesign"));
    ASSERT_TRUE(form.Design().DesignPageShown());
    auto *inspectorEdit = new QLineEdit("inspected", form.NavigatorTab(TNavigatorPage::ObjectInspector));
    inspectorEdit->show();
    inspectorEdit->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == inspectorEdit; }));
    inspectorEdit->selectAll();
    RunEditMenuItem(form, CommandId::miCopy);
    EXPECT_NE(clipboard->text(), "inspected");
    clipboard->setText("kept");
    RunEditMenuItem(form, CommandId::miCut);
    EXPECT_EQ(inspectorEdit->text(), "inspected");
    form.hide();
}

TEST_F(MainFormTest, ViewTogglesAreStoredAtOnceAndComeBack)
{
    TMConnect connection;
    {
        TMainForm form(connection, vr);
        form.show();
        ASSERT_TRUE(SpinUntil([&] { return MainToolbar(form)->isVisible(); }));
        EXPECT_TRUE(form.Command(CommandId::miMainToolbar)->isChecked());
        EXPECT_TRUE(form.Command(CommandId::Navigation1)->isChecked());
        EXPECT_TRUE(NavigationToolbar(form)->isVisible());
        form.Command(CommandId::miMainToolbar)->trigger();
        form.Command(CommandId::Navigation1)->trigger();
        form.Command(CommandId::miComponentPaletteToolbar)->trigger();
        EXPECT_FALSE(MainToolbar(form)->isVisible());
        // Navigation hides the navigation toolbar, never the navigator.
        EXPECT_FALSE(NavigationToolbar(form)->isVisible());
        EXPECT_TRUE(Navigator(form)->isVisible());
        // The palette shows only on the Design page.
        EXPECT_FALSE(PaletteToolbar(form)->isVisible());
        // Written when changed, without a close.
        TVRegistry reread;
        reread.Load();
        EXPECT_EQ(reread.ReadValue("Main", "Toolbars").toInt(), 0);
        EXPECT_EQ(reread.ReadValue("Palette", "Toolbars").toInt(), 0);
        EXPECT_FALSE(reread.ReadValue("NavigationVisible").toBool());
        form.Command(CommandId::miComponentPaletteToolbar)->trigger();
        form.hide();
    }
    TVRegistry next;
    next.Load();
    TMainForm form(connection, next);
    form.show();
    ASSERT_TRUE(SpinUntil([&] { return form.isVisible(); }));
    EXPECT_FALSE(form.Command(CommandId::miMainToolbar)->isChecked());
    EXPECT_FALSE(MainToolbar(form)->isVisible());
    EXPECT_FALSE(form.Command(CommandId::Navigation1)->isChecked());
    EXPECT_FALSE(NavigationToolbar(form)->isVisible());
    EXPECT_TRUE(Navigator(form)->isVisible());
    EXPECT_TRUE(form.Command(CommandId::miComponentPaletteToolbar)->isChecked());
    form.EditorPages()->setCurrentWidget(form.EditorPage("tsDesign"));
    form.UpdateViewMenus();
    EXPECT_TRUE(PaletteToolbar(form)->isVisible());
    form.hide();
}

TEST_F(MainFormTest, DraggingTheSplitterResizesTheOutputWindow)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.resize(900, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowOutputWindow(true);
    auto *splitter = form.findChild<QSplitter *>("HSplitter");
    ASSERT_NE(splitter, nullptr);
    QWidget *handle = splitter->handle(1);
    const int before = form.Output()->PaneHeight();
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - 200),
                     QPointF(handle->mapToGlobal(QPoint(start.x(), start.y() - 200))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x(), start.y() - 200));
    EXPECT_NEAR(form.Output()->PaneHeight(), before + 200, 3);
    EXPECT_TRUE(
        SpinUntil([&] { return std::abs(form.Output()->Dock()->height() - form.Output()->DockHeight()) <= 1; }));
    form.hide();
}

TEST_F(MainFormTest, HelpContentsOpensTheHelpPages)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.Command(CommandId::miContents)->trigger();
    ASSERT_NE(HelpViewer(form), nullptr);
    // The build puts the pages beside the program, so any build folder finds them there.
    EXPECT_EQ(HelpViewer(form)->HelpFile(), QCoreApplication::applicationDirPath() + "/help/index.html");
    EXPECT_TRUE(HelpViewer(form)->isVisible());
    EXPECT_FALSE(HelpViewer(form)->Browser()->toPlainText().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    HelpViewer(form)->close();

    // Without a page the user is told where it was looked for, and no empty window opens.
    ASSERT_FALSE(HelpViewer(form)->SetHelpFile(QString()));
    form.Command(CommandId::miContents)->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("The help pages were not found.")) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QCoreApplication::applicationDirPath() + "/help/index.html"));
    EXPECT_FALSE(HelpViewer(form)->isVisible());
}

TEST_F(MainFormTest, DesignPageLendsTheOutputWindowsRoomAndGivesItBack)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    const struct
    {
        const char *name;
        bool shownBefore;
    } cases[] = {{"shown", true}, {"hidden", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form.EditorPages()->setCurrentWidget(form.EditorPage("tsClass"));
        form.ShowOutputWindow(c.shownBefore);
        form.UpdateViewMenus();
        // A page change elsewhere leaves the window and its check mark alone.
        EXPECT_EQ(form.Output()->OutputShown(), c.shownBefore);
        EXPECT_EQ(form.Command(CommandId::miOutputWindow)->isChecked(), c.shownBefore);
        form.EditorPages()->setCurrentWidget(form.EditorPage("tsDesign"));
        form.UpdateViewMenus();
        EXPECT_FALSE(form.Output()->OutputShown());
        form.UpdateViewMenus();
        form.EditorPages()->setCurrentWidget(form.EditorPage("tsClass"));
        form.UpdateViewMenus();
        EXPECT_EQ(form.Output()->OutputShown(), c.shownBefore);
        EXPECT_EQ(form.Command(CommandId::miOutputWindow)->isChecked(), c.shownBefore);
    }
}
