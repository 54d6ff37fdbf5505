// The explorer's node tree without a window: the shape a class gets, searches, syncing with the
// model after its records were replaced, sorting and the property path.
#include "editors/classexplorer/classtree.h"

#include "classexplorer/nodecaptions.h"
#include "classmodel/cacheclass.h"
#include "support/sampleclass.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// Each test gets two filled classes: one with a superclass and all five member groups in use, and
// one with no superclass and only properties. Both own a property called Name, so a caption alone
// doesn't identify a node.
class ClassTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The superclass is what brings the Inherited placeholders into this class's groups. The
        // address class below is made without one.
        person = NewClass("Sample.Person", {With(&Cls::Super, "%Persistent")});
        person->AddProperty("Name");
        person->AddProperty("Home");
        person->AddMethod("Greet");
        person->AddParameter("EXTENTQUERYSPEC");
        person->AddQuery("ByName");
        person->AddXData("Notes");
        address = NewClass("Sample.Address");
        address->AddProperty("Name");
        address->AddProperty("City");
        // Records each node the tree reports as deleted, in order. The pointers serve for counting
        // and comparing only; they must not be followed after deletion.
        tree.OnDeletion = [this](TClassNode *n) { deleted.append(n); };
        personNode = tree.AddClassTreeNode(nullptr, person.get(), 0, ckClass);
        tree.FillClassNode(personNode);
        addressNode = tree.AddClassTreeNode(nullptr, address.get(), 0, ckClass);
        tree.FillClassNode(addressNode);
    }

    // Nodes refer to these records by plain pointer. Members are destroyed in reverse order, so
    // declaring the records before the tree keeps them alive longer than it.
    std::unique_ptr<TCacheClass> person, address;
    TClassTree tree;
    TClassNode *personNode = nullptr;
    TClassNode *addressNode = nullptr;
    QList<TClassNode *> deleted;
};

} // namespace

TEST_F(ClassTreeTest, AClassGetsItsGroupsPlaceholdersAndMembers)
{
    // Groups in caption order; XDatas stays fifth either way.
    EXPECT_EQ(ChildCaptions(personNode), (QByteArrayList{"Methods", "Parameters", "Properties", "Queries", "XDatas"}));
    TClassNode *props = tree.FindGroup(personNode, ckPropertiesGroup);
    ASSERT_NE(props, nullptr);
    // The placeholder is sorted by its caption among the real members, so it lands between Home
    // and Name instead of at either end.
    EXPECT_EQ(ChildCaptions(props), (QByteArrayList{"Home", "Inherited", "Name"}));
    for (quint8 group : {ckMethodsGroup, ckParametersGroup, ckQueriesGroup}) {
        TClassNode *g = tree.FindGroup(personNode, group);
        ASSERT_NE(g, nullptr);
        int placeholders = 0;
        // In these three groups a placeholder's kind is the group's kind minus 4, which lets one
        // loop check them all. Exactly one is expected per group.
        for (int i = 0; i < g->ChildCount(); ++i)
            placeholders += g->Child(i)->Data.Kind == group - 4 ? 1 : 0;
        EXPECT_EQ(placeholders, 1) << int(group);
    }
    TClassNode *xdatas = tree.FindGroup(personNode, ckXDatasGroup);
    ASSERT_NE(xdatas, nullptr);
    // This group holds only its own member, although the class has a superclass.
    EXPECT_EQ(ChildCaptions(xdatas), QByteArrayList{"Notes"});
    EXPECT_EQ(TClassTree::NodeXData(&xdatas->Child(0)->Data), person->GetXData("Notes"));

    // No superclass, no placeholders.
    TClassNode *addrProps = tree.FindGroup(addressNode, ckPropertiesGroup);
    EXPECT_EQ(ChildCaptions(addrProps), (QByteArrayList{"City", "Name"}));
    // City sorts before Name, so index 1 is Name.
    const TClassNode *name = addrProps->Child(1);
    EXPECT_EQ(TClassTree::NodeProperty(&name->Data), address->GetProperty("Name"));
    EXPECT_EQ(TClassTree::NodeMethod(&name->Data), nullptr) << "a record is read only as its own kind";
    EXPECT_EQ(name->ImageIndex, 5);
}

TEST_F(ClassTreeTest, FindClassTreeNodeFollowsClassesAndKinds)
{
    // One search per row. An empty class name matches any class, and a null start node searches
    // from the top of the tree.
    struct Case
    {
        const char *what;
        quint8 kind;
        QByteArray className;
        const TClassNode *startAfter;
        QByteArray caption;
        QByteArray expectedClass; // empty: not found
    };
    // Sample.Address sorts ahead of Sample.Person at the root, so an open search for Name meets
    // the address one first. Starting after that hit moves on to the one in Sample.Person, while
    // starting after a class node still covers its children.
    const QList<Case> cases = {
        {"any class by caption: the first in tree order", ckProperty, {}, nullptr, "Name", "Sample.Address"},
        {"after a class node", ckProperty, {}, addressNode, "Name", "Sample.Address"},
        {"in the next class",
         ckProperty,
         {},
         tree.FindClassTreeNode(ckProperty, {}, nullptr, "Name"),
         "Name",
         "Sample.Person"},
        {"within a class", ckProperty, "Sample.Address", nullptr, "Name", "Sample.Address"},
        {"any kind", ckAny, "Sample.Address", nullptr, "City", "Sample.Address"},
        {"group after its class node", ckPropertiesGroup, "Sample.Address", addressNode, "Properties",
         "Sample.Address"},
        {"class node", ckClass, "Sample.Address", nullptr, "Sample.Address", "Sample.Address"},
        {"not in that class", ckProperty, "Sample.Person", nullptr, "City", {}},
        {"unknown class", ckClass, "No.Such", nullptr, "No.Such", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TClassNode *found = tree.FindClassTreeNode(c.kind, c.className, c.startAfter, c.caption);
        if (c.expectedClass.isEmpty()) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Data.Class->Name, c.expectedClass);
            EXPECT_EQ(found->Text, c.caption);
        }
    }
}

