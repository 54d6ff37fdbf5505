// Inherited members, new and deleted members and the class hierarchy without a server: the
// classes are listed and marked loaded by hand, so no collection goes to the server.
#include "editors/classexplorer/classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/inheritance.h"
#include "editors/classexplorer/membercommands.h"
#include "workspace/objectlocks.h"

#include "classexplorer/nodecaptions.h"
#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "listcodec/tolvanerror.h"
#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Keeps the order of the collection, so comparing with a list of names checks the order as well.
QByteArrayList Names(const QList<TCollectedMember> &members)
{
    QByteArrayList out;
    for (const TCollectedMember &m : members)
        out.append(m.Name);
    return out;
}

// Writes the tree as text, parent before children, with two spaces for each level, so a whole
// hierarchy compares as one list. A repeated Cyc.A at depth 2 becomes "    Cyc.A (cycle)".
QByteArrayList HierarchyLines(const THierarchyNode &node, int depth = 0)
{
    QByteArrayList out{QByteArray(depth * 2, ' ') + node.Name + (node.Cycle ? " (cycle)" : "")
                       + (node.Missing ? " (missing)" : "")};
    for (const THierarchyNode &child : node.Children)
        out += HierarchyLines(child, depth + 1);
    return out;
}

// Sets up a small model of classes in memory. Mid and Derived both extend Base, and Leaf extends
// Mid and then Derived, so Base is reached by two ways. Cyc.A and Cyc.B extend each other, and
// Cyc.Self extends itself.
class MembersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = Add("Sample.Base", "");
        base->AddProperty("Name")->Type = "%String";
        // This inherited name takes the number 2 from the default names of every class below Base.
        base->AddProperty("NewProperty2");
        base->AddMethod("Greet");
        base->AddParameter("VERSION");
        mid = Add("Sample.Mid", "Sample.Base");
        // The type differs from Base's, so a test can tell which of the two Name records it was
        // given.
        mid->AddProperty("Name")->Type = "%Integer";
        mid->AddProperty("Code");
        // A short superclass name means the class of the same package.
        derived = Add("Sample.Derived", " Base ");
        // With 1 and 3 here and 2 in Base, the first free default name for a property of Derived
        // is NewProperty4.
        derived->AddProperty("NewProperty1");
        derived->AddProperty("NewProperty3");
        // The order of the superclasses matters: Mid comes first, and the expected lists below
        // follow it.
        leaf = Add("Sample.Leaf", "Sample.Mid,Sample.Derived");
        leaf->AddProperty("Own");
        Add("Cyc.A", "Cyc.B")->AddProperty("A1");
        // No.Such is never added, so it stands for a superclass that cannot be found.
        Add("Cyc.B", "Cyc.A,No.Such")->AddProperty("B1");
        Add("Cyc.Self", "Cyc.Self");
        // The tree is built once all the classes are in place; Root and Group find their nodes in
        // it.
        explorer.RebuildClassTree();
    }

    // Lists a class and marks it loaded, so a collection uses the record as it stands. The members
    // are added to the returned record directly, which makes no undo entries.
    TCacheClass *Add(const QByteArray &name, const QByteArray &super)
    {
        TCacheClass *c = explorer.AddListedClass(name);
        c->Loaded = true;
        // Marked modified already: marking them again would ask the server's hooks.
        c->Undo->ResetClean();
        c->Super = super;
        return c;
    }
    TClassNode *Root(const QByteArray &name) { return explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name); }
    TClassNode *Group(const QByteArray &name, quint8 kind) { return explorer.Tree().FindGroup(Root(name), kind); }

    TMConnect conn; // never connected: nothing here may reach a server
    testsupport::RecordingNotifier notes{conn, true};
    // The order of these members matters: the explorer needs the locks, the inheritance model
    // needs the explorer's workspace, and the commands need both.
    TObjectLocks locks{conn};
    TClassExplorer explorer{conn, locks, notes};
    TInheritance inheritance{explorer.Workspace(), notes};
    TMemberCommands commands{explorer, inheritance, notes};
    TCacheClass *base = nullptr, *mid = nullptr, *derived = nullptr, *leaf = nullptr;
};

} // namespace

