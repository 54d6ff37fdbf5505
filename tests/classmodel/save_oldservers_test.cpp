// Saving a class on servers of version 3, 4 and 4.1 (the old member classes): the exact requests,
// checked against recorded request sequences, and the progress they report.
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"
#include "support/sampleclass.h"

#include <gtest/gtest.h>

using namespace serverops;
using namespace testsupport;

namespace {

// A class with one member of each kind the old servers know, and an SQL storage.
void FillOldClass(TCacheClass &c, const QByteArray &name)
{
    TSampleClass b(c, name,
                   {With(&Cls::Super, "%Persistent"), With(&Cls::Description, "Line one\r\nwith \"quotes\""),
                    With(&Cls::FinalKeyword, "Not Final"), With(&Cls::ProcedureBlockKeyword, "ProcedureBlock"),
                    With(&Cls::IncludeCode, "%occInclude"), With(&Cls::SqlTableName, "People"), With(&Cls::Owner, "me"),
                    With(&Cls::Hidden)});
    b.Property("Name",
               {With(&Prop::Type, "%String"), With(&Prop::Description, "the name"), With(&Prop::Required),
                With(&Prop::InitialExpression, "\"x\""), With(&Prop::Relationship), With(&Prop::Cardinality, "one"),
                With(&Prop::Inverse, "People"), With(&Prop::Parameters, {"MAXLEN=50", "=orphan"})});
    b.Method("Run",
             {With(&Meth::FormalSpec, "a"), With(&Meth::Code, {" s x=\"1\"", " q x"}), With(&Meth::ClassMethod)});
    b.Method("Twice", {With(&Meth::CodeMode, "expression"), With(&Meth::Code, {"  a*2", " +0 "})});
    b.Parameter("LIMIT", {With(&Parm::Default, "10"), With(&Parm::Final)});
    // Thirty more, for 40 progress steps in all: every other percentage is a half.
    for (int i = 1; i <= 30; ++i)
        b.Parameter("P" + QByteArray::number(i), {With(&Parm::Default, QByteArray::number(i))});
    b.Query("All",
            {With(&Qry::Type, "%SQLQuery"), With(&Qry::SqlQuery, "SELECT Name FROM People"), With(&Qry::SqlProc),
             With(&Qry::Parameters, {"ROWSPEC=Name:%String"})});
    b.Index("NameIdx", {With(&Idx::Properties, "Name"), With(&Idx::Unique)});
    b.ForeignKey("Owner",
                 {With(&FKey::Properties, "Name"), With(&FKey::ReferencedClass, "Company"),
                  With(&FKey::ReferencedKey, "IDKEY"), With(&FKey::OnDelete, "cascade")});
    b.Trigger("Audit",
              {With(&Trig::Code, " s ^Audit=1"), With(&Trig::Event, "INSERT"), With(&Trig::Time, "AFTER"),
               With(&Trig::Final), With(&Trig::SqlName, "AuditSql")});
    Stor &st = b.Storage(
        "Default",
        {With(&Stor::Type, "%CacheSQLStorage"), With(&Stor::DataLocation, "^PersonD"), With(&Stor::State, "gone")});
    Sql &sql = SqlOf(st, {With(&Sql::Global, "^PersonD"), With(&Sql::RowIdName, "ID")});
    Sub &sub = AddMap(sql, {With(&Map::Name, "Master"), With(&Map::Global, "^PersonD"), With(&Map::Type, "data")},
                      {With(&MapData::Name, "Name"), With(&MapData::Piece, "1")},
                      {With(&RowId::Name, "1"), With(&RowId::Field, "ID")},
                      {With(&Sub::Name, "1"), With(&Sub::Expression, "{ID}")});
    Add(sub.InvalidConditions, {With(&Invalid::Name, "1"), With(&Invalid::Expression, "{ID}<0")});
    Stor &d = b.Storage("Plain", {With(&Stor::Type, "%CacheStorage")});
    Values(Add(d.Data, {With(&SData::Name, "PlainData"), With(&SData::Value, "Name")}),
           {{"1", "%%CLASSNAME"}, {"2", "Name"}});
    Add(d.Indices, {With(&SIndex::Name, "NameIdx"), With(&SIndex::Location, "^PersonI")});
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
        ListenerSession session(listener.port(), c.name, notes);
        TCacheClass &cls = session.cls;
        FillOldClass(cls, c.name);
        cls.Undo.ResetClean();
        QList<int> progress;
        cls.OnProgress = [&](const void *, const QString &, int percent, const QByteArray &) {
            progress.append(percent);
        };
        try {
            EXPECT_TRUE(TClassStore(session.conn).Save(cls));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        session.Close();
        ASSERT_TRUE(listener.wait());
        EXPECT_TRUE(listener.error().isEmpty()) << listener.error().constData();
        const QByteArray difference = CompareWithGolden(listener.transcript(), GoldenPath(QLatin1String(c.golden)));
        EXPECT_TRUE(difference.isEmpty()) << difference.constData();
        // 38 members and the two steps of keywords and storages: 40 steps of 2.5 %.
        EXPECT_EQ(progress,
                  (QList<int>{2,  5,  8,  10, 12, 15, 18, 20, 22, 25, 28, 30, 32, 35, 38, 40, 42, 45, 48, 50,
                              52, 55, 58, 60, 62, 65, 68, 70, 72, 75, 78, 80, 82, 85, 88, 90, 92, 95, 98, 100}));
        EXPECT_FALSE(cls.Modified());
        // No data nodes: the storage's state is emptied in the model.
        EXPECT_TRUE(cls.Storages[0]->State.isEmpty());
    }
}

// The class is deleted on the server only when everything this side can refuse has passed; the
// delete and the writes after it are one transaction, so a failure after the delete rolls it back
// and tells the user that the class on the server is unchanged.
TEST(SaveOnOldServers, RefusalsComeBeforeTheDeleteAndFailuresAfterItRollBack)
{
    const QByteArray failureQuestion =
        "$lb($g(MSTEP),$d(MFAILED),$s($d(MFAILED):$system.Status.GetErrorText(MFAILED),1:\"\"))";
    struct Case
    {
        const char *name;
        std::function<void(TCacheClass &)> fill;
        bool refuseFirstSave; // the server's status of the class object's first %Save fails
        bool sent; // the save reached the server (ECacheObjectError rather than a refusal)
        const char *message; // a piece of the message
    };
    const QList<Case> cases = {
        {"a method too long for one request on an old server",
         [](TCacheClass &c) { c.AddMethod("Huge")->Code = {QByteArray(40000, 'x')}; }, false, false,
         "method 'Huge' is too long"},
        {"a member name the grammar refuses", [](TCacheClass &c) { c.AddIndex("Bad|Name"); }, false, false, "Bad|Name"},
        {"the server refuses the first save", [](TCacheClass &) {}, true, true, "no space left"},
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
            if (call.command == "r" && text == "$TLEVEL")
                return RespondingListener::Value("1");
            return SaveAnswer(call, "4.1");
        });
        ListenerSession session(listener.port(), "User.New", notes);
        TCacheClass &cls = session.cls;
        cls.ServerName = "User.Old";
        c.fill(cls);
        cls.Undo.ResetClean();
        QString message;
        bool sent = false;
        try {
            TClassStore(session.conn).Save(cls);
            ADD_FAILURE() << "the save did not fail";
        } catch (const ECacheObjectError &e) {
            sent = true;
            message = e.message();
        } catch (const ETolvanUserError &e) {
            message = e.message();
        }
        EXPECT_EQ(sent, c.sent) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
        EXPECT_TRUE(message.contains("not saved") && message.contains("unchanged")) << message.toStdString();
        EXPECT_TRUE(cls.Modified());
        EXPECT_EQ(cls.ServerName, "User.Old") << "the server still holds the class under its old name";
        session.Close();
        ASSERT_TRUE(listener.wait());
        // A refusal on this side sends nothing that changes the server: only the questions
        // before the save.
        const QList<WireCall> calls = listener.calls();
        bool deleted = false;
        for (const WireCall &call : calls)
            deleted = deleted || call.args.value(0).contains("TSTART  d Delete^%apiOBJ(\"User.Old\")");
        EXPECT_EQ(deleted, c.sent);
        if (!c.sent) {
            for (const WireCall &call : calls)
                EXPECT_EQ(call.command, "r") << call.line().constData();
        } else {
            QByteArrayList last;
            for (qsizetype i = std::max<qsizetype>(0, calls.size() - 4); i < calls.size(); ++i)
                last.append(calls[i].line());
            EXPECT_EQ(last.join('|'), "r " + failureQuestion + "|x k MFAILED|r $TLEVEL|x TROLLBACK");
        }
    }
}

