#include "storageloader.h"

#include "cacheclass.h"
#include "classrequests.h"

namespace {

const QByteArray M = "MOREFTEMP";

} // namespace

void TStorageLoader::Load(int i)
{
    TStorageDefinition *s = C.Storages.Add();
    s->ClassName = C.Name;
    R.Exec("s %s=%s.Storages.GetAt(%d)", M, V, i);
    const TCacheList l = R.BuildListOf(
        FNew ? "s %s=$lb(\"\",%s.Data.Count(),%s.DataLocation,%s.DefaultData,%s.Description,%s.IdLocation,"
               "%s.Indices.Count(),%s.IndexLocation,%s.Name,%s.State,%s.Type,%s.SQLMaps.Count())"
             : "s %s=$lb(%s.ClassName,%s.DataDefinitions.Count(),%s.DataLocation,%s.DefaultData,%s.Description,"
               "%s.IdLocation,%s.IndexDefinitions.Count(),%s.IndexLocation,%s.Name,%s.StateSerial,%s.Type,"
               "$S(+%s.SQLBinding:%s.SQLBinding.Maps.Count(),1:0))",
        M);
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
        const TCacheList k = R.ValueListOf(
            "$lb(%s.Final,%s.IdExpression,%s.SqlChildSub,%s.SqlIdExpression,%s.SqlRowIdName,"
            "%s.SqlRowIdProperty,%s.SqlTableNumber,%s.SequenceNumber,%s.StreamLocation)",
            M);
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

    ReadIndices(*s, i, indexCount);
    ReadData(*s, i, dataCount);

    if (!FNew) {
        R.Exec("s %s=%s.Storages.GetAt(%d).SQLBinding", M, V, i);
        if (R.GetValue(M).isEmpty())
            return;
        TSQLDefinition *q = s->GetSQLDefinition();
        const TCacheList b = R.BuildListOf(
            "s %s=$lb(%s.ClassName,%s.Global,%s.IdExpression,%s.Maps.Count(),%s.NodeStructure,%s.RowIdName,"
            "%s.StorageName,%s.StorageType,%s.TableNumber)",
            M);
        q->Global = ListText(b, 2);
        q->IdExpression = ListText(b, 3);
        mapCount = ListNumber(b, 4);
        q->NodeStructure = ListText(b, 5);
        q->RowIdName = ListText(b, 6);
        q->TableNumber = ListText(b, 9);
    }
    if (mapCount <= 0)
        return;
    TSQLDefinition *q = s->GetSQLDefinition();
    for (int m = 1; m <= mapCount; ++m)
        ReadMap(*q->Maps.Add(), i, m);
}

void TStorageLoader::ReadIndices(TStorageDefinition &s, int i, int count)
{
    for (int j = 1; j <= count; ++j) {
        R.Exec(FNew ? "s %s=%s.Storages.GetAt(%d).Indices.GetAt(%d)"
                    : "s %s=%s.Storages.GetAt(%d).IndexDefinitions.GetAt(%d)",
               M, V, i, j);
        const TCacheList l = R.BuildListOf(FNew ? "s %s=$lb(\"\",%s.Location,%s.Name,\"\")"
                                                : "s %s=$lb(%s.ClassName,%s.IndexLocation,%s.Name,%s.StorageName)",
                                           M);
        TStorageIndexDefinition *x = s.Indices.Add();
        x->Location = ListText(l, 2);
        x->Name = ListText(l, 3);
    }
}

void TStorageLoader::ReadData(TStorageDefinition &s, int i, int count)
{
    for (int j = 1; j <= count; ++j) {
        R.Exec(FNew ? "s %s=%s.Storages.GetAt(%d).Data.GetAt(%d)"
                    : "s %s=%s.Storages.GetAt(%d).DataDefinitions.GetAt(%d)",
               M, V, i, j);
        const TCacheList l = R.BuildListOf(
            FNew ? "s %s=$lb(\"\",\"\",%s.Name,\"\",%s.Structure,%s.Subscript,\"\",\"\",%s.Values.Count(),%s.Attribute)"
                 : "s %s=$lb(%s.ClassName,%s.Location,%s.Name,%s.StorageName,%s.Structure,%s.Subscript,%s.Type,"
                   "%s.Value,%s.ValueList.Count())",
            M);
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
            R.Exec(FNew ? "s %s=%s.Storages.GetAt(%d).Data.GetAt(%d).Values.GetAt(%d)"
                        : "s %s=%s.Storages.GetAt(%d).DataDefinitions.GetAt(%d).ValueList.GetAt(%d)",
                   M, V, i, j, k);
            const TCacheList vl = R.BuildListOf(FNew ? "s %s=$lb(\"\",\"\",%s.Name,\"\",%s.Value)"
                                                     : "s %s=$lb(%s.ClassName,%s.DataName,%s.Name,%s.StorageName,%s.Value)",
                                                M);
            TStorageDataValueDefinition *value = d->Values.Add();
            value->Name = ListText(vl, 3);
            value->Value = ListText(vl, 5);
        }
    }
}

