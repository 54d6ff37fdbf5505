// Loading and saving a class on servers of version 4.2 and 5 (the %Dictionary member classes): the
// exact requests, checked against recorded request sequences as the old servers' are, and the class
// keywords a load on version 5 reads from its four keyword records.
#include "serverops_fixture.h"
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"
#include "support/sampleclass.h"

#include <gtest/gtest.h>

using namespace serverops;
using namespace testsupport;

namespace {

// The keyword records of a load on version 5, with no members and no storages: the first record
// (keywords and member counts), the new keywords, the three-valued keywords each with whether its
// node is stored, and the rest.
QByteArray KeywordRecords()
{
    QList<QByteArray> first(28);
    for (int place : {18, 19, 20, 21, 22, 23, 24, 26, 28})
        first[place - 1] = "0"; // the member counts
    first[2] = "%Persistent";
    first[3] = "Two lines";
    first[4] = "1"; // Final
    first[8] = "%occInclude";
    first[11] = "SQLStorage";
    first[12] = "INTEGER";
    first[24] = "me";
    first[26] = "1"; // Hidden
    const QByteArray keywords = WireList({"persistent", "cache", "VARCHAR", "INTEGER", "Pre", "", "1"});
    // ProcedureBlock set, System cleared, Final not stored, ClassType stored, Abstract inherited,
    // NoContext another value kept as it is.
    const QByteArray threeValued = WireList({"1", "1", "0", "1", "1", "0", "persistent", "1", "", "0", "2", "1"});
    const QByteArray rest = WireList(
        {"0", "Demo", "aux", "Demo.Person", "1", "Demo.Prop", "t1", "t0", "0", "0", "1", "document", "literal"});
    return WireList({WireList(first)}) + WireList({keywords}) + WireList({threeValued}) + WireList({rest});
}

} // namespace

