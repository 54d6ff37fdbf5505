// The class pages walk the member records' field tables: a record shown on its pages and applied to
// another member writes every field the pages have, and no other.

#include "classmodel/cacheclass.h"
#include "classmodel/recordfields.h"
#include "editors/classpages/pageapplier.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The two servers lie on either side of 4.2: Newer() is taken as true for the first and false for
// the second, so each round trip runs once with the newer fields written and once with them left
// alone.
const TPageVersions kServer52{5, {5, 2}};
const TPageVersions kServer41{4, {4, 1}};

// A record with every field of its table set: texts from the seed (with a dot, so that a type
// name is taken as qualified), numbers counted up from Base, flags to Flags.
template <class R>
R Filled(const QByteArray &name, const QByteArray &seed, int base, bool flags)
{
    R r;
    int number = base;
    // A field added to the table is filled here without a change to this test. Each text carries
    // its field's name, so with seed "s" a field X gets "s.X", and a value that lands in the wrong
    // text field shows up in the comparison.
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                // A three-valued field is set through its Text. An entry that holds std::monostate
                // has no member to write and is passed over; lists such as Parameters and Code are
                // set in Prepare instead.
                if constexpr (std::is_same_v<M, TThreeValued<R>>) {
                    r.*member.Text = seed + '.' + f.Name;
                } else if constexpr (!std::is_same_v<M, std::monostate>) {
                    using T = std::decay_t<decltype(r.*member)>;
                    // Numbers follow the table's order: base 2 gives 2, 3, 4 and base 100 gives
                    // 100, 101, 102, so source and target differ in every number field.
                    if constexpr (std::is_same_v<T, QByteArray>)
                        r.*member = seed + '.' + f.Name;
                    else if constexpr (std::is_same_v<T, bool>)
                        r.*member = flags;
                    else
                        r.*member = number++;
                }
            },
            f.Member);
    }
    // Set after the loop, because a seeded text from the table would otherwise replace the name
    // the caller asked for.
    r.Name = name;
    return r;
}

// One member kind: the source and target records, how the page set is shown and applied, and the
// fields the pages leave as they are: Kept on every server, Newer below 4.2 (both of the field
// table), and what Others keeps beyond the table.
template <class R, class V>
struct TKindCase
{
    const char *Kind;
    // Runs on both filled records before the target is put into its class, to set what the table
    // walk cannot, or to replace a filled value that the pages could not show.
    std::function<void(R &source, R &target)> Prepare;
    std::function<V(const R &, const TPageVersions &)> Show;
    // Takes a pointer to a member function of TPageApplier; std::function then passes the applier
    // as the object to call it on. The same holds for Add with the class.
    std::function<void(TPageApplier &, TCacheClass &, R &, const V &)> Apply;
    // Must return the record inside the class, not null, because the result is dereferenced and
    // written to at once.
    std::function<R *(TCacheClass &, const QByteArray &)> Add;
    QList<TFieldMember<R>> Kept = {};
    QList<TFieldMember<R>> Newer = {};
    std::function<void(R &expected, const R &target)> Others = [](R &, const R &) {};
};

// Puts the target's old values back into the expected record. Expected starts as a copy of the
// source, so a field named here must come through the apply unchanged, and a field not named must
// have been overwritten.
template <class R>
void Keep(R &expected, const R &target, const QList<TFieldMember<R>> &fields)
{
    for (const TFieldMember<R> &field : fields)
        CopyField(expected, target, field);
}

// Shows a source that belongs to no class, applies the values to a member of a class, and compares
// the whole record with one worked out from the source and the target's state before the apply.
template <class R, class V>
void CheckRoundTrip(const TKindCase<R, V> &k)
{
    for (const TPageVersions versions : {kServer52, kServer41}) {
        // Seeds, bases and flags are opposed so that a field the apply forgets still holds a
        // target value and fails the comparison. The names differ too: the apply has to rename
        // "Target" to "Source".
        R source = Filled<R>("Source", "s", 2, true);
        R target0 = Filled<R>("Target", "t", 100, false);
        k.Prepare(source, target0);
        TCacheClass c;
        c.SetName("Demo.Person");
        // The assignment yields the record that Add returned, so target refers to the class's own
        // member, while target0 stays behind as the copy from before the apply.
        R &target = *k.Add(c, target0.Name) = target0;
        TPageApplier applier(versions, {});
        k.Apply(applier, c, target, k.Show(source, versions));

        R expected = source;
        // The member stays in its class, so the class name is not taken from the source.
        expected.ClassName = target0.ClassName;
        Keep(expected, target0, k.Kept);
        if (!versions.Newer())
            Keep(expected, target0, k.Newer);
        // Comes last, so that it can build on the expected record as it stands, as the query case
        // does when it joins two parameter lists.
        k.Others(expected, target0);
        EXPECT_EQ(target, expected) << k.Kind << (versions.Newer() ? " on 4.2 and later" : " before 4.2");
    }
}

} // namespace