TEST_F(ClassTreeTest, SyncFollowsReplacedRecordsAndDropsStandIns)
{
    TClassNode *props = tree.FindGroup(personNode, ckPropertiesGroup);
    TClassNode *methods = tree.FindGroup(personNode, ckMethodsGroup);
    // Adding a node and then deleting its record leaves the node pointing at a record the model no
    // longer has, which is the state the sync has to clear up.
    tree.AddClassTreeNode(props, person.get(), 5, ckProperty, person->AddProperty("NotebookPage3"));
    person->DeleteProperty("NotebookPage3");
    tree.AddClassTreeNode(methods, person.get(), 5, ckMethod, person->AddMethod("Initialization12"));
    person->DeleteMethod("Initialization12");
    // An undo or a paste gives the model new records under old names.
    person->DeleteProperty("Name");
    // The caption stays the same while the record changes, so matching by name alone would leave
    // the node with the old pointer.
    TCacheProperty *renewed = person->AddProperty("Name");
    person->DeleteProperty("Home");
    person->AddProperty("Address");
    person->AddMethod("NotebookPage101"); // outside 1..100: an ordinary member

    tree.SyncClassNode(personNode);

    // The group pointers were fetched before the sync and are used again here, so the sync has to
    // keep the group nodes themselves.
    EXPECT_EQ(ChildCaptions(props), (QByteArrayList{"Address", "Inherited", "Name"}));
    EXPECT_EQ(ChildCaptions(methods), (QByteArrayList{"Greet", "Inherited", "NotebookPage101"}));
    TClassNode *name = tree.FindClassTreeNode(ckProperty, "Sample.Person", personNode, "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(TClassTree::NodeProperty(&name->Data), renewed) << "no node keeps a freed record";
    // Home and the two nodes added above must be gone, which makes three. The lower bound leaves
    // open whether the node for Name is updated or replaced.
    EXPECT_GE(deleted.size(), 3);
}

TEST_F(ClassTreeTest, DeletionReportsEveryNodeAndSortingIgnoresCase)
{
    auto lower = NewClass("aaa.First");
    // By byte value an uppercase S comes before a lowercase a, so this class goes after the Sample
    // ones until the tree is sorted again.
    tree.AddClassTreeNode(nullptr, lower.get(), 0, ckClass);
    // Case-sensitive order while adding, case-insensitive after SortTree.
    EXPECT_EQ(tree.Root(0)->Text, QByteArray("Sample.Address"));
    tree.SortTree();
    EXPECT_EQ(tree.Root(0)->Text, QByteArray("aaa.First"));

    const int before = tree.Count();
    // Counts the class node and everything below it by walking in tree order up to the first node
    // outside the subtree. The null check ends the walk when no node follows. It has to run before
    // the deletion, while the node can still be read.
    const int inPerson = [&] {
        int n = 0;
        for (TClassNode *x = personNode; x && x != tree.NextSkippingChildren(personNode); x = tree.Next(x))
            ++n;
        return n;
    }();
    tree.DeleteNode(personNode);
    EXPECT_EQ(deleted.size(), inPerson);
    EXPECT_EQ(deleted.last(), personNode) << "children go first";
    EXPECT_EQ(tree.Count(), before - inPerson);
}

TEST_F(ClassTreeTest, PropertyPathClimbsThroughShownTypeClasses)
{
    TClassNode *home = tree.FindClassTreeNode(ckProperty, "Sample.Person", personNode, "Home");
    ASSERT_NE(home, nullptr);
    // The address class now appears twice, at the root and below Home. Starting the next search
    // after this node finds the nested City instead of the root one.
    TClassNode *typeNode = tree.AddClassTreeNode(home, address.get(), 0, ckClass);
    tree.FillClassNode(typeNode);
    TClassNode *city = tree.FindClassTreeNode(ckProperty, "Sample.Address", typeNode, "City");
    ASSERT_NE(city, nullptr);
    // Levels count from 0 at the root: class 0, group 1, Home 2, type class 3, its group 4, City
    // 5.
    EXPECT_EQ(city->Level(), 5);

    // The path names the outermost class, then a colon, then the properties joined by arrows.
    // Groups and the nested Sample.Address are left out. A class node on its own gives its name
    // behind an arrow.
    EXPECT_EQ(TClassTree::GetPathClassProperty(city), QByteArray("Sample.Person:Home->City"));
    EXPECT_EQ(TClassTree::GetPathClassProperty(home), QByteArray("Sample.Person:Home"));
    EXPECT_EQ(TClassTree::GetPathClassProperty(personNode), QByteArray("->Sample.Person"));
    EXPECT_EQ(TClassTree::GetPathClassProperty(nullptr), QByteArray());
}
