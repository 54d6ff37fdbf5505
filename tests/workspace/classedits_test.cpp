// Model edits record their own undo entry: each kind of edit is taken back whole by one Undo, and
// members travel between classes through the clipboard's text.
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/memberclipboard.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"
#include "listcodec/tolvanerror.h"
#include "support/sampleclass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace testsupport;

// Text and the clipboard test take this one version for writing and for reading back, so a text is
// never parsed for another version than it was written for.
const TServerVersion Version{5, 2};

// The whole class as text: the lines of its CDL and of its XData blocks (saved apart), sorted,
// since undo puts a deleted member back at the end of its list.
QByteArray Text(TCacheClass &c)
{
    // The same versions on each call make two texts of one class comparable: a difference comes
    // from the class and not from the version written for.
    TFixedCDLVersions versions(Version, Version.Major);
    TCDLLines lines;
    TCDLWriter(versions).SaveToCDL(c, lines);
    lines << "name=" + c.Name;
    for (const TCacheXData &x : c.XDatas)
        lines << "xdata " + x.Name + "=" + x.Data;
    // The list order of what the saver writes by position, the design and its flag.
    for (const TCacheTrigger &t : c.Triggers)
        lines << "trigger order " + t.Name + "=" + t.Order;
    for (const TCacheProjection &p : c.Projections)
        lines << "projection " + p.Name + "=" + p.Type;
    for (const TCacheUDLTextDefinition &t : c.UDLTexts)
        lines << "UDL text " + t.Name;
    // Storages go in by count alone, which is enough for the case that adds one, since the count
    // rises by one and must fall back after Undo.
    lines << "design=" + c.DesignStream << "form=" + QByteArray::number(c.HoldsForm)
          << "storages=" + QByteArray::number(c.Storages.Count());
    // Sorting hides a move inside a list, so a move shows only where a line's own text changes.
    // That is why a trigger's Order is written out above: swapping the two triggers turns "trigger
    // order First=1" into "trigger order First=2".
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

// Fills an empty class with at least one member of each kind that the cases below look up by name;
// renaming one here breaks those lookups. The members go straight into the model and not through
// ClassEdits, so they leave no undo entry and the tests can count from 0 afterwards.
void Person(TCacheClass &c)
{
    TSampleClass s(c, "Demo.Person", {With(&Cls::Super, "%Persistent"), With(&Cls::Description, "A person")});
    s.Property("Name", {With(&Prop::Type, "%String"), With(&Prop::Required)});
    s.Property("DOB", {With(&Prop::Type, "%Date")});
    s.Method("Greet", {With(&Meth::ReturnType, "%String"), With(&Meth::Code, TByteLines{" q \"Hi\""})});
    s.Parameter("VERSION", {With(&Parm::Default, "1")});
    s.Query("ByName", {With(&Qry::Type, "%SQLQuery"), With(&Qry::SqlQuery, "SELECT Name FROM Person")});
    s.XData("Data", {With(&XDat::Data, "<a/>")});
    TCacheIndex *index = c.AddIndex("NameIdx");
    index->Properties = "Name";
    index->ClassName = c.Name;
    TForeignKey *key = c.AddForeignKey("CompanyFK");
    key->Properties = "DOB";
    key->ReferencedClass = "Demo.Company";
    key->ClassName = c.Name;
    for (const char *name : {"First", "Second"}) {
        TCacheTrigger *t = c.AddTrigger(name);
        t->Event = "INSERT";
        t->Code = " q";
        // Count is read after the trigger was added, so orders start at 1: First gets "1" and
        // Second gets "2". The case that moves a trigger swaps exactly these two values.
        t->Order = QByteArray::number(c.Triggers.Count());
        t->ClassName = c.Name;
    }
    c.AddProjection("Java")->ClassName = c.Name;
}

// Runs a table of edits through the same steps: take the class as text, edit, check that the text
// differs and that one entry was recorded, undo, and compare with the first text. A new kind of
// edit needs only a row in the table, provided that Text shows what it changes.
TEST(ClassEdits, EachEditIsTakenBackByOneUndo)
{
    // One superclass serves all the cases and is captured by reference, so a write into it would
    // last until the check after the loop. Code starts as required because the override turns that
    // off in its own copy, which makes a write to the wrong object visible.
    TCacheClass base;
    TSampleClass(base, "Demo.Base").Property("Code", {With(&Prop::Type, "%Integer"), With(&Prop::Required)});

    // The edit gets the class as an argument because each case runs on a newly built one. Members
    // are therefore looked up by name inside the lambda; a pointer taken outside would belong to
    // another class.
    struct Case
    {
        const char *name;
        std::function<void(TCacheClass &)> edit;
    };
    const Case cases[] = {
        {"add a property", [](TCacheClass &c) { ClassEdits::AddMember(c, ckProperty, "Added"); }},
        {"add a method", [](TCacheClass &c) { ClassEdits::AddMember(c, ckMethod, "Run"); }},
        {"add a parameter", [](TCacheClass &c) { ClassEdits::AddMember(c, ckParameter, "P"); }},
        {"add a query", [](TCacheClass &c) { ClassEdits::AddMember(c, ckQuery, "Q"); }},
        {"add an XData block",
         [](TCacheClass &c) { MemberAs<TCacheXData>(ClassEdits::AddMember(c, ckXData, "X"))->Data = "<x/>"; }},
        {"delete a property", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetProperty("Name")); }},
        {"delete a method", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetMethod("Greet")); }},
        {"delete a parameter", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetParameter("VERSION")); }},
        {"delete a query", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetQuery("ByName")); }},
        {"delete an XData block", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetXData("Data")); }},
        {"rename a property", [](TCacheClass &c) { ClassEdits::RenameMember(c, c.GetProperty("DOB"), "Born"); }},
        {"rename a method", [](TCacheClass &c) { ClassEdits::RenameMember(c, c.GetMethod("Greet"), "Hello"); }},
        {"rename an XData block", [](TCacheClass &c) { ClassEdits::RenameMember(c, c.GetXData("Data"), "Y"); }},
        {"change a property and its name",
         [](TCacheClass &c) {
             // The pointer is fetched once and captured, since a lookup of "Name" would fail as
             // soon as the first assignment has renamed the property. All three assignments sit in
             // one callback and so must make one entry, not three.
             TCacheProperty *p = c.GetProperty("Name");
             ClassEdits::ChangeMember(c, p, [p] {
                 p->Name = "FullName";
                 p->Type = "%Integer";
                 p->Required = false;
             });
         }},
        {"change a query",
         [](TCacheClass &c) {
             TCacheQuery *q = c.GetQuery("ByName");
             ClassEdits::ChangeMember(c, q, [q] { q->SqlQuery = "SELECT 1"; });
         }},
        {"override an inherited property",
         [&base](TCacheClass &c) {
             // The callback is handed the overriding class's own copy, so Required changes there
             // and base keeps its value.
             ClassEdits::OverrideMember(c, base.GetProperty("Code"),
                                        [](const TMemberRef &own) { MemberAs<TCacheProperty>(own)->Required = false; });
         }},
        {"paste over a member",
         [](TCacheClass &c) {
             // DOB exists already, so this paste replaces it and its type goes from %Date to
             // %TimeStamp. The pasted property lives on the stack and is gone when the lambda
             // returns, before the text is compared and Undo runs, so the class and its undo entry
             // must not depend on it.
             TCacheProperty other;
             other.Name = "DOB";
             other.Type = "%TimeStamp";
             ClassEdits::PasteMember(c, &other);
         }},
        {"paste a new member",
         [](TCacheClass &c) {
             // Person has no method called Fresh, so this takes the other way through a paste,
             // where a member is added and none is replaced.
             TCacheMethod other;
             other.Name = "Fresh";
             other.Code = TByteLines{" q 1"};
             ClassEdits::PasteMember(c, &other);
         }},
        {"add an index",
         [](TCacheClass &c) {
             // AddCopy is given the address of a local object, which ends with the lambda. What
             // stays in the class has to be a copy, as the foreign key and trigger cases also
             // require.
             TCacheIndex index;
             index.Name = "DOBIdx";
             index.Properties = "DOB";
             ClassEdits::AddCopy(c, &index);
         }},
        {"add a foreign key",
         [](TCacheClass &c) {
             TForeignKey key;
             key.Name = "OtherFK";
             key.Properties = "Name";
             key.ReferencedClass = "Demo.Other";
             ClassEdits::AddCopy(c, &key);
         }},
        {"add an SQL trigger",
         [](TCacheClass &c) {
             TCacheTrigger trigger;
             trigger.Name = "Third";
             trigger.Event = "DELETE";
             ClassEdits::AddCopy(c, &trigger);
         }},
        {"delete an index", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetIndex("NameIdx")); }},
        {"delete a foreign key", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetForeignKey("CompanyFK")); }},
        {"delete the first SQL trigger", [](TCacheClass &c) { ClassEdits::DeleteMember(c, c.GetTrigger("First")); }},
        {"rename an index", [](TCacheClass &c) { ClassEdits::RenameMember(c, c.GetIndex("NameIdx"), "ByName"); }},
        {"rename an SQL trigger", [](TCacheClass &c) { ClassEdits::RenameMember(c, c.GetTrigger("Second"), "Later"); }},
        {"change a foreign key",
         [](TCacheClass &c) {
             TForeignKey *k = c.GetForeignKey("CompanyFK");
             ClassEdits::ChangeMember(c, k, [k] { k->OnDelete = "cascade"; });
         }},
        {"move an SQL trigger",
         [](TCacheClass &c) {
             // Take removes the trigger from the list and hands over its ownership, so Second
             // moves up to index 0 before its Order is set. The result is Second with "1" and
             // First with "2", and Add gives ownership back to the list. One ChangeContent covers
             // the whole move, so no half-moved list can be undone to.
             ClassEdits::ChangeContent(c, [&c] {
                 std::unique_ptr<TCacheTrigger> first = c.Triggers.Take(0);
                 first->Order = "2";
                 c.Triggers[0].Order = "1";
                 c.Triggers.Add(std::move(first));
             });
         }},
        {"add a projection", [](TCacheClass &c) { ClassEdits::ChangeContent(c, [&c] { c.AddProjection("EJB"); }); }},
        {"delete a projection", [](TCacheClass &c) { ClassEdits::ChangeContent(c, [&c] { c.Projections.Clear(); }); }},
        {"change the class UDL texts",
         [](TCacheClass &c) {
             ClassEdits::ChangeContent(c, [&c] { c.UDLTexts.Add(TCacheClass::NewUDLText("Note")); });
         }},
        {"add a storage", [](TCacheClass &c) { ClassEdits::ChangeContent(c, [&c] { c.AddStorage("Default"); }); }},
        {"store a design", [](TCacheClass &c) { ClassEdits::SetDesign(c, "object Form1: TForm\r\nend\r\n"); }},
        {"a dialog's change in place",
         [](TCacheClass &c) {
             // The edit object has to exist before the index is touched, and Commit has to come
             // before it goes out of scope: an edit that ends without Commit is a cancelled one
             // and records nothing.
             ClassEdits::TContentEdit edit(c);
             c.GetIndex("NameIdx")->Unique = true;
             edit.Commit();
         }},
        {"change the class and rename it",
         [](TCacheClass &c) {
             // The rename goes through SetName in the same callback as the other changes, so a
             // single Undo must bring back the old name, description and Abstract together.
             ClassEdits::ChangeClass(c, [&c] {
                 c.SetName("Demo.Human");
                 c.Description = "Renamed";
                 c.Abstract = true;
             });
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The document owns the class and is created anew for each case, so entries and the clean
        // mark of one case cannot reach the next. These tests need no server, hence the two null
        // arguments.
        TClassDocument heldC(std::make_unique<TCacheClass>(), nullptr, nullptr);
        TCacheClass &c = heldC.Class();
        Person(c);
        c.Undo->SetClean(); // as read from the server
        const QByteArray before = Text(c);
        test.edit(c);
        // Without this check an edit that does nothing would pass, because the text after Undo
        // would equal the first one anyway. A failed ASSERT leaves the whole test, so the cases
        // after it do not run.
        ASSERT_NE(Text(c), before) << "the edit changed nothing";
        ASSERT_EQ(c.Undo->Count(), 1);
        EXPECT_TRUE(ClassModified(c));
        c.Undo->Undo();
        EXPECT_EQ(Text(c), before);
        // Count covers what can still be undone: 1 after the edit and 0 once it is taken back.
        EXPECT_EQ(c.Undo->Count(), 0);
        EXPECT_FALSE(ClassModified(c)) << "one Undo leaves the class as clean as before";
    }
    EXPECT_TRUE(base.GetProperty("Code")->Required) << "an override leaves the superclass alone";
}

