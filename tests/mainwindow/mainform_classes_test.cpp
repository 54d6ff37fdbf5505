// The class explorer inside the main window, against the development server: the first run
// fills the Classes page, the lock panel follows the current class, and its double click locks
// and unlocks after the question.
#include "mainform_fixture.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/objectlocks.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/hierarchy/hierarchyview.h"
#include "platform/gui/statusbarpanels.h"
#include "support/devserver.h"
#include "support/recordingnotifier.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

class MainFormClassesTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        if (!DevServer::available())
            GTEST_SKIP() << "no development server at " << DevServer::binaryPath().toStdString();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        PointAt(connection, server.port());
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
    }
    void TearDown() override
    {
        connection.SetActive(false);
        MainFormTest::TearDown();
    }

    DevServer server;
    TMConnect connection;
};

QStringList TopLevelTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.append(tree->topLevelItem(i)->text(0));
    return out;
}

} // namespace

TEST_F(MainFormClassesTest, FirstRunListsTheClassesAndTheLockPanelFollowsTheCurrentClass)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QTreeWidget *tree = form.ClassExplorerPanel()->Tree();
    EXPECT_EQ(form.ClassTree(), nullptr) << "the explorer took the placeholder's place";
    const QStringList shown = TopLevelTexts(tree);
    EXPECT_TRUE(shown.contains(QStringLiteral("Demo.Person"))) << shown.join(' ').toStdString();
    EXPECT_FALSE(shown.join(' ').contains(QLatin1Char('%')));
    ASSERT_NE(tree->currentItem(), nullptr) << "the first class is selected";
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_FALSE(form.ClassExplorerPanel()->FilterBox()->accessibleName().isEmpty());

    // The class commands follow the tree.
    EXPECT_TRUE(form.DocumentationAction()->isEnabled());
    form.ClassExplorerPanel()->FilterBox()->setEditText(QStringLiteral("no class is called so"));
    form.ClassExplorerPanel()->ApplyFilter();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(form.DocumentationAction()->isEnabled());
    form.ClassExplorerPanel()->FilterBox()->setEditText(QStringLiteral("demo.person"));
    form.ClassExplorerPanel()->ApplyFilter();
    ASSERT_EQ(TopLevelTexts(tree), QStringList{QStringLiteral("Demo.Person")});
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Person"));
    ASSERT_TRUE(form.CurrentClassSelection());
    EXPECT_EQ(form.CurrentClassSelection()->ClassName, QStringLiteral("Demo.Person"));

    // Held read-only: the panel shows it; a double click and Yes unlock without asking the server.
    form.Locks().SetObjectLocked("Demo.Person", TObjectKind::Class, 1);
    EXPECT_EQ(form.StatusBar()->PanelText(5), QStringLiteral("RO"));
    testsupport::RecordingNotifier notes(true); // the window's notifier asks the user; Yes here
    emit form.StatusBar()->PanelDoubleClicked(5);
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Do you really want to unlock object?")});
    EXPECT_EQ(form.StatusBar()->PanelText(5), QString());
    EXPECT_EQ(form.Locks().Items().Count(), 0);
    emit form.StatusBar()->PanelDoubleClicked(5);
    EXPECT_EQ(form.StatusBar()->PanelText(5), QStringLiteral("RO"));

    // Another navigator page has no class as its object.
    form.Navigator()->setCurrentWidget(form.Navigator()->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    EXPECT_EQ(form.StatusBar()->PanelText(5), QString());
}

TEST_F(MainFormClassesTest, TheClassMenuAndTheHierarchyDockForwardToTheExplorer)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    auto *menu = form.findChild<QMenu *>(QStringLiteral("mmiClass"));
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction *action : menu->actions())
        names.append(action->objectName());
    EXPECT_EQ(names,
              (QStringList{"actNewProperty", "actNewMethod", "actNewParameter", "actNewQuery", "actNewXData", "",
                           "actDelete", "actHideInherited"}));

    QTreeWidget *tree = form.ClassExplorerPanel()->Tree();
    form.ClassExplorerPanel()->FilterBox()->setEditText(QStringLiteral("demo.person"));
    form.ClassExplorerPanel()->ApplyFilter();
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Person"));
    EXPECT_TRUE(form.MemberActions()->NewParameterAction()->isEnabled()) << "follows the selection";
    testsupport::RecordingNotifier notes;
    form.MemberActions()->NewParameterAction()->trigger();
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("NewParameter1"));

    // The hierarchy is built when its dock shows, for the current class.
    auto *toggle = form.findChild<QAction *>(QStringLiteral("miHierarchy"));
    ASSERT_NE(toggle, nullptr);
    form.show();
    toggle->trigger();
    ASSERT_NE(form.HierarchyView(), nullptr);
    EXPECT_EQ(form.HierarchyView()->ShownClass(), QByteArray("Demo.Person"));
    ASSERT_GE(form.HierarchyView()->topLevelItemCount(), 1);
    EXPECT_EQ(form.HierarchyView()->topLevelItem(0)->text(0), QStringLiteral("Demo.Person"));
}