// Superclasses are walked from left to right, each after its own superclasses, and the class's own
// members come last.
TEST_F(MembersTest, CollectionsTakeTheMostDerivedMemberAtItsFirstPlace)
{
    struct Case
    {
        QByteArray cls;
        quint8 kind;
        // False leaves out the members that the class itself declares.
        bool withOwn;
        QByteArrayList names;
    };
    // For Sample.Leaf the walk gives Name and NewProperty2 from Base, Code from Mid, NewProperty1
    // and NewProperty3 from Derived, then Own. The last case passes the kind of a group instead of
    // a member and gets an empty list.
    const QList<Case> cases = {
        {"Sample.Derived", ckProperty, false, {"Name", "NewProperty2"}},
        {"Sample.Derived", ckProperty, true, {"Name", "NewProperty2", "NewProperty1", "NewProperty3"}},
        // Base's Name, overridden in Mid, stays at its first place; Base, reached again through
        // Derived, does not bring its own Name back.
        {"Sample.Leaf", ckProperty, true, {"Name", "NewProperty2", "Code", "NewProperty1", "NewProperty3", "Own"}},
        {"Sample.Leaf", ckMethod, false, {"Greet"}},
        {"Sample.Leaf", ckParameter, false, {"VERSION"}},
        {"Sample.Leaf", ckPropertiesGroup, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls.constData());
        EXPECT_EQ(Names(inheritance.CollectMembers(c.cls, c.kind, c.withOwn)), c.names);
    }
    // Name is still first in the list, as in Base, but the record and its owner are Mid's.
    const QList<TCollectedMember> leafProps = inheritance.CollectMembers("Sample.Leaf", ckProperty, false);
    EXPECT_EQ(leafProps.first().Owner, mid);
    EXPECT_EQ(MemberAs<TCacheProperty>(leafProps.first().Member)->Type, QByteArray("%Integer"));
    EXPECT_TRUE(notes.messages.isEmpty());

    // Own lookups never collect; inherited ones find the superclass's record.
    EXPECT_EQ(inheritance.FindPropertyInherited(*derived, "NewProperty1"), derived->GetProperty("NewProperty1"));
    // Greet is declared in Base only, two levels above Leaf; the result is Base's own record, not
    // a copy.
    EXPECT_EQ(inheritance.FindMethodInherited(*leaf, "Greet"), base->GetMethod("Greet"));
    EXPECT_EQ(inheritance.FindPropertyInherited(*leaf, "Nothing"), nullptr);
}

// A short name gets the package of the context class if that gives a known class; otherwise it
// comes back as it was given.
TEST_F(MembersTest, ShortSuperclassNamesResolveInTheirPackage)
{
    // This class shares only its last part with the name looked up, and its package is not the
    // context's, so Plain asked from Sample.Derived stays Plain.
    Add("User.Plain", "");
    struct Case
    {
        QByteArray context, name, resolved;
        int major;
    };
    // Base asked from Sample.Derived becomes Sample.Base on major version 5 but stays Base on
    // version 3. Missing stays short because there is no Sample.Missing, and a name that already
    // has a package is left alone.
    const QList<Case> cases = {
        {"Sample.Derived", "Base", "Sample.Base", 5},
        {"Sample.Derived", "Plain", "Plain", 5}, // a loaded class of that name wins
        {"Sample.Derived", "Missing", "Missing", 5},
        {"Sample.Derived", "Sample.Base", "Sample.Base", 5},
        {"Derived", "Base", "Base", 5}, // no package to take
        {"Sample.Derived", "Base", "Base", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.context + " " + c.name).constData());
        // The connection is never opened, so the version is supplied as text; it is set before
        // each lookup because the result depends on it.
        conn.AssumeServerVersionAnswer("Server for Tests " + QByteArray::number(c.major));
        EXPECT_EQ(inheritance.ResolveClassName(c.context, c.name), c.resolved);
    }
}