// Checks first what a successful override copies, then that an edit which throws half way leaves
// text, undo count and clean state as they were.
TEST(ClassEdits, AnOverrideCopiesTheInheritedMemberAndAFailedFillLeavesNothing)
{
    TCacheClass base;
    TSampleClass(base, "Demo.Base").XData("Shared", {With(&XDat::Data, "<b/>"), With(&XDat::MimeType, "text/xml")});
    TClassDocument heldC(std::make_unique<TCacheClass>(), nullptr, nullptr);
    TCacheClass &c = heldC.Class();
    Person(c);
    const TMemberRef own = ClassEdits::OverrideMember(c, base.GetXData("Shared"));
    auto *x = MemberAs<TCacheXData>(own);
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x, base.GetXData("Shared"));
    EXPECT_EQ(x->Data, "<b/>");
    EXPECT_EQ(x->MimeType, "text/xml");
    EXPECT_EQ(x->ClassName, "Demo.Person") << "the copy belongs to the class that overrides";

    // A second class is used because the override above has left an entry in the first; here the
    // count starts at 0 and must still be 0 after each failure.
    TClassDocument heldOther(std::make_unique<TCacheClass>(), nullptr, nullptr);
    TCacheClass &other = heldOther.Class();
    Person(other);
    const QByteArray before = Text(other);
    // The exception comes from the callback, when the copy has already been made. It must reach
    // the caller, and the copy must not stay in the class.
    EXPECT_THROW(ClassEdits::OverrideMember(other, base.GetXData("Shared"),
                                            [](const TMemberRef &) { throw ETolvanUserError(QStringLiteral("no")); }),
                 ETolvanUserError);
    EXPECT_EQ(Text(other), before);
    EXPECT_EQ(other.Undo->Count(), 0);

    // A content change that throws is taken back and leaves nothing to undo; so does an edit in
    // place that is not committed (a dialog cancelled).
    EXPECT_THROW(ClassEdits::ChangeContent(other,
                                           [&] {
                                               // The list is emptied before the throw, so the
                                               // comparison below holds only if the Java projection
                                               // has been put back.
                                               other.Projections.Clear();
                                               throw ETolvanUserError(QStringLiteral("no"));
                                           }),
                 ETolvanUserError);
    {
        // Nothing changes between the start and the end of this edit, so it checks that opening
        // one and dropping it adds no entry by itself.
        ClassEdits::TContentEdit cancelled(other);
    }
    EXPECT_EQ(Text(other), before);
    EXPECT_EQ(other.Undo->Count(), 0);
    EXPECT_FALSE(ClassModified(other));
    // A design the class holds already is no edit.
    ClassEdits::SetDesign(other, "design");
    ClassEdits::SetDesign(other, "design");
    // Only the first call counts, since it changed the design; the second passed the same text.
    EXPECT_EQ(other.Undo->Count(), 1);
}

