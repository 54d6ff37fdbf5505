// Run and "GoTo Class..." from the window against the development server: the player (a
// recording double at the path the studio looks in) started with its argument list and the
// password on its standard input, CSP pages and page classes handed to the browser hook, the
// project run by its main form, and the class a compiled page registers.
#include "mainform_fixture.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include "listcodec/tolvanerror.h"
#include "editors/classexplorer/classtree.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "shell/commandtable.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "projects/playerlaunch.h"
#include "projects/view/runarea.h"
#include "support/playerdouble.h"
#include "support/scopedenvdir.h"

#include "platform/gui/commandids.h"
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

using namespace mainformtest;

namespace {

const QByteArray kPassword = "se cret \"-x\"";
const QString kFailure = QStringLiteral("Cannot run Tolvan player. Check KPlayer.exe available in PATH.");

class MainFormRunTest : public MainFormWithServer
{
protected:
    void SetUp() override
    {
        MainFormWithServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        connection.Authorization().UserName = "_SYSTEM";
        connection.Authorization().Password = kPassword;
        connection.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.WebPage\","
                              "c.Super=\"%CSP.Page\" d c.%Save()");
        playerFolder = std::make_unique<testsupport::ScopedEnv>(PlayerFolderVariable, player.folder().toLocal8Bit());
        form = std::make_unique<UrlRecordingForm>(connection, vr);
        form->show();
        form->ReadServerMajorVersion();
        form->TimerFirstRunTimer();
    }
    void TearDown() override
    {
        form.reset();
        playerFolder.reset();
        MainFormWithServer::TearDown();
    }

    void Run(TCommandId name = CommandId::tbRun)
    {
        form->UpdateCommands();
        QAction *action = form->Command(name);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    TClassNode *Select(const QByteArray &caption)
    {
        TClassNode *node = form->Explorer().Tree().FindCaption(caption);
        return node && form->Explorer().Select(node) ? node : nullptr;
    }
    // A stored project opened in the window.
    void OpenProject(const QByteArray &name, const QByteArray &mainForm, const QByteArrayList &classes = {})
    {
        {
            TTolvanProject stored(&connection, name, form->Workspace().Facts().KnownFormSupportClass());
            stored.MainForm = mainForm;
            for (const QByteArray &cls : classes)
                stored.AddClass(cls);
            stored.Save(true);
        }
        auto project = std::make_unique<TTolvanProject>(&connection, name, form->Workspace().Facts().KnownFormSupportClass());
        ASSERT_TRUE(project->Open());
        form->Projects().SetProject(std::move(project));
    }
    QStringList Expected(const QString &first) const
    {
        return {first,
                "-nUSER",
                "-a",
                "-t" + QString::number(connection.TimeOut()),
                "-p" + QString::number(server.port()),
                "-h127.0.0.1",
                "-u_SYSTEM",
                "-w-",
                "-od"};
    }

    testsupport::PlayerDouble player;
    // The studio looks for the player in the double's folder.
    std::unique_ptr<testsupport::ScopedEnv> playerFolder;
    std::unique_ptr<UrlRecordingForm> form;
    // The addresses handed to the desktop.
    QStringList &opened() { return form->Opened; }
};

} // namespace

TEST_F(MainFormRunTest, TheProjectPageStartsThePlayerWithThePasswordOnItsStandardInputOnly)
{
    OpenProject("De\"mo", {});
    ShowPage(*form, "tsProject");
    // F9, as a user presses it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F9);
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(player.arguments(), Expected("-gDe\"mo"));
    EXPECT_EQ(player.standardInput(), kPassword + '\n');
    EXPECT_TRUE(player.commandLine().contains("-gDe\"mo"));
    EXPECT_FALSE(player.commandLine().contains("cret")) << player.commandLine().constData();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // No player where the studio looks: said so, and the studio goes on.
    QTemporaryDir empty;
    testsupport::ScopedEnv noPlayer(PlayerFolderVariable, empty.path().toLocal8Bit());
    Run(CommandId::miRun);
    EXPECT_EQ(messages, QStringList{kFailure});
}

