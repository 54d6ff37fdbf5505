#include "editors/classpages/pageapplier.h"

#include "connection/helpers.h"
#include "connection/servernames.h"
#include "connection/tolvanerror.h"

#include <type_traits>

namespace {

int NumberOrZero(const QByteArray &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void SetIfPresent(bool &field, const std::optional<bool> &value)
{
    if (value)
        field = *value;
}

[[noreturn]] void Refuse(const char *message) { throw ETolvanUserError(QString::fromUtf8(message)); }

template <class V>
constexpr TClassNodeKind KindOf();
template <>
constexpr TClassNodeKind KindOf<TPropertyPageValues>()
{
    return ckProperty;
}
template <>
constexpr TClassNodeKind KindOf<TMethodPageValues>()
{
    return ckMethod;
}
template <>
constexpr TClassNodeKind KindOf<TParameterPageValues>()
{
    return ckParameter;
}
template <>
constexpr TClassNodeKind KindOf<TQueryPageValues>()
{
    return ckQuery;
}
template <>
constexpr TClassNodeKind KindOf<TXDataPageValues>()
{
    return ckXData;
}

// ---- Writing the fields: no checks, no undo.

void WriteProperty(TCacheProperty &p, const TPropertyPageValues &v, const TPageVersions &versions)
{
    p.Name = v.Name;
    p.Type = v.Type;
    p.Collection = v.Collection;
    p.InitialExpression = v.InitialExpression;
    p.Description = v.Description;
    p.RelationshipCardinalityText = v.RelationshipCardinalityText;
    p.RelationshipInverseText = v.RelationshipInverseText;
    p.RelationshipPropertyText = v.RelationshipPropertyText;
    p.Private = v.Private;
    p.Calculated = v.Calculated;
    p.Required = v.Required;
    p.Final = v.Final;
    p.MultiDimensional = v.MultiDimensional;
    p.Transient = v.Transient;
    p.SqlFieldName = v.SqlFieldName;
    p.SqlColumnNumber = v.SqlColumnNumber;
    p.SqlListType = v.SqlListType;
    p.SqlListDelimiter = v.SqlListDelimiter;
    p.SqlComputed = v.SqlComputed;
    p.SqlComputeCode = v.SqlComputeCode;
    p.Relationship = v.Relationship;
    p.Cardinality = v.Cardinality;
    p.Inverse = v.Inverse;
    p.Parameters = v.Parameters;
    if (versions.Newer()) {
        p.SqlCollation = v.SqlCollation;
        p.SqlComputeOnChange = v.SqlComputeOnChange;
        SetIfPresent(p.NotInheritable, v.NotInheritable);
        SetIfPresent(p.ReadOnly, v.ReadOnly);
        SetIfPresent(p.Internal, v.Internal);
        p.SequenceNumber = NumberOrZero(v.SequenceNumber);
    }
}

void WriteMethod(TCacheMethod &m, const TMethodPageValues &v, const TPageVersions &versions)
{
    m.Name = v.Name;
    m.ReturnType = v.ReturnType;
    m.Description = v.Description;
    m.FormalSpec = v.FormalSpec;
    m.CodeMode = v.CodeMode;
    m.Code = v.Code;
    m.Private = v.Private;
    m.Final = v.Final;
    if (v.ClassMethod == "ClassMethod")
        m.ClassMethod = true;
    else if (v.ClassMethod == "Method")
        m.ClassMethod = false;
    if (v.ClientMethod == "ClientMethod")
        m.ClientMethod = true;
    else if (v.ClientMethod.isEmpty())
        m.ClientMethod = false;
    m.SqlProc = v.SqlProc;
    if (versions.Newer()) {
        m.Language = v.Language;
        m.SqlName = v.SqlName;
        m.GenerateAfter = v.GenerateAfter;
        m.PlaceAfter = v.PlaceAfter;
        m.ClientName = v.ClientName;
        m.PublicList = v.PublicList;
        m.SequenceNumber = NumberOrZero(v.SequenceNumber);
        m.SoapBindingStyle = v.SoapBindingStyle;
        m.SoapBodyUse = v.SoapBodyUse;
        SetIfPresent(m.NotForProperty, v.NotForProperty);
        SetIfPresent(m.NotInheritable, v.NotInheritable);
        SetIfPresent(m.WebMethod, v.WebMethod);
        SetIfPresent(m.Abstract, v.Abstract);
        m.ProcedureBlock = v.ProcedureBlock;
        SetIfPresent(m.Internal, v.Internal);
    }
}

void WriteParameter(TCacheParameter &p, const TParameterPageValues &v, const TPageVersions &)
{
    p.Name = v.Name;
    p.Final = v.Final;
    p.Default = v.Default;
    p.Description = v.Description;
    p.Constraint = v.Constraint;
    p.Flags = v.Flags;
    p.Type = v.Type;
    p.SequenceNumber = NumberOrZero(v.SequenceNumber);
}

void WriteQuery(TCacheQuery &q, const TQueryPageValues &v, const TPageVersions &versions)
{
    q.Name = v.Name;
    q.FormalSpec = v.FormalSpec;
    q.Type = v.Type;
    SetParameterLineValue(q.Parameters, "CONTAINID", v.ContainId);
    SetParameterLineValue(q.Parameters, "ROWSPEC", v.RowSpec);
    q.Description = v.Description;
    q.SqlView = v.SqlView;
    q.SqlViewName = v.SqlViewName;
    q.SqlProc = v.SqlProc;
    q.SqlQuery = v.SqlQuery;
    if (versions.Newer())
        q.SqlName = v.SqlName;
}

void WriteXData(TCacheXData &x, const TXDataPageValues &v, const TPageVersions &)
{
    x.Name = v.Name;
    x.Description = v.Description;
    x.MimeType = v.MimeType;
    x.XMLNamespace = v.XMLNamespace;
    x.SchemaSpec = v.SchemaSpec;
    if (const auto internal = FlagValue(v.Internal, "Internal"))
        x.Internal = *internal;
    if (const auto deprecated = FlagValue(v.Deprecated, "Deprecated"))
        x.Deprecated = *deprecated;
    x.Data = v.Data;
}

void Write(void *member, const TPropertyPageValues &v, const TPageVersions &ver)
{
    WriteProperty(*static_cast<TCacheProperty *>(member), v, ver);
}
void Write(void *member, const TMethodPageValues &v, const TPageVersions &ver)
{
    WriteMethod(*static_cast<TCacheMethod *>(member), v, ver);
}
void Write(void *member, const TParameterPageValues &v, const TPageVersions &ver)
{
    WriteParameter(*static_cast<TCacheParameter *>(member), v, ver);
}
void Write(void *member, const TQueryPageValues &v, const TPageVersions &ver)
{
    WriteQuery(*static_cast<TCacheQuery *>(member), v, ver);
}
void Write(void *member, const TXDataPageValues &v, const TPageVersions &ver)
{
    WriteXData(*static_cast<TCacheXData *>(member), v, ver);
}

} // namespace

void *AddOwnMember(TCacheClass &Class, TClassNodeKind Kind, const QByteArray &Name)
{
    return Class.AddMember(Kind, Name);
}

namespace {

template <class T>
void RemoveRecord(TOwnedList<T> &list, void *member)
{
    const int i = list.IndexOf(static_cast<T *>(member));
    if (i >= 0)
        list.Delete(i);
}

} // namespace

void RemoveOwnMember(TCacheClass &Class, TClassNodeKind Kind, void *Member)
{
    switch (Kind) {
    case ckProperty:
        RemoveRecord(Class.Properties, Member);
        break;
    case ckMethod:
        RemoveRecord(Class.Methods, Member);
        break;
    case ckParameter:
        RemoveRecord(Class.Parameters, Member);
        break;
    case ckQuery:
        RemoveRecord(Class.Queries, Member);
        break;
    case ckXData:
        RemoveRecord(Class.XDatas, Member);
        break;
    default:
        break;
    }
}

QByteArray MemberName(TClassNodeKind Kind, const void *Member)
{
    if (!Member)
        return {};
    switch (Kind) {
    case ckProperty:
        return static_cast<const TCacheProperty *>(Member)->Name;
    case ckMethod:
        return static_cast<const TCacheMethod *>(Member)->Name;
    case ckParameter:
        return static_cast<const TCacheParameter *>(Member)->Name;
    case ckQuery:
        return static_cast<const TCacheQuery *>(Member)->Name;
    case ckXData:
        return static_cast<const TCacheXData *>(Member)->Name;
    default:
        return {};
    }
}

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
        const QByteArray oldName = Class.Name;
        if (Class.IsForm() && FHooks.FormRenamed)
            FHooks.FormRenamed(Class, ckClass, oldName, newName);
        if (FHooks.RenameLoadedClass)
            FHooks.RenameLoadedClass(Class, newName);
        else
            Class.SetName(newName);
    }
    Class.Undo.Add(uaChanged, ckClass, &Class);

    Class.Super = v.Super;
    Class.IncludeCode = v.IncludeCode;
    Class.IncludeGenerator = v.IncludeGenerator;
    Class.CompileAfter = v.CompileAfter;
    Class.Description = v.Description;
    Class.ProcedureBlockKeyword = v.ProcedureBlockKeyword;
    Class.SystemKeyword = v.SystemKeyword;
    Class.FinalKeyword = v.FinalKeyword;
    Class.ClassType = v.ClassType;
    Class.AbstractKeyword = v.AbstractKeyword;
    Class.NoContextKeyword = v.NoContextKeyword;
    Class.SqlTableName = v.SqlTableName;
    Class.DdlAllowed = v.DdlAllowed;
    Class.SqlRowIdName = v.SqlRowIdName;
    Class.SqlRowIdPrivate = v.SqlRowIdPrivate;
    Class.Owner = v.Owner;
    if (FVersions.Newer()) {
        Class.Language = v.Language;
        Class.ClientDataType = v.ClientDataType;
        Class.SqlRoutinePrefix = v.SqlRoutinePrefix;
        Class.OdbcType = v.OdbcType;
        Class.ViewQuery = v.ViewQuery;
        Class.Import = v.Import;
        Class.SoapBodyUse = v.SoapBodyUse;
        Class.SoapBindingStyle = v.SoapBindingStyle;
    }
    // The radio group first, then the check list: the "Datatype" check decides DataType.
    Class.Serial = v.ClassTypeIndex == 1;
    Class.Persistent = v.ClassTypeIndex == 2;
    Class.DataType = v.ClassTypeIndex == 3;
    Class.View = v.ClassTypeIndex == 4;
    Class.Abstract = v.Abstract;
    Class.DataType = v.DataType;
    Class.Final = v.Final;
    Class.System = v.System;
    Class.Hidden = v.Hidden;
    if (FVersions.Newer()) {
        SetIfPresent(Class.NoContext, v.NoContext);
        SetIfPresent(Class.Dynamic, v.Dynamic);
        SetIfPresent(Class.ProcedureBlock, v.ProcedureBlock);
    }

    int order = 0;
    for (const int index : v.TriggerOrder)
        if (index >= 0 && index < Class.Triggers.Count())
            Class.Triggers[index].Order = QByteArray::number(++order);
    for (TStorageDefinition &storage : Class.Storages)
        storage.ClassName = Class.Name;
    Class.StorageStrategy = v.StorageStrategy;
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
              T &member, const V &v, bool undo)
{
    constexpr TClassNodeKind kind = KindOf<V>();
    if (!member.Name.isEmpty())
        applier.CheckMemberRename(Class, kind, member.Name, v.Name);
    FollowFormRename(hooks, Class, kind, member.Name, v.Name);
    if (undo)
        Class.Undo.Add(uaChanged, kind, &member);
    Write(&member, v, versions);
}

} // namespace

