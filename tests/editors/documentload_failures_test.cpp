// Every document load gives the whole text or fails with the server's (or the time-out's)
// message: a server that refuses, falls silent or drops the connection half way through a load
// leaves nothing partial behind to be opened, edited and saved over the server's copy.
#include "connection/cachecsp.h"
#include "connection/mconnect.h"
#include "connection/routinesource.h"
#include "editors/classpages/xdatafile.h"
#include "editors/insight/defineinfo.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"
#include "support/wireclient.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

using Listener = RespondingListener;

// A document kind: how the server answers its load, the call that the fault replaces, and the
// load itself, which puts into out what it handed out to its caller (also when it raises).
struct TKind
{
    const char *name;
    std::function<QByteArray(const WireCall &)> answer;
    int faultAt; // 1-based number of the request that fails
    std::function<void(TMConnect &, QByteArray &out)> load;
};

QByteArray RoutineAnswer(const WireCall &call)
{
    const QByteArray &expression = call.args.value(0);
    if (expression.endsWith(",0,0),0)"))
        return Listener::Value("3");
    return Listener::Value("s x=" + QByteArray::number(expression.size()));
}

void RoutineLoad(TMConnect &c, const QByteArray &name, QByteArray &out)
{
    QList<QByteArray> lines;
    try {
        LoadRoutineSource(c, name, lines);
    } catch (...) {
        out = lines.join('\n');
        throw;
    }
    out = lines.join('\n');
}

QByteArray PageAnswer(const WireCall &call)
{
    static int pieces = 0;
    const QByteArray &a = call.args.value(0);
    if (a.startsWith("cspage.Exists("))
        return Listener::Value("1");
    if (a == "cspage.AtEnd")
        return Listener::Value(pieces >= 3 ? "1" : "0");
    if (a.startsWith("$lb(cspage.ReadLine(")) {
        ++pieces;
        return Listener::Value(TCacheList::Build({"<p>" + QByteArray::number(pieces) + "</p>", "1"}));
    }
    if (a.startsWith("n cspage"))
        pieces = 0;
    return Listener::Value({});
}

QByteArray XDataAnswer(const WireCall &call)
{
    if (call.command == "r")
        return Listener::Value("AAEC");
    return Listener::Value({});
}

QByteArray Bytes(int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(i));
    return bytes;
}

} // namespace

TEST(DocumentLoadFailures, NothingPartialIsHandedOut)
{
    const QList<TKind> kinds = {
        {"routine", RoutineAnswer, 3, [](TMConnect &c, QByteArray &out) { RoutineLoad(c, "Demo.MAC", out); }},
        {"include", RoutineAnswer, 4,
         [](TMConnect &c, QByteArray &out) {
             out = IncludeRoutineLines(c, QStringLiteral("Demo")).join(u'\n').toLatin1();
         }},
        {"server page", PageAnswer, 8,
         [](TMConnect &c, QByteArray &out) {
             out = "old text";
             TCacheCSP::ReadFile(c, "/csp/user/demo.csp", out);
         }},
        {"binary XData file", XDataAnswer, 4,
         [](TMConnect &c, QByteArray &out) {
             EncodeBinaryXData(c, Bytes(120), [&out](const QByteArray &line) { out += line; });
         }},
    };
    struct TFault
    {
        const char *name;
        QByteArray answer;
        QString message;
    };
    const QByteArray cut = "<GO ON>:20" + QByteArray(1, '\0') + "s x=";
    const QList<TFault> faults = {
        {"error frame", Listener::Error("<UNDEFINED>zLoad+2^X *x"), QStringLiteral("<UNDEFINED>zLoad+2^X *x")},
        {"time-out mid-reply", cut, QStringLiteral("Server does not response.")},
        {"connection dropped", Listener::Drop(cut), QStringLiteral("Server does not response.")},
    };
    for (const TKind &kind : kinds) {
        // The load as it goes when nothing fails: a whole text.
        {
            SCOPED_TRACE(kind.name);
            Listener listener(kind.answer);
            TMConnect c;
            PointAt(c, listener.port());
            c.SetActive(true);
            QByteArray whole;
            kind.load(c, whole);
            EXPECT_FALSE(whole.isEmpty());
            c.SetActive(false);
            ASSERT_GE(listener.calls().size(), kind.faultAt) << "the fault would never be reached";
        }
        for (const TFault &fault : faults) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(fault.name);
            int count = 0;
            Listener listener([&](const WireCall &call) {
                return ++count == kind.faultAt ? fault.answer : kind.answer(call);
            });
            TMConnect c;
            RecordingNotifier notes{c};
            PointAt(c, listener.port());
            c.SetTimeOutMilliseconds(400);
            c.SetActive(true);
            QByteArray handedOut;
            try {
                kind.load(c, handedOut);
                ADD_FAILURE() << "the load answered " << handedOut.constData();
            } catch (const ETolvanException &e) {
                EXPECT_EQ(e.message(), fault.message);
            }
            EXPECT_TRUE(handedOut.isEmpty()) << "a part was handed out: " << handedOut.constData();
            EXPECT_TRUE(notes.messages.isEmpty()) << "told twice: " << notes.messages.join('\n').toStdString();
            // Nothing is written back: the load sent no request that stores on the server.
            for (const WireCall &call : listener.calls())
                EXPECT_FALSE(call.command == "w" || call.args.value(0).startsWith("s ^")) << call.line().constData();
            try {
                c.SetActive(false);
            } catch (const ETolvanException &) {
                // The dropped connection may be gone already.
            }
        }
    }
}