TEST(PageFields, EveryFieldThePagesHaveGoesFromOneMemberToAnother)
{
    using P = TCacheProperty;
    CheckRoundTrip<P, TPropertyPageValues>({
        .Kind = "property",
        .Prepare =
            [](P &s, P &t) {
                // The lists share no entry: afterwards "MAXLEN=50" must be there and "MINLEN=1"
                // gone, which shows that the list is replaced and not merged.
                s.Parameters = {"MAXLEN=50"};
                t.Parameters = {"MINLEN=1"};
                // Just the target has a UDL text, so an apply that dropped or cleared the texts
                // would be noticed.
                TCacheUDLTextDefinition udl;
                udl.Name = "udl";
                udl.Lines = {"text"};
                t.UDLTexts.Add(udl);
            },
        .Show = ShowPropertyValues,
        .Apply = &TPageApplier::ApplyProperty,
        .Add = &TCacheClass::AddProperty,
        .Kept = {&P::TypeKind, &P::HasRelationshipInfo, &P::ClientName},
        .Newer = {&P::SqlCollation, &P::SqlComputeOnChange, &P::NotInheritable, &P::ReadOnly, &P::Internal,
                  &P::SequenceNumber},
        .Others = [](P &e, const P &t) { e.UDLTexts = t.UDLTexts; },
    });
    using M = TCacheMethod;
    // Most of the method's fields in Newer are single keywords; a field moved between Kept and
    // Newer changes what is expected on 5.2 but not on 4.1.
    CheckRoundTrip<M, TMethodPageValues>({
        .Kind = "method",
        .Prepare =
            [](M &s, M &t) {
                s.Code = {"\tq 1"};
                t.Code = {" q 2"};
            },
        .Show = ShowMethodValues,
        .Apply = &TPageApplier::ApplyMethod,
        .Add = &TCacheClass::AddMethod,
        .Kept = {&M::HasReturnType, &M::ReturnTypeKind, &M::SqlProcListed, &M::ServerOnly, &M::SoapNameSpace},
        .Newer = {&M::Language, &M::SqlName, &M::GenerateAfter, &M::PlaceAfter, &M::ClientName, &M::PublicList,
                  &M::SequenceNumber, &M::SoapBindingStyle, &M::SoapBodyUse, &M::ProcedureBlock, &M::NotForProperty,
                  &M::NotInheritable, &M::WebMethod, &M::Abstract, &M::Internal},
        // The Code page shows and saves a tab as three blanks.
        .Others = [](M &e, const M &) { e.Code = {"   q 1"}; },
    });
    // Nothing is kept, so on both servers every compared field except the class name has to come
    // from the source. The lambda drops the versions, which ShowParameterValues does not take.
    CheckRoundTrip<TCacheParameter, TParameterPageValues>({
        .Kind = "parameter",
        .Prepare = [](TCacheParameter &, TCacheParameter &) {},
        .Show = [](const TCacheParameter &p, const TPageVersions &) { return ShowParameterValues(p); },
        .Apply = &TPageApplier::ApplyParameter,
        .Add = &TCacheClass::AddParameter,
    });
    using Q = TCacheQuery;
    CheckRoundTrip<Q, TQueryPageValues>({
        .Kind = "query",
        .Prepare =
            [](Q &s, Q &t) {
                // The target's own line stays and the source's two follow it, giving
                // SELECTMODE=ODBC, CONTAINID=1, ROWSPEC=Name:%String in that order. The fields
                // ContainId and RowSpec keep the target's values all the same.
                s.Parameters = {"CONTAINID=1", "ROWSPEC=Name:%String"};
                t.Parameters = {"SELECTMODE=ODBC"};
            },
        .Show = [](const Q &q, const TPageVersions &) { return ShowQueryValues(q); },
        .Apply = &TPageApplier::ApplyQuery,
        .Add = &TCacheClass::AddQuery,
        .Kept = {&Q::ContainId, &Q::RowSpec, &Q::Private, &Q::Final, &Q::NotInheritable, &Q::WebMethod},
        .Newer = {&Q::SqlName},
        // Only the CONTAINID and ROWSPEC lines are the pages'.
        .Others = [](Q &e, const Q &t) { e.Parameters = t.Parameters + e.Parameters; },
    });
    CheckRoundTrip<TCacheXData, TXDataPageValues>({
        .Kind = "XData",
        .Prepare =
            [](TCacheXData &s, TCacheXData &t) {
                // The boxes show "1" and "0" as words.
                s.Internal = "1";
                // The target holds the opposite of each, so one box has to go from "0" to "1" and
                // the other from "1" to "0".
                s.Deprecated = "0";
                t.Internal = "0";
                t.Deprecated = "1";
            },
        .Show = [](const TCacheXData &x, const TPageVersions &) { return ShowXDataValues(x); },
        .Apply = &TPageApplier::ApplyXData,
        .Add = &TCacheClass::AddXData,
    });
}

