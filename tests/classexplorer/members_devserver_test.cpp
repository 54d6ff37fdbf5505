// Members and inheritance end to end against the development server: Demo.Employee extends
// Demo.Person there; new, overridden and deleted members; a class deleted only after the
// question; a superclass cycle made on purpose.
#include "members_fixture.h"

#include "editors/classexplorer/membercommands.h"

#include "classexplorer/nodecaptions.h"
#include "classmodel/cacheclass.h"
#include "workspace/classdocument.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Puts the member commands on top of the explorer and inheritance model of the base fixture. Those
// are base class members, so they exist before commands is built from them.
class MembersDevServer : public InheritanceDevServer
{
protected:
    void SetUp() override
    {
        InheritanceDevServer::SetUp();
        // Plain yes/no questions get Yes by default, so deletions go through unless a test changes
        // the answer; the base SetUp has already set No for the three-way questions.
        notes.answer = true;
    }

    TMemberCommands commands{explorer, inheritance, notes};
};

} // namespace

// Follows one class through its edits in memory: new members, the inherited rows, an override and
// its deletion, and finally the hierarchy. Nothing is saved, so the server's Demo classes stay as
// they were.
TEST_F(MembersDevServer, EmployeeInheritsFromPersonAndOverridesComeAndGo)
{
    explorer.LoadClassList();
    // Selecting the class is what reads its definition; the Loaded check below depends on it.
    ASSERT_TRUE(explorer.Select(Root("Demo.Employee")));
    TCacheClass *employee = explorer.FindLoadedClass("Demo.Employee");
    ASSERT_TRUE(employee->Loaded);

    // New members take the first free default name and are selected.
    TClassNode *first = commands.NewMember(ckProperty);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text, QByteArray("NewProperty1"));
    TClassNode *second = commands.NewMember(ckProperty);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Text, QByteArray("NewProperty2"));
    EXPECT_EQ(explorer.Selected(), second);
    EXPECT_TRUE(ClassModified(*employee));
    // Employee has no Greet of its own, so the refusal shows that explicit names are checked
    // against inherited members too.
    EXPECT_THROW(commands.AddNewMember(*employee, ckMethod, "Greet"), ETolvanUserError) << "Greet is Person's method";

    // Person's members show under Employee's placeholder, and hide again.
    TClassNode *group = explorer.Tree().FindGroup(Root("Demo.Employee"), ckPropertiesGroup);
    explorer.ClassTreeDblClick(TMemberCommands::ChildOfKind(group, ckInheritedProperties), {});
    // In these captions a trailing ^ marks a row that is inherited.
    const QByteArrayList shown = MarkedChildCaptions(group);
    for (const char *inherited : {"Age^", "DOB^", "Home^", "Name^"})
        EXPECT_TRUE(shown.contains(inherited)) << inherited << " in " << shown.join(' ').constData();
    EXPECT_TRUE(explorer.FindLoadedClass("Demo.Person")->Loaded) << "the superclass was read for it";

    // An override is an own copy of every field; deleting it shows Person's again.
    TClassNode *name = nullptr;
    // The node's Text carries no ^ mark, so the plain name finds the inherited row.
    for (int i = 0; i < group->ChildCount(); ++i)
        if (group->Child(i)->Text == "Name")
            name = group->Child(i);
    ASSERT_NE(name, nullptr);
    commands.OverrideInherited(name);
    TCacheProperty *own = employee->GetProperty("Name");
    ASSERT_NE(own, nullptr);
    // Both values come from Person's definition, which shows that the copy takes more than the
    // name and type.
    EXPECT_TRUE(own->Required);
    EXPECT_EQ(own->Parameters, explorer.FindLoadedClass("Demo.Person")->GetProperty("Name")->Parameters);
    EXPECT_FALSE(MarkedChildCaptions(group).contains("Name^"));
    // The override kept its tree node, so the pointer found above can still be selected. Once
    // Delete has run it must not be used again.
    ASSERT_TRUE(explorer.Select(name));
    EXPECT_TRUE(commands.Delete());
    EXPECT_EQ(notes.questions.constLast(), QStringLiteral("Are you sure you want to delete property \"Name\"?"));
    EXPECT_EQ(employee->GetProperty("Name"), nullptr);
    EXPECT_TRUE(MarkedChildCaptions(group).contains("Name^"));

    // With the group selected, hiding replaces the inherited rows by the single placeholder
    // checked below.
    ASSERT_TRUE(explorer.Select(group));
    commands.HideInherited();
    EXPECT_FALSE(MarkedChildCaptions(group).contains("Name^"));
    EXPECT_TRUE(TMemberCommands::GroupHasChildKind(group, ckInheritedProperties));

    // The hierarchy: Person with Employee below it, once Employee's definition was read.
    const THierarchyNode person = inheritance.SubclassTree("Demo.Person");
    ASSERT_EQ(person.Children.size(), 1);
    EXPECT_EQ(person.Children.first().Name, QByteArray("Demo.Employee"));
    // The other direction climbs from Employee to Person and on to the server's own class, whose
    // name appears in full.
    const THierarchyNode supers = inheritance.SuperclassTree("Demo.Employee");
    ASSERT_EQ(supers.Children.size(), 1);
    EXPECT_EQ(supers.Children.first().Name, QByteArray("Demo.Person"));
    ASSERT_EQ(supers.Children.first().Children.size(), 1);
    EXPECT_EQ(supers.Children.first().Children.first().Name, QByteArray("%Library.Persistent"));
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