// A design edit is one entry with the members the code side makes for it on the way, whatever
// they record themselves: one Undo gives back the design and every member together.
TEST(ClassEdits, ADesignEditAndTheMembersItMakesAreOneEntry)
{
    TClassDocument held(std::make_unique<TCacheClass>(), nullptr, nullptr);
    TCacheClass &c = held.Class();
    Person(c);
    c.DesignStream = "object DesignForm: TDesignForm\r\nend\r\n";
    c.HoldsForm = true;
    // This records the first entry and the next line marks the state after it as clean. Clean
    // therefore lies at a count of 1 in this test, not at 0.
    ClassEdits::SetDesign(c, "first");
    held.Undo().SetClean();
    const QByteArray before = Text(c);

    // The steps run first and the second function then gives the final design, so "second"
    // replaces the "inner" set on the way.
    ClassEdits::ChangeDesign(
        c,
        [&] {
            ClassEdits::AddMember(c, ckProperty, "Edit1");
            ClassEdits::AddMember(c, ckMethod, "Edit1Change");
            ClassEdits::DeleteMember(c, c.GetProperty("DOB"));
            ClassEdits::SetDesign(c, "inner");
        },
        [] { return QByteArray("second"); });
    EXPECT_EQ(c.DesignStream, "second");
    ASSERT_NE(c.GetProperty("Edit1"), nullptr);
    ASSERT_NE(c.GetMethod("Edit1Change"), nullptr);
    // One entry is the earlier SetDesign and one is the whole ChangeDesign, although its four
    // inner calls would each have recorded an entry by themselves.
    EXPECT_EQ(c.Undo->Count(), 2);
    EXPECT_TRUE(ClassModified(c));
    // Recording must be on again after the edit, or later edits would leave nothing to undo.
    EXPECT_FALSE(c.Undo->RecordingSuspended());

    c.Undo->Undo();
    EXPECT_EQ(Text(c), before);
    EXPECT_FALSE(ClassModified(c)) << "one Undo takes the whole design edit back";

    // A refused design edit records nothing and leaves recording on; a content step inside it
    // that throws is put back as ever.
    EXPECT_THROW(ClassEdits::ChangeDesign(
                     c,
                     [&] {
                         // The inner edit restores the projections and lets the exception go on
                         // through ChangeDesign, so "third" never becomes the design.
                         ClassEdits::ChangeContent(c, [&] {
                             c.Projections.Clear();
                             throw ETolvanUserError(QStringLiteral("no"));
                         });
                     },
                     [] { return QByteArray("third"); }),
                 ETolvanUserError);
    EXPECT_EQ(Text(c), before);
    // The one entry left is the "first" design from the setup.
    EXPECT_EQ(c.Undo->Count(), 1);
    EXPECT_FALSE(c.Undo->RecordingSuspended());
    EXPECT_FALSE(ClassModified(c));

    // Steps that change nothing are no edit.
    ClassEdits::ChangeDesign(
        c, [] {}, [&] { return c.DesignStream; });
    // The function returns the design already held and the steps are empty, so the count stays at
    // 1.
    EXPECT_EQ(c.Undo->Count(), 1);
    EXPECT_FALSE(ClassModified(c));
}

