// The CSP area inside the main window, against the development server: the CSP page loads its
// tree when first shown, the shell's New command opens an untitled page, and the closing
// question covers modified pages.
#include "mainform_fixture.h"


#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "support/devserver.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormCSPTest = MainFormWithServer;

} // namespace

TEST_F(MainFormCSPTest, TheCSPPageTabsAndTheClosingQuestion)
{
    WriteCSPPage(server, "menu.csp", "<p>menu</p>");

    TMainForm form(connection, vr);
    form.show();
    for (const TCommandId name :
         {CommandId::mmiNewCSP, CommandId::miSaveCSP, CommandId::miCloseCSP, CommandId::mmiCSPOpenReload,
          CommandId::mmiCSPDelete, CommandId::mmiAddCSPToProject, CommandId::CompileCSPFile, CommandId::Viewinbrowser1})
        EXPECT_NE(form.findChild<QAction *>(name.Name()), nullptr) << name;

    auto *tree = form.findChild<QTreeWidget *>(QStringLiteral("treeCSPs"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "nothing is asked before the page shows";
    Navigator(form)->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tsCSPs")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("/csp/user"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("menu.csp"));
    EXPECT_EQ(form.KnownCSPFiles(), QStringList{"/csp/user/menu.csp"});

    form.Command(CommandId::mmiNewCSP)->trigger();
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("CSPControls"));
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Noname1 *"));
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), QStringLiteral("tsCSPsView"));

    // The shell's Close acts on the page shown: the CSP page's tab, not the routine beside it.
    form.Command(CommandId::miNewRoutine)->trigger();
    const qsizetype routineTabs = form.Routines().Tabs().AllTabs().size();
    ASSERT_EQ(routineTabs, 1);
    Navigator(form)->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tsCSPs")));
    form.UpdateCommands();
    answer = QMessageBox::No;
    form.Command(CommandId::miCloseRoutine)->trigger();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(form.Routines().Tabs().AllTabs().size(), routineTabs);
    form.Command(CommandId::mmiNewCSP)->trigger();
    ASSERT_EQ(tabs->count(), 1);

    answer = QMessageBox::Cancel;
    EXPECT_FALSE(form.close());
    EXPECT_EQ(tabs->count(), 1);
    answer = QMessageBox::No;
    EXPECT_TRUE(form.close());
}