void TStorageLoader::ReadMap(TSQLMapDefinition &map, int i, int m)
{
    // The path of the map in the class object, old or new.
    const QByteArray path = FNew ? Cmd("%s.Storages.GetAt(%d).SQLMaps.GetAt(%d)", V, i, m)
                                 : Cmd("%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d)", V, i, m);
    R.Execute(Cmd("s %s=", M) + path);
    int dataCount, rowIdCount, subscriptCount;
    if (FNew) {
        const TCacheList l = R.BuildListOf(
            "s %s=$lb(%s.Condition,%s.ConditionFields,%s.ConditionalWithHostVars,%s.Global,%s.Name,"
            "%s.PopulationPct,%s.PopulationType,%s.RowReference,%s.Structure,%s.Type)",
            M);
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
        const TCacheList c = R.BuildListOf("s %s=$lb(%s.Data.Count(),%s.RowIdSpecs.Count(),%s.Subscripts.Count())", M);
        dataCount = ListNumber(c, 1);
        rowIdCount = ListNumber(c, 2);
        subscriptCount = ListNumber(c, 3);
    } else {
        const TCacheList l = R.BuildListOf(
            "s %s=$lb(%s.ClassName,%s.Data.Count(),%s.Global,%s.Name,%s.PopulationPct,%s.PopulationType,"
            "%s.RowIdSpec.Count(),%s.StorageName,%s.Structure,%s.Subscript.Count(),%s.Type)",
            M);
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
        R.Execute(Cmd("s %s=", M) + path + Cmd(".Data.GetAt(%d)", k));
        const TCacheList l = R.BuildListOf(
            FNew ? "s %s=$lb(\"\",%s.Delimiter,\"\",%s.Name,%s.Node,%s.Piece,%s.RetrievalCode,\"\")"
                 : "s %s=$lb(%s.ClassName,%s.Delimiter,%s.MapName,%s.Name,%s.Node,%s.Piece,%s.RetrievalCode,"
                   "%s.StorageName)",
            M);
        TSQLMapDataDefinition *d = map.Data.Add();
        d->Delimiter = ListText(l, 2);
        d->Name = ListText(l, 4);
        d->Node = ListText(l, 5);
        d->Piece = ListText(l, 6);
        d->RetrievalCode = ListText(l, 7);
    }
    for (int k = 1; k <= rowIdCount; ++k) {
        R.Execute(Cmd("s %s=", M) + path + Cmd(FNew ? ".RowIdSpecs.GetAt(%d)" : ".RowIdSpec.GetAt(%d)", k));
        const TCacheList l = R.BuildListOf(
            FNew ? "s %s=$lb(\"\",%s.Expression,%s.Field,\"\",%s.Name,\"\")"
                 : "s %s=$lb(%s.ClassName,%s.Expression,%s.Field,%s.MapName,%s.Name,%s.StorageName)",
            M);
        TSQLMapRowIdSpecDefinition *r = map.RowIdSpecs.Add();
        r->Expression = ListText(l, 2);
        r->Field = ListText(l, 3);
        r->Name = ListText(l, 5);
    }
    for (int k = 1; k <= subscriptCount; ++k) {
        const QByteArray subPath = path + Cmd(FNew ? ".Subscripts.GetAt(%d)" : ".Subscript.GetAt(%d)", k);
        R.Execute(Cmd("s %s=", M) + subPath);
        TSQLMapSubscriptDefinition *b = map.Subscripts.Add();
        int conditions = 0, accessvars = 0;
        if (FNew) {
            const TCacheList l = R.BuildListOf(
                "s %s=$lb(%s.AccessType,%s.DataAccess,%s.Delimiter,%s.Expression,%s.LoopInitValue,%s.Name,"
                "%s.NextCode,%s.NullMarker,%s.StartValue,%s.StopExpression,%s.StopValue,"
                "%s.Invalidconditions.Count(),%s.Accessvars.Count())",
                M);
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
            const TCacheList l = R.BuildListOf(
                "s %s=$lb(%s.AccessType,%s.ClassName,%s.Delimiter,%s.Expression,%s.InvalidCondition.Count(),"
                "%s.MapName,%s.Name,%s.NextCode,%s.StartValue,%s.StopExpression,%s.StopValue,%s.StorageName)",
                M);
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
            R.Execute(Cmd("s %s=", M) + subPath
                      + Cmd(FNew ? ".Invalidconditions.GetAt(%d)" : ".InvalidCondition.GetAt(%d)", c));
            const TCacheList l = R.BuildListOf(
                FNew ? "s %s=$lb(\"\",%s.Expression,\"\",%s.Name)"
                     : "s %s=$lb(%s.ClassName,%s.Expression,%s.MapName,%s.Name,%s.StorageName,%s.SubscriptName)",
                M);
            TSQLMapInvalidCondition *ic = b->InvalidConditions.Add();
            ic->Expression = ListText(l, 2);
            ic->Name = ListText(l, 4);
        }
        for (int a = 1; a <= accessvars; ++a) {
            R.Execute(Cmd("s %s=", M) + subPath + Cmd(".Accessvars.GetAt(%d)", a));
            const TCacheList l = R.BuildListOf("s %s=$lb(%s.Code,%s.Name,%s.Variable)", M);
            TSQLMapSubAccessvar *av = b->Accessvars.Add();
            av->Code = ListText(l, 1);
            av->Name = ListText(l, 2);
            av->Variable = ListText(l, 3);
        }
    }
}
