// The main window's creation traffic, its layout (navigator, editor pages by Tag, output area,
// toolbars, status bar), toolbar persistence and the closing questions.
#include "formdesign/view/designarea.h"
#include "mainform_fixture.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classpages/classeditor.h"

#include "editors/csp/view/csparea.h"
#include "formdesign/formdesigner.h"
#include "formdesign/objectinspector.h"
#include "formdesign/reportdesigner.h"
#include "formdesign/view/designform.h"
#include "mainwindow/outputwindow.h"
#include "platform/gui/filtercontrol.h"
#include "platform/gui/statusbarpanels.h"
#include "platform/gui/toolbarlayout.h"
#include "platform/settingsfile.h"
#include "support/accessiblenames.h"
#include "workspace/documents.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

using namespace mainformtest;

namespace {

// One editor's unsaved work for the window's closing loop: a single document whose closing
// question is answered by offer (true: saved or dropped, false: cancelled).
class TAnsweringEditor : public TDocumentSource, public TDocument
{
public:
    TAnsweringEditor(std::function<bool()> unsaved, std::function<bool()> offer,
                     TDocumentKind kind = TDocumentKind::Routine)
        : FUnsaved(std::move(unsaved)), FOffer(std::move(offer)), FKind(kind)
    {}

    QList<TDocument *> Documents() const override { return {const_cast<TAnsweringEditor *>(this)}; }
    TDocument *ActiveDocument() const override { return nullptr; }
    QByteArray Name() const override { return "Work.MAC"; }
    TDocumentKind Kind() const override { return FKind; }
    QString KindWord() const override { return QStringLiteral("Routine"); }
    QByteArray TimeStamp() const override { return {}; }
    QByteArray ServerTimeStamp() override { return {}; }
    bool Modified() const override { return FUnsaved(); }
    bool ReadOnly() const override { return false; }
    bool Save() override { return true; }
    bool OfferSave() override { return FOffer(); }
    void Reload() override {}
    void KeepOverServerChange(const QByteArray &) override {}

private:
    std::function<bool()> FUnsaved, FOffer;
    TDocumentKind FKind;
};

QStringList TabCaptions(QTabWidget *tabs)
{
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->widget(i)->objectName() + ':' + tabs->tabText(i);
    return captions;
}

} // namespace