TEST_F(MainFormRunTest, OnTheClassPagesAFormRunsInThePlayerByTheSelectedNodesClass)
{
    TClassNode *cls = Select("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);
    form->Explorer().ClassTreeChange(cls);
    // Three levels down: a member node, and one below it.
    TClassNode *group = nullptr;
    for (int i = 0; i < cls->ChildCount() && !group; ++i)
        if (cls->Child(i)->ChildCount() > 0)
            group = cls->Child(i);
    ASSERT_NE(group, nullptr);
    TClassNode *member = group->Child(0);
    TClassTree &tree = form->Explorer().Tree();
    TClassNode *third = tree.AddClassTreeNode(member, cls->Data.Class, 0, member->Data.Kind);
    TClassNode *fourth = tree.AddClassTreeNode(third, cls->Data.Class, 0, member->Data.Kind);
    ASSERT_EQ(third->Level(), 3);
    ASSERT_TRUE(form->Explorer().Select(third));
    ShowPage(*form, "tsClasses");
    Run();
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(player.arguments(), Expected("-fDemo.PersonForm"));
    EXPECT_EQ(player.standardInput(), kPassword + '\n');

    // Four levels down nothing runs: Run is off there.
    testsupport::PlayerDouble second;
    testsupport::ScopedEnv secondFolder(PlayerFolderVariable, second.folder().toLocal8Bit());
    ASSERT_TRUE(form->Explorer().Select(fourth));
    form->UpdateCommands();
    EXPECT_FALSE(form->Command(CommandId::tbRun)->isEnabled());
    // A class that is neither a form nor a page compiles and starts nothing.
    ASSERT_NE(Select("Demo.Person"), nullptr);
    Run();
    QTest::qWait(200);
    EXPECT_FALSE(second.started());
    EXPECT_TRUE(opened().isEmpty());
}

TEST_F(MainFormRunTest, APageClassOpensItsAddressBelowTheCspRoot)
{
    ShowPage(*form, "tsClasses");
    ASSERT_NE(Select("Test.WebPage"), nullptr);
    Run();
    EXPECT_EQ(opened(), QStringList{"http://127.0.0.1:1972/csp/user/Test.WebPage.cls"});

    // A declared CSP URL follows the root, without the default application; one that leaves the
    // server's address opens nothing and says why.
    const struct
    {
        QByteArray declared;
        QString url; // empty: refused
    } cases[] = {
        {"/shop/web.csp", "http://127.0.0.1:1972/shop/web.csp"},
        {"@other.host/x", {}},
        {"javascript:alert(1)", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declared.constData());
        connection.ExecuteRaw("s ^oddDEF(\"Test.WebPage\",\"p\",\"CSPURL\",22)=\"" + c.declared + '"');
        opened().clear();
        messages.clear();
        Run();
        if (c.url.isEmpty()) {
            EXPECT_TRUE(opened().isEmpty());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.first().contains(QString::fromLatin1(c.declared))) << messages.first().toStdString();
        } else {
            EXPECT_EQ(opened(), QStringList{c.url});
            EXPECT_TRUE(messages.isEmpty());
        }
    }
    // A root of the user's own is used as it stands.
    connection.ExecuteRaw("k ^oddDEF(\"Test.WebPage\",\"p\",\"CSPURL\")");
    vr.WriteValue("CSPRoot", "https://web.example:8443");
    opened().clear();
    Run();
    EXPECT_EQ(opened(), QStringList{"https://web.example:8443/csp/user/Test.WebPage.cls"});
    EXPECT_FALSE(player.started());
}

TEST_F(MainFormRunTest, RunProjectCompilesFirstAndRunsTheMainForm)
{
    try {
        form->Running().RunProject(nullptr);
        ADD_FAILURE() << "ran without a project";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No active project!"));
    }

    // The run mode "Project", chosen from the Run button's menu on the Classes page.
    ShowPage(*form, "tsClasses");
    ASSERT_NE(Select("Demo.Person"), nullptr);
    const auto runAsProject = [this] {
        form->Projects().RunModeMenu()->popup(QPoint());
        form->Projects().Action(QStringLiteral("pmiCurrentProject"))->trigger();
        form->Projects().RunModeMenu()->hide();
    };
    // Without a main form nothing runs.
    OpenProject("NoMain", {}, {"Demo.Person"});
    runAsProject();
    QTest::qWait(200);
    EXPECT_FALSE(player.started());

    // A class of the project that does not compile stops the run before the player.
    connection.ExecuteRaw(
        "s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.Broken\",c.Super=\"No.Such\" "
        "d c.%Save()");
    form->Explorer().GotoClass("Test.Broken");
    ASSERT_NE(Select("Demo.Person"), nullptr);
    OpenProject("Shop", "Demo.PersonForm", {"Demo.PersonForm", "Test.Broken"});
    runAsProject();
    QTest::qWait(200);
    EXPECT_FALSE(player.started());

    OpenProject("Shop", "Demo.PersonForm", {"Demo.PersonForm"});
    runAsProject();
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(player.arguments(), Expected("-gShop"));
    EXPECT_TRUE(opened().isEmpty());

    // A page class as the main form opens in the browser.
    OpenProject("Web", "Test.WebPage", {"Test.WebPage"});
    runAsProject();
    EXPECT_EQ(opened(), QStringList{"http://127.0.0.1:1972/csp/user/Test.WebPage.cls"});
}

TEST_F(MainFormRunTest, OnTheCspPageRunOpensThePageAndGoToClassFindsItsClass)
{
    WriteCSPPage(server, "menu.csp", "<p>menu</p>\r\n");
    form->CSP().Tabs().OpenCSP("/csp/user/menu.csp");
    ShowPage(*form, "tsCSPs");
    Run();
    EXPECT_EQ(opened(), QStringList{"http://127.0.0.1:1972/csp/user/menu.csp"});

    // "GoTo Class..." in the code editor's menu: the page is saved and compiled, and its class
    // selected in the class explorer.
    form->UpdateCommands();
    QAction *gotoClass = form->findChild<QMenu *>(QStringLiteral("CodeEditorPopup"))->findChild<QAction *>(QStringLiteral("CodeEditorPMGotoClass"));
    ASSERT_NE(gotoClass, nullptr);
    gotoClass->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsClasses"));
    ASSERT_NE(form->Explorer().CurrentClassNode(), nullptr);
    EXPECT_EQ(form->Explorer().CurrentClassNode()->Text, QByteArray("csp.menu"));
    EXPECT_EQ(connection.GetValue("$System.CSP.WebPage(\"csp.menu\")"), QByteArray("1"));
}
