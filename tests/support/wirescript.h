#pragma once

#include "support/fakelistener.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace testsupport {

// Bytes of a literal, NULs included: B("<OK>\0") is five bytes.
template <size_t N>
QByteArray B(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

// $LISTBUILD of texts, written independently of the studio's codec.
QByteArray WireList(const QList<QByteArray> &items);
// A request as the studio writes it: command, ':', the list length, NUL, the argument list.
QByteArray WireRequest(const char *command, const QList<QByteArray> &args);
// A frame with a payload: tag, optional callback id, ':', payload length, NUL, payload.
QByteArray PayloadFrame(const QByteArray &tag, const QByteArray &payload, const QByteArray &id = {});
QByteArray GoOn(const QByteArray &chunk);

// The listener's side of a connect and logon without a logon list (namespace USER, session key
// KEY1, session id 77, the client info from 127.0.0.1), and the same with a logon list.
QList<Step> LogonScript(const QByteArray &nameSpace = "USER", const QByteArray &logonList = {});
// A request answered "<OK>".
QList<Step> OkStep(const char *command, const QList<QByteArray> &args);
// The value of an expression ("r") answered with answer.
QList<Step> ValueStep(const QByteArray &expression, const QByteArray &answer);
// Fails the running test unless the listener ran its script to its end without a mismatch.
void ExpectScriptKept(FakeListener &listener);

// The quit request and the close that follows it.
QList<Step> QuitScript();

// Runs the event loop until cond holds or timeoutMs passes; returns cond().
bool SpinUntil(const std::function<bool()> &cond, int timeoutMs = 5000);

} // namespace testsupport
