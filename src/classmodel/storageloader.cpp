#include "storageloader.h"

#include "cacheclass.h"
#include "classrequests.h"

namespace {

// A record of a list format "s %s=$lb(...)" whose first place is the target and the others obj.
QByteArray ListRecord(const char *format, const QByteArray &obj) { return CmdInto(format, "MLX", obj) + " x MAPP "; }

// A loop over a collection of obj, the member in var, running body (through a local of its own,
// so that loops inside it end with it).
QByteArray Each(const QByteArray &local, const QByteArray &obj, const char *collection, const QByteArray &index,
                const QByteArray &var, const QByteArray &body)
{
    const QByteArray loop = "f " + index + "=1:1:" + obj + '.' + collection + ".Count() s " + var + '=' + obj + '.'
        + collection + ".GetAt(" + index + ") x " + local;
    return Cmd("s %s=\"%s\" x \"%s\" ", local, Lit(body.trimmed()), Lit(loop));
}

const char *const NewStorageFormat =
    "s %s=$lb(\"\",%s.Data.Count(),%s.DataLocation,%s.DefaultData,%s.Description,%s.IdLocation,"
    "%s.Indices.Count(),%s.IndexLocation,%s.Name,%s.State,%s.Type,%s.SQLMaps.Count())";
const char *const OldStorageFormat =
    "s %s=$lb(%s.ClassName,%s.DataDefinitions.Count(),%s.DataLocation,%s.DefaultData,%s.Description,"
    "%s.IdLocation,%s.IndexDefinitions.Count(),%s.IndexLocation,%s.Name,%s.StateSerial,%s.Type,"
    "$S(+%s.SQLBinding:%s.SQLBinding.Maps.Count(),1:0))";

} // namespace

QByteArray TStorageLoader::Program() const
{
    const QByteArray s = "MLO";
    QByteArray body = ListRecord(FNew ? NewStorageFormat : OldStorageFormat, s);
    if (FNew)
        body += "s MLX="
            + CmdAll("$lb(%s.Final,%s.IdExpression,%s.SqlChildSub,%s.SqlIdExpression,%s.SqlRowIdName,"
                     "%s.SqlRowIdProperty,%s.SqlTableNumber,%s.SequenceNumber,%s.StreamLocation)",
                     s)
            + " x MAPP ";
    body += Each("MLSI", s, FNew ? "Indices" : "IndexDefinitions", "MLSJ", "MLSU",
                 ListRecord(FNew ? "s %s=$lb(\"\",%s.Location,%s.Name,\"\")"
                                 : "s %s=$lb(%s.ClassName,%s.IndexLocation,%s.Name,%s.StorageName)",
                            "MLSU"));
    const QByteArray values =
        Each("MLSW", "MLSU", FNew ? "Values" : "ValueList", "MLSK", "MLSV",
             ListRecord(FNew ? "s %s=$lb(\"\",\"\",%s.Name,\"\",%s.Value)"
                             : "s %s=$lb(%s.ClassName,%s.DataName,%s.Name,%s.StorageName,%s.Value)",
                        "MLSV"));
    body +=
        Each("MLSD", s, FNew ? "Data" : "DataDefinitions", "MLSJ", "MLSU",
             ListRecord(FNew ? "s %s=$lb(\"\",\"\",%s.Name,\"\",%s.Structure,%s.Subscript,\"\",\"\",%s.Values.Count(),"
                               "%s.Attribute)"
                             : "s %s=$lb(%s.ClassName,%s.Location,%s.Name,%s.StorageName,%s.Structure,%s.Subscript,"
                               "%s.Type,%s.Value,%s.ValueList.Count())",
                        "MLSU")
                 + values);
    if (FNew)
        return Each("MLSB", V, "Storages", "MLI", s, body + Each("MLSN", s, "SQLMaps", "MLSM", "MLSP", MapProgram()));
    // The old SQL binding: its reference first, and the rest only when there is one.
    body += "s MLSQ=MLO.SQLBinding,MLX=MLSQ x MAPP q:MLSQ=\"\"  "
        + ListRecord("s %s=$lb(%s.ClassName,%s.Global,%s.IdExpression,%s.Maps.Count(),%s.NodeStructure,%s.RowIdName,"
                     "%s.StorageName,%s.StorageType,%s.TableNumber)",
                     "MLSQ")
        + Each("MLSN", "MLSQ", "Maps", "MLSM", "MLSP", MapProgram());
    return Each("MLSB", V, "Storages", "MLI", s, body);
}

