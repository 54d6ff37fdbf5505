// The menu designer and the object explorer over a design host.
#include "formdesign/view/menudesigner.h"
#include "formdesign/view/objectexplorer.h"

#include "support/designtesthost.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

// Follows one menu through the whole edit cycle. Each step acts on the designer's current item, so
// the order of clicks decides where the next item lands, and each result is checked in the tree
// and in the host's design.
TEST(MenuDesigner, ItemsAreAddedBesideAndBelowCaptionedAndDeleted)
{
    DesignTestHost host(SmallDesign);
    TMenuDesigner designer(host, "PopupMenu1");
    designer.show();
    QTest::mouseClick(designer.InsertButton(), Qt::LeftButton);
    ASSERT_EQ(designer.Current(), "MenuItem1");
    EXPECT_EQ(host.Selection(), QByteArrayList{"MenuItem1"}) << "the inspector shows the new item";
    designer.Caption()->setFocus();
    QTest::keyClicks(designer.Caption(), "&File");
    QTest::keyClick(designer.Caption(), Qt::Key_Return);
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(designer.Items()->topLevelItemCount(), 1) << "Return presses no button";
    EXPECT_EQ(host.Component("MenuItem1")->Property("Caption")->Value.StringBytes(), "&File");
    EXPECT_EQ(designer.Items()->topLevelItem(0)->text(0), "&File");

    // The new item goes below the current MenuItem1 and becomes current itself.
    QTest::mouseClick(designer.SubmenuButton(), Qt::LeftButton);
    EXPECT_EQ(designer.Current(), "MenuItem2");
    // Insert adds beside the current MenuItem2, so MenuItem3 also ends up under MenuItem1.
    QTest::mouseClick(designer.InsertButton(), Qt::LeftButton);
    EXPECT_EQ(designer.Current(), "MenuItem3");
    // Not to be used after the delete below, which removes this component from the design.
    const TFormObject *file = host.Component("MenuItem1");
    ASSERT_EQ(file->Children.size(), 2) << "both below File";
    EXPECT_EQ(designer.Items()->topLevelItem(0)->childCount(), 2);

    // MenuItem3 is still current, so the top item must be chosen first for the whole branch to go.
    designer.Items()->setCurrentItem(designer.Items()->topLevelItem(0));
    QTest::mouseClick(designer.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(host.Component("MenuItem1"), nullptr);
    EXPECT_EQ(host.Component("MenuItem3"), nullptr) << "with its submenu";
    EXPECT_EQ(designer.Items()->topLevelItemCount(), 0);

    // Set before the second designer is built, so this covers opening on a locked design, not
    // locking an open one.
    host.SetReadOnly(true);
    TMenuDesigner locked(host, "PopupMenu1");
    EXPECT_FALSE(locked.InsertButton()->isEnabled());
    EXPECT_TRUE(locked.Caption()->isReadOnly());
}

TEST(ObjectExplorer, ShowsTheNestingFollowsTheSelectionAndDeletes)
{
    DesignTestHost host(SmallDesign);
    TObjectExplorer explorer(host);
    explorer.show();
    QTreeWidget *tree = explorer.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "DesignForm: TDesignForm");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4);

    // From host to tree first; the next step goes the other way.
    host.Select({"Edit2"});
    ASSERT_EQ(tree->selectedItems().size(), 1);
    EXPECT_EQ(tree->selectedItems().first()->text(0), "Edit2: CEdit");

    // Adds Edit1, the first child, to the Edit2 already selected, and the host must then hold
    // both.
    tree->topLevelItem(0)->child(0)->setSelected(true);
    QByteArrayList selected = host.Selection();
    // Sorted because the order of the selection is not part of what is tested.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QByteArrayList{"Edit1", "Edit2"}));
    QTest::keyClick(&explorer, Qt::Key_Delete);
    EXPECT_EQ(host.Component("Edit1"), nullptr);
    EXPECT_EQ(host.Component("Edit2"), nullptr);
    // Four children less the two deleted.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
}
