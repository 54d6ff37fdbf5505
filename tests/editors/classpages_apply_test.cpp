// Applying the class editor pages to the model, without a window.

#include "classmodel/cacheclass.h"
#include "editors/classpages/pageapplier.h"
#include "listcodec/tolvanerror.h"
#include "support/heldclass.h"
#include "support/sampleclass.h"
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/loadedclasses.h"

#include <functional>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The two servers lie on either side of the 4.2 gate that the newer keywords depend on; 4.1 is
// just below it.
const TPageVersions kNewServer{5, {5, 2}};
const TPageVersions kOldServer{4, {4, 1}};

// A class with one member of each kind the pages edit.
std::unique_ptr<TCacheClass> SampleClass()
{
    // Several tests rely on this exact make-up: two properties and one method for the counts after
    // an undo or a refusal, a second XData block as a name clash, two triggers whose order can be
    // swapped, and tabs in the code of Greet. Change the members and those numbers change too.
    auto c = std::make_unique<TCacheClass>();
    TSampleClass b(*c, "Demo.Person",
                   {With(&Cls::Super, "%Persistent"), With(&Cls::Persistent), With(&Cls::Description, "People")});
    b.Property("Name",
               {With(&Prop::Type, "%Library.String"), With(&Prop::ClassName, c->Name),
                With(&Prop::Parameters, {"MAXLEN=50"})});
    b.Property("Age", {With(&Prop::ClassName, c->Name)});
    b.Method("Greet", {With(&Meth::ClassName, c->Name), With(&Meth::Code, {"\tw \"a\tb\"", " q"})});
    b.Parameter("VERSION", {With(&Parm::Default, "1")});
    b.Query("ByName", {With(&Qry::Parameters, {"rowspec=Name:%String"})});
    b.XData("Data", {With(&XDat::ClassName, c->Name), With(&XDat::Internal, "1")});
    b.XData("Other", {With(&XDat::ClassName, c->Name)});
    b.Trigger("T1");
    b.Trigger("T2");
    return c;
}

