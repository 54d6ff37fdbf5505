/*
 * Builds the byte strings and steps with which a fake listener plays the server, and judges the
 * run. Requests carry length-prefixed lists, answers are tagged frames, and the step builders put
 * them in order: expect a request, then send its answer. ExpectScriptKept then waits for the
 * script's end before it reads the errors.
 */
#include "support/wirescript.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

QByteArray WireList(const QList<QByteArray> &items)
{
    QByteArray out;
    for (const QByteArray &s : items) {
        // The short length counts itself, the type byte and the text, so 253 bytes still fit
        // (255). A text of 254 bytes takes the long form 00 FF 00 01, whose length, low byte
        // first, leaves out the three leading bytes.
        const qsizetype len = s.size() + 2;
        if (len < 256) {
            out.append(char(len)).append('\x01').append(s);
        } else {
            const qsizetype l = s.size() + 1;
            out.append('\0').append(char(l & 0xFF)).append(char((l >> 8) & 0xFF)).append('\x01').append(s);
        }
    }
    return out;
}

QByteArray WireRequest(const char *command, const QList<QByteArray> &args)
{
    const QByteArray list = WireList(args);
    return QByteArray(command) + ':' + QByteArray::number(list.size()) + '\0' + list;
}

QByteArray PayloadFrame(const QByteArray &tag, const QByteArray &payload, const QByteArray &id)
{
    return tag + id + ':' + QByteArray::number(payload.size()) + '\0' + payload;
}

QByteArray GoOn(const QByteArray &chunk) { return PayloadFrame("<GO ON>", chunk); }

QList<Step> LogonScript(const QByteArray &nameSpace, const QByteArray &logonList)
{
    // Null, not empty, means no list: an empty but non-null logonList still adds ":0" and a NUL.
    const QByteArray connect = logonList.isNull()
        ? "KV:cr:" + nameSpace + '\0'
        : "KV:cr:" + nameSpace + ':' + QByteArray::number(logonList.size()) + '\0' + logonList;
    return {expect(connect),
            send(B("<OK>:KEY1\0")),
            expect(B("lg:KEY1\0")),
            send(B("<OK>:77\0")),
            expect(WireRequest("si", {"127.0.0.1"})),
            send(B("<OK>\0"))};
}

QList<Step> QuitScript() { return {expect("qt"), expectClosed()}; }

QList<Step> OkStep(const char *command, const QList<QByteArray> &args)
{
    return {expect(WireRequest(command, args)), send(B("<OK>\0"))};
}

QList<Step> ValueStep(const QByteArray &expression, const QByteArray &answer)
{
    return {expect(WireRequest("r", {expression})), send(GoOn(answer) + B("<OK>\0"))};
}

void ExpectScriptKept(FakeListener &listener)
{
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(listener.wait()) << "script did not run to its end; received: "
                                 << escaped(listener.received()).constData();
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
}

bool SpinUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Asked once more, so a condition met in the last pass counts; cond must bear repeated calls.
    return cond();
}

} // namespace testsupport
