#pragma once

// Records with every field set away from its default, so that a copy or a restore that drops a
// field shows up as an inequality. The seed goes into every text, so two samples with different
// seeds differ in every text field.

#include "classmodel/cacheclass.h"
#include "classmodel/recordfields.h"

#include <QByteArray>

namespace samples {

inline QByteArray T(const QByteArray &seed, const char *field) { return seed + "-" + field; }

// A record of a kind with a field table: every field of the table away from its default (texts
// from the seed, flags set, numbers counted up from 2), then the name and the owner.
template <class R>
R Filled(const QByteArray &name, const QByteArray &owner, const QByteArray &seed)
{
    R r;
    int number = 2;
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        if (!f.Again)
            SetFieldText(r, f, T(seed, f.Name), number++);
    }
    r.Name = name;
    r.ClassName = owner;
    return r;
}

inline TCacheUDLTextDefinition UDLText(const QByteArray &name, const QByteArray &owner, const QByteArray &seed)
{
    TCacheUDLTextDefinition u = Filled<TCacheUDLTextDefinition>(name, owner, seed);
    u.Lines = {T(seed, "line1"), T(seed, "line2")};
    return u;
}

inline TCacheProperty Property(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "p")
{
    TCacheProperty p = Filled<TCacheProperty>(name, owner, seed);
    p.Parameters = {"MAXLEN=50", T(seed, "PARAM=1")};
    p.Description = T(seed, "Description\r\nsecond line");
    p.UDLTexts.Add(UDLText(T(seed, "udl1"), owner, seed));
    p.UDLTexts.Add(UDLText(T(seed, "udl2"), owner, seed + "2"));
    return p;
}

inline TCacheMethod Method(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "m")
{
    TCacheMethod m = Filled<TCacheMethod>(name, owner, seed);
    // Texts the model reads as something else take values it knows.
    m.ReturnTypeKind = stInteger;
    m.ReturnType = "%Integer";
    m.ProcedureBlock = "Not ProcedureBlock";
    m.CodeMode = "expression";
    m.Code = {T(seed, " q 1"), T(seed, " ; two")};
    return m;
}

inline TCacheQuery Query(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "q")
{
    TCacheQuery q = Filled<TCacheQuery>(name, owner, seed);
    q.Parameters = {T(seed, "ROWSPEC=a")};
    return q;
}

inline TCacheParameter Parameter(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "r")
{
    return Filled<TCacheParameter>(name, owner, seed);
}

inline TCacheIndex Index(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "i")
{
    TCacheIndex i = Filled<TCacheIndex>(name, owner, seed);
    i.Parameters = {T(seed, "P=1")};
    return i;
}

inline TForeignKey ForeignKey(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "f")
{
    return Filled<TForeignKey>(name, owner, seed);
}

inline TCacheTrigger Trigger(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "t")
{
    return Filled<TCacheTrigger>(name, owner, seed);
}

inline TCacheXData XData(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "x")
{
    TCacheXData x = Filled<TCacheXData>(name, owner, seed);
    // The server keeps these two as flags.
    x.Internal = "1";
    x.Deprecated = "1";
    x.Data = T(seed, "<a/>\r\n<b/>");
    return x;
}

inline TCacheProjection Projection(const QByteArray &name, const QByteArray &owner, const QByteArray &seed = "j")
{
    TCacheProjection j = Filled<TCacheProjection>(name, owner, seed);
    j.Parameters = {T(seed, "ROOTDIR=c:")};
    return j;
}

// Every keyword away from its default.
inline TCacheClassHeader Header(const QByteArray &seed)
{
    TCacheClassHeader h;
    h.Persistent = h.Serial = h.DataType = h.Final = h.Abstract = h.System = true;
    h.Super = T(seed, "Super");
    h.ProcedureBlockKeyword = "Not ProcedureBlock";
    h.SystemKeyword = "System";
    h.FinalKeyword = "Final";
    h.ClassType = "persistent";
    h.AbstractKeyword = "Not Abstract";
    h.NoContextKeyword = "NoContext";
    h.Description = T(seed, "Description");
    h.CompileAfter = T(seed, "CompileAfter");
    h.IncludeCode = T(seed, "IncludeCode");
    h.IncludeGenerator = T(seed, "IncludeGenerator");
    h.StorageStrategy = T(seed, "StorageStrategy");
    h.SqlRowIdName = T(seed, "SqlRowIdName");
    h.SqlRowIdPrivate = true;
    h.SqlCategory = T(seed, "SqlCategory");
    h.SqlTableName = T(seed, "SqlTableName");
    h.DdlAllowed = h.Loaded = h.Modified = h.Compiled = h.ExistsOnServer = true;
    h.Owner = T(seed, "Owner");
    h.Hidden = true;
    h.ProcedureBlock = false;
    h.OdbcType = T(seed, "OdbcType");
    h.SqlRoutinePrefix = T(seed, "SqlRoutinePrefix");
    h.ViewQuery = T(seed, "ViewQuery");
    h.ClientDataType = T(seed, "ClientDataType");
    h.Language = T(seed, "Language");
    h.View = h.Dynamic = h.ClassDefinitionError = true;
    h.Import = T(seed, "Import");
    h.ModificationAuxiliary = T(seed, "ModificationAuxiliary");
    h.FullName = T(seed, "FullName");
    h.NoContext = true;
    h.PropertyClass = T(seed, "PropertyClass");
    h.TimeChanged = T(seed, "TimeChanged");
    h.TimeCreated = T(seed, "TimeCreated");
    h.SoapBodyUse = T(seed, "SoapBodyUse");
    h.SoapBindingStyle = T(seed, "SoapBindingStyle");
    return h;
}

