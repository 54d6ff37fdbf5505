// Saving a class on servers of version 3, 4 and 4.1 (the old member classes): the exact requests,
// built here from the command formats, and the progress they report.
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

using namespace serverops;
using namespace testsupport;

namespace {

// A class with one member of each kind the old servers know, and an SQL storage.
void FillOldClass(TCacheClass &c, const QByteArray &name)
{
    c.SetName(name);
    c.Super = "%Persistent";
    c.Description = "Line one\r\nwith \"quotes\"";
    c.FinalKeyword = "Not Final";
    c.ProcedureBlockKeyword = "ProcedureBlock";
    c.IncludeCode = "%occInclude";
    c.SqlTableName = "People";
    c.Owner = "me";
    c.Hidden = true;
    TCacheProperty *p = c.AddProperty("Name");
    p->Type = "%String";
    p->Description = "the name";
    p->Required = true;
    p->InitialExpression = "\"x\"";
    p->Relationship = true;
    p->Cardinality = "one";
    p->Inverse = "People";
    p->Parameters = {"MAXLEN=50", "=orphan"};
    TCacheMethod *m = c.AddMethod("Run");
    m->FormalSpec = "a";
    m->Code = {" s x=\"1\"", " q x"};
    m->ClassMethod = true;
    TCacheMethod *e = c.AddMethod("Twice");
    e->CodeMode = "expression";
    e->Code = {"  a*2", " +0 "};
    TCacheParameter *a = c.AddParameter("LIMIT");
    a->Default = "10";
    a->Final = true;
    // Thirty more, for 40 progress steps in all: every other percentage is a half.
    for (int i = 1; i <= 30; ++i)
        c.AddParameter("P" + QByteArray::number(i))->Default = QByteArray::number(i);
    TCacheQuery *q = c.AddQuery("All");
    q->Type = "%SQLQuery";
    q->SqlQuery = "SELECT Name FROM People";
    q->SqlProc = true;
    q->Parameters = {"ROWSPEC=Name:%String"};
    TCacheIndex *x = c.AddIndex("NameIdx");
    x->Properties = "Name";
    x->Unique = true;
    TForeignKey *k = c.AddForeignKey("Owner");
    k->Properties = "Name";
    k->ReferencedClass = "Company";
    k->ReferencedKey = "IDKEY";
    k->OnDelete = "cascade";
    TCacheTrigger *t = c.AddTrigger("Audit");
    t->Code = " s ^Audit=1";
    t->Event = "INSERT";
    t->Time = "AFTER";
    t->Final = true;
    t->SqlName = "AuditSql";
    TStorageDefinition *s = c.AddStorage("Default");
    s->Type = "%CacheSQLStorage";
    s->DataLocation = "^PersonD";
    s->State = "gone";
    TSQLDefinition *sql = s->GetSQLDefinition();
    sql->Global = "^PersonD";
    sql->RowIdName = "ID";
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Name = "Master";
    map->Global = "^PersonD";
    map->Type = "data";
    TSQLMapDataDefinition *md = map->Data.Add();
    md->Name = "Name";
    md->Piece = "1";
    TSQLMapRowIdSpecDefinition *row = map->RowIdSpecs.Add();
    row->Name = "1";
    row->Field = "ID";
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
    sub->Name = "1";
    sub->Expression = "{ID}";
    TSQLMapInvalidCondition *ic = sub->InvalidConditions.Add();
    ic->Name = "1";
    ic->Expression = "{ID}<0";
    TStorageDefinition *d = c.AddStorage("Plain");
    d->Type = "%CacheStorage";
    TStorageDataDefinition *data = d->Data.Add();
    data->Name = "PlainData";
    data->Value = "Name";
    TStorageDataValueDefinition *v = data->Values.Add();
    v->Name = "1";
    v->Value = "%%CLASSNAME";
    v = data->Values.Add();
    v->Name = "2";
    v->Value = "Name";
    TStorageIndexDefinition *loc = d->Indices.Add();
    loc->Name = "NameIdx";
    loc->Location = "^PersonI";
}

QByteArray Join(const QByteArray &name, const QList<QByteArray> &parts, int major)
{
    QByteArray id = name;
    for (const QByteArray &p : parts)
        id += (major < 4 ? "." : ":") + p;
    return id;
}

// What a save of FillOldClass sends on a server of the given major version (all below 4.2).
QList<Exchange> ExpectedSave(const QByteArray &name, const QByteArray &versionWord, int major)
{
    const QByteArray c = "CClass" + QByteArray(name).replace('.', 'a');
    const char *C = c.constData();
    const char *M = "MOREFTEMP";
    const char *n = name.constData();
    auto close = [](const char *var) {
        return QList<Exchange>{X(F("s %s=%s.%%Close()", "CacheConnectClosing", var)), R("CacheConnectClosing", "1")};
    };
    auto save = [](const char *var) {
        return QList<Exchange>{X(F("s %s=%s.%%Save()", "CacheConnectSaving", var)), R("CacheConnectSaving", "1")};
    };
    auto id = [&](const QList<QByteArray> &parts) { return Join(name, parts, major); };
    QList<Exchange> e;
    e << R("$$GetVersion^%apiOBJ()", VersionAnswer(versionWord)) << R("$$GetVersion^%apiOBJ()", VersionAnswer(versionWord))
      << R(F("##class(%%Library.TLProject).IsWebForm(\"%s\")", n), "0")
      << R(F("##class(%%Library.TLProject).IsTolvanForm(\"%s\")", n), "0")
      << X(F("d Delete^%%apiOBJ(\"%s\")", n))
      << R(F("##class(%%Dictionary.ClassDefinition).%%ExistsId(\"%s\")", n), "0")
      << X(F("s %s=##class(%%Dictionary.ClassDefinition).%%New(\"%s\")", C, n))
      << X(F("s %s.IncludeCode=\"%s\"", C, "%occInclude")) << X(F("s %s.SqlRoutinePrefix=\"%s\"", C, ""))
      << X(F("s %s.ClassDefinitionError=\"%d\"", C, 0)) << X(F("s %s.ModificationAuxiliary=\"%s\"", C, ""))
      << X(F("s %s.Dynamic=\"%d\"", C, 0))
      // The keywords the load reads, written back.
      << X(F("s %s.StorageStrategy=\"%s\",%s.SqlCategory=\"%s\",%s.SqlRowIdName=\"%s\",%s.SqlRowIdPrivate=%d,"
             "%s.SqlTableName=\"%s\",%s.DdlAllowed=%d,%s.Owner=\"%s\",%s.Hidden=%d",
             C, "", C, "STRING", C, "", C, 0, C, "People", C, 0, C, "me", C, 1))
      << X(F("k ^oddDEF(%s.Name,28)", C)) << X(F("k ^oddDEF(%s.Name,39)", C)) << X(F("k ^oddDEF(%s.Name,37)", C))
      << X(F("s %s.Description=\"%s\"", C, "Line one\"_$c(13,10)_\"with \"\"quotes\"\""))
      << X(F("s %s.Super=\"%s\"", C, "%Persistent")) << X(F("s %s.ProcedureBlock=\"%d\"", C, 1))
      << X(F("s %s.Final=%d", C, 0));
    e << save(C);
    for (int node : {61, 23, 21, 42, 33})
        e << X(F("k ^oddDEF(%s.Name,%d)", C, node));
    e << save(C);

    // Property.
    e << X(F("s %s=##class(%%PropertyDefinition).%%New(\"%s\")", M, id({"Name"}).constData()))
      << X(F("d %s.Properties.Insert(%s)", C, M))
      << X(F("s %s.Type=\"%s\",%s.Collection=\"%s\",%s.Description=\"%s\",%s.Private=%d,%s.Calculated=%d,"
             "%s.Required=%d,%s.Final=%d,%s.MultiDimensional=%d,%s.Transient=%d",
             M, "%String", M, "", M, "the name", M, 0, M, 0, M, 1, M, 0, M, 0, M, 0))
      << X(F("s %s.InitialExpression=\"%s\"", M, "\"\"x\"\""))
      << X(F("s %s.SqlCollation=\"%s\",%s.SqlColumnNumber=\"%s\",%s.SqlComputeCode=\"%s\",%s.SqlComputeOnChange=\"%s\","
             "%s.SqlComputed=%d,%s.SqlFieldName=\"%s\",%s.SqlListDelimiter=\"%s\",%s.SqlListType=\"%s\"",
             M, "", M, "", M, "", M, "", M, 0, M, "", M, "", M, ""));
    if (major > 3)
        e << X(F("s %s.Relationship=%d,%s.Cardinality=\"%s\",%s.Inverse=\"%s\"", M, 1, M, "one", M, "People"));
    e << X(F("d %s.Parameters.SetAt(\"%s\",\"%s\")", M, "50", "MAXLEN"))
      << X(F("d %s.Parameters.SetAt(\"%s\",\"%s\")", M, "orphan", ""));
    e << close(M) << K(M);

    // Methods: the code in the property of its code mode.
    e << X(F("s %s=##class(%%MethodDefinition).%%New(\"%s\")", M, id({"Run"}).constData()))
      << X(F("d %s.Methods.Insert(%s)", C, M))
      << X(F("s %s.CodeMode=\"%s\",%s.FormalSpec=\"%s\",%s.ReturnType=\"%s\",%s.Description=\"%s\",%s.Private=%d,"
             "%s.Final=%d,%s.ClassMethod=%d,%s.SQLProc=%d,%s.ClientMethod=%d ",
             M, "code", M, "a", M, "", M, "", M, 0, M, 0, M, 1, M, 0, M, 0))
      << W(F("%s.%s", M, "Code"), " s x=\"1\"\r\n q x\r\n") << close(M) << K(M);
    e << X(F("s %s=##class(%%MethodDefinition).%%New(\"%s\")", M, id({"Twice"}).constData()))
      << X(F("d %s.Methods.Insert(%s)", C, M))
      << X(F("s %s.CodeMode=\"%s\",%s.FormalSpec=\"%s\",%s.ReturnType=\"%s\",%s.Description=\"%s\",%s.Private=%d,"
             "%s.Final=%d,%s.ClassMethod=%d,%s.SQLProc=%d,%s.ClientMethod=%d ",
             M, "expression", M, "", M, "", M, "", M, 0, M, 0, M, 0, M, 0, M, 0))
      << W(F("%s.%s", M, "Expression"), "a*2 +0") << close(M) << K(M);

    e << X(F("s %s=##class(%%ParameterDefinition).%%New(\"%s\")", M, id({"LIMIT"}).constData()))
      << X(F("d %s.Parameters.Insert(%s)", C, M))
      << X(F("s %s.Final=%d,%s.Description=\"%s\",%s.Default=\"%s\"", M, 1, M, "", M, "10")) << close(M) << K(M);
    for (int i = 1; i <= 30; ++i)
        e << X(F("s %s=##class(%%ParameterDefinition).%%New(\"%s\")", M, id({F("P%d", i)}).constData()))
          << X(F("d %s.Parameters.Insert(%s)", C, M))
          << X(F("s %s.Final=%d,%s.Description=\"%s\",%s.Default=\"%s\"", M, 0, M, "", M, F("%d", i).constData()))
          << close(M) << K(M);

    e << X(F("s %s=##class(%%QueryDefinition).%%New(\"%s\")", M, id({"All"}).constData()))
      << X(F("d %s.Queries.Insert(%s)", C, M))
      << X(F("s %s.Description=\"%s\",%s.FormalSpec=\"%s\",%s.SQLProc=%d,%s.SQLQuery=\"%s\",%s.SQLView=%d,"
             "%s.SQLViewName=\"%s\",%s.Type=\"%s\"",
             M, "", M, "", M, 1, M, "SELECT Name FROM People", M, 0, M, "", M, "%SQLQuery"))
      << X(F("d %s.Parameters.SetAt(\"%s\",\"%s\")", M, "Name:%String", "ROWSPEC")) << close(M) << K(M);

    e << X(F("s %s=##class(%%IndexDefinition).%%New(\"%s\")", M, id({"NameIdx"}).constData()))
      << X(F("d %s.Indices.Insert(%s)", C, M))
      << X(F("s %s.Attributes=\"%s\",%s.ClassName=\"%s\",%s.Condition=\"%s\",%s.Description=\"%s\",%s.Data=\"%s\","
             "%s.Extent=%d,%s.IdKey=%d,%s.PrimaryKey=%d,%s.Unique=%d",
             M, "Name", M, n, M, "", M, "", M, "", M, 0, M, 0, M, 0, M, 1))
      << close(M) << K(M);

    e << X(F("s %s=##class(%%ForeignKeyDefinition).%%New(\"%s\")", M, id({"Owner"}).constData()))
      << X(F("d %s.ForeignKeys.Insert(%s)", C, M));
    if (major == 3)
        e << X(F("s %s.ClassName=\"%s\",%s.Description=\"%s\",%s.Name=\"%s\",%s.OnDelete=\"%s\",%s.OnUpdate=\"%s\","
                 "%s.Attributes=\"%s\",%s.Key=\"%s\",%s.SQLName=\"%s\"",
                 M, n, M, "", M, "Owner", M, "cascade", M, "", M, "Name", M, "IDKEY", M, ""));
    else
        e << X(F("s %s.ClassName=\"%s\",%s.Description=\"%s\",%s.Name=\"%s\",%s.OnDelete=\"%s\",%s.OnUpdate=\"%s\","
                 "%s.Attributes=\"%s\",%s.FClass=\"%s\",%s.Key=\"%s\",%s.SQLName=\"%s\"",
                 M, n, M, "", M, "Owner", M, "cascade", M, "", M, "Name", M, "Company", M, "IDKEY", M, ""));
    e << close(M) << K(M);

    e << X(F("s %s=##class(%%TriggerDefinition).%%New(\"%s\")", M, id({"Audit"}).constData()))
      << X(F("d %s.Triggers.Insert(%s)", C, M))
      << X(F("s %s.Code=\"%s\",%s.Description=\"%s\",%s.Event=\"%s\",%s.Order=\"%s\",%s.Time=\"%s\"", M, " s ^Audit=1",
             M, "", M, "INSERT", M, "", M, "AFTER"));
    if (major >= 4) // read back from version 4 on, so written too
        e << X(F("s %s.Final=%d,%s.SqlName=\"%s\"", M, 1, M, "AuditSql"));
    e << X(F("d %s.%%Close()", M)) << K(M);

    // Storages, old dialect, with the old SQL binding.
    e << save(C) << X(F("d %s.Storages.Clear()", C));
    const char *S = "CClassStorage";
    e << X(F("s %s=##class(%%StorageDefinition).%%New(\"%s\")", S, id({"Default"}).constData()))
      << X(F("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
             "%s.IndexLocation=\"%s\",%s.Name=\"%s\",%s.Type=\"%s\"",
             S, "^PersonD", S, "", S, "", S, "", S, "", S, "Default", S, "%CacheSQLStorage"))
      << X(F("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
             "%s.IndexLocation=\"%s\",%s.StateSerial=\"%s\",%s.Type=\"%s\"",
             S, "^PersonD", S, "", S, "", S, "", S, "", S, "", S, "%CacheSQLStorage"))
      << X(F("d %s.%%Save()", S));
    const char *Q = "CClassSQLStorage";
    e << X(F("s %s=##class(%%StorageSQLDefinition).%%New(\"%s\")", Q, id({"Default"}).constData()))
      << X(F("s %s.Global=\"%s\",%s.IdExpression=\"%s\",%s.NodeStructure=\"%s\",%s.RowIdName=\"%s\","
             "%s.TableNumber=\"%s\",%s.StorageType=\"%s\"",
             Q, "^PersonD", Q, "", Q, "", Q, "ID", Q, "", Q, "%CacheSQLStorage"))
      << save(Q) << X(F("s %s.SQLBinding=%s", S, Q));
    const char *A = "CClassStorageSqlMap";
    e << X(F("s %s=##class(%%StorageSQLMapDefinition).%%New(\"%s\")", A, id({"Default", "Master"}).constData()))
      << X(F("s %s.Global=\"%s\",%s.PopulationPct=\"%s\",%s.PopulationType=\"%s\",%s.Structure=\"%s\",%s.Type=\"%s\"",
             A, "^PersonD", A, "", A, "", A, "", A, "data"))
      << save(A);
    const char *D = "CClassStorageSqlMapData";
    e << X(F("s %s=##class(%%StorageSQLMapDataDefinition).%%New(\"%s\")", D, id({"Default", "Master", "Name"}).constData()))
      << X(F("s %s.Delimiter=\"%s\",%s.Node=\"%s\",%s.Piece=\"%s\",%s.RetrievalCode=\"%s\"", D, "", D, "", D, "1", D, ""))
      << save(D) << close(D);
    const char *Rw = "CClassStorageSqlMapRow";
    e << X(F("s %s=##class(%%StorageSQLMapRowIdSpecDefinition).%%New(\"%s\")", Rw, id({"Default", "Master", "1"}).constData()))
      << X(F("s %s.Expression=\"%s\",%s.Field=\"%s\"", Rw, "", Rw, "ID")) << save(Rw) << close(Rw);
    const char *B = "CClassStorageSqlMapSub";
    e << X(F("s %s=##class(%%StorageSQLMapSubscriptDefinition).%%New(\"%s\")", B, id({"Default", "Master", "1"}).constData()))
      << X(F("s %s.AccessType=\"%s\",%s.Delimiter=\"%s\",%s.Expression=\"%s\",%s.NextCode=\"%s\",%s.StartValue=\"%s\","
             "%s.StopExpression=\"%s\",%s.StopValue=\"%s\"",
             B, "", B, "", B, "{ID}", B, "", B, "", B, "", B, ""));
    const char *I = "CClassStorageSqlMapInvCondSub";
    e << X(F("s %s=##class(%%StorageSQLMapSubInvCondDef).%%New(\"%s\")", I, id({"Default", "Master", "1", "1"}).constData()))
      << X(F("s %s.Expression=\"%s\"", I, "{ID}<0")) << save(I) << close(I) << save(B) << close(B) << save(A) << close(A);
    e << X(F("d %s.Storages.InsertAt(%s,%d)", C, S, 1)) << X(F("d %s.%%Close()", S));

    e << X(F("s %s=##class(%%StorageDefinition).%%New(\"%s\")", S, id({"Plain"}).constData()))
      << X(F("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
             "%s.IndexLocation=\"%s\",%s.Name=\"%s\",%s.Type=\"%s\"",
             S, "", S, "", S, "", S, "", S, "", S, "Plain", S, "%CacheStorage"))
      << X(F("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
             "%s.IndexLocation=\"%s\",%s.StateSerial=\"%s\",%s.Type=\"%s\"",
             S, "", S, "", S, "", S, "", S, "", S, "", S, "%CacheStorage"))
      << X(F("d %s.%%Save()", S));
    const char *SD = "CClassStorageData";
    const char *SV = "CClassStorageDataValue";
    e << X(F("s %s=##class(%%StorageDataDefinition).%%New(\"%s\")", SD, id({"Plain", "PlainData"}).constData()))
      << X(F("s %s.Location=\"%s\",%s.Structure=\"%s\",%s.Subscript=\"%s\",%s.Type=\"%s\",%s.Value=\"%s\"", SD, "", SD, "",
             SD, "", SD, "", SD, "Name"))
      // value 1 is %%CLASSNAME and is not written on old servers
      << X(F("s %s=##class(%%StorageDataValueDefinition).%%New(\"%s\")", SV, id({"Plain", "PlainData", "2"}).constData()))
      << X(F("s %s.Value=\"%s\"", SV, "Name")) << X(F("s %s=%s.ValueList.Insert(%s)", M, SD, SV))
      << X(F("d %s.%%Save()", SV)) << X(F("d %s.%%Close()", SV))
      << X(F("d %s.DataDefinitions.InsertAt(%s,%d)", S, SD, 1)) << X(F("d %s.%%Save()", SD)) << X(F("d %s.%%Close()", SD));
    const char *SI = "CClassStorageIndex";
    e << X(F("s %s=##class(%%StorageIndexDefinition).%%New(\"%s\")", SI, id({"Plain", "NameIdx"}).constData()))
      << X(F("s %s.IndexLocation=\"%s\"", SI, "^PersonI")) << X(F("d %s.IndexDefinitions.InsertAt(%s,%d)", S, SI, 1))
      << X(F("d %s.%%Save()", SI)) << X(F("d %s.%%Close()", SI));
    e << X(F("d %s.Storages.InsertAt(%s,%d)", C, S, 2)) << X(F("d %s.%%Close()", S));
    e << close(C);
    return e;
}

void ExpectScriptKept(FakeListener &listener)
{
    ASSERT_TRUE(listener.wait()) << "script did not run to its end; received: "
                                 << escaped(listener.received()).constData();
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
}

} // namespace

