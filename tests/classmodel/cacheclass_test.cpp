/*
 * Checks the in-memory class model without a server: a class owns lists of its members, storages
 * and texts, which are added, found and deleted by name. The tests follow a class from its
 * defaults through filling, renaming, copying and clearing, and the answers of a server are played
 * by callbacks that count or record their calls. Ownership runs through most of them: a copy must
 * share nothing with its source, and members take their owner name from the class at the moment
 * they are added. The member functions that are alike for several kinds are covered by one typed
 * test, which reaches them through Member.
 */
#include "classmodel/cacheclass.h"
#include "membertraits.h"
#include "modelsamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

TEST(CacheClass, NewClassDefaults)
{
    TCacheClass c;
    // -1 means that no version is known yet; CopyFrom sets it back to this value too.
    EXPECT_EQ(c.CacheVersion, -1);
    EXPECT_FALSE(c.ServerVersion.Known());
    EXPECT_TRUE(c.ProcedureBlock);
    // The flag is on although no keyword is stored, so the default can be told from a setting
    // written in the class.
    EXPECT_TRUE(c.ProcedureBlockKeyword.isEmpty());
    EXPECT_EQ(c.OdbcType, "VARCHAR");
    EXPECT_EQ(c.ClientDataType, "VARCHAR");
    EXPECT_EQ(c.SqlCategory, "STRING");
    EXPECT_FALSE(c.Loaded || c.Modified() || c.Compiled || c.ExistsOnServer || c.HoldsForm);
    EXPECT_FALSE(c.Persistent || c.Serial || c.DataType || c.View);
    EXPECT_TRUE(c.Properties.IsEmpty() && c.Methods.IsEmpty() && c.Queries.IsEmpty() && c.Parameters.IsEmpty()
                && c.Indices.IsEmpty() && c.ForeignKeys.IsEmpty() && c.XDatas.IsEmpty() && c.Triggers.IsEmpty()
                && c.StreamItems.IsEmpty() && c.Projections.IsEmpty() && c.UDLTexts.IsEmpty() && c.Storages.IsEmpty());
    EXPECT_TRUE(c.DesignStream.isEmpty());
    EXPECT_FALSE(c.Undo.CanUndo());
    EXPECT_EQ(c.Undo.MaxCount(), 25);
    // The undo list points back to its class; a list copied along with a class would have the
    // wrong owner.
    EXPECT_EQ(c.Undo.Owner(), &c);
}

TEST(CacheClass, AddGivesEachKindItsDefaults)
{
    TCacheClass c;
    // Named before anything is added, since the Add calls copy the name into the member.
    c.SetName("Demo.Person");
    const TCacheProperty *p = c.AddProperty("Age");
    EXPECT_EQ(p->Collection, pcNone);
    EXPECT_EQ(p->TypeKind, stNone);
    EXPECT_EQ(p->ClassName, "Demo.Person");
    EXPECT_TRUE(p->Parameters.isEmpty() && p->UDLTexts.IsEmpty());
    const TCacheMethod *m = c.AddMethod("Run");
    EXPECT_EQ(m->CodeMode, "code");
    EXPECT_TRUE(m->Code.isEmpty());
    // The type is made from the name, "Java" giving "%Projection.Java", and the owner name stays
    // empty, unlike for a property.
    const TCacheProjection *j = c.AddProjection("Java");
    EXPECT_EQ(j->Type, "%Projection.Java");
    EXPECT_TRUE(j->ClassName.isEmpty());
    const TStorageDefinition *s = c.AddStorage("Default");
    EXPECT_EQ(s->Name, "Default");
    // A static factory that returns an owning pointer: the text is freed with it unless it is
    // moved into a list.
    const std::unique_ptr<TCacheUDLTextDefinition> u = TCacheClass::NewUDLText("Note");
    EXPECT_EQ(u->Name, "Note");
    EXPECT_EQ(u->TextType, 0);
    EXPECT_TRUE(u->Lines.isEmpty());
    EXPECT_TRUE(c.UDLTexts.IsEmpty()); // belongs to nobody until added
}

