/*
 * Turns the records of a class model into flat text lines that can be compared one by one.
 * DumpFields walks the field table of a record kind, and the Dump overloads add the lists, such as
 * code lines and parameters, through Field. The caller gives the path prefix, and lines are
 * appended to the list it passes, so one list can collect a whole model. Which Dump or Field runs
 * is settled by the type of the argument at compile time.
 */
#pragma once

// Every field of a class model as "path=value" lines, so that a failed comparison of two loads
// names the fields that differ. Written out from the records' field tables.

#include "classmodel/cacheclass.h"
#include "classmodel/recordfields.h"

#include <QByteArrayList>

namespace serverops {

inline void Field(QByteArrayList &out, const QByteArray &path, const QByteArray &value)
{
    out.append(path + "=" + value);
}
// A value given as a plain char pointer would choose this overload, because a conversion to bool
// ranks before one to QByteArray; pass text as QByteArray.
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
    // The count comes first so that an empty list still leaves a line. The two lines "a" and ""
    // give .count=2, [0]=a and [1]= with nothing after it.
    out.append(path + ".count=" + QByteArray::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(path + "[" + QByteArray::number(i) + "]=" + lines[i]);
}

// The fields of a record kind that has a field table, by the table's names (a three-valued
// keyword as "1", "0" or "").
template <class R>
void DumpFields(QByteArrayList &out, const QByteArray &p, const R &r)
{
    // Since the table drives the loop, a field added to it enters the comparison without a change
    // here. Entries marked Again or without a member give no line.
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        if (!f.Again && HasMember(f))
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
    // The texts of a property are addressed by position, not by name, so a changed order shows up
    // as a difference.
    for (int i = 0; i < r.UDLTexts.Count(); ++i)
        Dump(out, p + ".UDLTexts[" + QByteArray::number(i) + "]", r.UDLTexts[i]);
}

inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheMethod &r)
{
    DumpFields(out, p, r);
    // Code is written line by line, so a difference points to the code line and not to the whole
    // method.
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

// Covers the header alone; name, design text and member lists of a class are added by Describe.
inline void Dump(QByteArrayList &out, const QByteArray &p, const TCacheClassHeader &r) { DumpFields(out, p, r); }

// From here on the overloads take the plain field part of a storage record. The records nested
// below it are walked by Describe, which also builds their paths.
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
