// Run and "GoTo Class..." on their own, against the development server, with the project, class
// pages, routine and CSP areas stood in for: what Run does on each navigator page (the player
// started for a project or a form, a page class or CSP page opened in the browser, a routine
// saved and compiled), the run mode "Project" that runs the open project by its main form after
// its compile, and what the user is told when nothing can run.
#include "projects/view/runarea.h"

#include "projects/playerlaunch.h"
#include "projects/tolvanproject.h"
#include "support/areasuite.h"
#include "support/playerdouble.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kNoPlayer = QStringLiteral("Cannot run Tolvan player. Check KPlayer.exe available in PATH.");

class RunArea : public TAreaSuite<TRunArea>
{
protected:
    std::unique_ptr<TRunArea> MakeArea() override
    {
        conn.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.WebPage\","
                        "c.Super=\"%CSP.Page\" d c.%Save()");
        // The class pages' Compile, which Run triggers first on the Classes and Project pages.
        shell->HookCommand(CommandId::tbCompile, [this] { ++compiles; });
        return std::make_unique<TRunArea>(*shell, projects, *pages, routines, csp);
    }
    // Run as the user gives it on a page.
    void Run(TNavigatorPage page, TCommandId id = CommandId::tbRun) { Trigger(page, id); }
    bool Enabled(TNavigatorPage page, TCommandId id = CommandId::tbRun) { return TAreaSuite::Enabled(page, id); }
    QStringList Expected(const QString &first) const
    {
        return {first,
                "-nUSER",
                "-a",
                "-t" + QString::number(conn.TimeOut()),
                "-p" + QString::number(server.port()),
                "-h127.0.0.1",
                "-udev",
                "-w-",
                "-od"};
    }
    QStringList Opened() const
    {
        QStringList out;
        for (const QUrl &url : shell->Opened)
            out << url.toString();
        return out;
    }

    PlayerDouble player;
    ScopedEnv playerFolder{PlayerFolderVariable, player.folder().toLocal8Bit()};
    TFakeProjects projects;
    TFakeRoutines routines;
    TFakeCSP csp;
    int compiles = 0;
};

} // namespace

// On the Project page Run compiles and starts the player with the open project, the password on
// its standard input only; without a project Run is off there; without the player the user is
// told and nothing else happens.
TEST_F(RunArea, TheProjectPageRunsTheOpenProjectInThePlayer)
{
    EXPECT_FALSE(Enabled(TNavigatorPage::Project)) << "no project is open";
    TTolvanProject project(&conn, "De\"mo", true);
    projects.Project = &project;
    Run(TNavigatorPage::Project, CommandId::miRun);
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(compiles, 1);
    EXPECT_EQ(player.arguments(), Expected("-gDe\"mo"));
    EXPECT_EQ(player.standardInput(), QByteArray("pw\n"));
    EXPECT_FALSE(player.commandLine().contains("pw")) << player.commandLine().constData();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();

    QTemporaryDir empty;
    ScopedEnv noPlayer(PlayerFolderVariable, empty.path().toLocal8Bit());
    Run(TNavigatorPage::Project);
    EXPECT_EQ(boxes.Texts, QStringList{kNoPlayer});
}

// On the Classes and Object Inspector pages Run acts on the class of the selected node: a form
// runs in the player, a page class opens below the server's CSP root (or at the URL it declares,
// unless that leaves the server), any other class only compiles; no class selected, Run is off.
TEST_F(RunArea, TheClassPagesRunTheSelectedClass)
{
    EXPECT_FALSE(Enabled(TNavigatorPage::Classes));
    EXPECT_FALSE(Enabled(TNavigatorPage::ObjectInspector));
    const struct
    {
        TNavigatorPage page;
        QByteArray cls;
        QByteArray declared; // the class's CSPURL parameter, none when empty
        QString url;         // opened; empty: none
        QString refused;     // a part of the message shown; empty: none
    } cases[] = {
        {TNavigatorPage::Classes, "Test.WebPage", {}, "http://127.0.0.1:1972/csp/user/Test.WebPage.cls", {}},
        {TNavigatorPage::ObjectInspector, "Test.WebPage", {}, "http://127.0.0.1:1972/csp/user/Test.WebPage.cls", {}},
        {TNavigatorPage::Classes, "Test.WebPage", "/shop/web.csp", "http://127.0.0.1:1972/shop/web.csp", {}},
        {TNavigatorPage::Classes, "Test.WebPage", "@other.host/x", {}, "@other.host/x"},
        {TNavigatorPage::Classes, "Test.WebPage", "javascript:alert(1)", {}, "javascript:alert(1)"},
        {TNavigatorPage::Classes, "Demo.Person", {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.cls + ' ' + c.declared).toStdString());
        if (c.declared.isEmpty())
            conn.ExecuteRaw("k ^oddDEF(\"Test.WebPage\",\"p\",\"CSPURL\")");
        else
            conn.ExecuteRaw("s ^oddDEF(\"Test.WebPage\",\"p\",\"CSPURL\",22)=\"" + c.declared + '"');
        shell->Opened.clear();
        boxes.Texts.clear();
        compiles = 0;
        pages->Selected = c.cls;
        Run(c.page);
        EXPECT_EQ(compiles, c.page == TNavigatorPage::Classes ? 1 : 0);
        EXPECT_EQ(Opened(), c.url.isEmpty() ? QStringList() : QStringList{c.url});
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        } else {
            ASSERT_EQ(boxes.Texts.size(), 1);
            EXPECT_TRUE(boxes.Texts.first().contains(c.refused)) << boxes.Texts.first().toStdString();
        }
    }
    QTest::qWait(100);
    EXPECT_FALSE(player.started()) << "neither a page class nor a plain class starts the player";

    // A root of the user's own is used as it stands.
    conn.ExecuteRaw("k ^oddDEF(\"Test.WebPage\",\"p\",\"CSPURL\")");
    shell->Settings().WriteValue(QStringLiteral("CSPRoot"), QStringLiteral("https://web.example:8443"));
    shell->Opened.clear();
    pages->Selected = "Test.WebPage";
    Run(TNavigatorPage::Classes);
    EXPECT_EQ(Opened(), QStringList{"https://web.example:8443/csp/user/Test.WebPage.cls"});

    pages->Selected = "Demo.PersonForm";
    Run(TNavigatorPage::Classes);
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(player.arguments(), Expected("-fDemo.PersonForm"));
}

