#include "editors/classpages/pageapplier.h"

#include "workspace/classedits.h"

#include "classmodel/memberlists.h"
#include "classmodel/memberref.h"
#include "classmodel/recordfields.h"
#include "connection/classnames.h"
#include "connection/servernames.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"

#include <iterator>
#include <type_traits>

namespace {

int NumberOrZero(const QByteArray &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

[[noreturn]] void Refuse(const char *message) { throw ETolvanUserError(QString::fromUtf8(message)); }

// ---- Writing the fields: no checks, no undo.

// Which fields of a record its pages leave as they are or treat otherwise. A field named in none
// of the lists is shown and written back on every server.
template <class R>
struct TPageFields
{
    QList<TFieldMember<R>> Kept = {}; // not on the pages, or shown only
    QList<TFieldMember<R>> Own = {}; // shown in a form of their own and written by the kind's own code
    QList<TFieldMember<R>> Newer = {}; // shown and written on servers of 4.2 and later only
};

// Whether the pages write the field back: not one they keep or write themselves, not a 4.2 one on
// an older server, not a flag whose check item they lack.
template <class R>
bool Writes(const TPageFields<R> &page, const TRecordPageValues<R> &v, const TFieldMember<R> &member,
            const TPageVersions &versions)
{
    const auto *flag = std::get_if<bool R::*>(&member);
    return !page.Kept.contains(member) && !page.Own.contains(member)
        && (versions.Newer() || !page.Newer.contains(member)) && !(flag && v.Missing.contains(*flag));
}

using H = TCacheClassHeader;
const TPageFields<H> ClassPage{
    .Kept = {&H::SqlCategory, &H::Loaded, &H::Compiled, &H::ExistsOnServer, &H::ClassDefinitionError,
             &H::ModificationAuxiliary, &H::FullName, &H::PropertyClass, &H::TimeChanged, &H::TimeCreated},
    .Own = {&H::Serial, &H::Persistent, &H::View},
    .Newer = {&H::Language, &H::ClientDataType, &H::SqlRoutinePrefix, &H::OdbcType, &H::ViewQuery, &H::Import,
              &H::SoapBodyUse, &H::SoapBindingStyle, &H::NoContext, &H::Dynamic, &H::ProcedureBlock},
};

using P = TCacheProperty;
const TPageFields<P> PropertyPage{
    .Kept = {&P::TypeKind, &P::HasRelationshipInfo, &P::ClientName},
    .Own = {&P::SequenceNumber},
    .Newer = {&P::SqlCollation, &P::SqlComputeOnChange, &P::NotInheritable, &P::ReadOnly, &P::Internal},
};

using M = TCacheMethod;
const TPageFields<M> MethodPage{
    .Kept = {&M::HasReturnType, &M::ReturnTypeKind, &M::SqlProcListed, &M::ServerOnly, &M::SoapNameSpace},
    .Own = {&M::ClassMethod, &M::ClientMethod, &M::SequenceNumber},
    .Newer = {&M::Language, &M::SqlName, &M::GenerateAfter, &M::PlaceAfter, &M::ClientName, &M::PublicList,
              &M::SoapBindingStyle, &M::SoapBodyUse, &M::ProcedureBlock, &M::NotForProperty, &M::NotInheritable,
              &M::WebMethod, &M::Abstract, &M::Internal},
};

const TPageFields<TCacheParameter> ParameterPage{.Own = {&TCacheParameter::SequenceNumber}};

using Q = TCacheQuery;
const TPageFields<Q> QueryPage{
    .Kept = {&Q::ContainId, &Q::RowSpec, &Q::Private, &Q::Final, &Q::NotInheritable, &Q::WebMethod},
    .Newer = {&Q::SqlName},
};

const TPageFields<TCacheXData> XDataPage{.Own = {&TCacheXData::Internal, &TCacheXData::Deprecated}};

// The class's keywords: the page's record is taken whole, but for the fields the pages do not
// write, which keep the class's values.
void WriteHeader(TCacheClassHeader &to, const TClassPageValues &v, const TPageVersions &versions)
{
    TCacheClassHeader written = v.Fields;
    const auto keep = [&](const TFieldMember<H> &member) {
        if (!Writes(ClassPage, v, member, versions))
            CopyField(written, to, member);
    };
    for (const auto *fields : {&ClassPage.Kept, &ClassPage.Own, &ClassPage.Newer})
        for (const TFieldMember<H> &member : *fields)
            keep(member);
    for (bool H::*flag : v.Missing)
        keep(flag);
    to = written;
}

// The Basic page shows some keywords twice: as an item of the "Characteristics" list (the flag)
// and as a combo (the keyword as the class stores it: the word, "Not " and the word, or empty
// for not set). The one the user changed decides the other, so that whichever a user looks at
// is what is saved; when both changed, the combo wins.
struct TKeywordPair
{
    bool H::*Flag;
    QByteArray H::*Keyword;
    const char *Word;
    bool Default; // the flag's value when the class does not set the keyword
};
const TKeywordPair KeywordPairs[] = {
    {&H::Abstract, &H::AbstractKeyword, "Abstract", false},
    {&H::Final, &H::FinalKeyword, "Final", false},
    {&H::System, &H::SystemKeyword, "System", false},
    {&H::NoContext, &H::NoContextKeyword, "NoContext", false},
    {&H::ProcedureBlock, &H::ProcedureBlockKeyword, "ProcedureBlock", true},
};

// The class types in the order of the Storage page's radio items.
const char *const ClassTypeWords[] = {"", "serial", "persistent", "datatype", "view"};

// Brings the doubled values of the written header into one, by what changed from before. A pair
// whose list item the page lacks (older servers) is shown once only: nothing to match.
void MatchShownTwice(const TCacheClassHeader &before, TCacheClassHeader &after, const TClassPageValues &v,
                     const TPageVersions &versions)
{
    for (const TKeywordPair &pair : KeywordPairs) {
        if (!Writes<H>(ClassPage, v, TFieldMember<H>(pair.Flag), versions))
            continue;
        const QByteArray word(pair.Word);
        const QByteArray &keyword = after.*pair.Keyword;
        if (keyword != before.*pair.Keyword)
            after.*pair.Flag = keyword == word ? true : keyword == "Not " + word ? false : pair.Default;
        else if (after.*pair.Flag != before.*pair.Flag)
            after.*pair.Keyword = after.*pair.Flag == pair.Default ? QByteArray()
                : after.*pair.Flag                                 ? word
                                                                   : "Not " + word;
    }
}

// The class type is shown three times: the "Class Type:" combo, the Storage page's radio item
// and the "Datatype" item of the Characteristics list. The one changed decides all three.
void MatchClassType(const TCacheClassHeader &before, TCacheClassHeader &after, int shownIndex)
{
    const int beforeIndex = ClassTypeIndexOf(before);
    int index = shownIndex;
    if (after.ClassType != before.ClassType) {
        index = 0;
        for (int i = 0; i < int(std::size(ClassTypeWords)); ++i)
            if (after.ClassType == ClassTypeWords[i])
                index = i;
    } else if (shownIndex == beforeIndex && after.DataType != before.DataType) {
        index = after.DataType ? 3 : (beforeIndex == 3 ? 0 : beforeIndex);
    } else if (shownIndex == beforeIndex) {
        return; // nothing of the class type changed: the class keeps what it had
    }
    after.Serial = index == 1;
    after.Persistent = index == 2;
    after.DataType = index == 3;
    after.View = index == 4;
    if (index != beforeIndex || after.ClassType != before.ClassType)
        after.ClassType = ClassTypeWords[index];
}

// A member's fields, walking its record kind's table. The owner (ClassName) is the class's, never
// a page's; a field's second row (the saver's) is passed over.
template <class R>
void WriteFields(R &to, const TRecordPageValues<R> &v, const TPageFields<R> &page, const TPageVersions &versions)
{
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        if (!f.Again && qstrcmp(f.Name, "ClassName") != 0 && Writes(page, v, f.Member, versions))
            CopyField(to, v.Fields, f.Member);
    }
}

void Write(TCacheProperty &p, const TPropertyPageValues &v, const TPageVersions &versions)
{
    WriteFields(p, v, PropertyPage, versions);
    p.Parameters = v.Fields.Parameters;
    if (versions.Newer())
        p.SequenceNumber = NumberOrZero(v.SequenceNumber);
}

void Write(TCacheMethod &m, const TMethodPageValues &v, const TPageVersions &versions)
{
    WriteFields(m, v, MethodPage, versions);
    m.Code = MethodCodeLines(v.Fields.Code);
    if (v.ClassMethod == "ClassMethod")
        m.ClassMethod = true;
    else if (v.ClassMethod == "Method")
        m.ClassMethod = false;
    if (v.ClientMethod == "ClientMethod")
        m.ClientMethod = true;
    else if (v.ClientMethod.isEmpty())
        m.ClientMethod = false;
    if (versions.Newer())
        m.SequenceNumber = NumberOrZero(v.SequenceNumber);
}

void Write(TCacheParameter &p, const TParameterPageValues &v, const TPageVersions &versions)
{
    WriteFields(p, v, ParameterPage, versions);
    p.SequenceNumber = NumberOrZero(v.SequenceNumber);
}

void Write(TCacheQuery &q, const TQueryPageValues &v, const TPageVersions &versions)
{
    WriteFields(q, v, QueryPage, versions);
    SetParameterLineValue(q.Parameters, "CONTAINID", v.ContainId);
    SetParameterLineValue(q.Parameters, "ROWSPEC", v.RowSpec);
}

void Write(TCacheXData &x, const TXDataPageValues &v, const TPageVersions &versions)
{
    WriteFields(x, v, XDataPage, versions);
    if (const auto internal = FlagValue(v.Internal, "Internal"))
        x.Internal = *internal;
    if (const auto deprecated = FlagValue(v.Deprecated, "Deprecated"))
        x.Deprecated = *deprecated;
}

} // namespace

