// Loading a class from servers of version 3, 4 and 4.1: the exact requests, checked against
// recorded request sequences, the answers read into the model, and the progress they report.
#include "serverops_fixture.h"
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "connection/formquestion.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"
#include "support/sampleclass.h"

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
    TSampleClass b(expected, n,
                   {With(&Cls::ServerName, "Person"), With(&Cls::Super, "%Persistent"),
                    With(&Cls::Description, "Two\r\nlines"), With(&Cls::Final), With(&Cls::System),
                    With(&Cls::IncludeCode, "%occInclude"), With(&Cls::IncludeGenerator, "%occGen"),
                    With(&Cls::CompileAfter, "Other"), With(&Cls::StorageStrategy, "SQLStorage"),
                    With(&Cls::SqlCategory, "INTEGER"), With(&Cls::SqlRowIdName, "RowId"), With(&Cls::SqlRowIdPrivate),
                    With(&Cls::SqlTableName, "People"), With(&Cls::DdlAllowed), With(&Cls::Owner, "me"),
                    With(&Cls::Hidden), With(&Cls::Loaded)});

    // Method, its code in the property of its code mode.
    e << R("MITEMINFO", WireList({"Run", "runs", "", "1", "0", "1", "1", "%Integer", "a,b", "code", "1"}))
      << R("MOREFTEMP.Code", WireList({" s x=1\r\n\r\n q x\r\n", "1"}));
    b.Method("Run",
             {With(&Meth::Description, "runs"), With(&Meth::ClassMethod), With(&Meth::Final), With(&Meth::SqlProc),
              With(&Meth::ClientMethod), With(&Meth::ReturnType, "%Integer"), With(&Meth::HasReturnType),
              With(&Meth::ReturnTypeKind, stInteger), With(&Meth::FormalSpec, "a,b"),
              With(&Meth::Code, {" s x=1", "", " q x"})});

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
    b.Property(
        "Name",
        {With(&Prop::Description, "the name"), With(&Prop::Internal), With(&Prop::Collection, pcList),
         With(&Prop::Type, "%String"), With(&Prop::TypeKind, stString), With(&Prop::InitialExpression, "\"x\""),
         With(&Prop::Private), With(&Prop::Required), With(&Prop::Transient), With(&Prop::SqlCollation, "SQLUPPER"),
         With(&Prop::SqlColumnNumber, "3"), With(&Prop::SqlFieldName, "NAME"), With(&Prop::SqlListDelimiter, ","),
         With(&Prop::SqlListType, "DELIMITED"), With(&Prop::SequenceNumber, 4), With(&Prop::Relationship),
         With(&Prop::Cardinality, "one"), With(&Prop::Inverse, "People"), With(&Prop::Parameters, {"MAXLEN=50"})});

    e << R("MITEMINFO", WireList({"All", "all rows", n, "%SQLQuery", "", "1", "SELECT 1", "1", "AllView"}))
      << R(F("%s.Queries.GetAt(1).Parameters.Next(\"\")", V), "") << R("MITEMINFO", WireList({"LIMIT", "", "", "1"}))
      << R("MOREFTEMP.Default", "10");
    b.Query("All",
            {With(&Qry::Description, "all rows"), With(&Qry::Type, "%SQLQuery"), With(&Qry::SqlProc),
             With(&Qry::SqlView), With(&Qry::SqlQuery, "SELECT 1"), With(&Qry::SqlViewName, "AllView")});
    b.Parameter("LIMIT", {With(&Parm::Final), With(&Parm::Default, "10")});

    e << R("MITEMINFO", WireList({"NameIdx", "", "", "Name", "", "", "0", "0", "1", "1"}));
    b.Index("NameIdx", {With(&Idx::Properties, "Name"), With(&Idx::PrimaryKey), With(&Idx::Unique)});
    e << R("MITEMINFO",
           WireList({"", "fk", "Owner", "cascade", "", "Name", four ? "Company" : "", "IDKEY", "OwnerSql", "0"}));
    b.ForeignKey("Owner",
                 {With(&FKey::Description, "fk"), With(&FKey::OnDelete, "cascade"), With(&FKey::Properties, "Name"),
                  With(&FKey::ReferencedClass, four ? "Company" : ""), With(&FKey::ReferencedKey, "IDKEY"),
                  With(&FKey::SqlName, "OwnerSql")});
    if (four)
        e << R("MITEMINFO", WireList({"", " s ^A=1", "", "INSERT", "Audit", "2", "AFTER", "1", "AuditSql", ""}));
    else
        e << R("MITEMINFO", WireList({"", " s ^A=1", "", "INSERT", "Audit", "2", "AFTER", "", ""}));
    b.Trigger("Audit",
              {With(&Trig::Code, " s ^A=1"), With(&Trig::Event, "INSERT"), With(&Trig::Order, "2"),
               With(&Trig::Time, "AFTER"), With(&Trig::Final, four), With(&Trig::SqlName, four ? "AuditSql" : "")});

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
    Stor &st =
        b.Storage("Default",
                  {With(&Stor::ClassName, n), With(&Stor::DataLocation, "^PD"), With(&Stor::DefaultData, "PData"),
                   With(&Stor::Description, "store"), With(&Stor::IdLocation, "^PD"), With(&Stor::IndexLocation, "^PI"),
                   With(&Stor::State, "PState"), With(&Stor::Type, "%CacheSQLStorage")});
    Add(st.Indices, {With(&SIndex::Location, "^PI(\"x\")"), With(&SIndex::Name, "NameIdx")});
    Values(Add(st.Data,
               {With(&SData::Location, "^PD"), With(&SData::Name, "PData"), With(&SData::Structure, "listnode"),
                With(&SData::Subscript, "1"), With(&SData::Type, "list"), With(&SData::Value, "Name")}),
           {{"1", "%%CLASSNAME"}});
    Sql &sql =
        SqlOf(st,
              {With(&Sql::Global, "^PD"), With(&Sql::IdExpression, "$i(^PD)"), With(&Sql::NodeStructure, "$List"),
               With(&Sql::RowIdName, "ID"), With(&Sql::TableNumber, "7"), With(&Sql::StorageType, "%CacheSQLStorage")});
    Sub &sub =
        AddMap(sql,
               {With(&Map::Global, "^PD"), With(&Map::Name, "Master"), With(&Map::PopulationPct, "50"),
                With(&Map::PopulationType, "standard"), With(&Map::Structure, "delimited"), With(&Map::Type, "data")},
               {With(&MapData::Delimiter, "^"), With(&MapData::Name, "Name"), With(&MapData::Node, "0"),
                With(&MapData::Piece, "1")},
               {With(&RowId::Expression, "{L1}"), With(&RowId::Field, "ID"), With(&RowId::Name, "1")},
               {With(&Sub::AccessType, "sub"), With(&Sub::Delimiter, "^"), With(&Sub::Expression, "{ID}"),
                With(&Sub::Name, "1"), With(&Sub::StartValue, "0")});
    Add(sub.InvalidConditions, {With(&Invalid::Expression, "{L1}<0"), With(&Invalid::Name, "1")});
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
            // The class opened: every record in one chunk, and neither kind of form.
            if (text
                == "$s(" + var + "=\"\":\"\",1:$lb(MLOAD,MLOAD(1)," + FormQuestion(TFormKind::DesignedForm, v.name)
                    + ',' + FormQuestion(TFormKind::WebForm, v.name) + "))")
                return RespondingListener::Value(WireList({"1", records, "0", "0"}));
            return RespondingListener::Value("0");
        });
        ListenerSession session(listener.port(), "Person", notes);
        TCacheClass &cls = session.cls;
        // A full load replaces what the model held.
        cls.AddProperty("Stale");
        cls.AddMethod("Stale");
        QList<int> progress;
        cls.OnProgress = [&](const void *, const QString &message, int percent, const QByteArray &) {
            EXPECT_EQ(message, QStringLiteral("Loading class '%s'..."));
            progress.append(percent);
        };
        const QByteArray difference = session.LoadAgainstGolden(listener, GoldenPath(QLatin1String(goldens[index++])));
        EXPECT_TRUE(difference.isEmpty()) << difference.constData();
        ExpectSameClass(expected, cls, "model after the load");
        EXPECT_EQ(cls.ServerName, QByteArray("Person"));
        // Eight steps (seven members and the storage): halves go to the even neighbour.
        EXPECT_EQ(progress, (QList<int>{12, 25, 38, 50, 62, 75, 88, 100}));
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}
