/*
 * Fetches the storages of a class as a flat run of records and fills the class model from it.
 * Program builds server code, with nested loops kept in server locals, that writes the records;
 * Read then takes those of one storage, with ReadMap for each SQL map. The counts in a parent's
 * record tell how many child records follow. No record is checked for its kind, so both sides must
 * agree on order and version: a change in Program or MapProgram needs the same change in Read or
 * ReadMap.
 */
#include "storageloader.h"

#include "cacheclass.h"
#include "classrequests.h"
#include "recordfields.h"

namespace {

// A loop over a collection of obj, the member in var, running body (through a local of its own,
// so that loops inside it end with it).
QByteArray Each(const QByteArray &local, const QByteArray &obj, const char *collection, const QByteArray &index,
                const QByteArray &var, const QByteArray &body)
{
    // The local is executed anew on each pass, so a loop nested in body needs a local and an index
    // of its own; sharing one would overwrite text or a counter still in use. Loops that follow
    // one another may share them, as the index and data loops share MLSJ.
    const QByteArray loop = "f " + index + "=1:1:" + obj + '.' + collection + ".Count() s " + var + '=' + obj + '.'
        + collection + ".GetAt(" + index + ") x " + local;
    // Lit is applied again at each level of nesting, as an inner loop's text is itself part of a
    // string in the outer one.
    return Cmd("s %s=\"%s\" x \"%s\" ", local, Lit(body.trimmed()), Lit(loop));
}

int CountOf(const TMemberCounts &counts, TMemberKind kind) { return counts[size_t(kind)]; }

} // namespace

template <class T>
QByteArray TStorageLoader::Record(const QByteArray &object, int record) const
{
    return FieldsRecord<T>(FMajor, object, record, FNew ? &TRecordField<T>::Place : &TRecordField<T>::OldPlace);
}

template <class T>
void TStorageLoader::Fill(const TCacheList &list, T &fields, TMemberCounts &counts, int record) const
{
    // The places and the major version must be chosen just as in Record, or values would land in
    // the wrong fields.
    ReadFields<T>(list, fields, FMajor, record, &counts, FNew ? &TRecordField<T>::Place : &TRecordField<T>::OldPlace);
}

QByteArray TStorageLoader::Program() const
{
    const QByteArray s = "MLO";
    QByteArray body = Record<TStorageDefinitionFields>(s);
    if (FNew)
        body += Record<TStorageDefinitionFields>(s, 2);
    body += Each("MLSI", s, FNew ? "Indices" : "IndexDefinitions", "MLSJ", "MLSU", Record<TStorageIndexFields>("MLSU"));
    // Runs as part of the data node's body, after the node's own record and while MLSU still holds
    // that node.
    const QByteArray values =
        Each("MLSW", "MLSU", FNew ? "Values" : "ValueList", "MLSK", "MLSV", Record<TStorageDataValueFields>("MLSV"));
    body +=
        Each("MLSD", s, FNew ? "Data" : "DataDefinitions", "MLSJ", "MLSU", Record<TStorageDataFields>("MLSU") + values);
    if (FNew)
        body += Each("MLSI", s, "Properties", "MLSJ", "MLSU", Record<TStoragePropertyFields>("MLSU"));
    if (FNew)
        return Each("MLSB", V, "Storages", "MLI", s, body + Each("MLSN", s, "SQLMaps", "MLSM", "MLSP", MapProgram()));
    // The old SQL binding: its reference first, and the rest only when there is one.
    body += "s MLSQ=MLO.SQLBinding,MLX=MLSQ x MAPP q:MLSQ=\"\"  " + Record<TSQLDefinitionFields>("MLSQ")
        + Each("MLSN", "MLSQ", "Maps", "MLSM", "MLSP", MapProgram());
    // The q above leaves only the body of the current storage, and the loop goes on with the next
    // one. The SQL part therefore has to stay last in the body.
    return Each("MLSB", V, "Storages", "MLI", s, body);
}

QByteArray TStorageLoader::MapProgram() const
{
    const QByteArray m = "MLSP";
    QByteArray p = Record<TSQLMapFields>(m);
    if (FNew)
        p += Record<TSQLMapFields>(m, 2);
    p += Each("MLSE", m, "Data", "MLSK", "MLSX", Record<TSQLMapDataFields>("MLSX"));
    p += Each("MLSR", m, FNew ? "RowIdSpecs" : "RowIdSpec", "MLSK", "MLSX", Record<TSQLMapRowIdSpecFields>("MLSX"));
    QByteArray subscript = Record<TSQLMapSubscriptFields>("MLSS")
        + Each("MLSC", "MLSS", FNew ? "Invalidconditions" : "InvalidCondition", "MLSL", "MLSX",
               Record<TSQLMapInvalidConditionFields>("MLSX"));
    if (FNew)
        subscript += Each("MLSA", "MLSS", "Accessvars", "MLSL", "MLSX", Record<TSQLMapSubAccessvarFields>("MLSX"));
    return p + Each("MLSG", m, FNew ? "Subscripts" : "Subscript", "MLSK", "MLSS", subscript);
}

