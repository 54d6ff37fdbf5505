// Loading a class from servers of version 3, 4 and 4.1: the exact requests, built here from the
// command formats, the answers read into the model, and the progress they report.
#include "serverops_fixture.h"
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

using namespace serverops;
using namespace testsupport;

namespace {

struct Version {
    const char *word;
    int major;
    const char *name; // the class name after the load
};

// The requests of a load and the listener's answers, with the model they must produce in expected.
QList<Exchange> ExpectedLoad(const Version &v, TCacheClass &expected)
{
    const QByteArray n = v.name;
    const QByteArray var = "CClass" + QByteArray(n).replace('.', 'a');
    const char *V = var.constData();
    const char *M = "MOREFTEMP";
    const bool four = v.major == 4;
    auto list = [](const char *format, int places, const char *first, const char *rest) {
        // format with first in the first place and rest in all the others
        QByteArray out;
        int place = 0;
        for (const char *p = format; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                out += place++ == 0 ? first : rest;
                ++p;
            } else if (p[0] == '%' && p[1] == '%') {
                out += '%';
                ++p;
            } else {
                out += *p;
            }
        }
        EXPECT_EQ(place, places) << format;
        return out;
    };
    QList<Exchange> e;
    e << R("$$GetVersion^%apiOBJ()", VersionAnswer(v.word))
      << X(F("s %s=##class(%%Dictionary.ClassDefinition).%%OpenId(\"%s\")", V, n.constData()))
      << R(var, "3@%Dictionary.ClassDefinition")
      << X(list("s %s=$lb(\"\",\"\",%s.Super,%s.Description,%s.Final,\"\",%s.Abstract,%s.System,%s.IncludeCode,"
                "%s.IncludeGenerator,%s.CompileAfter,%s.StorageStrategy,%s.SqlCategory,%s.SqlRowIdName,"
                "%s.SqlRowIdPrivate,%s.SqlTableName,%s.DdlAllowed"
                ",%s.Properties.Count(),%s.Methods.Count(),%s.Queries.Count(),%s.Parameters.Count(),%s.Indices.Count(),"
                "%s.Storages.Count(),%s.Triggers.Count(),%s.Owner,%s.ForeignKeys.Count(),%s.Hidden ,%s.XDatas.Count() )",
                26, "MITEMINFO", V))
      << R("MITEMINFO", WireList({"", "", "%Persistent", "Two\r\nlines", "1", "", "0", "1", "%occInclude", "%occGen",
                                  "Other", "SQLStorage", "INTEGER", "RowId", "1", "People", "1", "1", "1", "1", "1",
                                  "1", "1", "1", "me", "1", "1", "0"}));
    expected.SetName(n);
    expected.ServerName = "Person";
    expected.Super = "%Persistent";
    expected.Description = "Two\r\nlines";
    expected.Final = true;
    expected.System = true;
    expected.IncludeCode = "%occInclude";
    expected.IncludeGenerator = "%occGen";
    expected.CompileAfter = "Other";
    expected.StorageStrategy = "SQLStorage";
    expected.SqlCategory = "INTEGER";
    expected.SqlRowIdName = "RowId";
    expected.SqlRowIdPrivate = true;
    expected.SqlTableName = "People";
    expected.DdlAllowed = true;
    expected.Owner = "me";
    expected.Hidden = true;
    expected.Loaded = true;