TPageApplier::TPageApplier(TPageVersions Versions, TApplyHooks Hooks) : FVersions(Versions), FHooks(std::move(Hooks)) {}

bool TPageApplier::IsValidClassName(const QByteArray &Name)
{
    return ::IsValidClassName(Name) && TextAfterLast(Name, '.').size() < 128;
}

void TPageApplier::CheckMemberRename(TCacheClass &Class, TClassNodeKind Kind, const QByteArray &OldName,
                                     const QByteArray &NewName) const
{
    if (NewName == OldName)
        return;
    const char *what = Kind == ckProperty ? "property"
        : Kind == ckMethod                ? "method"
        : Kind == ckParameter             ? "parameter"
        : Kind == ckQuery                 ? "query"
                                          : "XData";
    CheckMemberName(what, NewName);
    switch (Kind) {
    case ckProperty: {
        const bool taken =
            FHooks.PropertyNameTaken ? FHooks.PropertyNameTaken(Class, NewName) : Class.IndexOfProperty(NewName) >= 0;
        if (taken)
            Refuse("Property with the same name already exists!");
        break;
    }
    case ckMethod: {
        const bool taken =
            FHooks.MethodNameTaken ? FHooks.MethodNameTaken(Class, NewName) : Class.IndexOfMethod(NewName) >= 0;
        if (taken)
            Refuse("Method with the same name already exists!");
        break;
    }
    case ckParameter:
        if (Class.IndexOfParameter(NewName) >= 0)
            Refuse("Parameter with the same name already exists!");
        break;
    case ckQuery:
        if (Class.IndexOfQuery(NewName) >= 0)
            Refuse("Query with the same name already exists!");
        break;
    case ckXData:
        if (Class.IndexOfXData(NewName) >= 0)
            Refuse("XData with the same name already exists!");
        break;
    default:
        break;
    }
}