// One test body for nine member kinds. Member maps a kind to its Add, Get, IndexOf, Delete and
// List functions, so a new kind needs a mapping and an entry in the type list.
template <class T>
class MemberByName : public ::testing::Test
{};
using AllMemberKinds = ::testing::Types<TCacheProperty, TCacheMethod, TCacheQuery, TCacheParameter, TCacheIndex,
                                        TForeignKey, TCacheTrigger, TCacheXData, TCacheProjection>;
TYPED_TEST_SUITE(MemberByName, AllMemberKinds);

TYPED_TEST(MemberByName, AddFindGetDelete)
{
    using M = Member<TypeParam>;
    TCacheClass c;
    c.SetName("Demo.Owner");
    // The pointers are kept for comparison by identity: adding or deleting other members must not
    // move an existing one.
    TypeParam *firstA = M::Add(c, "A");
    TypeParam *b = M::Add(c, "B");
    TypeParam *secondA = M::Add(c, "A"); // Add does not test for duplicates

    EXPECT_EQ(M::List(c).Count(), 3);
    // Not all kinds record their owner; OwnerNamed tells which do.
    EXPECT_EQ(firstA->ClassName, M::OwnerNamed ? QByteArray("Demo.Owner") : QByteArray());
    EXPECT_EQ(M::IndexOf(c, "A"), 0);
    EXPECT_EQ(M::IndexOf(c, "B"), 1);
    EXPECT_EQ(M::IndexOf(c, "a"), -1); // case-sensitive
    EXPECT_EQ(M::IndexOf(c, "A "), -1);
    EXPECT_EQ(M::Get(c, "B"), b);
    EXPECT_EQ(M::Get(c, "B"), M::List(c).Items(M::IndexOf(c, "B")));
    EXPECT_EQ(M::Get(c, "A"), firstA);
    EXPECT_EQ(M::Get(c, "missing"), nullptr);

    M::Delete(c, "A"); // the first of that name goes
    EXPECT_EQ(M::List(c).Count(), 2);
    // The second "A" moves up and is now the one found by name, still at its old address.
    EXPECT_EQ(M::Get(c, "A"), secondA);
    // Deleting an unknown name changes nothing and is no error.
    M::Delete(c, "missing");
    EXPECT_EQ(M::List(c).Count(), 2);
    M::Delete(c, "A");
    M::Delete(c, "B");
    EXPECT_TRUE(M::List(c).IsEmpty());
}

TEST(CacheClass, UDLTextsByName)
{
    TCacheClass c;
    // The list takes over the text from the unique pointer.
    c.UDLTexts.Add(TCacheClass::NewUDLText("First"));
    c.UDLTexts.Add(TCacheClass::NewUDLText("Second"));
    EXPECT_EQ(c.IndexOfUDLText("Second"), 1);
    EXPECT_EQ(c.GetUDLText("First"), c.UDLTexts.Items(0));
    c.DeleteUDLText("First");
    // Positions are not stable: with "First" gone, "Second" moves from 1 to 0, so an index must
    // not be kept across a deletion.
    EXPECT_EQ(c.IndexOfUDLText("Second"), 0);
    EXPECT_EQ(c.GetUDLText("First"), nullptr);
}

// The names are compared whole and with case: "%string" and the long form "%Library.String" both
// fall to stOther, while an empty type has a kind of its own.
TEST(CacheClass, ReturnTypeKindTable)
{
    const struct
    {
        const char *type;
        int kind;
    } cases[] = {
        {"", stNone},
        {"%Integer", stInteger},
        {"%Boolean", stBoolean},
        {"%String", stString},
        {"%CacheString", stString},
        {"%Date", stDate},
        {"%Time", stTime},
        {"%Library.String", stOther},
        {"%string", stOther},
        {"Demo.Person", stOther},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCacheClass::ReturnTypeKind(c.type), c.kind) << c.type;
}