    // Method, its code in the property of its code mode.
    e << X(F("s %s=%s.Methods.GetAt(%d)", M, V, 1))
      << X(list("s %s=$lb(%s.Name,%s.Description,\"\",%s.ClassMethod,%s.Private,%s.Final,%s.SQLProc,%s.ReturnType,"
                "%s.FormalSpec,%s.CodeMode,%s.ClientMethod)",
                11, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"Run", "runs", "", "1", "0", "1", "1", "%Integer", "a,b", "code", "1"}))
      << R("MOREFTEMP.Code", " s x=1\r\n\r\n q x\r\n");
    TCacheMethod *m = expected.AddMethod("Run");
    m->Description = "runs";
    m->ClassMethod = m->Final = m->SqlProc = m->ClientMethod = true;
    m->ReturnType = "%Integer";
    m->HasReturnType = true;
    m->ReturnTypeKind = stInteger;
    m->FormalSpec = "a,b";
    m->Code = {" s x=1", "", " q x"};

    // Property with one parameter.
    e << X(F("s %s=%s.Properties.GetAt(%d)", M, V, 1))
      << X(list("s %s=$lb(%s.Name,%s.Description,\"\",%s.Collection,%s.Type,%s.InitialExpression,%s.Private,"
                "%s.Calculated,%s.Required,%s.Final,%s.MultiDimensional,%s.Transient,"
                "%s.SqlCollation,%s.SqlColumnNumber,%s.SqlComputeCode,%s.SqlComputeOnChange,%s.SqlComputed,"
                "%s.SqlFieldName,%s.SqlListDelimiter,%s.SqlListType,"
                "%s.ClientName,%s.NotInheritable,%s.ReadOnly)",
                23, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"Name", "the name", "", "list", "%String", "\"x\"", "1", "0", "1", "0", "0", "1",
                                  "SQLUPPER", "3", "", "", "0", "NAME", ",", "DELIMITED", "", "", ""}))
      << R("MOREFTEMP.Internal", "1")
      << R("$lb(MOREFTEMP.SequenceNumber,MOREFTEMP.UDLTexts.Count())", WireList({"4", "0"}))
      << X(list("s %s=$lb(%s.Relationship,%s.Cardinality,%s.Inverse)", 4, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"1", "one", "People"}))
      << R(F("%s.Properties.GetAt(1).Parameters.Next(\"\")", V), "MAXLEN")
      << R(F("%s.Properties.GetAt(1).Parameters.GetAt(\"MAXLEN\")", V), "50")
      << R(F("%s.Properties.GetAt(1).Parameters.Next(\"MAXLEN\")", V), "");
    TCacheProperty *p = expected.AddProperty("Name");
    p->Description = "the name";
    p->Internal = true;
    p->Collection = pcList;
    p->Type = "%String";
    p->TypeKind = stString;
    p->InitialExpression = "\"x\"";
    p->Private = p->Required = p->Transient = true;
    p->SqlCollation = "SQLUPPER";
    p->SqlColumnNumber = "3";
    p->SqlFieldName = "NAME";
    p->SqlListDelimiter = ",";
    p->SqlListType = "DELIMITED";
    p->SequenceNumber = 4;
    p->Relationship = true;
    p->Cardinality = "one";
    p->Inverse = "People";
    p->Parameters = {"MAXLEN=50"};

    e << X(F("s %s=%s.Queries.GetAt(%d)", M, V, 1))
      << X(list("s %s=$lb(%s.Name,%s.Description,%s.ClassName,%s.Type,%s.FormalSpec,%s.SQLProc,%s.SQLQuery,"
                "%s.SQLView,%s.SQLViewName)",
                10, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"All", "all rows", n, "%SQLQuery", "", "1", "SELECT 1", "1", "AllView"}))
      << R(F("%s.Queries.GetAt(1).Parameters.Next(\"\")", V), "")
      << X(F("s %s=%s.Parameters.GetAt(%d)", M, V, 1))
      << X(list("s %s=$lb(%s.Name,%s.Description,\"\",%s.Final)", 4, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"LIMIT", "", "", "1"})) << R("MOREFTEMP.Default", "10");
    TCacheQuery *q = expected.AddQuery("All");
    q->Description = "all rows";
    q->Type = "%SQLQuery";
    q->SqlProc = q->SqlView = true;
    q->SqlQuery = "SELECT 1";
    q->SqlViewName = "AllView";
    TCacheParameter *a = expected.AddParameter("LIMIT");
    a->Final = true;
    a->Default = "10";

    e << X(F("s %s=%s.Indices.GetAt(%d)", M, V, 1))
      << X(list("s %s=$lb(%s.Name,%s.Description,\"\",%s.Attributes,%s.Condition,%s.Data,%s.Extent,%s.IdKey,"
                "%s.PrimaryKey,%s.Unique)",
                10, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"NameIdx", "", "", "Name", "", "", "0", "0", "1", "1"}));
    TCacheIndex *x = expected.AddIndex("NameIdx");
    x->Properties = "Name";
    x->PrimaryKey = x->Unique = true;

    e << X(F("s %s=%s.ForeignKeys.GetAt(%d)", M, V, 1));
    if (four)
        e << X(list("s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Attributes,%s.FClass,%s.Key,"
                    "%s.SQLName,0)",
                    9, "MITEMINFO", M));
    else
        e << X(list("s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Attributes,\"\",%s.Key,"
                    "%s.SQLName,0)",
                    8, "MITEMINFO", M));
    e << R("MITEMINFO", WireList({"", "fk", "Owner", "cascade", "", "Name", four ? "Company" : "", "IDKEY", "OwnerSql", "0"}));
    TForeignKey *k = expected.AddForeignKey("Owner");
    k->Description = "fk";
    k->OnDelete = "cascade";
    k->Properties = "Name";
    k->ReferencedClass = four ? "Company" : "";
    k->ReferencedKey = "IDKEY";
    k->SqlName = "OwnerSql";

    e << X(F("s %s=%s.Triggers.GetAt(%d)", M, V, 1));
    if (four)
        e << X(list("s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,%s.Final,%s.SqlName,\"\")",
                    9, "MITEMINFO", M))
          << R("MITEMINFO", WireList({"", " s ^A=1", "", "INSERT", "Audit", "2", "AFTER", "1", "AuditSql", ""}));
    else
        e << X(list("s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,\"\",\"\")", 7,
                    "MITEMINFO", M))
          << R("MITEMINFO", WireList({"", " s ^A=1", "", "INSERT", "Audit", "2", "AFTER", "", ""}));
    TCacheTrigger *t = expected.AddTrigger("Audit");
    t->Code = " s ^A=1";
    t->Event = "INSERT";
    t->Order = "2";
    t->Time = "AFTER";
    t->Final = four;
    t->SqlName = four ? "AuditSql" : "";

    // The storage, old names, with its SQL binding.
    e << X(F("s %s=%s.Storages.GetAt(%d)", M, V, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.DataDefinitions.Count(),%s.DataLocation,%s.DefaultData,%s.Description,"
                "%s.IdLocation,%s.IndexDefinitions.Count(),%s.IndexLocation,%s.Name,%s.StateSerial,%s.Type,"
                "$S(+%s.SQLBinding:%s.SQLBinding.Maps.Count(),1:0))",
                14, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "1", "^PD", "PData", "store", "^PD", "1", "^PI", "Default", "PState",
                                  "%CacheSQLStorage", "9"}))
      << X(F("s %s=%s.Storages.GetAt(%d).IndexDefinitions.GetAt(%d)", M, V, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.IndexLocation,%s.Name,%s.StorageName)", 5, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "^PI(\"x\")", "NameIdx", "Default"}))
      << X(F("s %s=%s.Storages.GetAt(%d).DataDefinitions.GetAt(%d)", M, V, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.Location,%s.Name,%s.StorageName,%s.Structure,%s.Subscript,%s.Type,"
                "%s.Value,%s.ValueList.Count())",
                10, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "^PD", "PData", "Default", "listnode", "1", "list", "Name", "1"}))
      << X(F("s %s=%s.Storages.GetAt(%d).DataDefinitions.GetAt(%d).ValueList.GetAt(%d)", M, V, 1, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.DataName,%s.Name,%s.StorageName,%s.Value)", 6, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "PData", "1", "Default", "%%CLASSNAME"}))
      << X(F("s %s=%s.Storages.GetAt(%d).SQLBinding", M, V, 1))
      << R(M, "9@%StorageSQLDefinition")
      << X(list("s %s=$lb(%s.ClassName,%s.Global,%s.IdExpression,%s.Maps.Count(),%s.NodeStructure,%s.RowIdName,"
                "%s.StorageName,%s.StorageType,%s.TableNumber)",
                10, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "^PD", "$i(^PD)", "1", "$List", "ID", "Default", "%CacheSQLStorage", "7"}))
      << X(F("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d)", M, V, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.Data.Count(),%s.Global,%s.Name,%s.PopulationPct,%s.PopulationType,"
                "%s.RowIdSpec.Count(),%s.StorageName,%s.Structure,%s.Subscript.Count(),%s.Type)",
                12, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "1", "^PD", "Master", "50", "standard", "1", "Default", "delimited", "1", "data"}))
      << X(F("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).Data.GetAt(%d)", M, V, 1, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.Delimiter,%s.MapName,%s.Name,%s.Node,%s.Piece,%s.RetrievalCode,%s.StorageName)",
                9, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "^", "Master", "Name", "0", "1", "", "Default"}))
      << X(F("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).RowIdSpec.GetAt(%d)", M, V, 1, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.Expression,%s.Field,%s.MapName,%s.Name,%s.StorageName)", 7, "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "{L1}", "ID", "Master", "1", "Default"}))
      << X(F("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).Subscript.GetAt(%d)", M, V, 1, 1, 1))
      << X(list("s %s=$lb(%s.AccessType,%s.ClassName,%s.Delimiter,%s.Expression,%s.InvalidCondition.Count(),"
                "%s.MapName,%s.Name,%s.NextCode,%s.StartValue,%s.StopExpression,%s.StopValue,%s.StorageName)",
                13, "MITEMINFO", M))
      << R("MITEMINFO", WireList({"sub", n, "^", "{ID}", "1", "Master", "1", "", "0", "", "", "Default"}))
      << X(F("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).Subscript.GetAt(%d).InvalidCondition.GetAt(%d)", M,
             V, 1, 1, 1, 1))
      << X(list("s %s=$lb(%s.ClassName,%s.Expression,%s.MapName,%s.Name,%s.StorageName,%s.SubscriptName)", 7,
                "MITEMINFO", M))
      << R("MITEMINFO", WireList({n, "{L1}<0", "Master", "1", "Default", "1"}));
    TStorageDefinition *s = expected.AddStorage("Default");
    s->ClassName = n;
    s->DataLocation = "^PD";
    s->DefaultData = "PData";
    s->Description = "store";
    s->IdLocation = "^PD";
    s->IndexLocation = "^PI";
    s->State = "PState";
    s->Type = "%CacheSQLStorage";
    TStorageIndexDefinition *loc = s->Indices.Add();
    loc->Location = "^PI(\"x\")";
    loc->Name = "NameIdx";
    TStorageDataDefinition *data = s->Data.Add();
    data->Location = "^PD";
    data->Name = "PData";
    data->Structure = "listnode";
    data->Subscript = "1";
    data->Type = "list";
    data->Value = "Name";
    TStorageDataValueDefinition *value = data->Values.Add();
    value->Name = "1";
    value->Value = "%%CLASSNAME";
    TSQLDefinition *sql = s->GetSQLDefinition();
    sql->Global = "^PD";
    sql->IdExpression = "$i(^PD)";
    sql->NodeStructure = "$List";
    sql->RowIdName = "ID";
    sql->TableNumber = "7";
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Global = "^PD";
    map->Name = "Master";
    map->PopulationPct = "50";
    map->PopulationType = "standard";
    map->Structure = "delimited";
    map->Type = "data";
    TSQLMapDataDefinition *md = map->Data.Add();
    md->Delimiter = "^";
    md->Name = "Name";
    md->Node = "0";
    md->Piece = "1";
    TSQLMapRowIdSpecDefinition *row = map->RowIdSpecs.Add();
    row->Expression = "{L1}";
    row->Field = "ID";
    row->Name = "1";
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
    sub->AccessType = "sub";
    sub->Delimiter = "^";
    sub->Expression = "{ID}";
    sub->Name = "1";
    sub->StartValue = "0";
    TSQLMapInvalidCondition *ic = sub->InvalidConditions.Add();
    ic->Expression = "{L1}<0";
    ic->Name = "1";

    e << X(F("s %s=%s.%%Close()", "CacheConnectClosing", V)) << R("CacheConnectClosing", "1") << K(var) << K(M)
      << K("MITEMINFO") << R(F("##class(%%Library.TLProject).IsTolvanForm(\"%s\")", v.name), "0")
      << R(F("##class(%%Library.TLProject).IsWebForm(\"%s\")", v.name), "0");
    return e;
}

} // namespace