TEST(SaveOnOldServers, RequestsFollowTheOldMemberClassesExactly)
{
    struct Case {
        const char *version;
        int major;
        const char *name;
    };
    const Case cases[] = {{"3.2", 3, "Person"}, {"4.0", 4, "User.Person"}, {"4.1", 4, "User.Person"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        RecordingNotifier notes;
        FakeListener listener({ScriptOf(ExpectedSave(c.name, c.version, c.major))});
        TMConnect conn;
        PointAt(conn, listener.port());
        conn.SetTimeOutMilliseconds(3000);
        conn.SetActive(true);
        TCacheClass cls;
        cls.Connection = &conn;
        FillOldClass(cls, c.name);
        cls.Modified = true;
        QList<int> progress;
        cls.OnProgress = [&](const void *, const QString &, int percent, const QByteArray &) { progress.append(percent); };
        try {
            EXPECT_TRUE(cls.SaveToServer());
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        conn.SetActive(false);
        ExpectScriptKept(listener);
        // 38 members and the two steps of keywords and storages: 40 steps of 2.5 %.
        EXPECT_EQ(progress, (QList<int>{2,  5,  8,  10, 12, 15, 18, 20, 22, 25, 28, 30, 32, 35,
                                        38, 40, 42, 45, 48, 50, 52, 55, 58, 60, 62, 65, 68, 70,
                                        72, 75, 78, 80, 82, 85, 88, 90, 92, 95, 98, 100}));
        EXPECT_FALSE(cls.Modified);
        // No data nodes: the storage's state is emptied in the model.
        EXPECT_TRUE(cls.Storages[0]->State.isEmpty());
    }
}

// The class is deleted on the server only when everything this side can refuse has passed; after
// the delete, a failure tells the user plainly that the class on the server is incomplete.
TEST(SaveOnOldServers, RefusalsComeBeforeTheDeleteAndFailuresAfterItSaySo)
{
    const char *C = "CClassUseraNew";
    const QList<Exchange> opening = {R("$$GetVersion^%apiOBJ()", VersionAnswer("4.1")),
                                     R("$$GetVersion^%apiOBJ()", VersionAnswer("4.1")),
                                     R("##class(%Library.TLProject).IsWebForm(\"User.New\")", "0"),
                                     R("##class(%Library.TLProject).IsTolvanForm(\"User.New\")", "0")};
    const QList<Exchange> untilFirstSave = {
        X("d Delete^%apiOBJ(\"User.Old\")"),
        R("##class(%Dictionary.ClassDefinition).%ExistsId(\"User.New\")", "0"),
        X(F("s %s=##class(%%Dictionary.ClassDefinition).%%New(\"User.New\")", C)),
        X(F("s %s.IncludeCode=\"\"", C)),
        X(F("s %s.SqlRoutinePrefix=\"\"", C)),
        X(F("s %s.ClassDefinitionError=\"0\"", C)),
        X(F("s %s.ModificationAuxiliary=\"\"", C)),
        X(F("s %s.Dynamic=\"0\"", C)),
        X(F("s %s.StorageStrategy=\"\",%s.SqlCategory=\"STRING\",%s.SqlRowIdName=\"\",%s.SqlRowIdPrivate=0,"
            "%s.SqlTableName=\"\",%s.DdlAllowed=0,%s.Owner=\"\",%s.Hidden=0",
            C, C, C, C, C, C, C, C)),
        X(F("k ^oddDEF(%s.Name,28)", C)),
        X(F("k ^oddDEF(%s.Name,39)", C)),
        X(F("k ^oddDEF(%s.Name,37)", C)),
        X(F("s CacheConnectSaving=%s.%%Save()", C)),
        R("CacheConnectSaving", "0 ERROR #5001"),
        R("$system.Status.GetErrorText(CacheConnectSaving)", "ERROR #5001: no space left"),
    };
    struct Case {
        const char *name;
        std::function<void(TCacheClass &)> fill;
        QList<Exchange> exchanges;
        bool incomplete;           // ECacheObjectError rather than a refusal
        const char *message;       // a piece of the message
        const char *serverName;    // ServerName afterwards
    };
    const QList<Case> cases = {
        {"a method too long for one request on an old server",
         [](TCacheClass &c) { c.AddMethod("Huge")->Code = {QByteArray(40000, 'x')}; }, opening, false,
         "method 'Huge' is too long", "User.Old"},
        {"a member name the grammar refuses", [](TCacheClass &c) { c.AddIndex("Bad|Name"); }, opening, false,
         "Bad|Name", "User.Old"},
        {"the server refuses the first save", [](TCacheClass &) {}, opening + untilFirstSave, true,
         "no space left", "User.New"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNotifier notes;
        FakeListener listener({ScriptOf(c.exchanges)});
        TMConnect conn;
        PointAt(conn, listener.port());
        conn.SetTimeOutMilliseconds(3000);
        conn.SetActive(true);
        TCacheClass cls;
        cls.Connection = &conn;
        cls.SetName("User.New");
        cls.ServerName = "User.Old";
        c.fill(cls);
        cls.Modified = true;
        QString message;
        bool incomplete = false;
        try {
            cls.SaveToServer();
            ADD_FAILURE() << "the save did not fail";
        } catch (const ECacheObjectError &e) {
            incomplete = true;
            message = e.message();
        } catch (const ETolvanUserError &e) {
            message = e.message();
        }
        EXPECT_EQ(incomplete, c.incomplete) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
        if (c.incomplete) {
            EXPECT_TRUE(message.contains("incomplete") && message.contains("save it again")) << message.toStdString();
        } else {
            EXPECT_TRUE(message.contains("unchanged")) << message.toStdString();
        }
        EXPECT_TRUE(cls.Modified);
        EXPECT_EQ(cls.ServerName, QByteArray(c.serverName));
        conn.SetActive(false);
        ExpectScriptKept(listener);
    }
}