// A connection lost during the save: before the request that commits, nothing was committed (the
// server rolls back the transaction of a job that ends); in that request, the user is told the
// save may or may not have reached the server. Neither is shown as a success.
TEST(SaveOnOldServers, ALostConnectionSaysWhetherTheCommitHadBeenSent)
{
    const struct
    {
        const char *dropAt; // a piece of the request whose answer never comes
        const char *message;
    } cases[] = {{"TSTART  d Delete^%apiOBJ", "unchanged"}, {"TCOMMIT", "may not have been saved"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dropAt);
        RecordingNotifier notes;
        RespondingListener listener([&](const WireCall &call) {
            if (call.command == "x" && call.args.value(0).contains(c.dropAt))
                return RespondingListener::Drop();
            return SaveAnswer(call, "4.1");
        });
        ListenerSession session(listener.port(), "User.New", notes);
        TCacheClass &cls = session.cls;
        cls.ServerName = "User.Old";
        cls.Undo.ResetClean();
        QString message;
        try {
            TClassStore(session.conn).Save(cls);
            ADD_FAILURE() << "the save did not fail";
        } catch (const ETolvanException &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
        EXPECT_TRUE(cls.Modified());
        EXPECT_EQ(cls.ServerName, "User.Old");
        session.Close();
        listener.wait();
    }
}