// Starting at a class on the cycle, the walk must still return the members it can reach.
TEST_F(MembersTest, CyclesAndMissingSuperclassesAreReportedOncePerCollectionAndNeverSilently)
{
    // From Cyc.A the walk goes up to Cyc.B, where Cyc.A closes the cycle and No.Such is not found.
    // B1 therefore comes first and the class's own A1 last. The second message says in Russian
    // that No.Such is not in the database.
    EXPECT_EQ(Names(inheritance.CollectMembers("Cyc.A", ckProperty, true)), (QByteArrayList{"B1", "A1"}));
    EXPECT_EQ(
        notes.messages,
        (QStringList{QStringLiteral("The superclass list of class \"Cyc.A\" leads back to it: Cyc.A -> Cyc.B -> Cyc.A"),
                     QStringLiteral("Класс \"No.Such\" отсутствует в БД")}));
    notes.messages.clear();
    // A class that names itself as superclass is the shortest cycle: it has no members to give,
    // but is still reported.
    EXPECT_EQ(Names(inheritance.CollectMembers("Cyc.Self", ckProperty, true)), QByteArrayList{});
    EXPECT_EQ(notes.messages.size(), 1);
    notes.messages.clear();

    // Starting from the other class turns the order round; rmSilent changes the reporting only,
    // not the result.
    EXPECT_EQ(Names(inheritance.CollectMembers("Cyc.B", ckProperty, true, rmSilent)), (QByteArrayList{"A1", "B1"}));
    EXPECT_TRUE(notes.messages.isEmpty()) << "completion collects silently";

    // A new member looks at a thousand default names: one collection, one message each.
    explorer.Select(Root("Cyc.B"));
    TClassNode *node = commands.NewMember(ckProperty);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Text, QByteArray("NewProperty1"));
    // One message is for the cycle and one for the missing class, however many names were tried.
    EXPECT_EQ(notes.messages.size(), 2) << notes.messages.join('\n').toStdString();
}

// A default name is the fixed start for its kind followed by the lowest number that neither the
// class nor its superclasses use.
TEST_F(MembersTest, NewMembersTakeTheFirstFreeDefaultNameOwnAndInheritedCounted)
{
    ASSERT_TRUE(explorer.Select(Root("Sample.Derived")));
    TClassNode *property = commands.NewMember(ckProperty);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->Text, QByteArray("NewProperty4")) << "NewProperty2 is inherited";
    EXPECT_EQ(explorer.Selected(), property);
    EXPECT_EQ(MemberAs<TCacheProperty>(property->Data.Member)->Type, QByteArray("%Library.String"));
    // A count of 1 shows that the members added in SetUp made no entries and that the new one made
    // exactly one.
    EXPECT_EQ(derived->Undo->Count(), 1);
    EXPECT_EQ(derived->Undo->Entry(0).Action, uaAdded);

    // Without the superclass, the gap is taken.
    derived->Super.clear();
    // With Super empty, NewProperty2 is no longer inherited. The class itself has 1, 3 and 4, so
    // the lowest free number is now 2.
    EXPECT_EQ(commands.AddNewMember(*derived, ckProperty)->Text, QByteArray("NewProperty2"));

    struct Case
    {
        quint8 kind;
        QByteArray name;
    };
    // The cases share one class and build on each other: the second method finds NewMethod1 taken
    // and becomes NewMethod2, while each other kind counts from 1.
    const QList<Case> cases = {{ckMethod, "NewMethod1"},
                               {ckParameter, "NewParameter1"},
                               {ckQuery, "NewQuery1"},
                               {ckXData, "NewXData1"},
                               {ckMethod, "NewMethod2"}};
    for (const Case &c : cases) {
        TClassNode *node = commands.AddNewMember(*derived, c.kind);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Text, c.name);
        // The kind of a group is the kind of its members plus 9, except for XData, whose group has
        // a constant of its own.
        EXPECT_EQ(node->Parent()->Data.Kind, c.kind == ckXData ? ckXDatasGroup : c.kind + 9);
        // Image 5 is the one that a class's own member carries; an overridden row changes to it as
        // well.
        EXPECT_EQ(node->ImageIndex, 5);
    }
    // A new method starts in the language of its class.
    EXPECT_EQ(derived->GetMethod("NewMethod1")->Language, derived->Language);
}