TEST(CacheClass, CollectionTable)
{
    const struct
    {
        const char *text;
        int index;
    } cases[] = {
        {"array", pcArray},
        {"binarystream", pcBinaryStream},
        {"characterstream", pcCharacterStream},
        {"list", pcList},
        {"", pcNone},
        {"List", pcNone},
        {"lists", pcNone},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CollectionIndex(c.text), c.index) << c.text;
        // pcNone is left out of the way back, because several texts lead to it and it has no name
        // itself.
        if (c.index != pcNone) {
            EXPECT_EQ(CollectionName(c.index), c.text);
        }
    }
    EXPECT_EQ(CollectionName(pcNone), QByteArray());
    // An index outside the table gives an empty name instead of reading past the end.
    EXPECT_EQ(CollectionName(9), QByteArray());
}

TEST(CacheClass, ClassTypeFlags)
{
    struct Case
    {
        const char *name;
        const char *classType;
        bool persistent, serial, dataType, view;
    };
    // The class type decides when there is one, compared with case. Only an empty type lets the
    // name decide: %Library.SerialObject alone is serial, but with the type "persistent" it is
    // persistent and not serial.
    const Case cases[] = {
        {"Demo.A", "persistent", true, false, false, false},
        {"Demo.A", "serial", false, true, false, false},
        {"Demo.A", "datatype", false, false, true, false},
        {"Demo.A", "view", false, false, false, true},
        {"Demo.A", "Persistent", false, false, false, false},
        {"Demo.A", "", false, false, false, false},
        {"%Library.Persistent", "", true, false, false, false},
        {"%Library.SerialObject", "", false, true, false, false},
        {"%Library.SerialObject", "persistent", true, false, false, false},
    };
    for (const Case &k : cases) {
        TCacheClass c;
        c.SetName(k.name);
        c.ClassType = k.classType;
        // All four start as true, so a flag that the update merely leaves alone shows up as an
        // error.
        c.Persistent = c.Serial = c.DataType = c.View = true; // stale flags from a former load
        c.UpdateClassTypeFlags();
        EXPECT_EQ(c.Persistent, k.persistent) << k.name << " " << k.classType;
        EXPECT_EQ(c.Serial, k.serial) << k.name << " " << k.classType;
        EXPECT_EQ(c.DataType, k.dataType) << k.name << " " << k.classType;
        EXPECT_EQ(c.View, k.view) << k.name << " " << k.classType;
    }
}

// A class known only by name can fetch a single method on demand; once loaded, its list is
// complete and a missing method is simply missing.
TEST(CacheClass, GetMethodAsksTheLoaderOnlyWhileNotLoaded)
{
    struct Case
    {
        bool loaded;
        bool hasLoader;
        bool serverHasIt;
        bool expectFound;
        int expectCalls;
    };
    // One call is expected in the first two rows, where the class is not loaded and has a loader;
    // the second finds nothing. The third row is loaded and the fourth has no loader, so neither
    // asks, even though the server would have the method.
    const Case cases[] = {
        {false, true, true, true, 1},
        {false, true, false, false, 1},
        {true, true, true, false, 0},
        {false, false, true, false, 0},
    };
    for (const Case &k : cases) {
        TCacheClass c;
        c.SetName("Demo.Lazy");
        c.Loaded = k.loaded;
        int calls = 0;
        if (k.hasLoader) {
            c.MethodLoader = [&](TCacheClass &cls, const QByteArray &name) {
                ++calls;
                EXPECT_EQ(&cls, &c);
                if (!k.serverHasIt)
                    return false;
                // The loader adds the method to the class itself and reports success; GetMethod
                // then returns what is in the list.
                cls.AddMethod(name)->Code = {" q 42"};
                return true;
            };
        }
        TCacheMethod *m = c.GetMethod("Answer");
        EXPECT_EQ(m != nullptr, k.expectFound) << k.loaded << k.hasLoader << k.serverHasIt;
        EXPECT_EQ(calls, k.expectCalls);
        if (m) {
            EXPECT_EQ(m->Code, TByteLines{" q 42"});
        }
        // A method already present is never fetched.
        c.AddMethod("Local");
        // Set back so that the count covers the lookup of "Local" alone. In the rows that are not
        // loaded a needless call would show here.
        calls = 0;
        EXPECT_NE(c.GetMethod("Local"), nullptr);
        EXPECT_EQ(calls, 0);
    }
}

