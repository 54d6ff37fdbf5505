#pragma once

// Records with every field set away from its default, so that a copy or a restore that drops a
// field shows up as an inequality. The seed goes into every text, so two samples with different
// seeds differ in every text field.

#include "classmodel/cacheclass.h"
#include "classmodel/recordfields.h"
#include "support/sampleclass.h"

#include <QByteArray>

namespace samples {

// Built with the tests' sample builder.
using namespace testsupport;

inline QByteArray T(const QByteArray &seed, const char *field) { return seed + "-" + field; }

// A record of a kind with a field table: every field of the table away from its default (texts
// from the seed, flags set, numbers counted up from 2), then the fields the table leaves out (lists,
// and texts the model reads as something else), then the name and the owner.
template <class R>
R Filled(const QByteArray &name, const QByteArray &owner, const QByteArray &seed, TFields<R> others = {})
{
    R r;
    int number = 2;
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        if (!f.Again)
            SetFieldText(r, f, T(seed, f.Name), number++);
    }
    Set(r, others);
    r.Name = name;
    r.ClassName = owner;
    return r;
}

inline Udl UDLText(const QByteArray &name, const QByteArray &owner, const QByteArray &seed)
{
    return Filled<Udl>(name, owner, seed, {With(&Udl::Lines, {T(seed, "line1"), T(seed, "line2")})});
}

inline Prop Property(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "p")
{
    Prop p = Filled<Prop>(name, owner, seed,
                          {With(&Prop::Parameters, {"MAXLEN=50", T(seed, "PARAM=1")}),
                           With(&Prop::Description, T(seed, "Description\r\nsecond line"))});
    p.UDLTexts.Add(UDLText(T(seed, "udl1"), owner, seed));
    p.UDLTexts.Add(UDLText(T(seed, "udl2"), owner, seed + "2"));
    return p;
}

inline Meth Method(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "m")
{
    return Filled<Meth>(name, owner, seed,
                        {With(&Meth::ReturnTypeKind, stInteger), With(&Meth::ReturnType, "%Integer"),
                         With(&Meth::ProcedureBlock, "Not ProcedureBlock"), With(&Meth::CodeMode, "expression"),
                         With(&Meth::Code, {T(seed, " q 1"), T(seed, " ; two")})});
}

inline Qry Query(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "q")
{
    return Filled<Qry>(name, owner, seed, {With(&Qry::Parameters, {T(seed, "ROWSPEC=a")})});
}

inline Parm Parameter(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "r")
{
    return Filled<Parm>(name, owner, seed);
}

inline Idx Index(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "i")
{
    return Filled<Idx>(name, owner, seed, {With(&Idx::Parameters, {T(seed, "P=1")})});
}

inline FKey ForeignKey(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "f")
{
    return Filled<FKey>(name, owner, seed);
}

inline Trig Trigger(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "t")
{
    return Filled<Trig>(name, owner, seed);
}

// The server keeps Internal and Deprecated of an XData as flags.
inline XDat XData(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "x")
{
    return Filled<XDat>(
        name, owner, seed,
        {With(&XDat::Internal, "1"), With(&XDat::Deprecated, "1"), With(&XDat::Data, T(seed, "<a/>\r\n<b/>"))});
}

inline Proj Projection(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "j")
{
    return Filled<Proj>(name, owner, seed, {With(&Proj::Parameters, {T(seed, "ROOTDIR=c:")})});
}

// Every keyword away from its default.
inline TCacheClassHeader Header(const QByteArray &seed)
{
    Head h = Make<Head>({With(&Head::Persistent), With(&Head::Serial), With(&Head::DataType), With(&Head::Final),
                         With(&Head::Abstract), With(&Head::System), With(&Head::Super, T(seed, "Super")),
                         With(&Head::ProcedureBlockKeyword, "Not ProcedureBlock"), With(&Head::SystemKeyword, "System"),
                         With(&Head::FinalKeyword, "Final"), With(&Head::ClassType, "persistent"),
                         With(&Head::AbstractKeyword, "Not Abstract"), With(&Head::NoContextKeyword, "NoContext"),
                         With(&Head::Description, T(seed, "Description")),
                         With(&Head::CompileAfter, T(seed, "CompileAfter")),
                         With(&Head::IncludeCode, T(seed, "IncludeCode"))});
    Set(h,
        {With(&Head::IncludeGenerator, T(seed, "IncludeGenerator")),
         With(&Head::StorageStrategy, T(seed, "StorageStrategy")), With(&Head::SqlRowIdName, T(seed, "SqlRowIdName")),
         With(&Head::SqlRowIdPrivate), With(&Head::SqlCategory, T(seed, "SqlCategory")),
         With(&Head::SqlTableName, T(seed, "SqlTableName")), With(&Head::DdlAllowed), With(&Head::Loaded),
         With(&Head::Compiled), With(&Head::ExistsOnServer),
         With(&Head::Owner, T(seed, "Owner")), With(&Head::Hidden), With(&Head::ProcedureBlock, false),
         With(&Head::OdbcType, T(seed, "OdbcType")), With(&Head::SqlRoutinePrefix, T(seed, "SqlRoutinePrefix"))});
    return Set(h,
               {With(&Head::ViewQuery, T(seed, "ViewQuery")), With(&Head::ClientDataType, T(seed, "ClientDataType")),
                With(&Head::Language, T(seed, "Language")), With(&Head::View), With(&Head::Dynamic),
                With(&Head::ClassDefinitionError), With(&Head::Import, T(seed, "Import")),
                With(&Head::ModificationAuxiliary, T(seed, "ModificationAuxiliary")),
                With(&Head::FullName, T(seed, "FullName")), With(&Head::NoContext),
                With(&Head::PropertyClass, T(seed, "PropertyClass")), With(&Head::TimeChanged, T(seed, "TimeChanged")),
                With(&Head::TimeCreated, T(seed, "TimeCreated")), With(&Head::SoapBodyUse, T(seed, "SoapBodyUse")),
                With(&Head::SoapBindingStyle, T(seed, "SoapBindingStyle"))});
}