// When all the numbers are used up, the command has to refuse and leave the model, the undo list
// and the tree alone.
TEST_F(MembersTest, NoMemberWithoutAFreeDefaultName)
{
    // The names are taken in Base, not in Derived, so the refusal also depends on inherited names
    // being counted.
    for (int n = 1; n <= TMemberCommands::MaxDefaultNumber; ++n)
        base->AddParameter("NewParameter" + QByteArray::number(n));
    const int undo = derived->Undo->Count();
    const int parameters = derived->Parameters.Count();
    try {
        commands.AddNewMember(*derived, ckParameter);
        // FAIL returns from the test, so the checks after the catch are reached only when the
        // exception came.
        FAIL() << "a member without a name was added";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("No free name is left for a new parameter: NewParameter1 to "
                                 "NewParameter1000 are all taken."));
    }
    EXPECT_EQ(derived->Parameters.Count(), parameters);
    EXPECT_EQ(derived->Undo->Count(), undo);
    // The group still shows nothing but its placeholder, so no row was added for the refused
    // parameter.
    EXPECT_EQ(MarkedChildCaptions(Group("Sample.Derived", ckParametersGroup)), QByteArrayList{"Inherited"});
}

// Runs names through AddNewMember, both passed in and typed at the XData question, and checks that
// a refusal leaves no undo entry.
TEST_F(MembersTest, EveryNameIsCheckedBeforeTheModelChanges)
{
    // Holds the answer the question gives in the current case; the hook reads it by reference. An
    // empty optional means that the question was cancelled, which is not the same as an empty
    // name.
    std::optional<QByteArray> typed;
    commands.AskXDataName = [&](const QString &caption, const QByteArray &proposed) {
        EXPECT_EQ(caption, QStringLiteral("Укажите имя нового XData фрагмента"));
        // The proposal is the same in every case, because the XData cases before the cancelled one
        // are all refused and leave NewXData1 free.
        EXPECT_EQ(proposed, QByteArray("NewXData1"));
        return typed;
    };
    // Gives the class an XData for the typed name "Notes" to collide with.
    derived->AddXData("Notes");
    struct Case
    {
        quint8 kind;
        QByteArray name;
        std::optional<QByteArray> typed;
        QString refusal; // empty: accepted
    };
    // The refusals cover names already taken, by the class or a superclass, and names that are not
    // valid: a digit in front, a space, a quote, or nothing at all. An XData case passes no name,
    // which makes the command ask for one.
    const QList<Case> cases = {
        {ckMethod, "Greet", {}, QStringLiteral("Method with the same name already exists!")}, // inherited
        {ckProperty, "NewProperty1", {}, QStringLiteral("Property with the same name already exists!")}, // own
        {ckProperty, "Name", {}, QStringLiteral("Property with the same name already exists!")}, // inherited
        {ckParameter, "VERSION", {}, QStringLiteral("Parameter with the same name already exists!")},
        {ckQuery, "1st", {}, QStringLiteral("1st")},
        {ckProperty, "a b", {}, QStringLiteral("a b")},
        {ckMethod, "x\"_$zf(-1)_\"", {}, QStringLiteral("$zf")},
        {ckXData, {}, QByteArray("Notes"), QStringLiteral("XData with the same name already exists!")},
        {ckXData, {}, QByteArray("bad name"), QStringLiteral("bad name")},
        {ckXData, {}, QByteArray(""), QStringLiteral("XData")},
        {ckXData, {}, std::nullopt, {}}, // cancelled: the proposed name
        {ckQuery, "ByName", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + "/" + c.typed.value_or("-")).constData());
        typed = c.typed;
        const int undo = derived->Undo->Count();
        try {
            TClassNode *node = commands.AddNewMember(*derived, c.kind, c.name);
            EXPECT_TRUE(c.refusal.isEmpty()) << "accepted";
            ASSERT_NE(node, nullptr);
        } catch (const ETolvanUserError &e) {
            EXPECT_FALSE(c.refusal.isEmpty()) << e.message().toStdString();
            // Only a part of the message is compared; for an invalid name that part is the name
            // itself or a piece of it.
            EXPECT_TRUE(e.message().contains(c.refusal)) << e.message().toStdString();
            EXPECT_EQ(derived->Undo->Count(), undo);
        }
    }
    EXPECT_NE(derived->GetXData("NewXData1"), nullptr);
    // Two XDatas are left, Notes and the proposed name kept after the cancel, and one query,
    // ByName; none of the refused names got in.
    EXPECT_EQ(derived->XDatas.Count(), 2);
    EXPECT_EQ(derived->Queries.Count(), 1);
}