TEST(CacheClass, SetNameRenamesEveryStorage)
{
    TCacheClass c;
    // The storages are added while the class has no name, so the owner name they hold later can
    // only come from SetName.
    c.AddStorage("Default");
    c.AddStorage("Other");
    c.SetName("Demo.Renamed");
    EXPECT_EQ(c.Name, "Demo.Renamed");
    for (const TStorageDefinition &s : c.Storages)
        EXPECT_EQ(s.ClassName, "Demo.Renamed");
}

// A class with every kind of member, storage and design data.
void FillClass(TCacheClass &c, const QByteArray &name)
{
    c.SetName(name);
    AssignClassHeader(samples::Header("src"), c);
    c.ServerName = name;
    c.HoldsForm = true;
    c.CacheVersion = 5;
    c.ServerVersion = {5, 2};
    c.Properties.Add(samples::Property("Prop", name));
    c.Methods.Add(samples::Method("Meth", name));
    c.Queries.Add(samples::Query("Qry", name));
    c.Parameters.Add(samples::Parameter("PARAM", name));
    c.Indices.Add(samples::Index("Idx", name));
    c.ForeignKeys.Add(samples::ForeignKey("Fk", name));
    c.Triggers.Add(samples::Trigger("Trg", name));
    c.XDatas.Add(samples::XData("Xd", name));
    c.Projections.Add(samples::Projection("Proj", name));
    c.UDLTexts.Add(samples::UDLText("Udl", name, "cls"));
    samples::FillStorage(*c.AddStorage("Default"), "st");
    // Named a second time so that the storage carries the class name too, whatever FillStorage
    // left in it.
    c.SetName(name);
    c.DesignStream = "object Form1: TForm\r\nend\r\n";
    // The length is given because the data starts with a NUL byte, at which a plain literal would
    // end.
    c.AddStreamItem("TLVReport.R1", QByteArray("\x00\x01\x02", 3), 10, 16);
}

// Equal records, apart from the owner name, which must be the copy's.
template <class T>
void ExpectCopied(const TOwnedList<T> &copy, const TOwnedList<T> &source, const QByteArray &owner)
{
    // Guards the index access below, but ends just this helper; the calling test goes on with the
    // next list.
    ASSERT_EQ(copy.Count(), source.Count());
    for (int i = 0; i < copy.Count(); ++i) {
        EXPECT_EQ(copy[i].ClassName, owner);
        // A patched copy of the source record serves as the expected value, so == covers all the
        // fields it compares and nothing but the owner name is excused.
        T expected = source[i];
        expected.ClassName = owner;
        // Properties hold texts of their own, which carry the owner name as well and must be
        // renamed with them.
        if constexpr (std::is_same_v<T, TCacheProperty>)
            for (TCacheUDLTextDefinition &u : expected.UDLTexts)
                u.ClassName = owner;
        EXPECT_TRUE(copy[i] == expected) << copy[i].Name.constData();
    }
}

