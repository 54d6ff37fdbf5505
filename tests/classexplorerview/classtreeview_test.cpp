// The class tree widget follows the explorer's node tree and hands the user's choices to it.
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"

#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// sendEvent delivers before it returns, so the effect can be checked on the next line without
// running an event loop, and the events may live on the stack.
void KeyClick(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// The texts of column 0 in the order shown, which lets a test compare filtering and sorting at
// once.
QStringList TopLevelTexts(QTreeWidget &tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out.append(tree.topLevelItem(i)->text(0));
    return out;
}

// An explorer with three listed classes and no server behind it, on which the tests build their
// own panel.
class ClassTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"Demo.Person", "Demo.Library", "%Library.String"}) {
            TCacheClass *c = explorer.AddListedClass(name);
            // Marked as loaded and filled by hand, since there is no connection from which the
            // members could be read.
            c->Loaded = true;
            c->AddProperty("Name");
        }
        // Classes added to the list get into the node tree by this call, so it has to follow the
        // loop.
        explorer.RebuildClassTree();
    }

    // The declaration order matters: notes and locks are built from conn, and explorer from all
    // three.
    TMConnect conn; // never connected
    testsupport::RecordingNotifier notes{conn};
    TObjectLocks locks{conn};
    TClassExplorer explorer{conn, locks, notes};
};

} // namespace

TEST_F(ClassTreeViewTest, TheWidgetMirrorsTheTreeAndItsChanges)
{
    TClassExplorerPanel panel(explorer);
    TClassTreeView &view = *panel.Tree();
    // Two of the three classes show: "%Library.String" is left out, and the others are sorted by
    // name although Demo.Person was added first.
    EXPECT_EQ(TopLevelTexts(view), (QStringList{QStringLiteral("Demo.Library"), QStringLiteral("Demo.Person")}));
    QTreeWidgetItem *person = view.topLevelItem(1);
    ASSERT_EQ(person->childCount(), 5);
    EXPECT_EQ(person->child(2)->text(0), QStringLiteral("Properties"));
    EXPECT_EQ(person->child(2)->child(0)->text(0), QStringLiteral("Name"));

    TClassNode *node = view.NodeOf(person);
    ASSERT_NE(node, nullptr);
    // Changes the explorer's tree, not the widget; the widget has to follow by itself. The same
    // holds for the image set below.
    explorer.Tree().DeleteChildren(node);
    EXPECT_EQ(person->childCount(), 0);
    explorer.Tree().SetImages(node, 7);
    // Equal cache keys mean that both icons share the same data, so Image hands out a shared icon
    // instead of building a new one per call.
    EXPECT_EQ(person->icon(0).cacheKey(), TClassTreeView::Image(7).cacheKey());

    // Every control has a name for assistive tools.
    EXPECT_FALSE(view.accessibleName().isEmpty());
    EXPECT_FALSE(panel.FilterBox()->accessibleName().isEmpty());
}

TEST_F(ClassTreeViewTest, SelectionGoesThroughTheExplorerWhichMayRefuse)
{
    TClassExplorerPanel panel(explorer);
    TClassTreeView &view = *panel.Tree();
    view.setCurrentItem(view.topLevelItem(1));
    ASSERT_NE(explorer.Selected(), nullptr);
    EXPECT_EQ(explorer.Selected()->Text, QByteArray("Demo.Person"));
    EXPECT_EQ(explorer.CurrentClassName(), QByteArray("Demo.Person"));

    // Simulates edits that are not yet saved, so that the next change of selection raises a
    // question.
    explorer.SetPaneChanged(true);
    view.setCurrentItem(view.topLevelItem(0)); // Cancel to the pending-edits question
    EXPECT_EQ(explorer.Selected()->Text, QByteArray("Demo.Person"));
    // Qt has already moved its current item when the refusal comes, so the view has to move it
    // back.
    EXPECT_EQ(view.currentItem(), view.topLevelItem(1)) << "the view shows the selection that stayed";

    KeyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.selectedItems(), QList<QTreeWidgetItem *>{view.topLevelItem(1)});

    QString path;
    view.ShowPath = [&](const QString &p) { path = p; };
    KeyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(path, QStringLiteral("->Demo.Person"));
}

TEST_F(ClassTreeViewTest, EnterInTheFilterBoxFiltersAndKeepsAHistory)
{
    TClassExplorerPanel panel(explorer);
    QComboBox *box = panel.FilterBox();
    // The box is asked three times, yet two entries remain: "LIB" replaces "lib" because case is
    // ignored, and the newest entry comes first.
    for (const char *text : {"lib", "LIB", "person"}) {
        box->setEditText(QString::fromLatin1(text));
        KeyClick(box->lineEdit(), Qt::Key_Return);
    }
    EXPECT_EQ(TopLevelTexts(*panel.Tree()), QStringList{QStringLiteral("Demo.Person")});
    QStringList history;
    for (int i = 0; i < box->count(); ++i)
        history.append(box->itemText(i));
    EXPECT_EQ(history, (QStringList{QStringLiteral("person"), QStringLiteral("LIB")}));

    // A refused filter leaves the tree and puts the applied text back.
    panel.Tree()->setCurrentItem(panel.Tree()->topLevelItem(0));
    explorer.SetPaneChanged(true);
    box->setEditText(QStringLiteral("lib"));
    KeyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(TopLevelTexts(*panel.Tree()), QStringList{QStringLiteral("Demo.Person")});
    // The refused text does not stay in the box, which would otherwise show a filter that is not
    // applied.
    EXPECT_EQ(box->currentText(), QStringLiteral("person"));
}
