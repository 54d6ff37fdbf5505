// The project tree widget mirroring the node tree: captions, kinds and images per item, editable
// folders only, and a part shown again after a folder rule changed it.

#include "projects/tolvanproject.h"
#include "projects/view/projecttreeview.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using K = TProjectNodeKind;

// Every test starts from a fresh project with two classes, one routine and one global, already
// filled into the view.
class ProjectTreeView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project.AddClass("Demo.Form");
        // The backslash separates folder levels, so Fill has to show Inner inside Lib and the
        // class inside Inner.
        project.AddClass("Demo.Plain")->Folder = "Lib\\Inner";
        project.AddRoutine("R.INT");
        project.AddGlobal("^G");
        view.Fill(project, [](const QByteArray &name) { return FilledClassImage(name.endsWith("Form"), false); },
                  true);
    }
    // The items in display order as "caption:kind:image".
    static QStringList Rows(QTreeWidgetItem *item)
    {
        // An item comes before its children and the list is flat, so the rows give the order but
        // not the depth.
        QStringList out{QStringLiteral("%1:%2:%3")
                            .arg(item->text(0))
                            .arg(item->data(0, TProjectTreeView::KindRole).toInt())
                            .arg(item->data(0, TProjectTreeView::ImageRole).toInt())};
        for (int i = 0; i < item->childCount(); ++i)
            out += Rows(item->child(i));
        return out;
    }
    QTreeWidgetItem *Item(const QString &caption)
    {
        const QList<QTreeWidgetItem *> found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        // A caption found twice or not at all fails here; for an empty list value(0) then returns
        // null instead of reading out of range.
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        return found.value(0);
    }

    // The view works on tree and on nodes of project, so it is declared last and destroyed first.
    TTolvanProject project{nullptr, "P", false};
    QTreeWidget tree;
    TProjectTreeView view{&tree};
};

TEST_F(ProjectTreeView, FillShowsEveryNodeWithItsKindAndImage)
{
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    // Groups without members, such as Images and Icons, still get an item, and a class without a
    // folder stands ahead of the folders.
    EXPECT_EQ(Rows(tree.topLevelItem(0)),
              (QStringList{"P:2:0", "Classes:3:1", "Demo.Form:7:2", "Lib:1:4", "Inner:1:4", "Demo.Plain:7:2",
                           "Images:4:5", "Icons:5:20", "StringTables:6:7", "Includes:11:15", "Routines:13:14",
                           "R.INT:14:17", "Globals:17:18", "^G:18:12", "CSP pages:15:19"}));
    EXPECT_FALSE(tree.accessibleName().isEmpty());
    EXPECT_TRUE(Item("Inner")->isExpanded());
    for (const QString caption : {"Lib", "Inner"})
        EXPECT_TRUE(Item(caption)->flags() & Qt::ItemIsEditable) << caption.toStdString();
    for (const QString caption : {"P", "Classes", "Demo.Form", "R.INT"})
        EXPECT_FALSE(Item(caption)->flags() & Qt::ItemIsEditable) << caption.toStdString();
    // NodeOf and ItemOf must be inverses: item to node, node to the project's own class, and node
    // back to the same item.
    TProjectNode *plain = view.NodeOf(Item("Demo.Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ClassItem(), project.FindClass("Demo.Plain"));
    EXPECT_EQ(view.ItemOf(plain), Item("Demo.Plain"));
}

TEST_F(ProjectTreeView, RefreshShowsAFolderRuleAndKeepsTheSelection)
{
    TProjectNode *classes = ClassGroupOf(*view.Root());
    TProjectNode *inner = view.NodeOf(Item("Inner"));
    view.Select(view.NodeOf(Item("Demo.Plain")));
    // Moving Inner out of Lib changes the nodes; the widget is compared only after Refresh on
    // their common group.
    ASSERT_TRUE(DropNode(*inner, *classes));
    TProjectNode *added = AddNewFolder(*classes, nullptr);
    view.Refresh(*classes);
    EXPECT_EQ(Rows(view.ItemOf(classes)), (QStringList{"Classes:3:1", "Demo.Form:7:2", "Lib:1:4", "Inner:1:4",
                                                        "Demo.Plain:7:2", "New Folder 1:1:4"}));
    // Rows would read the same with Inner still below Lib, so the parent is checked separately.
    EXPECT_EQ(view.ItemOf(inner)->parent(), view.ItemOf(classes));
    EXPECT_TRUE(view.ItemOf(inner)->isExpanded());
    EXPECT_EQ(view.ItemOf(added)->text(0), "New Folder 1");
    ASSERT_NE(view.SelectedNode(), nullptr);
    EXPECT_EQ(view.SelectedNode()->Caption, "Demo.Plain");
    // The move also rewrites the class's stored path, from Lib\Inner to Inner.
    EXPECT_EQ(project.FindClass("Demo.Plain")->Folder, "Inner");

    DeleteFolder(*view.NodeOf(Item("Lib")));
    view.Refresh(*classes);
    EXPECT_TRUE(tree.findItems("Lib", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    // Lib was already empty, so its removal leaves Demo.Form, Inner and New Folder 1.
    EXPECT_EQ(view.ItemOf(classes)->childCount(), 3);
}

TEST_F(ProjectTreeView, ClearForgetsTheItemsOfTheFormerFill)
{
    QTreeWidgetItem *form = Item("Demo.Form");
    // Shows that the item was known before, so that the null answers after Clear mean something.
    EXPECT_NE(view.NodeOf(form), nullptr);
    view.Clear();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(view.Root(), nullptr);
    EXPECT_EQ(view.SelectedNode(), nullptr);
}

} // namespace
