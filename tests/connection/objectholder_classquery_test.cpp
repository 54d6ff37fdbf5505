// Class queries into a list query: argument text, comma text, the exact requests of a run, and
// ClassInfo and IndexInfo against the development server.
#include "blob_devserver_fixture.h"
#include "connection/mcachedataset.h"
#include "connection/mobjectholder.h"
#include "support/fakelistener.h"
#include "support/wirescript.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QList<Step> compiledQuery(const QByteArray &id, const QByteArray &name, const QByteArray &cls,
                          const QByteArray &rowSpec, const QByteArray &containId)
{
    return OkStep("x", {"s MOREFTEMP=##class(%CompiledQuery).%OpenId(\"" + id + "\")"})
        + ValueStep("MOREFTEMP", "3@%Library.CompiledQuery") + ValueStep("MOREFTEMP.Name", name)
        + ValueStep("MOREFTEMP.ClassName", cls) + ValueStep("MOREFTEMP.RowSpec", rowSpec)
        + ValueStep("MOREFTEMP.ContainId", containId);
}

// The list query's select: the function text set, called, killed; rows streamed.
QList<Step> selectRun(const QByteArray &select, const QList<QByteArray> &rows)
{
    QByteArray reply;
    for (const QByteArray &r : rows)
        reply += GoOn(r);
    reply += GoOn("") + B("<OK>\0");
    return OkStep("w", {"MCode(\"CLQ\")", "CLQ()\n" + select})
        + QList<Step>{expect(WireRequest("fl", {"$$CallFunc($na(MCode(\"CLQ\")),\"CLQ\")"})), send(reply)}
    + OkStep("k", {"MCode(\"CLQ\")"});
}

QList<QByteArray> fieldNames(TMListQuery &q)
{
    QList<QByteArray> names;
    for (const auto &f : q.Fields())
        names.append(f->FieldName());
    return names;
}

} // namespace