// A storage with data nodes and values, index locations, and SQL settings holding two maps,
// each with data entries, row-id specs and subscripts with invalid conditions and access
// variables; every field filled.
inline void FillStorage(TStorageDefinition &s, const QByteArray &seed)
{
    Set(s,
        {With(&Stor::Final), With(&Stor::SequenceNumber, 12), With(&Stor::SqlChildSub, T(seed, "SqlChildSub")),
         With(&Stor::IndexLocation, T(seed, "IndexLocation")), With(&Stor::IdLocation, T(seed, "IdLocation")),
         With(&Stor::StreamLocation, T(seed, "StreamLocation")), With(&Stor::DefaultData, T(seed, "DefaultData")),
         With(&Stor::Description, T(seed, "Description")), With(&Stor::SqlRowIdProperty, T(seed, "SqlRowIdProperty")),
         With(&Stor::SqlRowIdName, T(seed, "SqlRowIdName")), With(&Stor::SqlIdExpression, T(seed, "SqlIdExpression")),
         With(&Stor::DataLocation, T(seed, "DataLocation")), With(&Stor::State, T(seed, "State")),
         With(&Stor::SqlTableNumber, T(seed, "SqlTableNumber")), With(&Stor::Name, T(seed, "Storage")),
         With(&Stor::IdExpression, T(seed, "IdExpression")), With(&Stor::Type, "%Library.CacheSQLStorage"),
         With(&Stor::ClassName, T(seed, "ClassName"))});

    for (int d = 1; d <= 2; ++d) {
        const QByteArray ds = seed + "-data" + QByteArray::number(d);
        Values(Add(s.Data,
                   {With(&SData::Attribute, T(ds, "Attribute")), With(&SData::Subscript, T(ds, "Subscript")),
                    With(&SData::Value, T(ds, "Value")), With(&SData::Structure, "listnode"),
                    With(&SData::Type, T(ds, "Type")), With(&SData::Location, T(ds, "Location")),
                    With(&SData::Name, T(ds, "Name"))}),
               {{"1", T(ds, "prop1")}, {"2", T(ds, "prop2")}});
    }
    Add(s.Indices, {With(&SIndex::Location, T(seed, "IndexLoc")), With(&SIndex::Name, T(seed, "IndexName"))});

    Sql &sql = SqlOf(s,
                     {With(&Sql::Global, T(seed, "Global")), With(&Sql::IdExpression, T(seed, "SqlIdExpr")),
                      With(&Sql::NodeStructure, "$List"), With(&Sql::RowIdName, T(seed, "RowIdName")),
                      With(&Sql::TableNumber, T(seed, "TableNumber"))});
    for (int m = 1; m <= 2; ++m) {
        const QByteArray ms = seed + "-map" + QByteArray::number(m);
        Sub &sub = AddMap(
            sql,
            {With(&Map::Global, T(ms, "Global")), With(&Map::Condition, T(ms, "Condition")),
             With(&Map::ConditionFields, T(ms, "ConditionFields")), With(&Map::Name, T(ms, "Name")),
             With(&Map::PopulationPct, T(ms, "PopulationPct")), With(&Map::PopulationType, T(ms, "PopulationType")),
             With(&Map::RowReference, T(ms, "RowReference")), With(&Map::Structure, "delimited"),
             With(&Map::Type, "data"), With(&Map::ConditionalWithHostVars)},
            {With(&MapData::Delimiter, T(ms, "Delimiter")), With(&MapData::Name, T(ms, "DataName")),
             With(&MapData::Node, T(ms, "Node")), With(&MapData::Piece, T(ms, "Piece")),
             With(&MapData::RetrievalCode, T(ms, "RetrievalCode"))},
            {With(&RowId::Expression, T(ms, "Expression")), With(&RowId::Field, T(ms, "Field")),
             With(&RowId::Name, T(ms, "RowIdName"))},
            {With(&Sub::AccessType, "sub"), With(&Sub::Delimiter, T(ms, "SubDelimiter")),
             With(&Sub::Expression, T(ms, "SubExpression")), With(&Sub::Name, T(ms, "SubName")),
             With(&Sub::NextCode, T(ms, "NextCode")), With(&Sub::StartValue, T(ms, "StartValue")),
             With(&Sub::StopExpression, T(ms, "StopExpression")), With(&Sub::StopValue, T(ms, "StopValue")),
             With(&Sub::DataAccess, T(ms, "DataAccess")), With(&Sub::LoopInitValue, T(ms, "LoopInitValue")),
             With(&Sub::NullMarker, T(ms, "NullMarker"))});
        Add(sub.InvalidConditions,
            {With(&Invalid::Expression, T(ms, "IcExpression")), With(&Invalid::Name, T(ms, "IcName"))});
        Add(sub.Accessvars,
            {With(&Accessvar::Code, T(ms, "AvCode")), With(&Accessvar::Name, T(ms, "AvName")),
             With(&Accessvar::Variable, T(ms, "AvVariable"))});
    }
}

} // namespace samples