void TPageApplier::ApplyClass(TCacheClass &Class, const TClassPageValues &v)
{
    const QByteArray newName = FullClassName(v.Name, FVersions.Major);
    if (newName != Class.Name) {
        if (!IsValidClassName(newName))
            throw ETolvanUserError(
                QStringLiteral("\"%1\" is not valid Cache' class name").arg(QString::fromLatin1(newName)));
        if (FHooks.FindLoadedClass && FHooks.FindLoadedClass(newName))
            Refuse("Class with the same name is already exist!");
    }
    // One change: Undo gives back the keywords and the old name.
    ClassEdits::ChangeClass(Class, [&] {
        if (newName != Class.Name) {
            const QByteArray oldName = Class.Name;
            if (Class.IsForm() && FHooks.FormRenamed)
                FHooks.FormRenamed(Class, ckClass, oldName, newName);
            if (FHooks.RenameLoadedClass)
                FHooks.RenameLoadedClass(Class, newName);
            else
                Class.SetName(newName);
        }
        const TCacheClassHeader before = Class;
        WriteHeader(Class, v, FVersions);
        MatchShownTwice(before, Class, v, FVersions);
        MatchClassType(before, Class, v.ClassTypeIndex);

        int order = 0;
        for (const int index : v.TriggerOrder)
            if (index >= 0 && index < Class.Triggers.Count())
                Class.Triggers[index].Order = QByteArray::number(++order);
        for (TStorageDefinition &storage : Class.Storages)
            storage.ClassName = Class.Name;
    });
}