QByteArray TStorageLoader::MapProgram() const
{
    const QByteArray m = "MLSP";
    QByteArray p;
    if (FNew)
        p = ListRecord("s %s=$lb(%s.Condition,%s.ConditionFields,%s.ConditionalWithHostVars,%s.Global,%s.Name,"
                       "%s.PopulationPct,%s.PopulationType,%s.RowReference,%s.Structure,%s.Type)",
                       m)
            + ListRecord("s %s=$lb(%s.Data.Count(),%s.RowIdSpecs.Count(),%s.Subscripts.Count())", m);
    else
        p = ListRecord("s %s=$lb(%s.ClassName,%s.Data.Count(),%s.Global,%s.Name,%s.PopulationPct,%s.PopulationType,"
                       "%s.RowIdSpec.Count(),%s.StorageName,%s.Structure,%s.Subscript.Count(),%s.Type)",
                       m);
    p += Each("MLSE", m, "Data", "MLSK", "MLSX",
              ListRecord(FNew ? "s %s=$lb(\"\",%s.Delimiter,\"\",%s.Name,%s.Node,%s.Piece,%s.RetrievalCode,\"\")"
                              : "s %s=$lb(%s.ClassName,%s.Delimiter,%s.MapName,%s.Name,%s.Node,%s.Piece,"
                                "%s.RetrievalCode,%s.StorageName)",
                         "MLSX"));
    p += Each("MLSR", m, FNew ? "RowIdSpecs" : "RowIdSpec", "MLSK", "MLSX",
              ListRecord(FNew ? "s %s=$lb(\"\",%s.Expression,%s.Field,\"\",%s.Name,\"\")"
                              : "s %s=$lb(%s.ClassName,%s.Expression,%s.Field,%s.MapName,%s.Name,%s.StorageName)",
                         "MLSX"));
    QByteArray subscript;
    if (FNew)
        subscript =
            ListRecord("s %s=$lb(%s.AccessType,%s.DataAccess,%s.Delimiter,%s.Expression,%s.LoopInitValue,%s.Name,"
                       "%s.NextCode,%s.NullMarker,%s.StartValue,%s.StopExpression,%s.StopValue,"
                       "%s.Invalidconditions.Count(),%s.Accessvars.Count())",
                       "MLSS")
            + Each("MLSC", "MLSS", "Invalidconditions", "MLSL", "MLSX",
                   ListRecord("s %s=$lb(\"\",%s.Expression,\"\",%s.Name)", "MLSX"))
            + Each("MLSA", "MLSS", "Accessvars", "MLSL", "MLSX",
                   ListRecord("s %s=$lb(%s.Code,%s.Name,%s.Variable)", "MLSX"));
    else
        subscript =
            ListRecord("s %s=$lb(%s.AccessType,%s.ClassName,%s.Delimiter,%s.Expression,%s.InvalidCondition.Count(),"
                       "%s.MapName,%s.Name,%s.NextCode,%s.StartValue,%s.StopExpression,%s.StopValue,%s.StorageName)",
                       "MLSS")
            + Each("MLSC", "MLSS", "InvalidCondition", "MLSL", "MLSX",
                   ListRecord("s %s=$lb(%s.ClassName,%s.Expression,%s.MapName,%s.Name,%s.StorageName,"
                              "%s.SubscriptName)",
                              "MLSX"));
    return p + Each("MLSG", m, FNew ? "Subscripts" : "Subscript", "MLSK", "MLSS", subscript);
}

QList<QByteArray> TStorageLoader::Locals()
{
    return {"MLSB", "MLSI", "MLSD", "MLSW", "MLSN", "MLSE", "MLSR", "MLSG", "MLSC", "MLSA",
            "MLSJ", "MLSK", "MLSL", "MLSM", "MLSU", "MLSV", "MLSP", "MLSX", "MLSS", "MLSQ"};
}

void TStorageLoader::Read(TRecords &in)
{
    TStorageDefinition *s = C.Storages.Add();
    s->ClassName = C.Name;
    const TCacheList l = in.List();
    const int dataCount = ListNumber(l, 2);
    s->DataLocation = ListText(l, 3);
    s->DefaultData = ListText(l, 4);
    s->Description = ListText(l, 5);
    s->IdLocation = ListText(l, 6);
    const int indexCount = ListNumber(l, 7);
    s->IndexLocation = ListText(l, 8);
    s->Name = ListText(l, 9);
    s->State = ListText(l, 10);
    s->Type = ListText(l, 11);
    int mapCount = ListNumber(l, 12);

    if (FNew) {
        const TCacheList k = in.List();
        s->Final = ListFlag(k, 1);
        s->IdExpression = ListText(k, 2);
        s->SqlChildSub = ListText(k, 3);
        s->SqlIdExpression = ListText(k, 4);
        s->SqlRowIdName = ListText(k, 5);
        s->SqlRowIdProperty = ListText(k, 6);
        s->SqlTableNumber = ListText(k, 7);
        s->SequenceNumber = ListNumber(k, 8);
        s->StreamLocation = ListText(k, 9);
    }

    ReadIndices(in, *s, indexCount);
    ReadData(in, *s, dataCount);

    if (!FNew) {
        if (in.Text().isEmpty())
            return;
        TSQLDefinition *q = s->GetSQLDefinition();
        const TCacheList b = in.List();
        q->Global = ListText(b, 2);
        q->IdExpression = ListText(b, 3);
        mapCount = ListNumber(b, 4);
        q->NodeStructure = ListText(b, 5);
        q->RowIdName = ListText(b, 6);
        q->StorageType = ListText(b, 8);
        q->TableNumber = ListText(b, 9);
    }
    if (mapCount <= 0)
        return;
    TSQLDefinition *q = s->GetSQLDefinition();
    for (int m = 1; m <= mapCount; ++m)
        ReadMap(in, *q->Maps.Add());
}