// A storage with data nodes and values, index locations, and SQL settings holding two maps,
// each with data entries, row-id specs and subscripts with invalid conditions and access
// variables; every field filled.
inline void FillStorage(TStorageDefinition &s, const QByteArray &seed)
{
    s.Final = true;
    s.SequenceNumber = 12;
    s.SqlChildSub = T(seed, "SqlChildSub");
    s.IndexLocation = T(seed, "IndexLocation");
    s.IdLocation = T(seed, "IdLocation");
    s.StreamLocation = T(seed, "StreamLocation");
    s.DefaultData = T(seed, "DefaultData");
    s.Description = T(seed, "Description");
    s.SqlRowIdProperty = T(seed, "SqlRowIdProperty");
    s.SqlRowIdName = T(seed, "SqlRowIdName");
    s.SqlIdExpression = T(seed, "SqlIdExpression");
    s.DataLocation = T(seed, "DataLocation");
    s.State = T(seed, "State");
    s.SqlTableNumber = T(seed, "SqlTableNumber");
    s.Name = T(seed, "Storage");
    s.IdExpression = T(seed, "IdExpression");
    s.Type = "%Library.CacheSQLStorage";
    s.ClassName = T(seed, "ClassName");

    for (int d = 1; d <= 2; ++d) {
        TStorageDataDefinition *data = s.Data.Add();
        const QByteArray ds = seed + "-data" + QByteArray::number(d);
        data->Attribute = T(ds, "Attribute");
        data->Subscript = T(ds, "Subscript");
        data->Value = T(ds, "Value");
        data->Structure = "listnode";
        data->Type = T(ds, "Type");
        data->Location = T(ds, "Location");
        data->Name = T(ds, "Name");
        for (int v = 1; v <= 2; ++v) {
            TStorageDataValueDefinition *value = data->Values.Add();
            value->Name = QByteArray::number(v);
            value->Value = T(ds, "prop") + QByteArray::number(v);
        }
    }
    TStorageIndexDefinition *index = s.Indices.Add();
    index->Location = T(seed, "IndexLoc");
    index->Name = T(seed, "IndexName");

    TSQLDefinition *sql = s.GetSQLDefinition();
    sql->Global = T(seed, "Global");
    sql->IdExpression = T(seed, "SqlIdExpr");
    sql->NodeStructure = "$List";
    sql->RowIdName = T(seed, "RowIdName");
    sql->TableNumber = T(seed, "TableNumber");
    for (int m = 1; m <= 2; ++m) {
        TSQLMapDefinition *map = sql->Maps.Add();
        const QByteArray ms = seed + "-map" + QByteArray::number(m);
        map->Global = T(ms, "Global");
        map->Condition = T(ms, "Condition");
        map->ConditionFields = T(ms, "ConditionFields");
        map->Name = T(ms, "Name");
        map->PopulationPct = T(ms, "PopulationPct");
        map->PopulationType = T(ms, "PopulationType");
        map->RowReference = T(ms, "RowReference");
        map->Structure = "delimited";
        map->Type = "data";
        map->ConditionalWithHostVars = true;
        TSQLMapDataDefinition *md = map->Data.Add();
        md->Delimiter = T(ms, "Delimiter");
        md->Name = T(ms, "DataName");
        md->Node = T(ms, "Node");
        md->Piece = T(ms, "Piece");
        md->RetrievalCode = T(ms, "RetrievalCode");
        TSQLMapRowIdSpecDefinition *rid = map->RowIdSpecs.Add();
        rid->Expression = T(ms, "Expression");
        rid->Field = T(ms, "Field");
        rid->Name = T(ms, "RowIdName");
        TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
        sub->AccessType = "sub";
        sub->Delimiter = T(ms, "SubDelimiter");
        sub->Expression = T(ms, "SubExpression");
        sub->Name = T(ms, "SubName");
        sub->NextCode = T(ms, "NextCode");
        sub->StartValue = T(ms, "StartValue");
        sub->StopExpression = T(ms, "StopExpression");
        sub->StopValue = T(ms, "StopValue");
        sub->DataAccess = T(ms, "DataAccess");
        sub->LoopInitValue = T(ms, "LoopInitValue");
        sub->NullMarker = T(ms, "NullMarker");
        TSQLMapInvalidCondition *ic = sub->InvalidConditions.Add();
        ic->Expression = T(ms, "IcExpression");
        ic->Name = T(ms, "IcName");
        TSQLMapSubAccessvar *av = sub->Accessvars.Add();
        av->Code = T(ms, "AvCode");
        av->Name = T(ms, "AvName");
        av->Variable = T(ms, "AvVariable");
    }
}

} // namespace samples
