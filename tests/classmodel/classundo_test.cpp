#include "classmodel/cacheclass.h"
#include "classmodel/classundo.h"
#include "membertraits.h"
#include "modelsamples.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

#include <stdexcept>

namespace {

const QByteArray Owner = "Demo.Undo";

// A class with an undo stack of its own, as a document holds one: the class's Undo points at it.
struct TStackedClass : TCacheClass
{
    TStackedClass() { Undo = &Stack; }
    TClassUndo Stack{this, TClassUndo::DefaultMaxCount};
    bool Modified() const { return !Stack.IsClean(); }
};

// The member kinds whose undo entries carry a snapshot.
template <class T>
class UndoMember : public ::testing::Test
{
protected:
    UndoMember() { c.SetName(Owner); }
    TStackedClass c;
};
using SnapshotKinds = ::testing::Types<TCacheProperty, TCacheMethod, TCacheParameter, TCacheQuery, TCacheXData,
                                       TCacheIndex, TForeignKey, TCacheTrigger>;
TYPED_TEST_SUITE(UndoMember, SnapshotKinds);

TYPED_TEST(UndoMember, UndoOfAChangeRestoresEveryField)
{
    using M = Member<TypeParam>;
    const TypeParam original = M::Sample("Item", Owner, "before");
    M::List(this->c).Add(original);
    M::Add(this->c, "Other");
    TypeParam *item = M::Get(this->c, "Item");

    this->c.Stack.Add(uaChanged, M::Kind, item);
    // Every field changes but the name: a sample with another seed, owned lists included.
    *item = M::Sample("Item", Owner, "after");
    ASSERT_FALSE(*item == original);
    EXPECT_EQ(this->c.Stack.ItemName(0), "Item");

    this->c.Stack.Undo();

    EXPECT_FALSE(this->c.Stack.CanUndo());
    ASSERT_EQ(M::IndexOf(this->c, "Item"), 0); // restored in place
    EXPECT_TRUE(*M::Get(this->c, "Item") == original);
    EXPECT_EQ(M::List(this->c).Count(), 2);
}

TYPED_TEST(UndoMember, UndoOfADeleteAddsItBackAtItsPlace)
{
    using M = Member<TypeParam>;
    const TypeParam original = M::Sample("Gone", Owner, "kept");
    M::List(this->c).Add(original);
    M::Add(this->c, "Stays");

    this->c.Stack.Add(uaDeleted, M::Kind, M::Get(this->c, "Gone"));
    M::Delete(this->c, "Gone");
    this->c.Stack.Undo();

    ASSERT_EQ(M::List(this->c).Count(), 2);
    EXPECT_EQ(M::IndexOf(this->c, "Gone"), 0);
    EXPECT_EQ(M::IndexOf(this->c, "Stays"), 1);
    EXPECT_TRUE(*M::Get(this->c, "Gone") == original);
}

TYPED_TEST(UndoMember, UndoOfAnAddDeletesIt)
{
    using M = Member<TypeParam>;
    M::Add(this->c, "Before");
    this->c.Stack.Add(uaAdded, M::Kind, M::Add(this->c, "New"));

    this->c.Stack.Undo();

    EXPECT_EQ(M::IndexOf(this->c, "New"), -1);
    EXPECT_EQ(M::List(this->c).Count(), 1);
}

TYPED_TEST(UndoMember, SnapshotIsADeepCopy)
{
    using M = Member<TypeParam>;
    M::List(this->c).Add(M::Sample("Item", Owner, "v1"));
    this->c.Stack.Add(uaDeleted, M::Kind, M::Get(this->c, "Item"));
    // Later edits and the deletion of the record do not reach the entry.
    *M::Get(this->c, "Item") = M::Sample("Item", Owner, "v2");
    M::Delete(this->c, "Item");

    this->c.Stack.Undo();

    EXPECT_TRUE(*M::Get(this->c, "Item") == M::Sample("Item", Owner, "v1"));
}

TYPED_TEST(UndoMember, UndoOfARenameRestoresTheOldNameInPlace)
{
    using M = Member<TypeParam>;
    M::Add(this->c, "First");
    M::List(this->c).Add(M::Sample("Old", Owner, "v1"));
    M::Add(this->c, "Last");
    TypeParam *item = M::Get(this->c, "Old");
    this->c.Stack.Add(uaChanged, M::Kind, item);
    *item = M::Sample("New", Owner, "v2");

    this->c.Stack.Undo();

    EXPECT_FALSE(this->c.Stack.CanUndo());
    ASSERT_EQ(M::List(this->c).Count(), 3);
    EXPECT_EQ(M::IndexOf(this->c, "New"), -1);
    ASSERT_EQ(M::IndexOf(this->c, "Old"), 1);
    EXPECT_TRUE(*M::Get(this->c, "Old") == M::Sample("Old", Owner, "v1"));
}

TYPED_TEST(UndoMember, ChangeOfAMemberThatIsGoneRestoresNothing)
{
    using M = Member<TypeParam>;
    M::List(this->c).Add(M::Sample("Old", Owner, "v1"));
    M::Add(this->c, "Other");
    this->c.Stack.Add(uaChanged, M::Kind, M::Get(this->c, "Old"));
    // Renamed and then deleted without an entry: no other record takes the snapshot.
    M::Get(this->c, "Old")->Name = "New";
    M::Delete(this->c, "New");

    this->c.Stack.Undo();

    EXPECT_FALSE(this->c.Stack.CanUndo());
    ASSERT_EQ(M::List(this->c).Count(), 1);
    EXPECT_EQ(M::IndexOf(this->c, "Other"), 0);
    EXPECT_EQ(M::IndexOf(this->c, "Old"), -1);
}

TEST(ClassUndo, PropertyUndoReplacesItsUDLTexts)
{
    TStackedClass c;
    c.SetName(Owner);
    TCacheProperty *p = c.Properties.Add(samples::Property("P", Owner, "one"));
    const TCacheProperty original = *p;
    ASSERT_EQ(original.UDLTexts.Count(), 2);

    c.Stack.Add(uaChanged, ckProperty, p);
    p->UDLTexts.Clear();
    p->UDLTexts.Add(samples::UDLText("Fresh", Owner, "fresh"));
    c.Stack.Undo();

    ASSERT_EQ(c.GetProperty("P")->UDLTexts.Count(), 2);
    EXPECT_TRUE(c.GetProperty("P")->UDLTexts == original.UDLTexts);
}

TEST(ClassUndo, HeaderUndoRestoresKeywordsAndNameButNotMembers)
{
    TStackedClass c;
    c.SetName("Demo.Before");
    AssignClassHeader(samples::Header("before"), c);
    c.Stack.Add(uaChanged, ckClass, &c);
    EXPECT_EQ(c.Stack.ItemName(0), "Demo.Before");

    AssignClassHeader(samples::Header("after"), c);
    c.StorageStrategy = "Other";
    c.SoapBindingStyle = "rpc";
    c.SetName("Demo.After");
    c.AddProperty("Added");
    c.Stack.Undo();

    // What the server said of the class since (loaded, compiled, its stamps) is not undone.
    TCacheClassHeader expected = samples::Header("before");
    const TCacheClassHeader after = samples::Header("after");
    expected.Loaded = after.Loaded;
    expected.Compiled = after.Compiled;
    expected.ExistsOnServer = after.ExistsOnServer;
    expected.TimeChanged = after.TimeChanged;
    expected.TimeCreated = after.TimeCreated;
    EXPECT_TRUE(static_cast<const TCacheClassHeader &>(c) == expected);
    EXPECT_EQ(c.Name, "Demo.Before");
    EXPECT_EQ(c.IndexOfProperty("Added"), 0);
}

TEST(ClassUndo, TheOldNameGoesBackThroughTheOwnersRename)
{
    TStackedClass c;
    c.SetName("Demo.Before");
    QByteArrayList renames;
    c.Stack.RenameOwner = [&](TCacheClass &owner, const QByteArray &name) {
        renames << owner.Name + ">" + name;
        owner.SetName(name);
    };
    c.Stack.Add(uaChanged, ckClass, &c);
    c.Stack.Add(uaChanged, ckClass, &c); // a change that kept the name
    c.SetName("Demo.After");
    c.Stack.Undo();
    c.Stack.Undo();
    EXPECT_EQ(renames, QByteArrayList{"Demo.After>Demo.Before"});
    EXPECT_EQ(c.Name, "Demo.Before");
}

TEST(ClassUndo, KeepsAtMostMaxCountEntries)
{
    TStackedClass c;
    c.SetName(Owner);
    for (int i = 0; i < 25; ++i)
        c.Stack.Add(uaAdded, ckParameter, c.AddParameter("P" + QByteArray::number(i)));
    ASSERT_EQ(c.Stack.Count(), 25);
    EXPECT_EQ(c.Stack.ItemName(0), "P0");

    c.Stack.Add(uaAdded, ckParameter, c.AddParameter("P25"));

    EXPECT_EQ(c.Stack.Count(), 25);
    EXPECT_TRUE(c.Stack.CanUndo());
    EXPECT_EQ(c.Stack.ItemName(0), "P1");
    EXPECT_EQ(c.Stack.ItemName(24), "P25");
    // Undo works newest first.
    c.Stack.Undo();
    EXPECT_EQ(c.IndexOfParameter("P25"), -1);
    EXPECT_EQ(c.IndexOfParameter("P24"), 24);
}

TEST(ClassUndo, KindsWithoutSnapshotOnlyTakeAPlace)
{
    struct Case
    {
        TClassNodeKind kind;
        TUndoItem item;
    };
    TStackedClass c;
    c.SetName(Owner);
    TCacheProperty *p = c.AddProperty("P");
    const Case cases[] = {
        {ckIndex, std::monostate()},           {ckSqlTrigger, std::monostate()},
        {ckPropertiesGroup, std::monostate()}, {ckMethod, p}, // an item that does not match its kind
        {ckProperty, std::monostate()}, // no item at all
    };
    for (const Case &k : cases) {
        c.Stack.Add(uaChanged, k.kind, k.item);
        ASSERT_EQ(c.Stack.Count(), 1);
        EXPECT_TRUE(c.Stack.ItemName(0).isEmpty()) << int(k.kind);
        p->Description = "edited";
        c.Stack.Undo();
        EXPECT_FALSE(c.Stack.CanUndo());
        EXPECT_EQ(c.GetProperty("P")->Description, "edited") << int(k.kind);
    }
}

TEST(ClassUndo, ChangeEventsAndEmptyStack)
{
    TStackedClass c;
    c.SetName(Owner);
    QList<bool> seen; // CanUndo at each notification
    c.Stack.UndoChanged = [&](TClassUndo *sender) {
        EXPECT_EQ(sender, &c.Stack);
        seen.append(sender->CanUndo());
    };

    c.Stack.Undo(); // empty: nothing happens
    EXPECT_TRUE(seen.isEmpty());
    c.Stack.Add(uaAdded, ckParameter, c.AddParameter("A"));
    c.Stack.Add(uaAdded, ckParameter, c.AddParameter("B"));
    c.Stack.Undo();
    c.Stack.Clear();
    EXPECT_EQ(seen, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(c.IndexOfParameter("A"), 0); // Clear drops entries without restoring them
    EXPECT_THROW(c.Stack.ItemName(0), std::out_of_range);
}

TEST(ClassUndo, DestroyingTheClassFiresNoEvent)
{
    int events = 0;
    {
        TStackedClass c;
        c.SetName(Owner);
        c.Properties.Add(samples::Property("P", Owner));
        c.Stack.Add(uaDeleted, ckProperty, c.GetProperty("P"));
        c.Stack.UndoChanged = [&](TClassUndo *) { ++events; };
    }
    EXPECT_EQ(events, 0);
}

TEST(ClassUndo, UndoOfAMethodChangeMayFetchTheMethod)
{
    TStackedClass c;
    c.SetName(Owner);
    c.Methods.Add(samples::Method("Lazy", Owner, "v1"));
    c.Stack.Add(uaChanged, ckMethod, c.GetMethod("Lazy"));
    c.DeleteMethod("Lazy"); // e.g. dropped by a keywords-only reload of an unloaded class
    int fetched = 0;
    c.MethodLoader = [&](TCacheClass &cls, const QByteArray &name) {
        ++fetched;
        cls.AddMethod(name);
        return true;
    };

    c.Stack.Undo();

    EXPECT_EQ(fetched, 1);
    EXPECT_TRUE(*c.GetMethod("Lazy") == samples::Method("Lazy", Owner, "v1"));
}

// "Modified" is the stack's clean state: what the class was when last read or written.
TEST(ClassUndo, ModifiedFollowsTheCleanStateThroughEditsUndoAndAFullStack)
{
    TStackedClass c;
    c.SetName(Owner);
    EXPECT_FALSE(c.Modified()) << "a fresh class is clean";

    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("A"));
    EXPECT_TRUE(c.Modified());
    c.Stack.Undo();
    EXPECT_FALSE(c.Modified()) << "the undo of the only edit is the class as read";

    // Saved after one edit: a second edit and its undo come back to the saved state, the undo
    // of the first leaves it.
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("A"));
    c.Stack.SetClean();
    EXPECT_FALSE(c.Modified());
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("B"));
    EXPECT_TRUE(c.Modified());
    c.Stack.Undo();
    EXPECT_FALSE(c.Modified());
    c.Stack.Undo();
    EXPECT_TRUE(c.Modified()) << "below the saved state the class differs from the server's";

    // Undone below the clean state and then edited anew: that state is not reached again.
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("C"));
    c.Stack.Undo();
    EXPECT_TRUE(c.Modified());

    // A clean state whose entries fell off a full stack is gone too.
    c.Stack.Clear();
    EXPECT_FALSE(c.Modified()) << "an emptied stack (a new read) is clean";
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("First"));
    c.Stack.SetClean();
    // A full stack drops the entry of "First": the saved state is then its bottom, still reached.
    for (int i = 0; i < c.Stack.MaxCount(); ++i)
        c.Stack.Add(uaAdded, ckProperty, c.AddProperty("P" + QByteArray::number(i)));
    while (c.Stack.CanUndo())
        c.Stack.Undo();
    EXPECT_FALSE(c.Modified());
    EXPECT_EQ(c.IndexOfProperty("First"), 0);
    // One more drops the saved state itself.
    for (int i = 0; i <= c.Stack.MaxCount(); ++i)
        c.Stack.Add(uaAdded, ckProperty, c.AddProperty("Q" + QByteArray::number(i)));
    while (c.Stack.CanUndo())
        c.Stack.Undo();
    EXPECT_TRUE(c.Modified());

    // A class the server does not hold as it is here stays modified whatever is undone.
    TStackedClass fresh;
    fresh.Stack.ResetClean();
    EXPECT_TRUE(fresh.Modified());
    fresh.Stack.Add(uaAdded, ckProperty, fresh.AddProperty("X"));
    fresh.Stack.Undo();
    EXPECT_TRUE(fresh.Modified());
}