// Takes one property group through all its states: placeholder, inherited rows, override, deletion
// and hidden again. Each step starts from the state that the step before it left.
TEST_F(MembersTest, InheritedMembersShowHideAndAnOverrideGivesWayToThemWhenDeleted)
{
    TClassNode *group = Group("Sample.Derived", ckPropertiesGroup);
    ASSERT_TRUE(explorer.Select(Root("Sample.Derived")));
    EXPECT_FALSE(commands.CanHideInherited()) << "every group still has its placeholder";

    // The first child is the placeholder. The double click puts the inherited rows in its place,
    // in one alphabetical order with the own ones.
    explorer.ClassTreeDblClick(group->Child(0), {});
    EXPECT_EQ(MarkedChildCaptions(group), (QByteArrayList{"Name^", "NewProperty1", "NewProperty2^", "NewProperty3"}));
    // The group remembers that its inherited rows are showing; the deletions below differ by this
    // state.
    EXPECT_TRUE(group->Data.Inherited);
    EXPECT_TRUE(commands.CanHideInherited());

    // Overriding copies every field into an own record.
    TClassNode *inherited =
        explorer.Tree().FindClassTreeNode(ckProperty, "Sample.Derived", Root("Sample.Derived"), "Name");
    ASSERT_TRUE(inherited && inherited->Data.Inherited);
    ASSERT_TRUE(explorer.Select(inherited));
    EXPECT_FALSE(commands.CanDelete()) << "an inherited member is not deleted";
    commands.OverrideInherited(inherited);
    TCacheProperty *own = derived->GetProperty("Name");
    ASSERT_NE(own, nullptr);
    // The row is not replaced: the same node now points to the new record in Derived and loses its
    // inherited mark.
    EXPECT_EQ(inherited->Data.Member, TMemberRef(own));
    EXPECT_FALSE(inherited->Data.Inherited);
    EXPECT_EQ(inherited->ImageIndex, 5);
    EXPECT_EQ(own->Type, QByteArray("%String"));
    EXPECT_EQ(own->ClassName, derived->GetProperty("NewProperty1")->ClassName) << "owned by the class";
    EXPECT_EQ(base->GetProperty("Name")->Type, QByteArray("%String")) << "the superclass keeps its own";
    // For the undo list an override is simply an added member, here the last entry.
    EXPECT_EQ(derived->Undo->Entry(derived->Undo->Count() - 1).Action, uaAdded);

    // Delete asks first; No keeps the override.
    notes.answer = false;
    EXPECT_TRUE(commands.CanDelete());
    EXPECT_FALSE(commands.Delete());
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Are you sure you want to delete property \"Name\"?")});
    EXPECT_NE(derived->GetProperty("Name"), nullptr);

    // Yes deletes it, and the inherited member shows again.
    notes.answer = true;
    const int undo = derived->Undo->Count();
    EXPECT_TRUE(commands.Delete());
    EXPECT_EQ(derived->GetProperty("Name"), nullptr);
    EXPECT_EQ(derived->Undo->Count(), undo + 1);
    // The count before the deletion is the index of the entry it makes, since entries are numbered
    // from 0.
    EXPECT_EQ(derived->Undo->Entry(undo).Action, uaDeleted);
    // The captions are the same as before the override, with Name marked as inherited again.
    EXPECT_EQ(MarkedChildCaptions(group), (QByteArrayList{"Name^", "NewProperty1", "NewProperty2^", "NewProperty3"}));
    // The selected node is gone after the deletion, so the selection moves up to its group.
    EXPECT_EQ(explorer.Selected(), group);

    // Deleting an own member that overrides nothing leaves no inherited node behind.
    ASSERT_TRUE(
        explorer.Select(explorer.Tree().FindClassTreeNode(ckProperty, "Sample.Derived", group, "NewProperty1")));
    EXPECT_TRUE(commands.Delete());
    // No superclass has a NewProperty1, so its row disappears for good, unlike the row for Name.
    EXPECT_EQ(MarkedChildCaptions(group), (QByteArrayList{"Name^", "NewProperty2^", "NewProperty3"}));

    // Hide Inherited brings the placeholder back; with the inherited rows hidden, a deleted
    // override shows nothing in their place.
    commands.HideInherited();
    // One placeholder stands for both hidden rows, Name and NewProperty2.
    EXPECT_EQ(MarkedChildCaptions(group), (QByteArrayList{"Inherited", "NewProperty3"}));
    EXPECT_FALSE(group->Data.Inherited);
    EXPECT_FALSE(commands.CanHideInherited());
    derived->AddProperty("Name"); // an override that came with the class
    // AddProperty changes only the model; without this the tree would have no row for Name to
    // select.
    explorer.Tree().SyncClassNode(Root("Sample.Derived"));
    ASSERT_TRUE(explorer.Select(explorer.Tree().FindClassTreeNode(ckProperty, "Sample.Derived", group, "Name")));
    EXPECT_TRUE(commands.Delete());
    // Base still has a Name, but the group is not showing inherited rows, so it stays behind the
    // placeholder.
    EXPECT_EQ(MarkedChildCaptions(group), (QByteArrayList{"Inherited", "NewProperty3"}));
}