namespace {

// A rename of a member of a class holding a designed form: the designer follows.
void FollowFormRename(const TApplyHooks &hooks, TCacheClass &Class, TClassNodeKind kind, const QByteArray &oldName,
                      const QByteArray &newName)
{
    if ((kind == ckProperty || kind == ckMethod) && !oldName.isEmpty() && oldName != newName && Class.IsForm()
        && hooks.FormRenamed)
        hooks.FormRenamed(Class, kind, oldName, newName);
}

template <class T, class V>
void ApplyOwn(const TPageApplier &applier, const TApplyHooks &hooks, const TPageVersions &versions, TCacheClass &Class,
              T &member, const V &v)
{
    constexpr TClassNodeKind kind = V::Kind;
    if (!member.Name.isEmpty())
        applier.CheckMemberRename(Class, kind, member.Name, v.Fields.Name);
    FollowFormRename(hooks, Class, kind, member.Name, v.Fields.Name);
    if (kind == ckXData) // an XData block has no undo entry, yet the class is modified
        ClassEdits::ChangeUnrecorded(Class, &member, [&] { Write(member, v, versions); });
    else
        ClassEdits::ChangeMember(Class, &member, [&] { Write(member, v, versions); });
}

} // namespace

void TPageApplier::ApplyProperty(TCacheClass &Class, TCacheProperty &Property, const TPropertyPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Property, Values);
}

void TPageApplier::ApplyMethod(TCacheClass &Class, TCacheMethod &Method, const TMethodPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Method, Values);
}

void TPageApplier::ApplyParameter(TCacheClass &Class, TCacheParameter &Parameter, const TParameterPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Parameter, Values);
}

void TPageApplier::ApplyQuery(TCacheClass &Class, TCacheQuery &Query, const TQueryPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Query, Values);
}

void TPageApplier::ApplyXData(TCacheClass &Class, TCacheXData &XData, const TXDataPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, XData, Values);
}

template <class V>
void TPageApplier::ApplyMember(TPageTarget &Target, const V &Values)
{
    constexpr TClassNodeKind kind = V::Kind;
    using Record = typename V::Record;
    Record *member = MemberAs<Record>(Target.Member);
    if (!Target.Class || !member || Target.Kind != kind)
        return;
    TCacheClass &cls = *Target.Class;
    if (!Target.Inherited) {
        ApplyOwn(*this, FHooks, FVersions, cls, *member, Values);
        return;
    }
    // An override: the class must not already have an own member of the page's name, and a
    // renamed one follows the kind's rule; both before the own copy is added.
    const QByteArray &inheritedName = member->Name;
    const QByteArray &name = Values.Fields.Name;
    CheckMemberRename(cls, kind, inheritedName, name);
    if (name == inheritedName && MemberListOf<Record>(cls).IndexOfName(name) >= 0)
        throw ETolvanUserError(
            QStringLiteral("The class already has its own member '%1'.").arg(QString::fromLatin1(name)));
    // Undone as one addition, which takes the override away again.
    Target.Member = ClassEdits::OverrideMember(
        cls, Target.Member, [&](const TMemberRef &own) { Write(*MemberAs<Record>(own), Values, FVersions); });
    Target.Inherited = false;
}

template void TPageApplier::ApplyMember(TPageTarget &, const TPropertyPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TMethodPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TParameterPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TQueryPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TXDataPageValues &);