TEST(CacheClass, CopyFromLosesNothing)
{
    // On the heap, so that the source can be freed in the middle of the test.
    auto source = std::make_unique<TCacheClass>();
    FillClass(*source, "Demo.Source");
    TCacheClass copy;
    copy.SetName("Demo.Copy");

    copy.CopyFrom(*source);

    EXPECT_EQ(copy.Name, "Demo.Copy");
    // What ties the source to the server is not taken over: the server name is empty and the
    // version is back at -1, although the source had 5.
    EXPECT_TRUE(copy.ServerName.isEmpty());
    EXPECT_FALSE(copy.HoldsForm); // its design methods travel as ordinary methods
    EXPECT_EQ(copy.CacheVersion, -1);
    // Compares the header part alone, as the name and the lists have their own checks.
    EXPECT_TRUE(static_cast<const TCacheClassHeader &>(copy) == samples::Header("src"));
    ExpectCopied(copy.Properties, source->Properties, "Demo.Copy");
    ExpectCopied(copy.Methods, source->Methods, "Demo.Copy");
    ExpectCopied(copy.Queries, source->Queries, "Demo.Copy");
    ExpectCopied(copy.Parameters, source->Parameters, "Demo.Copy");
    ExpectCopied(copy.Indices, source->Indices, "Demo.Copy");
    ExpectCopied(copy.ForeignKeys, source->ForeignKeys, "Demo.Copy");
    ExpectCopied(copy.Triggers, source->Triggers, "Demo.Copy");
    ExpectCopied(copy.XDatas, source->XDatas, "Demo.Copy");
    ExpectCopied(copy.Projections, source->Projections, "Demo.Copy");
    ExpectCopied(copy.UDLTexts, source->UDLTexts, "Demo.Copy");
    ASSERT_EQ(copy.Storages.Count(), 1);
    EXPECT_EQ(copy.Storages[0]->ClassName, "Demo.Copy");
    // The owner name is made equal for the one comparison and put back afterwards, since it is the
    // one permitted difference.
    copy.Storages[0]->ClassName = source->Storages[0]->ClassName;
    EXPECT_TRUE(*copy.Storages[0] == *source->Storages[0]);
    copy.Storages[0]->ClassName = "Demo.Copy";
    EXPECT_EQ(copy.DesignStream, source->DesignStream);
    // The design stream is copied as a whole, but the stream items are not.
    EXPECT_TRUE(copy.StreamItems.IsEmpty());

    // The copy shares nothing: change and then free the source.
    source->Properties[0].Parameters.append("EXTRA=1");
    source->Properties[0].UDLTexts[0].Lines.clear();
    source->Storages[0]->GetSQLDefinition()->Maps.Clear();
    // After this a pointer still shared with the source would dangle; the nested storage maps
    // below are the deepest place where a shallow copy would show.
    source.reset();
    EXPECT_EQ(copy.Properties[0].Parameters.size(), 2);
    EXPECT_EQ(copy.Properties[0].UDLTexts[0].Lines.size(), 2);
    EXPECT_EQ(copy.Storages[0]->GetSQLDefinition()->Maps.Count(), 2);
    EXPECT_EQ(copy.Storages[0]->GetSQLDefinition()->Maps.GetItem(1)->Subscripts.GetItem(0)->GetStorageName(),
              "st-Storage");
}

TEST(CacheClass, ClearEmptiesEverythingButKeywords)
{
    TCacheClass c;
    FillClass(c, "Demo.Full");
    c.Loaded = true;
    // Gives Clear something to discard. The callback is set after this call, so the count of 1
    // belongs to Clear alone.
    c.Undo.Add(uaChanged, ckClass, &c);
    int changes = 0;
    c.Undo.UndoChanged = [&](TClassUndo *sender) {
        EXPECT_EQ(sender, &c.Undo);
        ++changes;
    };

    c.Clear();

    EXPECT_TRUE(c.Properties.IsEmpty() && c.Methods.IsEmpty() && c.Queries.IsEmpty() && c.Parameters.IsEmpty()
                && c.Indices.IsEmpty() && c.ForeignKeys.IsEmpty() && c.XDatas.IsEmpty() && c.Triggers.IsEmpty()
                && c.StreamItems.IsEmpty() && c.Projections.IsEmpty() && c.UDLTexts.IsEmpty() && c.Storages.IsEmpty());
    EXPECT_TRUE(c.DesignStream.isEmpty());
    EXPECT_FALSE(c.Undo.CanUndo());
    EXPECT_EQ(changes, 1);
    // Clearing the members does not turn the class back into one that is not loaded, so GetMethod
    // will not ask a loader afterwards.
    EXPECT_TRUE(c.Loaded);
    EXPECT_EQ(c.Name, "Demo.Full");
    EXPECT_EQ(c.Description, samples::Header("src").Description);
}

