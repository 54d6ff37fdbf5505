#pragma once

// Scripts of the fake listener for class operations: each exchange is one request of the studio
// and the listener's answer. Expected requests are written from the command formats with printf
// (where "%%" is a '%'), independently of the code under test.

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/mconnect.h"
#include "support/fakelistener.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <QByteArray>
#include <QList>

#include <cstdio>

#include <gtest/gtest.h>

namespace serverops {

// A recorded request sequence of the class-model suite.
inline QString GoldenPath(const QString &name) { return QStringLiteral(KESTRIN_FIXTURES "/classmodel/") + name; }

struct Exchange
{
    char kind; // 'x' execute, 'r' evaluate, 'w' set variable, 'k' kill variable, 't' terminal
    QByteArray text; // the command, expression or variable name
    QByteArray value; // the value of a 'w'
    QByteArray answer; // what an 'r' or 't' answers
};

inline Exchange X(const QByteArray &command) { return {'x', command, {}, {}}; }
inline Exchange R(const QByteArray &expression, const QByteArray &answer) { return {'r', expression, {}, answer}; }
inline Exchange W(const QByteArray &name, const QByteArray &value) { return {'w', name, value, {}}; }
inline Exchange K(const QByteArray &name) { return {'k', name, {}, {}}; }

// printf into a QByteArray; %s takes const char *.
template <class... A>
QByteArray F(const char *format, const A &...args)
{
    const int size = std::snprintf(nullptr, 0, format, args...);
    QByteArray out(size + 1, '\0');
    std::snprintf(out.data(), size_t(size) + 1, format, args...);
    out.chop(1);
    return out;
}

// Quotes doubled, for text inside a literal.
inline QByteArray DQ(const QByteArray &text)
{
    QByteArray out = text;
    return out.replace("\"", "\"\"");
}

inline QList<testsupport::Step> ScriptOf(const QList<Exchange> &exchanges)
{
    using namespace testsupport;
    QList<Step> steps = LogonScript();
    for (const Exchange &e : exchanges) {
        const char kind[2] = {e.kind, 0};
        steps.append(expect(e.kind == 'w' ? WireRequest("w", {e.text, e.value}) : WireRequest(kind, {e.text})));
        if (e.kind == 'r')
            steps.append(send(e.answer.isEmpty() ? B("<OK>\0") : GoOn(e.answer) + B("<OK>\0")));
        else if (e.kind == 't')
            steps.append(send(e.answer + B("\0<OK>\0")));
        else
            steps.append(send(B("<OK>\0")));
    }
    steps += QuitScript();
    return steps;
}

// The answer of $$GetVersion^%apiOBJ() for a version word such as "4.1".
inline QByteArray VersionAnswer(const QByteArray &word) { return "Class Server Version " + word + " (Build 100)"; }

// A connection to a listener on this host, active, and a class named name that uses it. The
// connection reports to notes from its logon on, and is closed (the quit sent) when the session
// ends.
struct ListenerSession
{
    ListenerSession(quint16 port, const QByteArray &name, testsupport::RecordingNotifier &notes)
    {
        notes.Attach(conn);
        testsupport::PointAt(conn, port);
        conn.SetTimeOutMilliseconds(3000);
        conn.SetActive(true);
        cls.SetName(name);
    }
    ~ListenerSession() { conn.SetActive(false); }
    void Close() { conn.SetActive(false); }

    TMConnect conn;
    TCacheClass cls;

    // Loads the class, closes the connection and compares what the listener received with the
    // recorded file golden; the difference, empty when there is none.
    QByteArray LoadAgainstGolden(testsupport::RespondingListener &listener, const QString &golden)
    {
        try {
            EXPECT_TRUE(TClassStore(conn).Load(cls, false));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        Close();
        if (!listener.wait())
            return "the listener's script did not run to its end";
        EXPECT_TRUE(listener.error().isEmpty()) << listener.error().constData();
        return testsupport::CompareWithGolden(listener.transcript(), golden);
    }
};

} // namespace serverops
