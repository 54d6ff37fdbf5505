// Loading a class from servers of version 3, 4 and 4.1: the exact requests, checked against
// recorded request sequences, the answers read into the model, and the progress they report.
#include "serverops_fixture.h"
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"

#include <gtest/gtest.h>

using namespace serverops;
using namespace testsupport;

namespace {

struct Version
{
    const char *word;
    int major;
    const char *name; // the class name after the load
};

// What the listener answers to a load: the records of the keywords, members and storages, in the
// order the load reads them (each written as the answer of the evaluation that once asked for it);
// expected gets the model they must produce.
struct LoadAnswers
{
    QList<QByteArray> records;
    LoadAnswers &operator<<(const Exchange &x)
    {
        records.append(x.answer);
        return *this;
    }
};

LoadAnswers ExpectedLoad(const Version &v, TCacheClass &expected)
{
    const QByteArray n = v.name;
    const QByteArray var = "CClass" + QByteArray(n).replace('.', 'a');
    const char *V = var.constData();
    const char *M = "MOREFTEMP";
    const bool four = v.major == 4;
    LoadAnswers e;
    e.records.append(WireList({"",
                               "",
                               "%Persistent",
                               "Two\r\nlines",
                               "1",
                               "",
                               "0",
                               "1",
                               "%occInclude",
                               "%occGen",
                               "Other",
                               "SQLStorage",
                               "INTEGER",
                               "RowId",
                               "1",
                               "People",
                               "1",
                               "1",
                               "1",
                               "1",
                               "1",
                               "1",
                               "1",
                               "1",
                               "me",
                               "1",
                               "1",
                               "0"}));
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
    e << R("MITEMINFO", WireList({"Run", "runs", "", "1", "0", "1", "1", "%Integer", "a,b", "code", "1"}))
      << R("MOREFTEMP.Code", WireList({" s x=1\r\n\r\n q x\r\n", "1"}));
    TCacheMethod *m = expected.AddMethod("Run");
    m->Description = "runs";
    m->ClassMethod = m->Final = m->SqlProc = m->ClientMethod = true;
    m->ReturnType = "%Integer";
    m->HasReturnType = true;
    m->ReturnTypeKind = stInteger;
    m->FormalSpec = "a,b";
    m->Code = {" s x=1", "", " q x"};

    // Property with one parameter.
    e << R("MITEMINFO",
           WireList({"Name",     "the name", "", "list", "%String", "\"x\"", "1", "0",         "1", "0", "0", "1",
                     "SQLUPPER", "3",        "", "",     "0",       "NAME",  ",", "DELIMITED", "",  "",  ""}))
      << R("MOREFTEMP.Internal", "1")
      << R("$lb(MOREFTEMP.SequenceNumber,MOREFTEMP.UDLTexts.Count())", WireList({"4", "0"}))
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

    e << R("MITEMINFO", WireList({"All", "all rows", n, "%SQLQuery", "", "1", "SELECT 1", "1", "AllView"}))
      << R(F("%s.Queries.GetAt(1).Parameters.Next(\"\")", V), "") << R("MITEMINFO", WireList({"LIMIT", "", "", "1"}))
      << R("MOREFTEMP.Default", "10");
    TCacheQuery *q = expected.AddQuery("All");
    q->Description = "all rows";
    q->Type = "%SQLQuery";
    q->SqlProc = q->SqlView = true;
    q->SqlQuery = "SELECT 1";
    q->SqlViewName = "AllView";
    TCacheParameter *a = expected.AddParameter("LIMIT");
    a->Final = true;
    a->Default = "10";

    e << R("MITEMINFO", WireList({"NameIdx", "", "", "Name", "", "", "0", "0", "1", "1"}));
    TCacheIndex *x = expected.AddIndex("NameIdx");
    x->Properties = "Name";
    x->PrimaryKey = x->Unique = true;
    e << R("MITEMINFO",
           WireList({"", "fk", "Owner", "cascade", "", "Name", four ? "Company" : "", "IDKEY", "OwnerSql", "0"}));
    TForeignKey *k = expected.AddForeignKey("Owner");
    k->Description = "fk";
    k->OnDelete = "cascade";
    k->Properties = "Name";
    k->ReferencedClass = four ? "Company" : "";
    k->ReferencedKey = "IDKEY";
    k->SqlName = "OwnerSql";
    if (four)
        e << R("MITEMINFO", WireList({"", " s ^A=1", "", "INSERT", "Audit", "2", "AFTER", "1", "AuditSql", ""}));
    else
        e << R("MITEMINFO", WireList({"", " s ^A=1", "", "INSERT", "Audit", "2", "AFTER", "", ""}));
    TCacheTrigger *t = expected.AddTrigger("Audit");
    t->Code = " s ^A=1";
    t->Event = "INSERT";
    t->Order = "2";
    t->Time = "AFTER";
    t->Final = four;
    t->SqlName = four ? "AuditSql" : "";

    // The storage, old names, with its SQL binding.
    e << R("MITEMINFO",
           WireList({n, "1", "^PD", "PData", "store", "^PD", "1", "^PI", "Default", "PState", "%CacheSQLStorage", "9"}))
      << R("MITEMINFO", WireList({n, "^PI(\"x\")", "NameIdx", "Default"}))
      << R("MITEMINFO", WireList({n, "^PD", "PData", "Default", "listnode", "1", "list", "Name", "1"}))
      << R("MITEMINFO", WireList({n, "PData", "1", "Default", "%%CLASSNAME"})) << R(M, "9@%StorageSQLDefinition")
      << R("MITEMINFO", WireList({n, "^PD", "$i(^PD)", "1", "$List", "ID", "Default", "%CacheSQLStorage", "7"}))
      << R("MITEMINFO", WireList({n, "1", "^PD", "Master", "50", "standard", "1", "Default", "delimited", "1", "data"}))
      << R("MITEMINFO", WireList({n, "^", "Master", "Name", "0", "1", "", "Default"}))
      << R("MITEMINFO", WireList({n, "{L1}", "ID", "Master", "1", "Default"}))
      << R("MITEMINFO", WireList({"sub", n, "^", "{ID}", "1", "Master", "1", "", "0", "", "", "Default"}))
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
    sql->StorageType = "%CacheSQLStorage";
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
    return e;
}

} // namespace

