// The member dialogs' rules without a window: names of new members, duplicate checks, index
// parameter rows, foreign key checks, parameter values and lines, UDL texts and the pickers.

#include "classmodel/cacheclass.h"
#include "editors/memberedit/membernames.h"
#include "editors/memberedit/memberrecords.h"
#include "editors/memberedit/paramedit.h"

#include <QHash>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A class with a superclass, both loaded.
struct TwoClasses
{
    // The child reaches Base through its superclass list, so helpers that search upwards can be
    // tested with nothing but Find. Find captures this, so a copy of the struct would still look
    // in the original; the tests use it in place as a local.
    TCacheClass Base, Child;
    TFindClass Find = [this](const QByteArray &n) -> TCacheClass * {
        return n == "Fix.Base" ? &Base : n == "Fix.Child" ? &Child : nullptr;
    };
    TwoClasses()
    {
        Base.SetName("Fix.Base");
        Child.SetName("Fix.Child");
        // The first superclass is not found and the second has a blank before it. The search has
        // to pass over the null and trim the name to reach Fix.Base.
        Child.Super = "Fix.Missing, Fix.Base";
    }
};

} // namespace

TEST(MemberNames, NewNamesSkipOwnAndInheritedMembers)
{
    TwoClasses c;
    c.Base.AddIndex("NewIndex1");
    c.Child.AddIndex("NewIndex2");
    c.Base.AddForeignKey("newforeignkey1"); // another case is another name
    c.Base.AddTrigger("NewTrigger1");
    c.Base.AddProjection("NewProjection1"); // inherited projections do not count
    // NewIndex1 is taken in the superclass and NewIndex2 in the class itself, so 3 is the first
    // free number.
    EXPECT_EQ(NewIndexName(c.Child, c.Find), QByteArray("NewIndex3"));
    EXPECT_EQ(NewForeignKeyName(c.Child, c.Find), QByteArray("NewForeignKey1"));
    EXPECT_EQ(NewTriggerName(c.Child, c.Find), QByteArray("NewTrigger2"));
    EXPECT_EQ(NewProjectionName(c.Child), QByteArray("NewProjection1"));
    // Asked of Base itself the same projection is an own member, so it counts and the number goes
    // up.
    EXPECT_EQ(NewProjectionName(c.Base), QByteArray("NewProjection2"));

    // All thousand taken: no index, and the trigger gets the pattern itself.
    for (int i = 1; i <= 1000; ++i) {
        // Covers every number from 1 to 1000. Some of these names exist already and are simply
        // added a second time.
        c.Base.AddIndex("NewIndex" + QByteArray::number(i));
        c.Base.AddTrigger("NewTrigger" + QByteArray::number(i));
    }
    // An index name can be missing altogether, so callers must check the optional before using it.
    EXPECT_EQ(NewIndexName(c.Child, c.Find), std::nullopt);
    EXPECT_EQ(NewTriggerName(c.Child, c.Find), QByteArray("NewTrigger%d"));
}

TEST(MemberNames, SuperclassCyclesEndAndEachClassCountsOnce)
{
    TwoClasses c;
    // Base names both its own subclass and itself, which gives a loop of two classes and a loop of
    // one.
    c.Base.Super = "Fix.Child,Fix.Base";
    const auto chain = ClassAndSupers(c.Child, c.Find);
    // The walk goes from Child to Base, where both names lead to classes already seen, so it ends
    // with two entries. Fix.Missing adds none.
    EXPECT_EQ(chain.size(), 2);
    // Without a finder no superclass can be looked up, and the class alone remains.
    EXPECT_EQ(ClassAndSupers(c.Child, nullptr).size(), 1);
}

