// The hierarchy view offscreen against the development server: Demo.Person's subclasses and
// superclasses, going to a class by double click, and a superclass cycle made on purpose.
#include "editors/hierarchy/hierarchyview.h"

#include "classexplorer/members_fixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Flattens the tree below an item, depth first, with two spaces for each level. The item itself is
// left out, so the invisible root yields the whole view.
QStringList Lines(QTreeWidgetItem *item, int depth = 0)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) {
        out.append(QString(depth * 2, QLatin1Char(' ')) + item->child(i)->text(0));
        out += Lines(item->child(i), depth + 1);
    }
    return out;
}

class HierarchyDevServer : public InheritanceDevServer
{
protected:
    void SetUp() override
    {
        InheritanceDevServer::SetUp();
        explorer.LoadClassList();
    }

    // Built on the base fixture's objects before SetUp runs, so it must cope with a class list
    // that isn't loaded yet.
    THierarchyView view{explorer, inheritance};
};

} // namespace

TEST_F(HierarchyDevServer, ShowsLoadedSubclassesAndSuperclassesAndGoesToAClass)
{
    EXPECT_EQ(view.objectName(), QStringLiteral("treeHierarchy"));
    EXPECT_FALSE(view.accessibleName().isEmpty());
    // Opened first so that the class is loaded and can appear as a subclass of Demo.Person.
    explorer.OpenClass("Demo.Employee", false);
    view.BuildHierarchy("Demo.Person");
    EXPECT_EQ(Lines(view.invisibleRootItem()),
              (QStringList{"Demo.Person", "  Demo.Employee", "Superclasses", "  %Library.Persistent",
                           "    %Library.SwizzleObject", "      %Library.RegisteredObject"}));
    EXPECT_TRUE(view.topLevelItem(0)->isExpanded());

    QByteArrayList chosen;
    view.ClassChosen = [&](const QByteArray &name) { chosen.append(name); };
    // Called directly with the item, so no mouse event is needed.
    view.GotoItemClass(view.topLevelItem(0)->child(0));
    EXPECT_EQ(chosen, QByteArrayList{"Demo.Employee"});
    ASSERT_NE(explorer.Selected(), nullptr);
    EXPECT_EQ(explorer.CurrentClassName(), QByteArray("Demo.Employee"));
    view.GotoItemClass(view.topLevelItem(1)); // the Superclasses branch names no class
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_TRUE(notes.messages.isEmpty());
}

TEST_F(HierarchyDevServer, ACycleMadeOnPurposeEndsWithAMessage)
{
    // Each class names the other as its superclass, closing a loop of two.
    MakeClass("Cyc.A", "Cyc.B");
    MakeClass("Cyc.B", "Cyc.A");
    explorer.LoadClassList();
    explorer.OpenClass("Cyc.A", true);
    view.BuildHierarchy("Cyc.A");
    // Both branches stop at the second Cyc.A: the repeated class is listed once more and not
    // followed further.
    EXPECT_EQ(Lines(view.invisibleRootItem()),
              (QStringList{"Cyc.A", "  Cyc.B", "    Cyc.A", "Superclasses", "  Cyc.B", "    Cyc.A"}));
    EXPECT_FALSE(view.topLevelItem(1)->child(0)->child(0)->toolTip(0).isEmpty()) << "the cycle's end is marked";
    // Both branches meet the cycle, yet the user is told only once.
    EXPECT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(notes.messages.first().contains(QStringLiteral("leads back to it")));
}