// Sends two members through text into a class that already has one of the names, so a single paste
// covers both replacing and adding.
TEST(MemberClipboard, MembersCopiedFromOneClassPasteIntoAnother)
{
    TCacheClass from;
    Person(from);
    // Texts of single members can simply be joined: ReadMembers finds both the property and the
    // method in the result.
    const QByteArray text = MemberClipboard::MemberText(from, from.GetProperty("Name"), Version, Version.Major)
        + MemberClipboard::MemberText(from, from.GetMethod("Greet"), Version, Version.Major);
    EXPECT_TRUE(MemberClipboard::MemberText(from, TMemberRef(), Version, Version.Major).isEmpty());
    EXPECT_TRUE(MemberClipboard::MemberText(from, from.GetXData("Data"), Version, Version.Major).isEmpty())
        << "XData blocks are not copied as members";

    TClassDocument heldTo(std::make_unique<TCacheClass>(), nullptr, nullptr);
    TCacheClass &to = heldTo.Class();
    TSampleClass(to, "Demo.Company").Property("Name", {With(&Prop::Type, "%Integer")});
    // The receiving class is passed in so that names it already has can be reported. Name is there
    // and Greet is not, so Replaced lists Name alone; the class itself changes in PasteMembers.
    const MemberClipboard::TClipboardMembers read = MemberClipboard::ReadMembers(text, to, Version.Major);
    EXPECT_EQ(read.Replaced, QByteArrayList{"Name"});
    MemberClipboard::PasteMembers(to, read);
    ASSERT_NE(to.GetProperty("Name"), nullptr);
    // Still one property: the pasted Name took the place of the old one.
    EXPECT_EQ(to.Properties.Count(), 1);
    // Person set the type as %String; after the way through text it carries the full class name.
    EXPECT_EQ(to.GetProperty("Name")->Type, "%Library.String");
    EXPECT_TRUE(to.GetProperty("Name")->Required);
    EXPECT_EQ(to.GetProperty("Name")->ClassName, "Demo.Company");
    ASSERT_EQ(to.IndexOfMethod("Greet"), 0);
    EXPECT_EQ(to.Undo->Count(), 2) << "one entry per pasted member";
    // Each pasted member has its own entry, so it takes two Undos to remove Greet and give Name
    // its %Integer type back.
    to.Undo->Undo();
    to.Undo->Undo();
    EXPECT_EQ(to.IndexOfMethod("Greet"), -1);
    EXPECT_EQ(to.GetProperty("Name")->Type, "%Integer");

    // An empty text, a block that is never closed and text with no member in it must all throw, so
    // that a caller never gets an empty result to paste.
    for (const QByteArray &bad : {QByteArray(), QByteArray("property {"), QByteArray("just text")}) {
        SCOPED_TRACE(bad.constData());
        EXPECT_THROW(MemberClipboard::ReadMembers(bad, to, Version.Major), ETolvanUserError);
    }
}

} // namespace
