// The main window's hookups of the member dialogs: the View menu's navigator items (the shell's)
// and the Class menu's New commands.

#include "mainwindow/mainform_fixture.h"

#include "editors/classpages/classeditor.h"
#include "editors/memberedit/view/memberdialogs.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"

#include <QAction>
#include <QMenuBar>
#include <QTabWidget>

using namespace mainformtest;

TEST_F(MainFormTest, ViewItemsBringTheirNavigatorPageToTheFrontAndClassMenuNewsExist)
{
    // The Globals page loads its list when it is first shown.
    FakeListener listener({LogonScript() + CreationScript() + GlobalListScript() + QuitScript()});
    TMConnect connection;
    PointAt(connection, listener.port());
    connection.SetActive(true);
    ASSERT_TRUE(connection.Active());
    {
        TMainForm form(connection, vr);
        QTabWidget pages;
        TClassEditor editor(&pages, nullptr);
        form.InstallMemberDialogs(editor);
        form.InstallMemberDialogs(editor); // once only
        ASSERT_NE(form.MemberDialogs(), nullptr);
        EXPECT_NE(form.MemberDialogs()->IndicesList(), nullptr);

        // The Project item is offered while a project is open.
        form.Projects().SetProject(std::make_unique<TTolvanProject>(&connection, "Open", form.ProjectClassFlag()));
        form.UpdateCommands();
        const struct
        {
            const char *action, *page;
        } views[] = {
            {"Project1", "tsProject"}, {"Classes1", "tsClasses"}, {"Routines1", "tsRoutinesList"},
            {"Globals1", "tsGlobals"}, {"CSPfiles1", "tsCSPs"},
        };
        for (const auto &v : views) {
            const auto found = form.findChildren<QAction *>(QString::fromLatin1(v.action));
            ASSERT_EQ(found.size(), 1) << v.action;
            found.front()->trigger();
            EXPECT_EQ(form.Navigator()->currentWidget()->objectName(), v.page) << v.action;
            EXPECT_TRUE(found.front()->isChecked());
        }
        // The shell's View menu has the navigator items: none are added a second time, and a
        // sender without a navigator tag changes nothing.
        EXPECT_TRUE(form.findChildren<QAction *>(QStringLiteral("miViewProject")).isEmpty());
        QAction plain;
        form.ViewItemClick(&plain);
        form.ViewItemClick(nullptr);
        EXPECT_EQ(form.Navigator()->currentWidget()->objectName(), "tsCSPs");

        for (const char *name : {"mmiNewIndex", "mmiNewForeignKey", "mmiNewSQLTrigger", "mmiNewProjection"})
            EXPECT_EQ(form.findChildren<QAction *>(QString::fromLatin1(name)).size(), 1) << name;
        // Without a class being edited the New commands do nothing.
        form.mmiNewIndexClick();
        form.mmiNewProjectionClick();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    connection.SetActive(false);
    ExpectScriptKept(listener);
}
