// Saving a class on servers of version 3, 4 and 4.1 (the old member classes): the exact requests,
// checked against recorded request sequences, and the progress they report.
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"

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

// Answers what a save asks on a server of the given version: a new class that is not a form; every
// other request succeeds.
QByteArray SaveAnswer(const WireCall &call, const QByteArray &versionWord)
{
    if (call.command != "r")
        return RespondingListener::Value({});
    if (call.args.value(0) == "$$GetVersion^%apiOBJ()")
        return RespondingListener::Value(VersionAnswer(versionWord));
    return RespondingListener::Value("0");
}

QString GoldenPath(const char *name) { return QStringLiteral(KESTRIN_FIXTURES "/classmodel/") + QLatin1String(name); }

} // namespace

TEST(SaveOnOldServers, RequestsFollowTheOldMemberClassesExactly)
{
    struct Case
    {
        const char *version;
        const char *name;
        const char *golden;
    };
    const Case cases[] = {{"3.2", "Person", "save-3.2.txt"},
                          {"4.0", "User.Person", "save-4.0.txt"},
                          {"4.1", "User.Person", "save-4.1.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        RecordingNotifier notes;
        RespondingListener listener([&](const WireCall &call) { return SaveAnswer(call, c.version); });
        ListenerSession session(listener.port(), c.name);
        TCacheClass &cls = session.cls;
        FillOldClass(cls, c.name);
        cls.Modified = true;
        QList<int> progress;
        cls.OnProgress = [&](const void *, const QString &, int percent, const QByteArray &) {
            progress.append(percent);
        };
        try {
            EXPECT_TRUE(cls.SaveToServer());
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        session.Close();
        ASSERT_TRUE(listener.wait());
        EXPECT_TRUE(listener.error().isEmpty()) << listener.error().constData();
        const QByteArray difference = CompareWithGolden(listener.transcript(), GoldenPath(c.golden));
        EXPECT_TRUE(difference.isEmpty()) << difference.constData();
        // 38 members and the two steps of keywords and storages: 40 steps of 2.5 %.
        EXPECT_EQ(progress,
                  (QList<int>{2,  5,  8,  10, 12, 15, 18, 20, 22, 25, 28, 30, 32, 35, 38, 40, 42, 45, 48, 50,
                              52, 55, 58, 60, 62, 65, 68, 70, 72, 75, 78, 80, 82, 85, 88, 90, 92, 95, 98, 100}));
        EXPECT_FALSE(cls.Modified);
        // No data nodes: the storage's state is emptied in the model.
        EXPECT_TRUE(cls.Storages[0]->State.isEmpty());
    }
}

// The class is deleted on the server only when everything this side can refuse has passed; after
// the delete, a failure tells the user plainly that the class on the server is incomplete.
TEST(SaveOnOldServers, RefusalsComeBeforeTheDeleteAndFailuresAfterItSaySo)
{
    const QByteArray failureQuestion =
        "$lb($g(MSTEP),$d(MFAILED),$s($d(MFAILED):$system.Status.GetErrorText(MFAILED),1:\"\"))";
    struct Case
    {
        const char *name;
        std::function<void(TCacheClass &)> fill;
        bool refuseFirstSave; // the server's status of the class object's first %Save fails
        bool incomplete; // ECacheObjectError rather than a refusal
        const char *message; // a piece of the message
        const char *serverName; // ServerName afterwards
    };
    const QList<Case> cases = {
        {"a method too long for one request on an old server",
         [](TCacheClass &c) { c.AddMethod("Huge")->Code = {QByteArray(40000, 'x')}; }, false, false,
         "method 'Huge' is too long", "User.Old"},
        {"a member name the grammar refuses", [](TCacheClass &c) { c.AddIndex("Bad|Name"); }, false, false, "Bad|Name",
         "User.Old"},
        {"the server refuses the first save", [](TCacheClass &) {}, true, true, "no space left", "User.New"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNotifier notes;
        RespondingListener listener([&](const WireCall &call) {
            const QByteArray text = call.args.value(0);
            if (call.command == "x" && text.contains("CacheConnectSaving=CClassUseraNew.%Save()"))
                return RespondingListener::Error("<UNDEFINED> *MSTATUSFAILED");
            if (call.command == "r" && text == failureQuestion)
                return RespondingListener::Value(WireList({"1", "1", "ERROR #5001: no space left"}));
            return SaveAnswer(call, "4.1");
        });
        ListenerSession session(listener.port(), "User.New");
        TCacheClass &cls = session.cls;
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
        session.Close();
        ASSERT_TRUE(listener.wait());
        // A refusal on this side sends nothing that changes the server: only the questions
        // before the save.
        const QList<WireCall> calls = listener.calls();
        bool deleted = false;
        for (const WireCall &call : calls)
            deleted = deleted || call.args.value(0).contains("Delete^%apiOBJ(\"User.Old\")");
        EXPECT_EQ(deleted, c.incomplete);
        if (!c.incomplete) {
            for (const WireCall &call : calls)
                EXPECT_EQ(call.command, "r") << call.line().constData();
        } else {
            EXPECT_EQ(calls.value(calls.size() - 2).line() + '|' + calls.last().line(),
                      "r " + failureQuestion + "|x k MFAILED");
        }
    }
}