void TPageApplier::ApplyProperty(TCacheClass &Class, TCacheProperty &Property, const TPropertyPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Property, Values, true);
}

void TPageApplier::ApplyMethod(TCacheClass &Class, TCacheMethod &Method, const TMethodPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Method, Values, true);
}

void TPageApplier::ApplyParameter(TCacheClass &Class, TCacheParameter &Parameter, const TParameterPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Parameter, Values, true);
}

void TPageApplier::ApplyQuery(TCacheClass &Class, TCacheQuery &Query, const TQueryPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, Query, Values, true);
}

void TPageApplier::ApplyXData(TCacheClass &Class, TCacheXData &XData, const TXDataPageValues &Values)
{
    ApplyOwn(*this, FHooks, FVersions, Class, XData, Values, false);
}

template <class V>
void TPageApplier::ApplyMember(TPageTarget &Target, const V &Values)
{
    constexpr TClassNodeKind kind = KindOf<V>();
    if (!Target.Class || !Target.Member || Target.Kind != kind)
        return;
    TCacheClass &cls = *Target.Class;
    if (!Target.Inherited) {
        if constexpr (kind == ckProperty)
            ApplyProperty(cls, *static_cast<TCacheProperty *>(Target.Member), Values);
        else if constexpr (kind == ckMethod)
            ApplyMethod(cls, *static_cast<TCacheMethod *>(Target.Member), Values);
        else if constexpr (kind == ckParameter)
            ApplyParameter(cls, *static_cast<TCacheParameter *>(Target.Member), Values);
        else if constexpr (kind == ckQuery)
            ApplyQuery(cls, *static_cast<TCacheQuery *>(Target.Member), Values);
        else
            ApplyXData(cls, *static_cast<TCacheXData *>(Target.Member), Values);
        return;
    }
    // An override: the class must not already have an own member of the page's name, and a
    // renamed one follows the kind's rule; both before the own copy is added.
    const QByteArray inheritedName = MemberName(kind, Target.Member);
    CheckMemberRename(cls, kind, inheritedName, Values.Name);
    if (Values.Name == inheritedName) {
        const bool ownExists = kind == ckProperty ? cls.IndexOfProperty(Values.Name) >= 0
            : kind == ckMethod                    ? cls.IndexOfMethod(Values.Name) >= 0
            : kind == ckParameter                 ? cls.IndexOfParameter(Values.Name) >= 0
            : kind == ckQuery                     ? cls.IndexOfQuery(Values.Name) >= 0
                                                  : cls.IndexOfXData(Values.Name) >= 0;
        if (ownExists)
            throw ETolvanUserError(
                QStringLiteral("The class already has its own member '%1'.").arg(QString::fromLatin1(Values.Name)));
    }
    void *own = AddOwnMember(cls, kind, QByteArray());
    try {
        Write(own, Values, FVersions);
    } catch (...) {
        RemoveOwnMember(cls, kind, own);
        throw;
    }
    // Undone as one addition, which takes the override away again.
    if (kind != ckXData)
        cls.Undo.Add(uaAdded, kind, UndoItemOf(kind, own));
    Target.Member = own;
    Target.Inherited = false;
}

template void TPageApplier::ApplyMember(TPageTarget &, const TPropertyPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TMethodPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TParameterPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TQueryPageValues &);
template void TPageApplier::ApplyMember(TPageTarget &, const TXDataPageValues &);