// A placeholder makes sense only where a superclass could supply members, and Base has none.
TEST_F(MembersTest, HideInheritedOnAClassWithoutSuperclassesAddsNoPlaceholders)
{
    TClassNode *root = Root("Sample.Base");
    TClassNode *group = Group("Sample.Base", ckPropertiesGroup);
    // Base has nothing to inherit, so the inherited row is made by hand from a property of Mid.
    TClassNode *stray = explorer.Tree().AddClassTreeNode(group, base, 6, ckProperty, mid->GetProperty("Code"));
    stray->Data.Inherited = true;
    ASSERT_TRUE(explorer.Select(root));
    commands.HideInherited();
    // The row made by hand is gone and the two own ones remain, with no placeholder beside them.
    EXPECT_EQ(MarkedChildCaptions(group), (QByteArrayList{"Name", "NewProperty2"}));
    for (int i = 0; i < root->ChildCount(); ++i)
        EXPECT_FALSE(TMemberCommands::GroupHasChildKind(root->Child(i), ckInheritedProperties));
}

// Only the answer No is tried here, because a confirmed class deletion goes to the server and this
// connection is never opened.
TEST_F(MembersTest, DeletingAClassAsksBeforeAnythingGoes)
{
    ASSERT_TRUE(explorer.Select(Root("Sample.Leaf")));
    notes.answer = false;
    EXPECT_FALSE(commands.Delete());
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Are you sure you want to delete class \"Sample.Leaf\"?")});
    EXPECT_NE(explorer.FindLoadedClass("Sample.Leaf"), nullptr);
    EXPECT_NE(Root("Sample.Leaf"), nullptr);

    // Group and system-class nodes are not deleted, and nobody is asked about them.
    notes.questions.clear();
    ASSERT_TRUE(explorer.Select(Group("Sample.Leaf", ckMethodsGroup)));
    EXPECT_FALSE(commands.Delete());
    // A member is refused as well when its class is a system class, even though it is the class's
    // own.
    base->System = true;
    ASSERT_TRUE(
        explorer.Select(explorer.Tree().FindClassTreeNode(ckProperty, "Sample.Base", Root("Sample.Base"), "Name")));
    EXPECT_FALSE(commands.Delete());
    // The answer is still No, so a false result alone would not tell a refusal from a declined
    // question; the empty list does.
    EXPECT_TRUE(notes.questions.isEmpty());
}