TEST(ClassQueryText, ArgumentsAndCommaText)
{
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma must not reach the server
    EXPECT_EQ(TMObjectHolder::ArgsToText({5, true, 1.5, QByteArray("a\"b"), QString("/csp/samples"), qint64(1) << 40}),
              QByteArray("5,1,1.5,\"a\"\"b\",\"/csp/samples\",1099511627776"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(TMObjectHolder::ArgsToText({}), QByteArray());

    struct Case
    {
        QByteArray text;
        QList<QByteArray> items;
    };
    const QList<Case> cases = {
        {"Name:%String,Age:%Integer", {"Name:%String", "Age:%Integer"}},
        {" a , b c", {"a", "b", "c"}},
        {"\"x, y\",\"say \"\"hi\"\"\"", {"x, y", "say \"hi\""}},
        {"a,", {"a", ""}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMObjectHolder::CommaTextItems(c.text), c.items) << c.text.constData();
}

TEST(ClassQueryRequests, RunSendsTheQueryWithItsArgumentsAndDefinesTheColumns)
{
    // The version is asked once for the logon, whatever needs it afterwards.
    const QList<Step> script = LogonScript() + ValueStep("$$GetVersion^%apiOBJ()", "Server for Tests 5.0")
        + compiledQuery("%CSP.Apps.CSPFileSet", "CSPFileSet", "%CSP.Apps", "Name:%String,Type:%String", "0")
        + selectRun(" q $$RunQuery^%ZKVLOS(\"%CSP.Apps\",\"CSPFileSet\",\"/csp/samples\")",
                    {"C:\\csp\\samples\\a.csp~F", "C:\\csp\\samples\\b.csr~F"})
        + compiledQuery("%Library.ClassDefinition.ClassInfo", "ClassInfo", "%Library.ClassDefinition",
                        "Name:%String,Super:%String", "0")
        + selectRun(" q $$RunQuery^%ZKVLOS(\"%Library.ClassDefinition\",\"ClassInfo\")", {"User.A~%Persistent"})
        // A query the server does not know: nothing further runs.
        + OkStep("x", {"s MOREFTEMP=##class(%CompiledQuery).%OpenId(\"%Library.ClassDefinition.Nope\")"})
        + ValueStep("MOREFTEMP", "") + QuitScript();
    FakeListener listener({script});
    TMConnect conn;
    RecordingNotifier notes{conn};
    PointAt(conn, listener.port());
    conn.SetActive(true);
    TMListQuery clq;
    clq.setObjectName("CLQ");
    clq.SetCacheConnect(&conn);
    TMObjectHolder coh;
    coh.SetCacheConnect(&conn);
    coh.SetCacheListQuery(&clq);

    coh.RunClassQuery("%CSP.Apps", "CSPFileSet", {QByteArray("/csp/samples")});
    EXPECT_EQ(fieldNames(clq), (QList<QByteArray>{"Name", "Type"}));
    EXPECT_EQ(clq.RecordCount(), 2);
    EXPECT_EQ(clq.FieldByName("Name").AsString(), QByteArray("C:\\csp\\samples\\a.csp"));

    coh.RunClassQuery("%ClassDefinition", "ClassInfo");
    EXPECT_EQ(fieldNames(clq), (QList<QByteArray>{"Name", "Super"}));
    EXPECT_EQ(clq.FieldByName("Super").AsString(), QByteArray("%Persistent"));

    try {
        coh.RunClassQuery("%ClassDefinition", "Nope");
        ADD_FAILURE() << "no error";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't find compiled query 'Nope'"));
    }
    EXPECT_EQ(clq.RecordCount(), 1) << "the previous rows stay";
    EXPECT_EQ(coh.ObjectCount(), 1) << "the failed run's item stays until the holder goes";
    conn.SetActive(false);
    ExpectScriptKept(listener);
}

using ClassQueryServer = ConnectedDevServer;

TEST_F(ClassQueryServer, ClassInfoAndIndexInfoGiveTheirColumnsAndRows)
{
    TMListQuery clq;
    clq.setObjectName("CLQ");
    clq.SetCacheConnect(&conn);
    TMObjectHolder coh;
    coh.SetCacheConnect(&conn);
    coh.SetCacheListQuery(&clq);

    coh.RunClassQuery("%ClassDefinition", "ClassInfo");
    const QList<QByteArray> names = fieldNames(clq);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(0, 2), (QList<QByteArray>{"Name", "Super"}));
    EXPECT_GT(clq.RecordCount(), 0);
    EXPECT_TRUE(clq.Locate("Name", QVariantList{"%Library.Persistent"}, 0));

    // The demo application's first persistent class with an index.
    QByteArray withIndex;
    for (clq.First(); !clq.Eof() && withIndex.isEmpty(); clq.Next()) {
        const QByteArray cls = clq.FieldByName("Name").AsString();
        if (cls.startsWith('%'))
            continue;
        TMListQuery indices;
        indices.setObjectName("CLQLocal");
        indices.SetCacheConnect(&conn);
        TMObjectHolder local;
        local.SetCacheConnect(&conn);
        local.SetCacheListQuery(&indices);
        local.RunClassQuery("%CompiledClass", "IndexInfo", {cls});
        ASSERT_FALSE(indices.Fields().empty());
        EXPECT_EQ(indices.Fields()[0]->FieldName(), QByteArray("IndexName"));
        if (indices.RecordCount() > 0) {
            withIndex = cls;
            EXPECT_FALSE(indices.FieldByName("IndexName").AsString().isEmpty());
        }
    }
    EXPECT_FALSE(withIndex.isEmpty()) << "no class of the demo application has an index";
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

// An SQL class query runs on the development server: the rows of the seeded people, filtered by
// the argument; the Extent gives every stored person; a query the server cannot run raises.
TEST_F(ClassQueryServer, SqlQueriesAndTheExtentShowStoredObjects)
{
    TMListQuery clq;
    clq.setObjectName("CLQ");
    clq.SetCacheConnect(&conn);
    TMObjectHolder coh;
    coh.SetCacheConnect(&conn);
    coh.SetCacheListQuery(&clq);

    coh.RunClassQuery("Demo.Person", "ByName", {QByteArray("C")});
    EXPECT_EQ(fieldNames(clq), (QList<QByteArray>{"ID", "Name", "DOB"}));
    ASSERT_EQ(clq.RecordCount(), 1);
    clq.First();
    EXPECT_EQ(clq.FieldByName("Name").AsString(), "Clara Jones");

    coh.RunClassQuery("Demo.Person", "Extent");
    EXPECT_EQ(fieldNames(clq), (QList<QByteArray>{"ID", "Name"}));
    QList<QByteArray> people;
    for (clq.First(); !clq.Eof(); clq.Next())
        people.append(clq.FieldByName("Name").AsString());
    EXPECT_EQ(people, (QList<QByteArray>{"Ann Smith", "Boris Petrov", "Clara Jones"}));

    conn.Execute("s ^oddDEF(\"Demo.Person\",\"q\",\"ByName\",8)=\"SELECT Name FROM Demo.Person GROUP BY Name\"");
    bool raised = false;
    try {
        coh.RunClassQuery("Demo.Person", "ByName", {QByteArray("C")});
    } catch (const std::exception &) {
        raised = true;
    }
    EXPECT_TRUE(raised) << "an SQL error must reach the viewer";
}