TEST(PageFields, TheClassPagesWriteTheKeywordsAndLeaveTheClassState)
{
    TCacheClass source;
    source.SetName("Demo.Person");
    // Values the pages show twice agree with each other: the class type, No Context.
    source.Super = "%Persistent";
    source.Description = "People";
    source.DataType = true;
    source.ClassType = "datatype";
    source.Language = "basic";
    source.NoContext = true;
    source.NoContextKeyword = "NoContext";

    using H = TCacheClassHeader;
    // Left alone on every server. A header field that is in neither list is expected to take the
    // source's value.
    const QList<TFieldMember<H>> kept = {
        &H::SqlCategory,           &H::Loaded,   &H::Compiled,      &H::ExistsOnServer, &H::ClassDefinitionError,
        &H::ModificationAuxiliary, &H::FullName, &H::PropertyClass, &H::TimeChanged,    &H::TimeCreated};
    const QList<TFieldMember<H>> newer = {&H::Language,  &H::ClientDataType, &H::SqlRoutinePrefix, &H::OdbcType,
                                          &H::ViewQuery, &H::Import,         &H::SoapBodyUse,      &H::SoapBindingStyle,
                                          &H::NoContext, &H::Dynamic,        &H::ProcedureBlock};
    for (const TPageVersions versions : {kServer52, kServer41}) {
        // The target differs from the source in every field the pages may leave.
        TCacheClass target;
        target.SetName("Demo.Person");
        // In neither list, so the apply must bring it to the source's value.
        target.Persistent = true;
        for (const TFieldMember<H> &field : kept + newer)
            std::visit(
                [&](auto member) {
                    using M = decltype(member);
                    if constexpr (std::is_same_v<M, TThreeValued<H>>) {
                        target.*member.Text = "target";
                    } else if constexpr (!std::is_same_v<M, std::monostate>) {
                        using T = std::decay_t<decltype(target.*member)>;
                        // Flags are turned against the source, not set to a fixed value: NoContext
                        // is true in the source, so it starts false here and must still be false
                        // after the apply on 4.1.
                        if constexpr (std::is_same_v<T, QByteArray>)
                            target.*member = "target";
                        else if constexpr (std::is_same_v<T, bool>)
                            target.*member = !(source.*member);
                    }
                },
                field);
        // Copies the header part alone, and before the apply, which changes target in place.
        const H target0 = target;
        TPageApplier(versions, {}).ApplyClass(target, ShowClassValues(source));

        H expected = source;
        Keep(expected, target0, kept);
        if (!versions.Newer())
            Keep(expected, target0, newer);
        // The cast limits the comparison to the header, the part that expected was built for.
        EXPECT_TRUE(static_cast<const H &>(target) == expected)
            << (versions.Newer() ? "on 4.2 and later" : "before 4.2");
    }
}