// Leaf stands below both Mid and Derived, and Base above both. Meeting a class twice on different
// branches is not a cycle; only a class that repeats on its own path is marked.
TEST_F(MembersTest, HierarchyShowsSuperclassesAndLoadedSubclasses)
{
    EXPECT_EQ(
        HierarchyLines(inheritance.SubclassTree("Sample.Base")),
        (QByteArrayList{"Sample.Base", "  Sample.Mid", "    Sample.Leaf", "  Sample.Derived", "    Sample.Leaf"}));
    EXPECT_EQ(
        HierarchyLines(inheritance.SuperclassTree("Sample.Leaf")),
        (QByteArrayList{"Sample.Leaf", "  Sample.Mid", "    Sample.Base", "  Sample.Derived", "    Sample.Base"}));
    EXPECT_TRUE(notes.messages.isEmpty());

    // A class read but not yet loaded is not known as a subclass.
    leaf->Loaded = false;
    EXPECT_EQ(HierarchyLines(inheritance.SubclassTree("Sample.Mid")), QByteArrayList{"Sample.Mid"});
    leaf->Loaded = true;

    EXPECT_EQ(HierarchyLines(inheritance.SuperclassTree("Cyc.A")),
              (QByteArrayList{"Cyc.A", "  Cyc.B", "    Cyc.A (cycle)", "    No.Such (missing)"}));
    // One message is for the cycle and one for No.Such, which also keeps a line of its own in the
    // tree.
    EXPECT_EQ(notes.messages.size(), 2);
    notes.messages.clear();
    // Going down, No.Such does not appear: it is named only as a superclass, so this build reports
    // the cycle alone.
    EXPECT_EQ(HierarchyLines(inheritance.SubclassTree("Cyc.A")),
              (QByteArrayList{"Cyc.A", "  Cyc.B", "    Cyc.A (cycle)"}));
    EXPECT_EQ(notes.messages,
              QStringList{
                  QStringLiteral("The superclass list of class \"Cyc.A\" leads back to it: Cyc.A -> Cyc.B -> Cyc.A")});
}

// Each edit the member commands make is one undo entry, and one Undo brings the class's members
// back as they were (a deleted member comes back at the end of its list).
TEST_F(MembersTest, EveryMemberEditIsUndoneByOneUndo)
{
    // Lists the members as text for comparing before and after. Sorting makes the order
    // irrelevant, because a deleted member returns at the end of its list.
    const auto state = [this] {
        QByteArrayList out;
        for (const TCacheProperty &p : derived->Properties)
            out.append("property " + p.Name + ' ' + p.Type);
        for (const TCacheMethod &m : derived->Methods)
            out.append("method " + m.Name);
        for (const TCacheParameter &p : derived->Parameters)
            out.append("parameter " + p.Name);
        for (const TCacheQuery &q : derived->Queries)
            out.append("query " + q.Name);
        for (const TCacheXData &x : derived->XDatas)
            out.append("xdata " + x.Name);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Looks the row up when a case runs, since the nodes may have changed since the cases were set
    // up.
    const auto node = [this](quint8 kind, const QByteArray &name) {
        return explorer.Tree().FindClassTreeNode(kind, "Sample.Derived", Root("Sample.Derived"), name);
    };
    // The cases run one after another on the same class. Each is undone before the next, which is
    // why the name Fresh can be used again and again.
    const struct
    {
        const char *edit;
        std::function<void()> run;
    } cases[] = {
        {"new property", [&] { commands.AddNewMember(*derived, ckProperty, "Fresh"); }},
        {"new method", [&] { commands.AddNewMember(*derived, ckMethod, "Fresh"); }},
        {"new parameter", [&] { commands.AddNewMember(*derived, ckParameter, "Fresh"); }},
        {"new query", [&] { commands.AddNewMember(*derived, ckQuery, "Fresh"); }},
        {"new XData", [&] { commands.AddNewMember(*derived, ckXData, "Fresh"); }},
        {"delete", [&] { commands.DeleteMemberNode(node(ckProperty, "NewProperty1")); }},
        {"override",
         [&] {
             // The rows must be showing before Name can be overridden. Showing them makes no undo
             // entry, so this case adds one entry like the others.
             TClassNode *group = Group("Sample.Derived", ckPropertiesGroup);
             explorer.ClassTreeDblClick(group->Child(0), {});
             commands.OverrideInherited(node(ckProperty, "Name"));
         }},
    };
    ASSERT_TRUE(explorer.Select(Root("Sample.Derived")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        const QByteArrayList before = state();
        const int entries = derived->Undo->Count();
        c.run();
        // Without this check, an edit that did nothing would pass the comparison after the undo.
        ASSERT_NE(state(), before) << "the edit changed nothing";
        ASSERT_EQ(derived->Undo->Count(), entries + 1);

        // As the Undo command does: the class's nodes follow the model.
        derived->Undo->Undo();
        // Undo changes only the model; the rows are brought in line here, so the next case finds
        // its nodes.
        explorer.Tree().SyncClassNode(Root("Sample.Derived"));

        // Undoing takes the entry out of the count again, so each case starts with the same
        // number.
        EXPECT_EQ(derived->Undo->Count(), entries);
        EXPECT_EQ(state(), before);
    }
}