// Runs an apply and returns the text of its refusal. An empty string means that nothing was
// refused, which is why some tests only check isEmpty. Only ETolvanUserError is caught; any other
// exception goes on to the test framework and fails the test.
QString MessageOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ETolvanUserError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// The limit counts the last part and not the whole name: "User." with 127 letters is 132
// characters long and still valid, while one more letter is refused. The grammar applies to each
// part, so a bad package or an empty part between two dots also fails.
TEST(ClassName, TheWholeNameIsCheckedAndTheLastPartIsShorterThan128)
{
    const struct
    {
        QByteArray name;
        bool valid;
    } cases[] = {
        {"User.Person", true},
        {"%Library.String", true},
        {"Person", true},
        {"User.1Person", false}, // last part begins with a digit
        {"1User.Person", false}, // the package is checked too
        {"Us-er.Person", false},
        {"User..Person", false},
        {"User.", false},
        {"", false},
        {"User." + QByteArray(127, 'a'), true},
        {"User." + QByteArray(128, 'a'), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPageApplier::IsValidClassName(c.name), c.valid) << c.name.constData();
}

TEST(ApplyClass, ARefusedRenameLeavesTheModelAndTheUndoStackAsTheyWere)
{
    testsupport::THeldClass c(SampleClass());
    TCacheClass other;
    other.SetName("Demo.Taken");
    TApplyHooks hooks;
    hooks.FindLoadedClass = [&](const QByteArray &name) { return name == other.Name ? &other : nullptr; };
    TPageApplier applier(kNewServer, hooks);
    // Copies only the header part of the class, the fields the class pages write, so one
    // comparison at the end covers all of them.
    const TCacheClassHeader before = *c;

    TClassPageValues v = ShowClassValues(*c);
    // A valid change goes along with each bad name. If fields were written before the name is
    // checked, this description would reach the model and the comparison below would fail.
    v.Fields.Description = "changed";
    v.Name = "Demo.1Bad";
    EXPECT_EQ(MessageOf([&] { applier.ApplyClass(*c, v); }), "\"Demo.1Bad\" is not valid Cache' class name");
    v.Name = "Demo.Taken";
    EXPECT_EQ(MessageOf([&] { applier.ApplyClass(*c, v); }), "Class with the same name is already exist!");
    EXPECT_EQ(c->Name, QByteArray("Demo.Person"));
    EXPECT_TRUE(static_cast<const TCacheClassHeader &>(*c) == before);
    EXPECT_EQ(c->Undo->Count(), 0);
}

TEST(ApplyClass, WritesTheFieldsWithOneUndoEntry)
{
    testsupport::THeldClass c(SampleClass());
    c->AddStorage("Default");
    QByteArray renamedTo;
    TApplyHooks hooks;
    // Once this hook is set the applier leaves the renaming to it, so it has to call SetName
    // itself. It receives the name already qualified: User.Person2, not the Person2 typed on the
    // page.
    hooks.RenameLoadedClass = [&](TCacheClass &cls, const QByteArray &name) {
        renamedTo = name;
        cls.SetName(name);
    };
    TPageApplier applier(kNewServer, hooks);
    TClassPageValues v = ShowClassValues(*c);
    v.Name = "Person2"; // qualified into User. on a version 5 server
    v.Fields.Description = "\xCF\xF0\xE8\xE2\xE5\xF2"; // server text in the 8-bit code page
    v.ClassTypeIndex = 3; // datatype by the radio group: the Datatype item and the combo follow
    v.Fields.Language = "basic";
    v.Fields.NoContext = true;
    // Each entry is a model index in the order the list shows them. Position 0 holds index 1, so
    // Triggers[1] gets order 1 and Triggers[0] gets order 2; the stored order counts from 1.
    v.TriggerOrder = {1, 0}; // the list shows T2 first
    v.Fields.StorageStrategy = "Default";
    applier.ApplyClass(*c, v);

    EXPECT_EQ(renamedTo, QByteArray("User.Person2"));
    EXPECT_EQ(c->Name, QByteArray("User.Person2"));
    // A storage keeps its own copy of the class name, which has to follow the rename.
    EXPECT_EQ(c->Storages[0]->ClassName, QByteArray("User.Person2"));
    EXPECT_EQ(c->Description, v.Fields.Description);
    // The class was persistent before. Choosing datatype clears that flag, sets DataType and fills
    // the ClassType keyword, so the three agree.
    EXPECT_FALSE(c->Persistent);
    EXPECT_TRUE(c->DataType);
    EXPECT_EQ(c->ClassType, QByteArray("datatype"));
    EXPECT_EQ(c->Language, QByteArray("basic"));
    EXPECT_TRUE(c->NoContext);
    EXPECT_EQ(c->Triggers[1].Order, QByteArray("1"));
    EXPECT_EQ(c->Triggers[0].Order, QByteArray("2"));
    EXPECT_EQ(c->StorageStrategy, QByteArray("Default"));
    // The rename, the trigger order and all the fields share one entry, so the user takes the
    // whole Apply back in one step.
    ASSERT_EQ(c->Undo->Count(), 1);
    EXPECT_EQ(c->Undo->Entry(0).Kind, ckClass);

    // Below 4.2 the newer keywords are not written.
    auto old = SampleClass();
    TClassPageValues ov = ShowClassValues(*old);
    ov.Fields.Language = "basic";
    ov.Fields.Dynamic = true;
    // Works without any hooks. On 4.1 the two newer fields are dropped silently: the apply
    // succeeds and the model keeps its values.
    TPageApplier(kOldServer, {}).ApplyClass(*old, ov);
    EXPECT_TRUE(old->Language.isEmpty());
    EXPECT_FALSE(old->Dynamic);
}

TEST(ApplyClass, AValueShownTwiceIsSavedAsTheControlTheUserChangedShowsIt)
{
    using H = TCacheClassHeader;
    // Several facts are held twice, as a flag and as a keyword text, and the class type also as a
    // radio index. Each row loads one state, changes a view of it and states what must be saved.
    // If only the combo goes from Abstract to Not Abstract, for instance, the flag has to fall to
    // false with it, though the page value of the tick box still says true.
    struct Case
    {
        const char *what;
        std::function<void(TCacheClassHeader &)> before; // the class as loaded
        std::function<void(TClassPageValues &)> change; // what the user changed on the pages
        std::function<bool(const TCacheClass &)> saved;
    };
    // Takes a pointer to member, so the same check can be bound to whichever keyword field a row
    // is about.
    const auto keyword = [](QByteArray H::*k, const char *word) {
        return [k, word](const TCacheClass &c) { return c.*k == word; };
    };
    const Case cases[] = {
        {"Abstract unticked", [](H &h) { h.Abstract = true, h.AbstractKeyword = "Abstract"; },
         [](TClassPageValues &v) { v.Fields.Abstract = false; },
         [](const TCacheClass &c) { return !c.Abstract && c.AbstractKeyword.isEmpty(); }},
        {"Abstract ticked", [](H &) {}, [](TClassPageValues &v) { v.Fields.Abstract = true; },
         [&](const TCacheClass &c) { return c.Abstract && keyword(&H::AbstractKeyword, "Abstract")(c); }},
        {"Abstract combo to Not", [](H &h) { h.Abstract = true, h.AbstractKeyword = "Abstract"; },
         [](TClassPageValues &v) { v.Fields.AbstractKeyword = "Not Abstract"; },
         [](const TCacheClass &c) { return !c.Abstract && c.AbstractKeyword == "Not Abstract"; }},
        {"both changed: the combo wins", [](H &) {},
         [](TClassPageValues &v) { v.Fields.Final = true, v.Fields.FinalKeyword = "Not Final"; },
         [](const TCacheClass &c) { return !c.Final && c.FinalKeyword == "Not Final"; }},
        {"System combo set", [](H &) {}, [](TClassPageValues &v) { v.Fields.SystemKeyword = "System"; },
         [](const TCacheClass &c) { return c.System && c.SystemKeyword == "System"; }},
        {"System combo cleared", [](H &h) { h.System = true, h.SystemKeyword = "System"; },
         [](TClassPageValues &v) { v.Fields.SystemKeyword.clear(); },
         [](const TCacheClass &c) { return !c.System && c.SystemKeyword.isEmpty(); }},
        {"Procedure Block unticked (on when not set)", [](H &) {},
         [](TClassPageValues &v) { v.Fields.ProcedureBlock = false; },
         [](const TCacheClass &c) { return !c.ProcedureBlock && c.ProcedureBlockKeyword == "Not ProcedureBlock"; }},
        {"No Context ticked", [](H &) {}, [](TClassPageValues &v) { v.Fields.NoContext = true; },
         [](const TCacheClass &c) { return c.NoContext && c.NoContextKeyword == "NoContext"; }},
        {"Class Type combo", [](H &h) { h.Persistent = true, h.ClassType = "persistent"; },
         [](TClassPageValues &v) { v.Fields.ClassType = "serial"; },
         [](const TCacheClass &c) { return c.Serial && !c.Persistent && c.ClassType == "serial"; }},
        {"Storage radio", [](H &h) { h.Persistent = true, h.ClassType = "persistent"; },
         [](TClassPageValues &v) { v.ClassTypeIndex = 0; },
         [](const TCacheClass &c) { return !c.Persistent && !c.DataType && c.ClassType.isEmpty(); }},
        {"Datatype ticked", [](H &) {}, [](TClassPageValues &v) { v.Fields.DataType = true; },
         [](const TCacheClass &c) { return c.DataType && c.ClassType == "datatype"; }},
        {"nothing changed keeps an inherited type", [](H &h) { h.Persistent = true; }, [](TClassPageValues &) {},
         [](const TCacheClass &c) { return c.Persistent && c.ClassType.isEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCacheClass cls;
        // An empty name is not a valid class name, so the class gets one before anything is
        // applied.
        cls.SetName("Demo.Shown");
        c.before(cls);
        // Values are taken after the row has set up the class, so what differs from the model at
        // Apply is exactly what the row changed.
        TClassPageValues v = ShowClassValues(cls);
        c.change(v);
        TPageApplier(kNewServer, {}).ApplyClass(cls, v);
        EXPECT_TRUE(c.saved(cls));
        // Shown again, the pages agree with themselves.
        const TClassPageValues shown = ShowClassValues(cls);
        // Reads the saved class back and checks that both views of a value agree: the Abstract box
        // with its combo, and the Datatype item with radio index 3. A disagreement here would look
        // like an edit the user never made.
        EXPECT_EQ(shown.Fields.Abstract, shown.Fields.AbstractKeyword == "Abstract");
        EXPECT_EQ(shown.Fields.DataType, shown.ClassTypeIndex == 3);
    }
}

TEST(ApplyClass, OneUndoTakesBackARenameWithTheClassListsIndex)
{
    TLoadedClasses classes;
    // The list takes ownership of the class and gives back a plain pointer, which is compared with
    // what Find returns later.
    TCacheClass *c = classes.RegisterLoadedClass(SampleClass());
    c->AddStorage("Default");
    const QByteArray description = c->Description;
    TApplyHooks hooks;
    // Both hooks lead to the same list, so a rename passes through its name index and does not
    // merely change the name in the class.
    hooks.FindLoadedClass = [&](const QByteArray &name) { return classes.Find(name); };
    hooks.RenameLoadedClass = [&](TCacheClass &cls, const QByteArray &name) { classes.RenameLoadedClass(&cls, name); };
    TClassPageValues v = ShowClassValues(*c);
    v.Name = "Person2";
    v.Fields.Description = "changed";
    TPageApplier(kNewServer, hooks).ApplyClass(*c, v);
    // The index must know the class under its qualified name, User.Person2, and still return the
    // same object.
    ASSERT_EQ(classes.Find("User.Person2"), c);
    ASSERT_EQ(c->Undo->Count(), 1);
    EXPECT_EQ(c->Undo->ItemName(0), QByteArray("Demo.Person")) << "the Undo command names the old class";

    // This single step has to restore the name, the index, the class name in the storage and the
    // description. Were the index left out, Find would still answer to the new name and miss the
    // old one.
    c->Undo->Undo();
    EXPECT_EQ(c->Name, QByteArray("Demo.Person"));
    EXPECT_EQ(classes.Find("Demo.Person"), c);
    EXPECT_EQ(classes.Find("User.Person2"), nullptr);
    EXPECT_EQ(c->Storages[0]->ClassName, QByteArray("Demo.Person"));
    EXPECT_EQ(c->Description, description);
}

TEST(ApplyMember, DuplicateNamesAreRefusedBeforeAnythingIsWritten)
{
    testsupport::THeldClass c(SampleClass());
    TApplyHooks hooks;
    // "Inherited" stands for a name a superclass has.
    hooks.PropertyNameTaken = [](TCacheClass &cls, const QByteArray &n) {
        return cls.IndexOfProperty(n) >= 0 || n == "Inherited";
    };
    hooks.MethodNameTaken = [](TCacheClass &cls, const QByteArray &n) {
        return cls.IndexOfMethod(n) >= 0 || n == "Inherited";
    };
    TPageApplier applier(kNewServer, hooks);
    TCacheProperty &name = *c->GetProperty("Name");
    // A full copy, because the description is changed along with the name and must not get through
    // either.
    const TCacheProperty before = name;

    TPropertyPageValues pv = ShowPropertyValues(name, kNewServer);
    pv.Fields.Description = "changed";
    for (const QByteArray &taken : {QByteArray("Age"), QByteArray("Inherited")}) {
        pv.Fields.Name = taken;
        EXPECT_EQ(MessageOf([&] { applier.ApplyProperty(*c, name, pv); }),
                  "Property with the same name already exists!");
    }
    EXPECT_EQ(name, before);

    TMethodPageValues mv = ShowMethodValues(*c->GetMethod("Greet"), kNewServer);
    mv.Fields.Name = "Inherited";
    EXPECT_EQ(MessageOf([&] { applier.ApplyMethod(*c, *c->GetMethod("Greet"), mv); }),
              "Method with the same name already exists!");

    TQueryPageValues qv = ShowQueryValues(*c->GetQuery("ByName"));
    // Added straight to the model, which records no undo entry; the count of 0 further down relies
    // on that.
    c->AddQuery("Other");
    qv.Fields.Name = "Other";
    EXPECT_EQ(MessageOf([&] { applier.ApplyQuery(*c, *c->GetQuery("ByName"), qv); }),
              "Query with the same name already exists!");

    // XData names are checked like the others: duplicates and the name grammar.
    TXDataPageValues xv = ShowXDataValues(*c->GetXData("Data"));
    // The second XData block of the sample class has this name.
    xv.Fields.Name = "Other";
    EXPECT_EQ(MessageOf([&] { applier.ApplyXData(*c, *c->GetXData("Data"), xv); }),
              "XData with the same name already exists!");
    xv.Fields.Name = "Bad Name";
    // Only a refusal is asked for, not its wording. The next line shows that the block can still
    // be found under its old name.
    EXPECT_FALSE(MessageOf([&] { applier.ApplyXData(*c, *c->GetXData("Data"), xv); }).isEmpty());
    EXPECT_NE(c->GetXData("Data"), nullptr);
    // None of the refusals above, for a property, a method, a query or an XData block, may leave
    // an entry behind.
    EXPECT_EQ(c->Undo->Count(), 0);

    // Only own parameters count: a superclass's parameter name is accepted.
    TParameterPageValues av = ShowParameterValues(*c->GetParameter("VERSION"));
    av.Fields.Name = "Inherited";
    // The one apply here that succeeds. The count goes from 0 to 1, which also shows that the
    // earlier refusals did not disturb the stack.
    applier.ApplyParameter(*c, *c->GetParameter("VERSION"), av);
    EXPECT_NE(c->GetParameter("Inherited"), nullptr);
    EXPECT_EQ(c->Undo->Count(), 1);
}

// Runs the same rename and undo for each member kind that records an undo entry. XData has no row,
// because its edits add no entry.
TEST(ApplyMember, EachPageRenameIsUndoneByOneUndoWithItsOldName)
{
    struct Case
    {
        const char *kind, *oldName;
        std::function<void(TPageApplier &, TCacheClass &)> rename;
        // Gives the position of a member and not just whether it exists, so the test can also see
        // one that moved.
        std::function<int(TCacheClass &, const QByteArray &)> indexOf;
    };
    const Case cases[] = {
        {"property", "Name",
         [](TPageApplier &a, TCacheClass &c) {
             TPropertyPageValues v = ShowPropertyValues(*c.GetProperty("Name"), kNewServer);
             v.Fields.Name = "Renamed";
             a.ApplyProperty(c, *c.GetProperty("Name"), v);
         },
         [](TCacheClass &c, const QByteArray &n) { return c.IndexOfProperty(n); }},
        {"method", "Greet",
         [](TPageApplier &a, TCacheClass &c) {
             TMethodPageValues v = ShowMethodValues(*c.GetMethod("Greet"), kNewServer);
             v.Fields.Name = "Renamed";
             a.ApplyMethod(c, *c.GetMethod("Greet"), v);
         },
         [](TCacheClass &c, const QByteArray &n) { return c.IndexOfMethod(n); }},
        {"parameter", "VERSION",
         [](TPageApplier &a, TCacheClass &c) {
             TParameterPageValues v = ShowParameterValues(*c.GetParameter("VERSION"));
             v.Fields.Name = "Renamed";
             a.ApplyParameter(c, *c.GetParameter("VERSION"), v);
         },
         [](TCacheClass &c, const QByteArray &n) { return c.IndexOfParameter(n); }},
        {"query", "ByName",
         [](TPageApplier &a, TCacheClass &c) {
             TQueryPageValues v = ShowQueryValues(*c.GetQuery("ByName"));
             v.Fields.Name = "Renamed";
             a.ApplyQuery(c, *c.GetQuery("ByName"), v);
         },
         [](TCacheClass &c, const QByteArray &n) { return c.IndexOfQuery(n); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        testsupport::THeldClass c(SampleClass());
        // The old position is kept because a rename must not reorder members. Name is the first
        // property, so Renamed has to stand at index 0, and after the undo Name is at 0 again.
        const int place = k.indexOf(*c, k.oldName);
        ASSERT_GE(place, 0);
        // No hooks are given, so the applier does the renaming without any help from a list of
        // loaded classes.
        TPageApplier applier(kNewServer, {});
        k.rename(applier, *c);
        ASSERT_EQ(k.indexOf(*c, "Renamed"), place);
        ASSERT_EQ(c->Undo->Count(), 1);

        c->Undo->Undo();

        EXPECT_EQ(k.indexOf(*c, "Renamed"), -1);
        EXPECT_EQ(k.indexOf(*c, k.oldName), place);
    }
}

// The sample class and a superclass whose members it inherits.
class ApplyInheritedMember : public ::testing::Test
{
protected:
    testsupport::THeldClass c{SampleClass()};
    // Declared before base, which is built on a reference to it; the other order would hand over
    // an object that does not exist yet.
    TCacheClass super;
    TSampleClass base{super, "Demo.Base"};
};

TEST_F(ApplyInheritedMember, BecomesAnOwnOverrideUndoneAsOneAddition)
{
    TCacheProperty *inherited =
        &base.Property("Code", {With(&Prop::Type, "%Library.Integer"), With(&Prop::ClassName, super.Name)});
    TApplyHooks hooks;
    // Reports Code as taken, as a superclass member would be. The override must go through all the
    // same, because keeping the inherited name is what makes it an override.
    hooks.PropertyNameTaken = [](TCacheClass &cls, const QByteArray &n) {
        return cls.IndexOfProperty(n) >= 0 || n == "Code";
    };
    TPageApplier applier(kNewServer, hooks);

    // Made of the kind, the class to edit, the member shown and the inherited mark. The target is
    // not const, since ApplyMember turns it towards the own member it creates.
    TPageTarget target{ckProperty, c.get(), inherited, true};
    TPropertyPageValues v = ShowPropertyValues(*inherited, kNewServer);
    v.Fields.Required = true;
    applier.ApplyMember(target, v);

    TCacheProperty *own = c->GetProperty("Code");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(target.Member, TMemberRef(own));
    EXPECT_FALSE(target.Inherited);
    EXPECT_TRUE(own->Required);
    // The type was not changed on the page; it comes from the inherited property, so the override
    // starts as a full copy of it.
    EXPECT_EQ(own->Type, QByteArray("%Library.Integer"));
    EXPECT_FALSE(inherited->Required); // the superclass is untouched
    ASSERT_EQ(c->Undo->Count(), 1);
    // One undo removes the added property altogether rather than only its changed field, which
    // leaves the two properties of the sample class.
    c->Undo->Undo();
    EXPECT_EQ(c->GetProperty("Code"), nullptr);
    EXPECT_EQ(c->Properties.Count(), 2);
}

TEST_F(ApplyInheritedMember, ARefusedOverrideAddsNothing)
{
    TCacheMethod *inherited = &base.Method("Run");
    TCacheXData *inheritedX = &base.XData("Shared");
    // Without hooks the applier still finds clashes among the members of the class itself, and
    // both refusals below need no more than that.
    TPageApplier applier(kNewServer, {});

    // Renamed onto an own member.
    TPageTarget target{ckMethod, c.get(), inherited, true};
    TMethodPageValues v = ShowMethodValues(*inherited, kNewServer);
    v.Fields.Name = "Greet";
    EXPECT_EQ(MessageOf([&] { applier.ApplyMember(target, v); }), "Method with the same name already exists!");
    // Still the one method of the sample class: a refused override may not leave a half-made copy
    // behind.
    EXPECT_EQ(c->Methods.Count(), 1);
    // The target is only moved after success. After a refusal it still names the inherited method,
    // so the user can correct the name and apply again.
    EXPECT_TRUE(target.Inherited);
    EXPECT_EQ(target.Member, TMemberRef(inherited));

    // An own XData block of the same name already there.
    c->AddXData("Shared");
    TPageTarget xtarget{ckXData, c.get(), inheritedX, true};
    EXPECT_FALSE(MessageOf([&] { applier.ApplyMember(xtarget, ShowXDataValues(*inheritedX)); }).isEmpty());
    // Data and Other from the sample class, and the Shared added above. A fourth would be the
    // refused override.
    EXPECT_EQ(c->XDatas.Count(), 3);
    EXPECT_EQ(c->Undo->Count(), 0);
}

TEST(ApplyMember, FieldsAsThePagesWriteThem)
{
    testsupport::THeldClass c(SampleClass());
    TPageApplier newer(kNewServer, {});
    TPageApplier older(kOldServer, {});

    // Method: the code with every tab as three blanks, shown and saved so (a tab typed into the
    // editor too), the kind and client texts, SqlProc on every version.
    TCacheMethod &m = *c->GetMethod("Greet");
    // Filling the values already replaces the tabs, which is why the next check finds blanks
    // although the model still holds tabs.
    TMethodPageValues mv = ShowMethodValues(m, kOldServer);
    EXPECT_EQ(mv.Fields.Code, (QList<QByteArray>{"   w \"a   b\"", " q"}));
    // This line goes in with real tabs, past the conversion made on showing, so only the one made
    // on saving can turn them into blanks.
    mv.Fields.Code.append("\tq\t1");
    mv.ClassMethod = "ClassMethod";
    mv.ClientMethod = "ClientMethod";
    mv.Fields.SqlProc = true;
    mv.Fields.Language = "basic"; // a 4.2 field, not written below 4.2
    // The older applier goes first, so that Language can be seen to stay empty. The newer one
    // later gets the same value and writes it, which shows that the version decides and not the
    // value.
    older.ApplyMethod(*c, m, mv);
    EXPECT_EQ(m.Code, (QList<QByteArray>{"   w \"a   b\"", " q", "   q   1"}));
    EXPECT_TRUE(m.ClassMethod);
    EXPECT_TRUE(m.ClientMethod);
    EXPECT_TRUE(m.SqlProc);
    EXPECT_TRUE(m.Language.isEmpty());
    mv.ClassMethod = "something else"; // leaves it
    mv.SequenceNumber = "x"; // not a number: 0
    mv.Missing = {&TCacheMethod::Abstract}; // the item is absent: left as it is
    // mv was filled before this line, so its value for Abstract is out of date. Without the entry
    // in Missing, Apply would write that older value over the one set here.
    m.Abstract = true;
    newer.ApplyMethod(*c, m, mv);
    EXPECT_TRUE(m.ClassMethod);
    EXPECT_EQ(m.SequenceNumber, 0);
    EXPECT_TRUE(m.Abstract);
    EXPECT_EQ(m.Language, QByteArray("basic"));

    // Query: the CONTAINID and ROWSPEC lines, matched without regard to case, added when missing.
    TCacheQuery &q = *c->GetQuery("ByName");
    // The rowspec line in lower case is recognised and its value is split off. There is no
    // CONTAINID line, so that field is shown empty.
    TQueryPageValues qv = ShowQueryValues(q);
    EXPECT_EQ(qv.RowSpec, QByteArray("Name:%String"));
    EXPECT_TRUE(qv.ContainId.isEmpty());
    qv.RowSpec = "Name:%String,Age:%Integer";
    newer.ApplyQuery(*c, q, qv);
    // The existing line keeps its place and its lower-case key, and only its value changes. The
    // missing one is added at the end, even with an empty value.
    EXPECT_EQ(q.Parameters, (TByteLines{"rowspec=Name:%String,Age:%Integer", "CONTAINID="}));
}

// An XData block records no undo entry, yet what the page wrote into it is an edit like any other:
// the class is modified until it is saved, Undo of the other edits included.
TEST(ApplyXData, AnEditWithoutUndoEntryKeepsTheClassModifiedUntilSaved)
{
    testsupport::THeldClass c(SampleClass());
    TPageApplier applier(kNewServer, {});
    TCacheXData &x = *c->GetXData("Data");

    // Shown and applied unchanged: nothing to save.
    applier.ApplyXData(*c, x, ShowXDataValues(x));
    EXPECT_FALSE(c.Document().Modified());

    const struct
    {
        const char *what;
        std::function<void(TXDataPageValues &)> edit;
        std::function<bool(const TCacheXData &)> written;
    } cases[] = {
        {"content", [](TXDataPageValues &v) { v.Fields.Data = "<notes>one more line</notes>"; },
         [](const TCacheXData &d) { return d.Data == "<notes>one more line</notes>"; }},
        {"boxes",
         [](TXDataPageValues &v) {
             // The page works with words and the model with digits: Not Internal is saved as 0 and
             // Deprecated as 1. Internal starts as 1 in the sample class, so this really changes
             // it.
             v.Internal = "Not Internal";
             v.Deprecated = "Deprecated";
         },
         [](const TCacheXData &d) { return d.Internal == "0" && d.Deprecated == "1"; }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        TXDataPageValues v = ShowXDataValues(x);
        k.edit(v);
        // A recorded edit before it: its Undo leaves the XData edit standing.
        ClassEdits::RenameMember(*c, c->GetProperty("Age"), "Years");
        applier.ApplyXData(*c, x, v);
        EXPECT_TRUE(k.written(x));
        EXPECT_EQ(c->Undo->Count(), 1) << "the XData block adds no entry";
        c->Undo->Undo();
        // With the rename undone, no recorded entry stands for a change any more. The modified
        // state must therefore come from a mark of its own, set when the XData block was written.
        EXPECT_TRUE(c.Document().Modified()) << "the XData edit is not undone, so it is still to save";
        EXPECT_TRUE(ClassModified(*c));
        // Saved (or read again), the mark goes.
        c->Undo->SetClean();
        EXPECT_FALSE(c.Document().Modified());
    }
}

TEST(PropertyParameters, RowsOfTheTypeAndTheStandardOnesWithWhatThePropertySets)
{
    TCacheClass type;
    type.SetName("%Library.String");
    type.AddParameter("MAXLEN")->Default = "50";
    type.AddParameter("MINLEN");
    // The three lines cover the three cases: MAXLEN is declared by the type, CAPTION is one of the
    // standard parameters, and GONE belongs to neither.
    const auto rows = PropertyParameterRows(type, {"MAXLEN=80", "CAPTION=Имя", "GONE=1"});
    // Two rows from the type plus the standard ones. CAPTION fills its standard row instead of
    // adding another, and GONE gets no row at all.
    ASSERT_EQ(rows.size(), 2 + StandardPropertyParameters().size());
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.Name < b.Name; }));
    const auto find = [&](const QByteArray &n) {
        // The result is dereferenced at once, so this may only be asked for a name that has a row.
        return *std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.Name == n; });
    };
    // The value set by the property replaces the default of 50, and the last field tells that the
    // property sets it. MINLEN has neither a default nor a line, so its value is empty and the
    // mark is off.
    EXPECT_EQ(find("MAXLEN"), (TPropertyParameterRow{"MAXLEN", "80", true}));
    EXPECT_EQ(find("MINLEN"), (TPropertyParameterRow{"MINLEN", "", false}));
    EXPECT_TRUE(find("CAPTION").Set);
    // The lines back: the set rows, and a line no row shows is kept rather than dropped.
    EXPECT_EQ(PropertyParameterLines(rows, {"MAXLEN=80", "CAPTION=Имя", "GONE=1"}),
              (TByteLines{"CAPTION=Имя", "MAXLEN=80", "GONE=1"}));
}

TEST(PageValues, PrototypeSummariesAndPickerLists)
{
    TCacheMethod m;
    m.Name = "Find";
    m.ClassName = "Demo.Person";
    m.FormalSpec = "id:%Integer";
    // Without a return type the prototype starts directly with the class name.
    EXPECT_EQ(MethodPrototype(m, 5), QByteArray("Demo.Person.Find(id:%Integer)"));
    m.ReturnType = "%String";
    // On version 5 the short %String is written out as %Library.String. The version 3 case goes
    // the other way: the type stays short and the package Demo is left out.
    EXPECT_EQ(MethodPrototype(m, 5), QByteArray("%Library.String Demo.Person.Find(id:%Integer)"));
    EXPECT_EQ(MethodPrototype(m, 3), QByteArray("%String Person.Find(id:%Integer)")); // short names below 4

    TCacheProperty p;
    p.Type = "%String";
    // With no parameters there are no brackets; with some, they are joined by commas exactly as
    // stored.
    EXPECT_EQ(PropertySummary(p), QByteArray("%String"));
    p.Parameters = {"MAXLEN=5", "MINLEN=1"};
    EXPECT_EQ(PropertySummary(p), QByteArray("%String(MAXLEN=5,MINLEN=1)"));

    QList<QByteArray> offered, chosen;
    // Splits the saved text at the commas and drops the blank before D. Chosen names leave the
    // offered list, and the rest keep their order: A and C.
    SplitPickerLists("B, D", {"A", "B", "C", "D"}, offered, chosen);
    EXPECT_EQ(chosen, (QList<QByteArray>{"B", "D"}));
    EXPECT_EQ(offered, (QList<QByteArray>{"A", "C"}));
}