TEST(MemberNames, DuplicateChecksCompareWholeNamesExactly)
{
    TwoClasses c;
    c.Base.AddIndex("ByName");
    c.Child.AddIndex("ByCity");
    c.Base.AddForeignKey("CompanyFK");
    c.Base.AddTrigger("LogInsert");
    const struct
    {
        const char *what;
        // The three checks share this signature, so one table can run them all. An empty QString
        // means that the name is accepted.
        QString (*check)(const TCacheClass &, const QByteArray &, const QByteArray &, const TFindClass &);
        // loaded is the name the member had when editing began, empty for a new one; typed is the
        // name now wanted. Equal names pass even if a superclass has the same one, as the
        // LogInsert case shows.
        QByteArray loaded, typed;
        const char *message; // empty: accepted
    } cases[] = {
        {"unchanged name", IndexNameClash, "ByCity", "ByCity", ""},
        {"an inherited index's name", IndexNameClash, "ByCity", "ByName", "Index with the same name already exists!"},
        {"a new index named like an own one", IndexNameClash, "", "ByCity", "Index with the same name already exists!"},
        {"another case", IndexNameClash, "ByCity", "byname", ""},
        {"a prefix of a taken name", IndexNameClash, "ByCity", "ByNam", ""},
        {"inherited key", ForeignKeyNameClash, "New", "CompanyFK", "Foreign Key with the same name already exists!"},
        {"free key", ForeignKeyNameClash, "New", "OtherFK", ""},
        {"edited trigger renamed onto an inherited one", TriggerNameClash, "Mine", "LogInsert",
         "SQL Trigger with the same name already exists!"},
        {"edited trigger keeping its name", TriggerNameClash, "LogInsert", "LogInsert", ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(k.check(c.Child, k.loaded, k.typed, c.Find), QString::fromLatin1(k.message)) << k.what;
}

TEST(IndexParameters, EmptyValuesAreKeptAndRowNamesCompareWhole)
{
    // Three shapes of line: an empty value, a name ending in digits, and a name without an equals
    // sign.
    const TByteLines lines{"COLLATION=", "Parameter10=x", "NOVALUE"};
    const QList<TParamRow> rows = ParamRowsOf(lines);
    EXPECT_EQ(rows, (QList<TParamRow>{{"COLLATION", ""}, {"Parameter10", "x"}, {"NOVALUE", ""}}));
    // Reading and writing back is not quite neutral: NOVALUE comes back as "NOVALUE=", since a row
    // does not record whether the sign was there.
    EXPECT_EQ(ParamLinesOf(rows), (TByteLines{"COLLATION=", "Parameter10=x", "NOVALUE="}));
    // A row without a name is dropped together with its value.
    EXPECT_EQ(ParamLinesOf({{"", "lost"}, {"A", "1"}}), TByteLines{"A=1"});

    const struct
    {
        // The lowest free number wins, so Parameter2 alone still gives Parameter1. Parameter10
        // does not block Parameter1, because whole names are compared, but PARAMETER1 does: case
        // is ignored here, unlike in the names of members.
        QList<QByteArray> names;
        QByteArray next;
    } cases[] = {
        {{}, "Parameter1"},
        {{"Parameter1", "Parameter2"}, "Parameter3"},
        {{"Parameter10"}, "Parameter1"},
        {{"PARAMETER1"}, "Parameter2"},
        {{"Parameter2"}, "Parameter1"},
    };
    for (const auto &k : cases) {
        QList<TParamRow> r;
        for (const QByteArray &n : k.names)
            r.append({n, {}});
        EXPECT_EQ(NewParamRowName(r), k.next) << k.names.join(',').constData();
    }
    QList<TParamRow> full;
    for (int i = 1; i <= 1000; ++i)
        full.append({"Parameter" + QByteArray::number(i), {}});
    // With all thousand numbers taken there is still a name to return, though a fixed one.
    EXPECT_EQ(NewParamRowName(full), QByteArray("DefaultParam"));
}

TEST(ParameterLines, SetReplacesTheLineOfThatNameAndRemoveTakesItAway)
{
    // ROOTDIR begins with ROOT and comes first, so a match on the beginning of the line would
    // change the wrong parameter.
    TByteLines lines{"ROOTDIR=/a", "ROOT=x"};
    SetParameterLine(lines, "ROOT", "y");
    EXPECT_EQ(lines, (TByteLines{"ROOTDIR=/a", "ROOT=y"}));
    SetParameterLine(lines, "MAKE", "1");
    // A name not yet present is added at the end, while a known one keeps its place.
    EXPECT_EQ(lines, (TByteLines{"ROOTDIR=/a", "ROOT=y", "MAKE=1"}));
    RemoveParameterLine(lines, "ROOT");
    EXPECT_EQ(lines, (TByteLines{"ROOTDIR=/a", "MAKE=1"}));
    // Another case is another name here, so nothing is removed.
    RemoveParameterLine(lines, "root");
    EXPECT_EQ(lines.size(), 2);
}

TEST(ForeignKeyFields, FirstMissingPartWinsAndStoredTextsAreTrimmed)
{
    // Complete fields, with blanks around several texts to show that storing trims them.
    TForeignKeyFields full{" FK ", " d ", "cascade", "", {"Zip", "City"}, " Demo.Company ", "NameIdx", " Sql "};
    const struct
    {
        const char *what;
        std::function<void(TForeignKeyFields &)> change;
        const char *message;
    } cases[] = {
        {"complete", [](TForeignKeyFields &) {}, ""},
        {"no property", [](TForeignKeyFields &f) { f.UsedProperties.clear(); }, "At least one property is required."},
        {"blank class", [](TForeignKeyFields &f) { f.ReferencedClass = "  "; }, "Reference class is required."},
        {"no key", [](TForeignKeyFields &f) { f.ReferencedKey.clear(); }, "Reference key is required."},
        {"no name", [](TForeignKeyFields &f) { f.Name = " "; }, "Foreign Key name field is required."},
        {"everything missing", [](TForeignKeyFields &f) { f = TForeignKeyFields{}; },
         "At least one property is required."},
    };
    for (const auto &k : cases) {
        // Works on a fresh copy, so one case's change does not reach the next and full is still
        // complete when it is stored below.
        TForeignKeyFields f = full;
        k.change(f);
        // With everything missing the property message comes back, so that check is made before
        // the others.
        EXPECT_EQ(ForeignKeyMissingPart(f), QString::fromLatin1(k.message)) << k.what;
    }
    TForeignKey key;
    StoreForeignKey(full, key);
    EXPECT_EQ(key.Name, QByteArray("FK"));
    EXPECT_EQ(key.Description, QByteArray("d"));
    // Joined with a bare comma, in the order of the used list.
    EXPECT_EQ(key.Properties, QByteArray("Zip,City"));
    EXPECT_EQ(key.ReferencedClass, QByteArray("Demo.Company"));
    EXPECT_EQ(key.SqlName, QByteArray("Sql"));

    // The stored order comes back as it was; used properties leave the available list.
    QList<QByteArray> available, used;
    // Name is passed twice but offered once, and City and Zip are left out because the key uses
    // them already.
    ForeignKeyPropertyLists(key, {"City", "Name", "Zip", "Name"}, available, used);
    EXPECT_EQ(used, (QList<QByteArray>{"Zip", "City"}));
    EXPECT_EQ(available, QList<QByteArray>{"Name"});
}

TEST(ParameterValues, EditorKindsFollowTheTypeExactlyFromVersion42)
{
    const struct
    {
        // Types are matched exactly: "boolean" in small letters gets the plain string editor.
        const char *type;
        TParamEditorKind kind;
    } cases[] = {
        {"", TParamEditorKind::String},
        {"STRING", TParamEditorKind::String},
        {"CLASSNAME", TParamEditorKind::String},
        {"TEXT", TParamEditorKind::Text},
        {"BOOLEAN", TParamEditorKind::Boolean},
        {"boolean", TParamEditorKind::String},
        {"INTEGER", TParamEditorKind::Integer},
        {"NUMBER", TParamEditorKind::Number},
        {"COSCODE", TParamEditorKind::ObjectScript},
        {"CODE", TParamEditorKind::ObjectScript},
        {"SQL", TParamEditorKind::Sql},
    };
    for (const auto &k : cases) {
        TCacheParameter p;
        p.Type = k.type;
        EXPECT_EQ(ParamEditorKind(p, {5, 0}), k.kind) << k.type;
        EXPECT_EQ(ParamEditorKind(p, {4, 2}), k.kind) << k.type;
        // The parts of the version compare as numbers: 4.10 is later than 4.2, although it would
        // sort before it as text or as a decimal.
        EXPECT_EQ(ParamEditorKind(p, {4, 10}), k.kind) << k.type;
        // Before 4.2 the type is not looked at, and every row of the table gets the string editor.
        EXPECT_EQ(ParamEditorKind(p, {4, 1}), TParamEditorKind::String) << k.type;
    }
}

TEST(ParameterValues, ShownAndStoredForms)
{
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma must not reach the value
    const struct
    {
        TParamEditorKind kind;
        // A value goes from stored to shown through ParamEditorText and back through
        // ParamStoredValue. The way back need not give the same text: "yes" is shown as false and
        // is then stored as 0. Numbers that cannot be used, such as "1,5" or "inf", become 0,
        // while strings keep even their outer blanks.
        QByteArray stored, shown, storedAgain;
    } cases[] = {
        {TParamEditorKind::Boolean, "1", "true", "1"},
        {TParamEditorKind::Boolean, "0", "false", "0"},
        {TParamEditorKind::Boolean, "yes", "false", "0"},
        {TParamEditorKind::Integer, "abc", "0", "0"},
        {TParamEditorKind::Integer, " 42 ", "42", "42"},
        {TParamEditorKind::Number, "2.5", "2.5", "2.5"},
        {TParamEditorKind::Number, "-0.125", "-0.125", "-0.125"},
        {TParamEditorKind::Number, "1,5", "0", "0"},
        {TParamEditorKind::Number, "inf", "0", "0"},
        {TParamEditorKind::String, " as typed ", " as typed ", " as typed "},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(ParamEditorText(k.kind, k.stored), k.shown) << k.stored.constData();
        EXPECT_EQ(ParamStoredValue(k.kind, k.shown), k.storedAgain) << k.stored.constData();
    }
    // The default locale belongs to the whole process, so it is set to C for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST(ParameterValues, StandardPropertyParameters)
{
    const QList<TCacheParameter> &table = StandardPropertyParameters();
    // Stops the test on a wrong size, since front and back need a table that is not empty.
    ASSERT_EQ(table.size(), 13);
    EXPECT_EQ(table.front().Name, QByteArray("CAPTION"));
    EXPECT_EQ(table.back().Name, QByteArray("JAVATYPE"));
    // With no definitions from the type class, the lookup falls back to the standard table.
    const TCacheParameter *projection = PropertyParameterDefinition({}, "XMLPROJECTION");
    ASSERT_NE(projection, nullptr);
    EXPECT_TRUE(IsEnumParameter(*projection));
    // The choices begin with an empty one, so the parameter can also be left unset.
    EXPECT_EQ(EnumChoices(*projection),
              (QList<QByteArray>{"", "NONE", "ANY", "ATTRIBUTE", "CONTENT", "ELEMENT", "ELEMENTREF", "WRAPPED",
                                 "COLLECTION"}));
    EXPECT_EQ(PropertyParameterDefinition({}, "XSDTYPE")->Default, QByteArray("string"));
    EXPECT_TRUE(EnumChoices(*PropertyParameterDefinition({}, "XMLTYPECONSTRAINT")).contains("SUBSTITUTIONGROUP"));
    // The type class's own definition comes first.
    TCacheParameter own;
    own.Name = "XSDTYPE";
    own.Default = "date";
    // Compares addresses: the result points at the caller's own definition, which must therefore
    // outlive its use.
    EXPECT_EQ(PropertyParameterDefinition({&own}, "XSDTYPE"), &own);
    // MAXLEN is in neither place, so the result can be null and has to be checked.
    EXPECT_EQ(PropertyParameterDefinition({&own}, "MAXLEN"), nullptr);
}

TEST(UDLTexts, NewTextsNumberAfterTheLargest)
{
    TCacheUDLTexts texts;
    EXPECT_EQ(NewUDLTextRecord(texts).SequenceNumber, 0);
    // The largest number is added first, so counting on from the last text would give 4 instead of
    // the expected 8.
    texts.Add()->SequenceNumber = 7;
    texts.Add()->SequenceNumber = 3;
    const TCacheUDLTextDefinition t = NewUDLTextRecord(texts);
    EXPECT_EQ(t.SequenceNumber, 8);
    EXPECT_EQ(t.Name, QByteArray("DefName"));
    EXPECT_EQ(t.TextType, 0);
    EXPECT_TRUE(t.Lines.isEmpty());
    EXPECT_EQ(UDLNumber(""), 0);
    // Text that is not a number counts as 0, and blanks around a number are ignored.
    EXPECT_EQ(UDLNumber("x1"), 0);
    EXPECT_EQ(UDLNumber(" 12 "), 12);
}

TEST(Pickers, CompileAfterAndImportLists)
{
    // The blank after the comma is trimmed, so B is recognised as used and only C is left to
    // offer.
    const TPickerLists after = CompileAfterLists("A, B", {"A", "B", "C"});
    EXPECT_EQ(after.Offered, QList<QByteArray>{"C"});
    EXPECT_EQ(after.Used, (QList<QByteArray>{"A", "B"}));
    // Offers packages, the part before the last dot: A.B.C gives A.B, the two User classes give
    // User once, and Plain has no package to give.
    const TPickerLists import = ImportLists("", {"User.Person", "User.Address", "Plain", "A.B.C"});
    EXPECT_EQ(import.Offered, (QList<QByteArray>{"User", "A.B"}));
    EXPECT_TRUE(import.Used.isEmpty());
}

TEST(Pickers, SuperclassesNotLoadedStayAndHandChecksSurviveTheFilter)
{
    const QList<QByteArray> loaded{"%Library.Persistent", "Demo.Person", "Demo.Company", "%Library.Populate"};
    // The first name matches a loaded class in spite of its case; the second matches none and
    // still has to be kept.
    TSuperclassPicker picker(loaded, "%library.persistent,Missing");
    EXPECT_TRUE(picker.Checked("%Library.Persistent"));
    // A superclass that was found is written as the loaded list spells it, not as it was typed.
    EXPECT_EQ(picker.Result(), QByteArray("%Library.Persistent,Missing"));

    // The filter ignores case and finds its text inside the name, as POP does in %Library.Populate
    // below.
    EXPECT_EQ(picker.Shown("demo"), (QList<QByteArray>{"Demo.Person", "Demo.Company"}));
    picker.SetChecked("Demo.Company", true);
    EXPECT_EQ(picker.Shown("POP"), QList<QByteArray>{"%Library.Populate"});
    // Demo.Company is filtered out at this moment, so its check has to be held by the picker and
    // not by the visible rows.
    picker.SetChecked("%Library.Populate", true);
    EXPECT_TRUE(picker.Checked("Demo.Company")) << "a check set by hand is kept across filtering";
    EXPECT_EQ(picker.Shown(""), loaded);
    // The first superclass stays first; new ones follow in list order.
    EXPECT_EQ(picker.Result(), QByteArray("%Library.Persistent,Missing,Demo.Company,%Library.Populate"));
    // Unchecking takes the name out of the result, and the next one, Missing, moves up to first
    // place.
    picker.SetChecked("%Library.Persistent", false);
    picker.SetChecked("Nowhere", true); // not a loaded class: nothing to check
    EXPECT_EQ(picker.Result(), QByteArray("Missing,Demo.Company,%Library.Populate"));
}

TEST(Pickers, SuperclassesFindTheirLoadedClassByTheQualifiedName)
{
    // Completes a short system name, so %Persistent becomes %Library.Persistent. A name with a dot
    // or without the percent sign is returned as it is.
    const auto qualify = [](const QByteArray &n) {
        return n.startsWith('%') && !n.contains('.') ? "%Library." + n.mid(1) : n;
    };
    // The superclass is given in its short form, which equals no loaded name until qualify has
    // completed it.
    TSuperclassPicker picker({"%Library.Persistent", "Demo.Mixin"}, "%Persistent", qualify);
    EXPECT_TRUE(picker.Checked("%Library.Persistent"));
    picker.SetChecked("Demo.Mixin", true);
    EXPECT_EQ(picker.Result(), QByteArray("%Library.Persistent,Demo.Mixin")) << "names as loaded";
}