TEST_F(MainFormTest, CreationAsksOnlyForTheProjectSupportClass)
{
    const struct
    {
        const char *name;
        QByteArray exists;
        bool flag;
        int messages;
    } cases[] = {
        {"class present", "1", true, 0},
        {"class missing", "0", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        FakeListener listener({LogonScript() + CreationScript(c.exists) + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetServerAddress(QStringLiteral("127.0.0.1"));
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
        {
            TMainForm form(connection, vr);
            EXPECT_EQ(form.Workspace().Facts().KnownFormSupportClass(), c.flag);
            EXPECT_TRUE(FirstRunTimer(form)->isActive());
            EXPECT_FALSE(KeepAliveTimer(form)->isActive());
        }
        ASSERT_EQ(messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages.first(),
                      "Could not find %Library.TLProject class that is required for Tolvan "
                      "Developer to work correctly. Please, install and compile "
                      "%Library.TLProject class in %CACHELIB namespace.");
        }
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST_F(MainFormTest, LayoutHasTheNavigatorOutputAndStatusBar)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    EXPECT_EQ(TabCaptions(Navigator(form)),
              (QStringList{"tsClasses:Classes", "tsOI:Object Inspector", "tsGlobals:Globals", "tsRoutinesList:Routines",
                           "tsProject:Project", "tsCSPs:CSP"}));
    EXPECT_FALSE(Navigator(form)->isTabVisible(1)); // the object inspector's tab is hidden
    EXPECT_EQ(form.Design().ObjectInspector()->parentWidget()->objectName(), "tsOI");
    for (const char *part : {"tcObjectInspector", "sbHelpMode", "pnlDescription", "Splitter2"})
        EXPECT_NE(form.Design().ObjectInspector()->findChild<QWidget *>(QString::fromLatin1(part)), nullptr) << part;
    EXPECT_EQ(TabCaptions(form.Output()->Pages()),
              (QStringList{"MessagesLB:Messages", "ImportLB:Import", "lstMessages:Event Log"}));
    EXPECT_EQ(form.Design().FormDesigner()->DesignedForm(), static_cast<QWidget *>(form.Design().DesignForm()));
    EXPECT_TRUE(form.Design().FormDesigner()->Active());
    ASSERT_NE(form.Design().ReportDesigner(), nullptr);

    const int widths[] = {350, 150, 5, 38, 34, 25, 10, 60, 50};
    ASSERT_EQ(form.StatusBar()->PanelCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(form.StatusBar()->PanelWidth(i), widths[i]) << "panel " << i;
    EXPECT_EQ(form.StatusBar()->PanelStyle(1), TStatusPanelStyle::Gauge);
    EXPECT_FALSE(form.StatusBar()->PanelEnabled(1));
    EXPECT_EQ(form.StatusBar()->PanelText(3), " CAPS ");
    EXPECT_EQ(form.StatusBar()->PanelHint(7), "Code lines");

    // The timers of the window, before it is shown.
    EXPECT_EQ(FirstRunTimer(form)->interval(), 1000);
    EXPECT_EQ(KeepAliveTimer(form)->interval(), 60000);
    // With no class shown, the class commands are there but off; New makes a class; Run has no
    // work in the studio yet.
    for (const TCommandId name : {CommandId::tbDelete, CommandId::tbRun, CommandId::tbSave, CommandId::tbCompile}) {
        auto *action = MainToolbar(form)->findChild<QAction *>(name.Name());
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
    ASSERT_NE(MainToolbar(form)->findChild<QAction *>(CommandId::tbNew), nullptr);
    EXPECT_TRUE(MainToolbar(form)->findChild<QAction *>(CommandId::tbNew)->isEnabled());
    // No class is chosen: there is no documentation to show.
    EXPECT_FALSE(form.Command(CommandId::tbShowDocumentation)->isEnabled());

    // Every control a user works with (boxes to type into, check boxes, buttons, lists, trees,
    // combo boxes, page sets) has a name for screen readers.
    const QList<QWidget *> widgets = form.findChildren<QWidget *>();
    EXPECT_GE(std::count_if(widgets.cbegin(), widgets.cend(), testsupport::IsUserControl), 100);
    EXPECT_EQ(testsupport::UnnamedControls(&form).join('\n').toStdString(), "");
}

TEST_F(MainFormTest, EditorPagesAreChosenByTag)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    const struct
    {
        int tag;
        QStringList pages;
    } cases[] = {
        // Without a server below version 5 no Projections; Design and XData show on their own.
        {0, {"tsClass", "tsClassIndex", "tsClassForeignKeys", "ClassSQLSheet", "shStorage"}},
        {1, {"tsProperty", "PSQLSheet"}},
        {2, {"tsMethod", "tsMethodCode"}},
        {4, {"tsQuery", "QTextSheet"}},
        {12, {"ParametersSheet"}},
        {-1, {"DFMSheet"}},
        {300, {"tsRoutinesView"}},
        // A placeholder's Tag leaves the pages as they are.
        {7, {"tsRoutinesView"}},
    };
    for (const auto &c : cases) {
        form.ShowPagesByTag(c.tag);
        EXPECT_EQ(form.VisibleEditorPages(), c.pages) << "tag " << c.tag;
    }
    EXPECT_EQ(form.EditorPages()->tabText(form.EditorPages()->indexOf(form.EditorPage("QTextSheet"))), "Query Text");
}

TEST_F(MainFormTest, FirstStartPlacesToolbarsAndTheirLayoutPersists)
{
    TMConnect connection;
    QMainWindow reader; // reads what the file holds
    {
        TMainForm form(connection, vr);
        form.show();
        ASSERT_TRUE(SpinUntil([&] { return MainToolbar(form)->isVisible(); }));
        auto settings = OpenSettingsFile();
        TToolbarLayout layout(&form, *settings);
        EXPECT_FALSE(layout.HasStored("tlbMain"));
        EXPECT_EQ(layout.Current(MainToolbar(form)).Row, 0);
        EXPECT_EQ(layout.Current(MainToolbar(form)).Position, 0);
        EXPECT_FALSE(PaletteToolbar(form)->isVisible());
        // The user drags the navigation bar to a row of its own.
        TToolbarPlace moved = layout.Current(NavigationToolbar(form));
        moved.Row = 1;
        moved.Position = 0;
        layout.Arrange({{NavigationToolbar(form), moved}});
        ASSERT_TRUE(SpinUntil([&] { return layout.Current(NavigationToolbar(form)).Row == 1; }));
        EXPECT_TRUE(form.close());
    }
    // Destroying the window stored every bar, the hidden palette at its first-start place.
    {
        auto settings = OpenSettingsFile();
        TToolbarLayout stored(&reader, *settings);
        EXPECT_EQ(stored.Stored("tlbMain").Row, 0);
        EXPECT_EQ(stored.Stored("tlbPallete").Row, 1);
        EXPECT_EQ(stored.Stored("tlbPallete").Position, 0);
        EXPECT_EQ(stored.Stored("tlbNavigation").Row, 1);
    }
    // The next window takes the stored places.
    TMainForm next(connection, vr);
    next.show();
    auto settings = OpenSettingsFile();
    TToolbarLayout layout(&next, *settings);
    EXPECT_TRUE(SpinUntil([&] { return layout.Current(NavigationToolbar(next)).Row == 1; }));
    EXPECT_EQ(layout.Current(MainToolbar(next)).Row, 0);
    next.hide();
}

TEST_F(MainFormTest, ShowingFillsTheCspRootAndTheCspFilterHistory)
{
    const struct
    {
        const char *name;
        QString stored;
        QByteArray port; // answered for the web server's port; empty: not asked
        QString root;
    } cases[] = {
        {"stored root kept", "http://web:8080/csp/", {}, "http://web:8080/csp/"},
        {"empty root from the server's port", "", "57772", "http://127.0.0.1:57772"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vr.WriteValue("CSPRoot", c.stored);
        QList<Step> script = LogonScript() + CreationScript() + ShowingScript();
        if (!c.port.isEmpty())
            script += Answer("$get(^%SYS(\"WebServer\",\"Port\"))", c.port);
        // The first run loads the class list.
        FakeListener listener({script + ClassListScript() + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetServerAddress("127.0.0.1");
        connection.SetActive(true);
        {
            TMainForm form(connection, vr);
            form.show();
            EXPECT_EQ(form.CSPRoot(), c.root);
            EXPECT_EQ(form.Workspace().ServerMajorVersion(), 5);
            EXPECT_TRUE(KeepAliveTimer(form)->isActive());
            EXPECT_FALSE(form.EditorPages()->isVisible()); // until the first run
            // The filter control keeps its history sorted.
            EXPECT_EQ(form.CSP().Filter()->History(), (QStringList{"*", "*.CSP", "*.CSP;*.CSR", "*.CSR"}));
            // The output window is up at its first height.
            EXPECT_GT(form.Output()->PaneHeight(), 1);
            EXPECT_TRUE(form.Command(CommandId::miOutputWindow)->isChecked());
            form.TimerFirstRunTimer();
            EXPECT_FALSE(FirstRunTimer(form)->isActive());
            EXPECT_TRUE(form.EditorPages()->isVisible());
            form.hide();
        }
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST_F(MainFormTest, ClosingAsksEveryEditorAndCancelKeepsTheWindow)
{
    const struct
    {
        const char *name;
        QList<bool> answers; // false: Cancel
        bool closes;
    } cases[] = {
        {"all saved or dropped", {true, true, true, true}, true},
        {"first cancelled", {false, true, true, true}, false},
        {"last cancelled", {true, true, true, false}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeListener listener({LogonScript() + CreationScript() + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetActive(true);
        QList<int> asked;
        {
            TMainForm form(connection, vr);
            std::vector<std::unique_ptr<TAnsweringEditor>> editors;
            for (int i = 0; i < 4; ++i) {
                editors.push_back(std::make_unique<TAnsweringEditor>([] { return true; },
                                                                     [&asked, &c, i] {
                                                                         asked << i;
                                                                         return c.answers[i];
                                                                     }));
                form.Documents().AddSource(*editors.back());
            }
            int closed = 0;
            QObject::connect(&form, &TMainForm::Closed, [&closed] { ++closed; });
            EXPECT_EQ(form.close(), c.closes);
            EXPECT_EQ(closed, c.closes ? 1 : 0);
        }
        // Every editor is asked, whatever the answers before.
        EXPECT_EQ(asked, (QList<int>{0, 1, 2, 3}));
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST_F(MainFormTest, ClosingWithoutAConnectionStillCaresForUnsavedWork)
{
    const struct
    {
        const char *name;
        bool unsaved;
        QMessageBox::StandardButton answer;
        bool reconnects; // the reconnect brings the connection back
        bool closes;
        int prompts;
        int reconnectTries;
        int questionsAsked;
    } cases[] = {
        {"nothing unsaved closes at once", false, QMessageBox::Cancel, false, true, 0, 0, 0},
        {"cancel stops the close", true, QMessageBox::Cancel, false, false, 1, 0, 0},
        {"no discards and closes", true, QMessageBox::No, false, true, 1, 0, 0},
        // The reconnect asks nothing it could not save on the lost connection (the classes are
        // offered on the new one); the close then asks.
        {"yes reconnects, then asks", true, QMessageBox::Yes, true, true, 1, 1, 1},
        {"yes but reconnect fails keeps the window", true, QMessageBox::Yes, false, false, 1, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        answer = c.answer;
        // After a successful reconnect the window asks for the project class again and loads the
        // class list of the namespace.
        FakeListener listener(c.reconnects ? QList<QList<Step>>{LogonScript() + ShowingScript() + CreationScript()
                                                                + ClassListScript() + QuitScript()}
                                           : QList<QList<Step>>{});
        TMConnect connection;
        int tries = 0, asked = 0;
        {
            TMainForm form(connection, vr);
            form.Reconnect = [&] {
                ++tries;
                if (!c.reconnects)
                    return false;
                PointAt(connection, listener.port());
                connection.SetActive(true);
                // The real reconnect reports a failure and leaves the dialog up; stop here.
                return connection.Active();
            };
            int dialogs = 0;
            form.ShowConnectionDialog = [&] { return ++dialogs == 1; };
            const bool unsaved = c.unsaved;
            // Classes: the connection they were loaded on is offered them once it is back.
            TAnsweringEditor editor([unsaved] { return unsaved; },
                                    [&asked] {
                                        ++asked;
                                        return true;
                                    },
                                    TDocumentKind::Class);
            form.Documents().AddSource(editor);
            EXPECT_EQ(form.close(), c.closes);
        }
        EXPECT_EQ(messages.size(), c.prompts);
        EXPECT_EQ(tries, c.reconnectTries);
        EXPECT_EQ(asked, c.questionsAsked);
        connection.SetActive(false);
        if (c.reconnects)
            ExpectScriptKept(listener);
    }
}

TEST_F(MainFormTest, ReconnectStoppedEarlyKeepsTheConnection)
{
    const struct
    {
        const char *name;
        bool dialogOk;
        bool answer; // false: Cancel
        QList<Step> after; // what the window asks after its creation
        int questions;
    } cases[] = {
        // The dialog cancelled: nothing is asked again, the server facts of this logon stand.
        {"dialog cancelled", false, true, {}, 0},
        {"save question cancelled", true, false, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeListener listener({LogonScript() + CreationScript() + c.after + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetActive(true);
        int reconnects = 0, asked = 0;
        {
            TMainForm form(connection, vr);
            form.ShowConnectionDialog = [&c] { return c.dialogOk; };
            form.Reconnect = [&reconnects] { return ++reconnects > 0; };
            TAnsweringEditor editor([] { return true; },
                                    [&] {
                                        ++asked;
                                        return c.answer;
                                    });
            form.Documents().AddSource(editor);
            form.Command(CommandId::miReconnect)->trigger();
            EXPECT_TRUE(connection.Active());
        }
        EXPECT_EQ(reconnects, 0);
        EXPECT_EQ(asked, c.questions);
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

TEST_F(MainFormTest, ClassesPageTakesInstalledContent)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    // The class explorer is the page's content from the start.
    QPointer<QWidget> explorer = form.ClassesPage()->findChild<QWidget *>("pnlClassExplorer");
    ASSERT_FALSE(explorer.isNull());
    EXPECT_EQ(static_cast<QWidget *>(form.ClassPages().Panel()), explorer.data());
    EXPECT_FALSE(form.ClassPages().Selection().has_value()); // nothing chosen yet

    // Other content fills the page in its place; the window still runs.
    auto *content = new QWidget;
    form.SetClassesPage(content);
    EXPECT_EQ(content->parentWidget(), form.ClassesPage());
    EXPECT_EQ(Navigator(form)->widget(0), form.ClassesPage());
    EXPECT_TRUE(explorer.isNull());
    EXPECT_EQ(form.ClassesPage()->layout()->count(), 1);
    EXPECT_EQ(form.ClassPages().Panel(), nullptr) << "the area does not keep the panel that went";
    EXPECT_FALSE(form.ClassPages().Selection().has_value());
    form.TimerFirstRunTimer(); // not connected: the class list reports that and nothing breaks
}

TEST_F(MainFormTest, FirstStartOpensOnMostOfTheScreenWithAFewLinesOfOutput)
{
    EXPECT_EQ(TMainForm::FirstPlacement(QRect(0, 0, 1600, 1000)), QRect(160, 100, 1280, 800));
    EXPECT_EQ(TMainForm::FirstPlacement(QRect(1920, 30, 1000, 500)), QRect(2020, 80, 800, 400));

    // A fresh settings file holds its table's defaults, which are no placement of this window.
    EXPECT_EQ(TMainForm::DefaultPlacement(), QRect(47, 59, 705, 506));
    TMConnect connection;
    TMainForm form(connection, vr);
    form.show();
    const QRect screen = form.screen()->availableGeometry();
    EXPECT_EQ(form.size(), TMainForm::FirstPlacement(screen).size());
    EXPECT_EQ(form.StoredPlacement(), TMainForm::FirstPlacement(screen));
    EXPECT_GE(form.Output()->PaneHeight(), form.Output()->HeightForLines(TMainForm::FirstOutputLines));
    EXPECT_GT(form.Output()->HeightForLines(TMainForm::FirstOutputLines),
              5 * form.Output()->Messages()->fontMetrics().lineSpacing());
    form.hide();
}

TEST_F(MainFormTest, ClickingAnEmptyPaneTakesTheKeyboardFromTheTerminalBox)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.show();
    QApplication::setActiveWindow(&form);
    const struct
    {
        const char *pane;
        int page;
    } cases[] = {{"pnlClassExplorer", 0}, {"pnlGlobalsFilter", 2}};
    for (const auto &[pane, page] : cases) {
        auto *empty = Navigator(form)->findChild<QWidget *>(pane);
        ASSERT_NE(empty, nullptr) << pane;
        Navigator(form)->setCurrentIndex(page);
        form.Output()->TerminalBox()->setFocus();
        ASSERT_TRUE(SpinUntil([&] { return form.Output()->TerminalBox()->hasFocus(); }));
        // A click as the desktop delivers it, on a panel that takes no keyboard itself.
        QTest::mouseClick(empty, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_FALSE(form.Output()->TerminalBox()->hasFocus()) << pane;
        EXPECT_NE(QApplication::focusWidget(), nullptr) << pane;
    }
    form.hide();
}

TEST_F(MainFormTest, MemberPagesKeepTheirGroupsWholeInTheFirstWindowSize)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first run shows the editor pages once the class list is there, laid out for the server
    // version (a 5.2 server shows every group).
    form.EditorPages()->show();
    form.ClassEditor().ConfigureEditorPages({5, TServerVersion{5, 2}});
    const struct
    {
        int tag;
        const char *page;
        const char *group;
    } pages[] = {{1, "tsProperty", "RelationshipBox"}, {2, "tsMethod", "Panel11"}, {0, "tsClass", "CDescriptionMemo"}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        form.ShowPagesByTag(p.tag);
        QWidget *page = form.EditorPages()->findChild<QWidget *>(QString::fromLatin1(p.page));
        ASSERT_NE(page, nullptr);
        form.EditorPages()->setCurrentWidget(page);
        QCoreApplication::processEvents();
        QWidget *group = page->findChild<QWidget *>(QString::fromLatin1(p.group));
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->isVisible());
        EXPECT_GE(group->height(), group->minimumSizeHint().height());
        // No two rows of the page lie over each other.
        QList<QWidget *> rows;
        for (QObject *child : group->parentWidget()->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisible())
                rows << w;
        for (int i = 0; i < rows.size(); ++i)
            for (int j = i + 1; j < rows.size(); ++j)
                EXPECT_FALSE(rows[i]->geometry().intersects(rows[j]->geometry()))
                    << rows[i]->objectName().toStdString() << " over " << rows[j]->objectName().toStdString();
    }
}

// With the Project tab shown too, every navigator tab shows its whole caption, however narrow the
// user drags the navigator: the strip keeps the navigator as wide as its tabs.
TEST_F(MainFormTest, TheNavigatorStripShowsEveryCaptionWhole)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *navigator = form.findChild<QTabWidget *>("pcClasses");
    ASSERT_NE(navigator, nullptr);
    form.SetNavigatorTabVisible(TNavigatorPage::Project, true);
    auto *splitter = form.findChild<QSplitter *>("Splitter1");
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({40, splitter->width() - 40});
    QApplication::processEvents();
    const QTabBar *strip = navigator->tabBar();
    int shown = 0;
    for (int i = 0; i < strip->count(); ++i) {
        if (!strip->isTabVisible(i))
            continue;
        ++shown;
        const QRect tab = strip->tabRect(i);
        EXPECT_TRUE(strip->rect().contains(tab)) << strip->tabText(i).toStdString();
        EXPECT_GE(tab.width(), strip->fontMetrics().horizontalAdvance(strip->tabText(i)))
            << strip->tabText(i).toStdString();
    }
    EXPECT_EQ(shown, 5) << "Classes, Globals, Routines, Project and CSP";
}