// Checks the server, the loaded classes and the tree, since a deletion has to reach all three.
TEST_F(MembersDevServer, AClassIsDeletedOnTheServerOnlyAfterYes)
{
    // MakeClass writes only to the server, so the class list must be loaded afterwards before the
    // tree has a node for it.
    MakeClass("Tmp.Gone", "%Persistent");
    explorer.LoadClassList();
    ASSERT_TRUE(explorer.Select(Root("Tmp.Gone")));

    notes.answer = false;
    EXPECT_FALSE(commands.Delete());
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Are you sure you want to delete class \"Tmp.Gone\"?")});
    // $d gives 11 for a node with both a value and subnodes, so the stored definition is still
    // whole; after Yes the same query gives 0.
    EXPECT_EQ(conn.GetValueRaw("$d(^oddDEF(\"Tmp.Gone\"))"), QByteArray("11")) << "nothing was deleted";

    notes.answer = true;
    EXPECT_TRUE(commands.Delete());
    EXPECT_EQ(conn.GetValueRaw("$d(^oddDEF(\"Tmp.Gone\"))"), QByteArray("0"));
    EXPECT_EQ(explorer.FindLoadedClass("Tmp.Gone"), nullptr);
    EXPECT_EQ(Root("Tmp.Gone"), nullptr);
}

// Each walk over the two classes has to end by itself and name the cycle once.
TEST_F(MembersDevServer, ASuperclassCycleEndsWithOneMessage)
{
    // Cyc.A names Cyc.B before that class exists. MakeClass saves the definitions without
    // compiling them, so the loop can be stored.
    MakeClass("Cyc.A", "Cyc.B");
    MakeClass("Cyc.B", "Cyc.A");
    explorer.LoadClassList();

    // Neither class has a method, so the list is empty; what counts is that the call returns and
    // leaves one message.
    EXPECT_TRUE(inheritance.CollectMembers("Cyc.A", ckMethod, true).isEmpty());
    const QString cycle =
        QStringLiteral("The superclass list of class \"Cyc.A\" leads back to it: Cyc.A -> Cyc.B -> Cyc.A");
    EXPECT_EQ(notes.messages, QStringList{cycle});

    notes.messages.clear();
    const THierarchyNode supers = inheritance.SuperclassTree("Cyc.A");
    // Cyc.A has Cyc.B below it, and below that Cyc.A again, marked as the cycle, where the walk
    // stops.
    ASSERT_EQ(supers.Children.size(), 1);
    ASSERT_EQ(supers.Children.first().Children.size(), 1);
    EXPECT_TRUE(supers.Children.first().Children.first().Cycle);
    const THierarchyNode subs = inheritance.SubclassTree("Cyc.B");
    ASSERT_EQ(subs.Children.size(), 1);
    EXPECT_EQ(subs.Children.first().Name, QByteArray("Cyc.A"));
    // The list was cleared before the superclass tree, so it holds one message from that build and
    // one from the subclass tree.
    EXPECT_EQ(notes.messages.size(), 2) << "one per build";

    // Expanding the inherited members of a class on the cycle ends too.
    notes.messages.clear();
    ASSERT_TRUE(explorer.Select(Root("Cyc.A")));
    TClassNode *group = explorer.Tree().FindGroup(Root("Cyc.A"), ckMethodsGroup);
    // The double click collects the inherited methods, so it meets the same cycle and reports it
    // in the same words.
    explorer.ClassTreeDblClick(TMemberCommands::ChildOfKind(group, ckInheritedMethods), {});
    EXPECT_EQ(notes.messages, QStringList{cycle});
}