void TStorageLoader::ReadIndices(TRecords &in, TStorageDefinition &s, int count)
{
    for (int j = 1; j <= count; ++j) {
        const TCacheList l = in.List();
        TStorageIndexDefinition *x = s.Indices.Add();
        x->Location = ListText(l, 2);
        x->Name = ListText(l, 3);
    }
}

void TStorageLoader::ReadData(TRecords &in, TStorageDefinition &s, int count)
{
    for (int j = 1; j <= count; ++j) {
        const TCacheList l = in.List();
        TStorageDataDefinition *d = s.Data.Add();
        d->Location = ListText(l, 2);
        d->Name = ListText(l, 3);
        d->Structure = ListText(l, 5);
        d->Subscript = ListText(l, 6);
        d->Type = ListText(l, 7);
        d->Value = ListText(l, 8);
        const int values = ListNumber(l, 9);
        d->Attribute = ListText(l, 10);
        for (int k = 1; k <= values; ++k) {
            const TCacheList vl = in.List();
            TStorageDataValueDefinition *value = d->Values.Add();
            value->Name = ListText(vl, 3);
            value->Value = ListText(vl, 5);
        }
    }
}

void TStorageLoader::ReadMap(TRecords &in, TSQLMapDefinition &map)
{
    int dataCount, rowIdCount, subscriptCount;
    if (FNew) {
        const TCacheList l = in.List();
        map.Condition = ListText(l, 1);
        map.ConditionFields = ListText(l, 2);
        map.ConditionalWithHostVars = ListFlag(l, 3);
        map.Global = ListText(l, 4);
        map.Name = ListText(l, 5);
        map.PopulationPct = ListText(l, 6);
        map.PopulationType = ListText(l, 7);
        map.RowReference = ListText(l, 8);
        map.Structure = ListText(l, 9);
        map.Type = ListText(l, 10);
        const TCacheList c = in.List();
        dataCount = ListNumber(c, 1);
        rowIdCount = ListNumber(c, 2);
        subscriptCount = ListNumber(c, 3);
    } else {
        const TCacheList l = in.List();
        dataCount = ListNumber(l, 2);
        map.Global = ListText(l, 3);
        map.Name = ListText(l, 4);
        map.PopulationPct = ListText(l, 5);
        map.PopulationType = ListText(l, 6);
        rowIdCount = ListNumber(l, 7);
        map.Structure = ListText(l, 9);
        subscriptCount = ListNumber(l, 10);
        map.Type = ListText(l, 11);
    }

    for (int k = 1; k <= dataCount; ++k) {
        const TCacheList l = in.List();
        TSQLMapDataDefinition *d = map.Data.Add();
        d->Delimiter = ListText(l, 2);
        d->Name = ListText(l, 4);
        d->Node = ListText(l, 5);
        d->Piece = ListText(l, 6);
        d->RetrievalCode = ListText(l, 7);
    }
    for (int k = 1; k <= rowIdCount; ++k) {
        const TCacheList l = in.List();
        TSQLMapRowIdSpecDefinition *r = map.RowIdSpecs.Add();
        r->Expression = ListText(l, 2);
        r->Field = ListText(l, 3);
        r->Name = ListText(l, 5);
    }
    for (int k = 1; k <= subscriptCount; ++k) {
        TSQLMapSubscriptDefinition *b = map.Subscripts.Add();
        int conditions = 0, accessvars = 0;
        const TCacheList l = in.List();
        if (FNew) {
            b->AccessType = ListText(l, 1);
            b->DataAccess = ListText(l, 2);
            b->Delimiter = ListText(l, 3);
            b->Expression = ListText(l, 4);
            b->LoopInitValue = ListText(l, 5);
            b->Name = ListText(l, 6);
            b->NextCode = ListText(l, 7);
            b->NullMarker = ListText(l, 8);
            b->StartValue = ListText(l, 9);
            b->StopExpression = ListText(l, 10);
            b->StopValue = ListText(l, 11);
            conditions = ListNumber(l, 12);
            accessvars = ListNumber(l, 13);
        } else {
            b->AccessType = ListText(l, 1);
            b->Delimiter = ListText(l, 3);
            b->Expression = ListText(l, 4);
            conditions = ListNumber(l, 5);
            b->Name = ListText(l, 7);
            b->NextCode = ListText(l, 8);
            b->StartValue = ListText(l, 9);
            b->StopExpression = ListText(l, 10);
            b->StopValue = ListText(l, 11);
        }
        for (int c = 1; c <= conditions; ++c) {
            const TCacheList ic = in.List();
            TSQLMapInvalidCondition *condition = b->InvalidConditions.Add();
            condition->Expression = ListText(ic, 2);
            condition->Name = ListText(ic, 4);
        }
        for (int a = 1; a <= accessvars; ++a) {
            const TCacheList l2 = in.List();
            TSQLMapSubAccessvar *av = b->Accessvars.Add();
            av->Code = ListText(l2, 1);
            av->Name = ListText(l2, 2);
            av->Variable = ListText(l2, 3);
        }
    }
}