// The run mode "Project" runs the open project by its main form from every page, after the
// project's own compile: a form in the player, a page class in the browser; a project without a
// main form or one whose compile fails runs nothing.
TEST_F(RunArea, TheRunModeProjectRunsTheMainFormAfterTheProjectsCompile)
{
    TTolvanProject project(&conn, "Shop", true);
    projects.Project = &project;
    projects.RunMode = true;
    pages->Selected.clear();
    ASSERT_TRUE(Enabled(TNavigatorPage::Classes)) << "the project runs without a class selected";
    ASSERT_TRUE(Enabled(TNavigatorPage::Routines));
    ASSERT_TRUE(Enabled(TNavigatorPage::CSP));

    Run(TNavigatorPage::Routines);
    EXPECT_EQ(projects.Compiles, 0) << "no main form: nothing is compiled";

    project.MainForm = "Demo.PersonForm";
    projects.CompileAnswer = false;
    Run(TNavigatorPage::Routines);
    EXPECT_EQ(projects.Compiles, 1);
    QTest::qWait(100);
    EXPECT_FALSE(player.started()) << "a failed compile stops the run";
    EXPECT_EQ(routines.SaveAndCompiles, 0) << "the routine page runs the project, not the routine";

    projects.CompileAnswer = true;
    Run(TNavigatorPage::CSP);
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(player.arguments(), Expected("-gShop"));
    EXPECT_EQ(csp.Saves, 0);
    EXPECT_TRUE(shell->Opened.isEmpty());

    project.MainForm = "Test.WebPage";
    Run(TNavigatorPage::Classes);
    EXPECT_EQ(Opened(), QStringList{"http://127.0.0.1:1972/csp/user/Test.WebPage.cls"});
    EXPECT_EQ(projects.Compiles, 3);
}

// On the CSP page Run saves the active page and opens it; "GoTo Class..." saves it and selects
// the class the server compiled it into, or says the class is not found. A save the user
// cancels opens nothing. On the Routines page Run saves and compiles the routine.
TEST_F(RunArea, TheCSPAndRoutinePagesSaveWhatIsEditedFirst)
{
    EXPECT_FALSE(Enabled(TNavigatorPage::CSP));
    EXPECT_FALSE(Enabled(TNavigatorPage::CSP, CommandId::tbGotoClass));
    EXPECT_FALSE(Enabled(TNavigatorPage::Routines));

    const QString root = server.dataDir() + "/files/csp/user";
    QDir().mkpath(root);
    QFile page(root + "/menu.csp");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>menu</p>\r\n");
    page.close();
    conn.ExecuteRaw("d $System.CSP.LoadPage(\"/csp/user/menu.csp\",\"ck\")");

    csp.TabOpen = true;
    csp.SavedPath = "/csp/user/menu.csp";
    Run(TNavigatorPage::CSP);
    EXPECT_EQ(csp.Saves, 1);
    EXPECT_EQ(Opened(), QStringList{"http://127.0.0.1:1972/csp/user/menu.csp"});

    pages->Classes = {"csp.menu"};
    Run(TNavigatorPage::CSP, CommandId::tbGotoClass);
    EXPECT_EQ(csp.Saves, 2);
    EXPECT_EQ(pages->Shown, QByteArrayList{"csp.menu"});
    EXPECT_EQ(shell->CurrentPage(), TNavigatorPage::Classes);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();

    pages->Classes.clear();
    Run(TNavigatorPage::CSP, CommandId::tbGotoClass);
    EXPECT_EQ(boxes.Texts, QStringList{"Class 'csp.menu' not found"});

    shell->Opened.clear();
    csp.SavedPath.reset();
    Run(TNavigatorPage::CSP);
    EXPECT_TRUE(shell->Opened.isEmpty()) << "a save the user cancelled opens nothing";

    routines.TabOpen = true;
    Run(TNavigatorPage::Routines);
    EXPECT_EQ(routines.SaveAndCompiles, 1);
    EXPECT_EQ(compiles, 0) << "the class pages' Compile is not the routine's";
    QTest::qWait(100);
    EXPECT_FALSE(player.started());
}