TEST(LoadFromOldServers, RequestsAndAnswersFollowTheOldDictionaryNames)
{
    const Version versions[] = {{"3.2", 3, "Person"}, {"4.0", 4, "User.Person"}, {"4.1", 4, "User.Person"}};
    for (const Version &v : versions) {
        SCOPED_TRACE(v.word);
        RecordingNotifier notes;
        TCacheClass expected;
        FakeListener listener({ScriptOf(ExpectedLoad(v, expected))});
        TMConnect conn;
        PointAt(conn, listener.port());
        conn.SetTimeOutMilliseconds(3000);
        conn.SetActive(true);
        TCacheClass cls;
        cls.Connection = &conn;
        cls.SetName("Person");
        // A full load replaces what the model held.
        cls.AddProperty("Stale");
        cls.AddMethod("Stale");
        QList<int> progress;
        cls.OnProgress = [&](const void *, const QString &message, int percent, const QByteArray &) {
            EXPECT_EQ(message, QStringLiteral("Loading class '%s'..."));
            progress.append(percent);
        };
        try {
            EXPECT_TRUE(cls.LoadFromServer(false));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        conn.SetActive(false);
        ASSERT_TRUE(listener.wait()) << escaped(listener.received()).constData();
        EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
        ExpectSameClass(expected, cls, "model after the load");
        EXPECT_EQ(cls.ServerName, QByteArray("Person"));
        // Eight steps (seven members and the storage): halves go to the even neighbour.
        EXPECT_EQ(progress, (QList<int>{12, 25, 38, 50, 62, 75, 88, 100}));
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}