QList<QByteArray> TStorageLoader::Locals()
{
    // The first row holds the loop bodies, the second the loop indices and the object variables.
    return {"MLSB", "MLSI", "MLSD", "MLSW", "MLSN", "MLSE", "MLSR", "MLSG", "MLSC", "MLSA",
            "MLSJ", "MLSK", "MLSL", "MLSM", "MLSU", "MLSV", "MLSP", "MLSX", "MLSS", "MLSQ"};
}

// Must be called once per storage, in the order of the program. On a new server, a storage with 2
// indices and one data node of 3 values takes 2 + 2 + 1 + 3 = 8 records before its properties.
void TStorageLoader::Read(TRecords &in)
{
    TStorageDefinition *s = C.Storages.Add();
    s->ClassName = C.Name;
    TMemberCounts counts{};
    Fill<TStorageDefinitionFields>(in.List(), *s, counts);
    if (FNew)
        Fill<TStorageDefinitionFields>(in.List(), *s, counts, 2);

    for (int j = CountOf(counts, TMemberKind::StorageIndex); j > 0; --j)
        Fill<TStorageIndexFields>(in.List(), *s->Indices.Add(), counts);
    for (int j = CountOf(counts, TMemberKind::StorageData); j > 0; --j) {
        TStorageDataDefinition *d = s->Data.Add();
        Fill<TStorageDataFields>(in.List(), *d, counts);
        for (int k = CountOf(counts, TMemberKind::StorageDataValue); k > 0; --k)
            Fill<TStorageDataValueFields>(in.List(), *d->Values.Add(), counts);
    }
    // There is no test of FNew here: for an old server, which is sent no property loop, this rests
    // on the count still being zero.
    for (int j = CountOf(counts, TMemberKind::StorageProperty); j > 0; --j) {
        TStoragePropertyFields statistics;
        Fill<TStoragePropertyFields>(in.List(), statistics, counts);
        s->Properties.append(statistics);
    }

    // The old SQL binding's record, when there is one, counts its maps.
    if (!FNew) {
        if (in.Text().isEmpty())
            return;
        Fill<TSQLDefinitionFields>(in.List(), *s->GetSQLDefinition(), counts);
    }
    const int maps = CountOf(counts, TMemberKind::SQLMap);
    if (maps <= 0)
        return;
    TSQLDefinition *q = s->GetSQLDefinition();
    for (int m = 1; m <= maps; ++m)
        ReadMap(in, *q->Maps.Add());
}

void TStorageLoader::ReadMap(TRecords &in, TSQLMapDefinition &map)
{
    // Zeroed for each map, so that a kind the program does not ask for, such as access variables
    // on old servers, reads no records.
    TMemberCounts counts{};
    Fill<TSQLMapFields>(in.List(), map, counts);
    if (FNew)
        Fill<TSQLMapFields>(in.List(), map, counts, 2);
    for (int k = CountOf(counts, TMemberKind::SQLMapData); k > 0; --k)
        Fill<TSQLMapDataFields>(in.List(), *map.Data.Add(), counts);
    for (int k = CountOf(counts, TMemberKind::SQLMapRowIdSpec); k > 0; --k)
        Fill<TSQLMapRowIdSpecFields>(in.List(), *map.RowIdSpecs.Add(), counts);
    for (int k = CountOf(counts, TMemberKind::SQLMapSubscript); k > 0; --k) {
        TSQLMapSubscriptDefinition *b = map.Subscripts.Add();
        Fill<TSQLMapSubscriptFields>(in.List(), *b, counts);
        for (int c = CountOf(counts, TMemberKind::SQLMapInvalidCondition); c > 0; --c)
            Fill<TSQLMapInvalidConditionFields>(in.List(), *b->InvalidConditions.Add(), counts);
        for (int a = CountOf(counts, TMemberKind::SQLMapAccessvar); a > 0; --a)
            Fill<TSQLMapSubAccessvarFields>(in.List(), *b->Accessvars.Add(), counts);
    }
}