TEST(LoadFromOldServers, RequestsAndAnswersFollowTheOldDictionaryNames)
{
    const Version versions[] = {{"3.2", 3, "Person"}, {"4.0", 4, "User.Person"}, {"4.1", 4, "User.Person"}};
    const char *goldens[] = {"load-3.2.txt", "load-4.0.txt", "load-4.1.txt"};
    int index = 0;
    for (const Version &v : versions) {
        SCOPED_TRACE(v.word);
        RecordingNotifier notes;
        TCacheClass expected;
        const LoadAnswers answers = ExpectedLoad(v, expected);
        QByteArray records;
        for (const QByteArray &r : answers.records)
            records += WireList({r});
        const QByteArray var = "CClass" + QByteArray(v.name).replace('.', 'a');
        RespondingListener listener([&](const WireCall &call) {
            const QByteArray text = call.args.value(0);
            if (call.command != "r")
                return RespondingListener::Value({});
            if (text == "$$GetVersion^%apiOBJ()")
                return RespondingListener::Value(VersionAnswer(v.word));
            if (text == var)
                return RespondingListener::Value("3@%Dictionary.ClassDefinition");
            // Every record in one chunk.
            if (text == "$lb(MLOAD,MLOAD(1))")
                return RespondingListener::Value(WireList({"1", records}));
            // Neither kind of form.
            return RespondingListener::Value("0");
        });
        ListenerSession session(listener.port(), "Person");
        TCacheClass &cls = session.cls;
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
        session.Close();
        ASSERT_TRUE(listener.wait());
        EXPECT_TRUE(listener.error().isEmpty()) << listener.error().constData();
        const QByteArray difference = CompareWithGolden(
            listener.transcript(), QStringLiteral(KESTRIN_FIXTURES "/classmodel/") + QLatin1String(goldens[index++]));
        EXPECT_TRUE(difference.isEmpty()) << difference.constData();
        ExpectSameClass(expected, cls, "model after the load");
        EXPECT_EQ(cls.ServerName, QByteArray("Person"));
        // Eight steps (seven members and the storage): halves go to the even neighbour.
        EXPECT_EQ(progress, (QList<int>{12, 25, 38, 50, 62, 75, 88, 100}));
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}