TEST(RequestsOnCurrentServers, SaveFollowsTheRecordedSequence)
{
    for (const char *version : {"4.2", "5.0"}) {
        SCOPED_TRACE(version);
        RecordingNotifier notes;
        RespondingListener listener([&](const WireCall &call) {
            if (call.command != "r")
                return RespondingListener::Value({});
            if (call.args.value(0) == "$$GetVersion^%apiOBJ()")
                return RespondingListener::Value(VersionAnswer(version));
            return RespondingListener::Value("0");
        });
        ListenerSession session(listener.port(), "Demo.Person", notes);
        FillFixtureClass(session.cls, "Demo.Person");
        // The long method's pieces would fill most of the recording; other tests send it.
        session.cls.DeleteMethod("Big");
        // Keywords the class leaves empty or inherits are removed from the stored definition.
        session.cls.Import.clear();
        session.cls.CompileAfter.clear();
        session.cls.AbstractKeyword = "Abstract";
        try {
            EXPECT_TRUE(TClassStore(session.conn).Save(session.cls));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        session.Close();
        ASSERT_TRUE(listener.wait());
        EXPECT_TRUE(listener.error().isEmpty()) << listener.error().constData();
        const QByteArray difference =
            CompareWithGolden(listener.transcript(), GoldenPath(QStringLiteral("save-%1.txt").arg(version)));
        EXPECT_TRUE(difference.isEmpty()) << difference.constData();
    }
}

TEST(RequestsOnCurrentServers, LoadFollowsTheRecordedSequenceAndReadsTheKeywords)
{
    const QByteArray records = KeywordRecords();
    RecordingNotifier notes;
    RespondingListener listener([&](const WireCall &call) {
        const QByteArray text = call.args.value(0);
        if (call.command != "r")
            return RespondingListener::Value({});
        if (text == "$$GetVersion^%apiOBJ()")
            return RespondingListener::Value(VersionAnswer("5.0"));
        if (text.startsWith("$s(CClassDemoaPerson=\"\":\"\",1:$lb(MLOAD,MLOAD(1),"))
            return RespondingListener::Value(WireList({"1", records, "0", "0"}));
        return RespondingListener::Value("0");
    });
    ListenerSession session(listener.port(), "Demo.Person", notes);
    TCacheClass &c = session.cls;
    const QByteArray difference = session.LoadAgainstGolden(listener, GoldenPath(QStringLiteral("load-5.0.txt")));
    EXPECT_TRUE(difference.isEmpty()) << difference.constData();

    auto expected =
        NewClass("Demo.Person",
                 {With(&Cls::Super, "%Persistent"), With(&Cls::Description, "Two lines"), With(&Cls::Final),
                  With(&Cls::IncludeCode, "%occInclude"), With(&Cls::StorageStrategy, "SQLStorage"),
                  With(&Cls::SqlCategory, "INTEGER"), With(&Cls::Owner, "me"), With(&Cls::Hidden),
                  With(&Cls::ClassType, "persistent"), With(&Cls::Persistent), With(&Cls::Language, "cache"),
                  With(&Cls::ClientDataType, "VARCHAR"), With(&Cls::OdbcType, "INTEGER")});
    Set<TCacheClass>(*expected,
                     {With(&Cls::SqlRoutinePrefix, "Pre"), With(&Cls::ProcedureBlock),
                      With(&Cls::ProcedureBlockKeyword, "ProcedureBlock"), With(&Cls::SystemKeyword, "Not System"),
                      With(&Cls::NoContextKeyword, "2"), With(&Cls::Import, "Demo"),
                      With(&Cls::ModificationAuxiliary, "aux"), With(&Cls::FullName, "Demo.Person"),
                      With(&Cls::NoContext), With(&Cls::PropertyClass, "Demo.Prop"), With(&Cls::Dynamic),
                      With(&Cls::SoapBindingStyle, "document"), With(&Cls::SoapBodyUse, "literal")});
    ExpectSameClass(*expected, c, "keywords after the load");
    EXPECT_EQ(c.TimeChanged, "t1");
    EXPECT_EQ(c.TimeCreated, "t0");
}

// Records in several chunks: the chunks after the first come as the rows of one function call,
// however many there are; a listener that refuses the call is asked for them one at a time, and
// the class reads the same either way.
TEST(RequestsOnCurrentServers, ChunksAfterTheFirstComeInOneCallOrOneAChunk)
{
    const QByteArray records = KeywordRecords();
    const QByteArrayList chunks = {records.left(10), records.mid(10, 25), records.mid(35, 40), records.mid(75)};
    const QByteArray rest = "$$CallFunc($na(MCode(\"MLREST\")),\"MLREST\")";
    const struct
    {
        const char *listener;
        bool streams;
        QByteArrayList requests; // after the version
    } cases[] = {
        {"streams the rows", true, {"x", "r", "fl " + rest, "x"}},
        {"refuses the call", false, {"x", "r", "fl " + rest, "r MLOAD(2)", "r MLOAD(3)", "r MLOAD(4)", "x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listener);
        RecordingNotifier notes;
        RespondingListener listener([&](const WireCall &call) {
            const QByteArray text = call.args.value(0);
            if (call.command == "fl") {
                if (!c.streams)
                    return RespondingListener::Error("<NOLINE>MLREST^%ZKVTRN");
                QByteArray rows;
                for (qsizetype i = 2; i < chunks.size(); ++i)
                    rows += "<GO ON>:" + QByteArray::number(chunks[i - 1].size()) + '\0' + chunks[i - 1];
                return rows + RespondingListener::Value(chunks.last());
            }
            if (call.command != "r")
                return RespondingListener::Value({});
            if (text == "$$GetVersion^%apiOBJ()")
                return RespondingListener::Value(VersionAnswer("5.0"));
            if (text.startsWith("$s(CClassDemoaPerson=\"\":\"\",1:$lb(MLOAD,MLOAD(1),"))
                return RespondingListener::Value(
                    WireList({QByteArray::number(chunks.size()), chunks.first(), "0", "0"}));
            if (text.startsWith("MLOAD("))
                return RespondingListener::Value(chunks.value(text.mid(6).chopped(1).toInt() - 1));
            return RespondingListener::Value("0");
        });
        ListenerSession session(listener.port(), "Demo.Person", notes);
        try {
            EXPECT_TRUE(TClassStore(session.conn).Load(session.cls, false));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        session.Close();
        ASSERT_TRUE(listener.wait());
        // The program and the close go as executes, the first chunk with the form answers.
        QByteArrayList sent;
        for (const WireCall &call : listener.calls().mid(1)) {
            const QByteArray text = call.args.value(0);
            sent << (call.command == "x" || text.startsWith("$s(") ? call.command : call.command + ' ' + text);
        }
        EXPECT_EQ(sent.join('\n'), c.requests.join('\n'));
        EXPECT_EQ(session.cls.Super, "%Persistent");
        EXPECT_EQ(session.cls.SoapBodyUse, "literal");
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}
