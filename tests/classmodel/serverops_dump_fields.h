#pragma once

// Every field of a class model as "path=value" lines, so that a failed comparison of two loads
// names the fields that differ. Written out field by field from the model's records.

#include "classmodel/cacheclass.h"
#include "classmodel/recordfields.h"

#include <QByteArrayList>

namespace serverops {

inline void Field(QByteArrayList &out, const QByteArray &path, const QByteArray &value)
{
    out.append(path + "=" + value);
}
inline void Field(QByteArrayList &out, const QByteArray &path, bool value)
{
    out.append(path + "=" + (value ? "1" : "0"));
}
inline void Field(QByteArrayList &out, const QByteArray &path, int value)
{
    out.append(path + "=" + QByteArray::number(value));
}
inline void Field(QByteArrayList &out, const QByteArray &path, const TByteLines &lines)
{
    out.append(path + ".count=" + QByteArray::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(path + "[" + QByteArray::number(i) + "]=" + lines[i]);
}

// The fields of a record kind that has a field table, by the table's names.
template <class R>
void DumpFields(QByteArrayList &out, const QByteArray &p, const R &r)
{
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        if (!f.Again)
            out.append(p + "." + f.Name + "=" + FieldText(r, f));
    }
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheUDLTextDefinition &r)
{
    Field(out, p + ".Lines", r.Lines);
    DumpFields(out, p, r);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheProperty &r)
{
    DumpFields(out, p, r);
    Field(out, p + ".Parameters", r.Parameters);
    out.append(p + ".UDLTexts.count=" + QByteArray::number(r.UDLTexts.Count()));
    for (int i = 0; i < r.UDLTexts.Count(); ++i)
        Dump(out, p + ".UDLTexts[" + QByteArray::number(i) + "]", r.UDLTexts[i]);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheMethod &r)
{
    DumpFields(out, p, r);
    Field(out, p + ".Code", r.Code);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheQuery &r)
{
    DumpFields(out, p, r);
    Field(out, p + ".Parameters", r.Parameters);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheParameter &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheIndex &r)
{
    DumpFields(out, p, r);
    Field(out, p + ".Parameters", r.Parameters);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TForeignKey &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheTrigger &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheXData &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheProjection &r)
{
    DumpFields(out, p, r);
    Field(out, p + ".Parameters", r.Parameters);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheClassHeader &r)
{
    Field(out, p + ".Persistent", r.Persistent);
    Field(out, p + ".Serial", r.Serial);
    Field(out, p + ".Super", r.Super);
    Field(out, p + ".DataType", r.DataType);
    Field(out, p + ".Final", r.Final);
    Field(out, p + ".Abstract", r.Abstract);
    Field(out, p + ".System", r.System);
    Field(out, p + ".ProcedureBlockKeyword", r.ProcedureBlockKeyword);
    Field(out, p + ".SystemKeyword", r.SystemKeyword);
    Field(out, p + ".FinalKeyword", r.FinalKeyword);
    Field(out, p + ".ClassType", r.ClassType);
    Field(out, p + ".AbstractKeyword", r.AbstractKeyword);
    Field(out, p + ".NoContextKeyword", r.NoContextKeyword);
    Field(out, p + ".Description", r.Description);
    Field(out, p + ".CompileAfter", r.CompileAfter);
    Field(out, p + ".IncludeCode", r.IncludeCode);
    Field(out, p + ".IncludeGenerator", r.IncludeGenerator);
    Field(out, p + ".StorageStrategy", r.StorageStrategy);
    Field(out, p + ".SqlRowIdName", r.SqlRowIdName);
    Field(out, p + ".SqlRowIdPrivate", r.SqlRowIdPrivate);
    Field(out, p + ".SqlCategory", r.SqlCategory);
    Field(out, p + ".SqlTableName", r.SqlTableName);
    Field(out, p + ".DdlAllowed", r.DdlAllowed);
    Field(out, p + ".Loaded", r.Loaded);
    Field(out, p + ".Modified", r.Modified);
    Field(out, p + ".Compiled", r.Compiled);
    Field(out, p + ".ExistsOnServer", r.ExistsOnServer);
    Field(out, p + ".Owner", r.Owner);
    Field(out, p + ".Hidden", r.Hidden);
    Field(out, p + ".ProcedureBlock", r.ProcedureBlock);
    Field(out, p + ".OdbcType", r.OdbcType);
    Field(out, p + ".SqlRoutinePrefix", r.SqlRoutinePrefix);
    Field(out, p + ".ViewQuery", r.ViewQuery);
    Field(out, p + ".ClientDataType", r.ClientDataType);
    Field(out, p + ".Language", r.Language);
    Field(out, p + ".View", r.View);
    Field(out, p + ".Dynamic", r.Dynamic);
    Field(out, p + ".ClassDefinitionError", r.ClassDefinitionError);
    Field(out, p + ".Import", r.Import);
    Field(out, p + ".ModificationAuxiliary", r.ModificationAuxiliary);
    Field(out, p + ".FullName", r.FullName);
    Field(out, p + ".NoContext", r.NoContext);
    Field(out, p + ".PropertyClass", r.PropertyClass);
    Field(out, p + ".TimeChanged", r.TimeChanged);
    Field(out, p + ".TimeCreated", r.TimeCreated);
    Field(out, p + ".SoapBodyUse", r.SoapBodyUse);
    Field(out, p + ".SoapBindingStyle", r.SoapBindingStyle);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TStorageDataValueFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TStorageIndexFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLMapInvalidConditionFields &r)
{
    DumpFields(out, p, r);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLMapSubAccessvarFields &r)
{
    DumpFields(out, p, r);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLMapDataFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLMapRowIdSpecFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLMapSubscriptFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLMapFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TSQLDefinitionFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TStorageDataFields &r) { DumpFields(out, p, r); }

inline void Dump(QByteArrayList &out, const QByteArray &p, const TStorageDefinitionFields &r) { DumpFields(out, p, r); }

} // namespace serverops