TEST(CacheClass, ProgressAndStreamItems)
{
    TCacheClass c;
    c.SetName("Demo.Form");
    c.DoProgress("nobody listens", 10); // without a receiver nothing happens

    QList<std::tuple<const void *, QString, int, QByteArray>> calls;
    c.OnProgress = [&](const void *sender, const QString &message, int progress, const QByteArray &className) {
        calls.append({sender, message, progress, className});
    };
    // The text is handed on unformatted: the receiver gets "%s" together with the class name and
    // can fill it in itself.
    c.DoProgress("Loading %s", 40);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0],
              std::make_tuple(static_cast<const void *>(&c), QString("Loading %s"), 40, QByteArray("Demo.Form")));

    QByteArray bytes("\x10\x00\x20", 3);
    // The result is the index of the new item, counted from 0.
    EXPECT_EQ(c.AddStreamItem("A", bytes, 1, 7), 0);
    // An item may be empty, with equal start and end positions.
    EXPECT_EQ(c.AddStreamItem("B", QByteArray(), 7, 7), 1);
    // The stored data must be independent of the caller's buffer, which is changed here.
    bytes[0] = 'x';
    EXPECT_EQ(c.StreamItems[0].Data, QByteArray("\x10\x00\x20", 3));
    EXPECT_EQ(c.StreamItems[0].EndPosition - c.StreamItems[0].StartPosition, 6);
    c.ClearStreamItems();
    EXPECT_TRUE(c.StreamItems.IsEmpty());
}

} // namespace

TEST(CacheClass, FormAnswersAreKeptWhileLoadedUntilForgotten)
{
    using Q = TCacheClass::TFormQuestion;
    TCacheClass cls;
    cls.SetName("Demo.Form");
    QByteArrayList asked;
    // An unset value stands for a server that gives no answer, which is not the same as the answer
    // "0".
    std::optional<QByteArray> reply = QByteArray("1");
    // Captures by reference, so a change of reply between two calls acts on the next question.
    const auto ask = [&](const QByteArray &expression) {
        asked << expression;
        return reply;
    };

    // Not loaded: nothing is kept, every reader asks.
    cls.Loaded = false;
    EXPECT_TRUE(cls.FormAnswer(Q::DesignedForm, ask));
    EXPECT_TRUE(cls.FormAnswer(Q::DesignedForm, ask));
    EXPECT_EQ(asked, QByteArrayList(2, "##class(%Library.TLProject).IsTolvanForm(\"Demo.Form\")"));

    // Loaded: each question once; a server without an answer is asked again.
    cls.Loaded = true;
    asked.clear();
    // The first of the two web form requests: without an answer the result is false, but nothing
    // is kept.
    reply = std::nullopt;
    EXPECT_FALSE(cls.FormAnswer(Q::WebForm, ask));
    reply = QByteArray("0");
    // The same question goes out again, and this time "0" is a real answer and is kept. The
    // following call has the reply "1" waiting and must not fetch it.
    EXPECT_FALSE(cls.FormAnswer(Q::WebForm, ask));
    reply = QByteArray("1");
    EXPECT_FALSE(cls.FormAnswer(Q::WebForm, ask)) << "the kept answer, not the server's new one";
    EXPECT_TRUE(cls.FormAnswer(Q::DesignedForm, ask));
    EXPECT_TRUE(cls.FormAnswer(Q::DesignedForm, ask));
    // Three requests for five calls: the web form twice, because the first had no answer, and the
    // designed form once. The two questions are kept apart.
    EXPECT_EQ(asked, (QByteArrayList{"##class(%Library.TLProject).IsWebForm(\"Demo.Form\")",
                                     "##class(%Library.TLProject).IsWebForm(\"Demo.Form\")",
                                     "##class(%Library.TLProject).IsTolvanForm(\"Demo.Form\")"}));

    // Forgotten (a load or a save): asked afresh.
    cls.ForgetFormAnswers();
    asked.clear();
    EXPECT_TRUE(cls.FormAnswer(Q::WebForm, ask));
    // The false kept above is gone, so the server's present "1" gets through with a single
    // request.
    EXPECT_EQ(asked.size(), 1);
}