// While recording is suspended (the steps of an edit that records one entry of its own), Add
// records nothing and Undo takes back nothing from before; suspensions nest.
TEST(ClassUndo, ASuspendedStackRecordsNothingAndUndoesNothingUntilResumed)
{
    TStackedClass c;
    c.SetName(Owner);
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("Kept"));
    c.Stack.SetClean();
    c.Stack.SuspendRecording();
    c.Stack.SuspendRecording();
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("Step"));
    c.Stack.Undo();
    EXPECT_EQ(c.Stack.Count(), 1);
    EXPECT_NE(c.GetProperty("Kept"), nullptr) << "an entry from before the edit stays put";
    EXPECT_FALSE(c.Modified());
    c.Stack.ResumeRecording();
    EXPECT_TRUE(c.Stack.RecordingSuspended());
    c.Stack.ResumeRecording();
    EXPECT_FALSE(c.Stack.RecordingSuspended());
    c.Stack.ResumeRecording();
    EXPECT_FALSE(c.Stack.RecordingSuspended());
    c.Stack.Add(uaAdded, ckProperty, c.AddProperty("After"));
    EXPECT_EQ(c.Stack.Count(), 2);
    EXPECT_TRUE(c.Modified());
}

// A content entry keeps every list, the storages and the design; its undo brings them back and
// leaves the keywords and the name alone.
TEST(ClassUndo, ContentUndoRestoresListsStoragesAndDesignButNotKeywords)
{
    TStackedClass c;
    c.SetName(Owner);
    c.Description = "before";
    c.AddProjection("Java")->Type = "%Projection.Java";
    c.AddTrigger("T1")->Order = "1";
    c.AddTrigger("T2")->Order = "2";
    c.AddStorage("Default");
    c.DesignStream = "object Form1: TForm\r\nend\r\n";
    c.HoldsForm = false;

    c.Stack.Add(uaChanged, ckClassContent, &c);
    c.Projections.Clear();
    std::swap(c.Triggers[0].Name, c.Triggers[1].Name);
    c.Storages.Clear();
    c.DesignStream = "changed";
    c.HoldsForm = true;
    c.Description = "after, not content";
    c.Stack.Undo();

    ASSERT_EQ(c.Projections.Count(), 1);
    EXPECT_EQ(c.Projections[0].ClassName, Owner);
    ASSERT_EQ(c.Triggers.Count(), 2);
    EXPECT_EQ(c.Triggers[0].Name, "T1");
    EXPECT_EQ(c.Storages.Count(), 1);
    EXPECT_EQ(c.DesignStream, "object Form1: TForm\r\nend\r\n");
    EXPECT_FALSE(c.HoldsForm);
    EXPECT_EQ(c.Description, "after, not content");
    EXPECT_FALSE(c.Modified());
}

} // namespace
