// Reading a routine's source lines through the connection.
#include "connection/mconnect.h"
#include "connection/routinesource.h"
#include "support/fakelistener.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(RoutineSource, ReadsCountThenEachLine)
{
    struct Case
    {
        QByteArray fileName;
        QByteArray countNode; // the node that holds the count, as sent
        QByteArray countReply;
        QList<QByteArray> lineReplies;
        QList<QByteArray> lines; // after the pre-existing "kept" line
    };
    const QList<Case> cases = {
        {"A\"B.MAC", "^rMAC(\"A\"\"B\",0,", "2", {"start\tquit", "\t"}, {"start quit", " "}},
        {"Z.X.INT", "^ROUTINE(\"Z.X\",0,", "1", {"x"}, {"x"}},
        {"%Q.INC", "^rINC(\"%Q\",0,", "none", {}, {}},
        {"B.BAS", "^ROUTINE(\"B\",0,", "0", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.constData());
        QList<Step> script = LogonScript()
            + QList<Step>{expect(WireRequest("r", {"$G(" + c.countNode + "0),0)"})),
                          send(GoOn(c.countReply) + B("<OK>\0"))};
        for (int i = 0; i < c.lineReplies.size(); ++i)
            script +=
                QList<Step>{expect(WireRequest("r", {"$G(" + c.countNode + QByteArray::number(i + 1) + "),\"\")"})),
                            send(GoOn(c.lineReplies[i]) + B("<OK>\0"))};
        FakeListener listener({script + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetActive(true);
        QList<QByteArray> lines{"kept"};
        EXPECT_EQ(LoadRoutineSource(connection, c.fileName, lines), c.lines.size());
        EXPECT_EQ(lines, QList<QByteArray>{"kept"} + c.lines);
        connection.SetActive(false);
        ASSERT_TRUE(listener.wait());
        EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
    }
}

TEST(RoutineSource, UnknownExtensionRaisesBeforeAnyRequest)
{
    // Not connected: a request would raise a connection error instead.
    TMConnect connection;
    for (const QByteArray name : {"ABC.mac", "ABC", "ABC.CLS"}) {
        QList<QByteArray> lines;
        try {
            LoadRoutineSource(connection, name, lines);
            ADD_FAILURE() << "no error for " << name.constData();
        } catch (const EMConnectError &) {
            ADD_FAILURE() << "a request was attempted for " << name.constData();
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), "Unknown routine extension: " + QString::fromLatin1(name));
        }
        EXPECT_TRUE(lines.isEmpty());
    }
}
