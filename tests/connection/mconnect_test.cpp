// The connection against a scripted listener: exact bytes both ways, reply handling, callbacks and
// events during and between requests, refusals, time-outs and socket errors.
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/socketerror.h"
#include "connection/tcpclient.h"
#include "support/fakelistener.h"
#include "support/recordingnotifier.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <QLoggingCategory>
#include <QMutex>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// What the server side must have seen; call after the client has quit.
class Wire : public ::testing::Test
{
protected:
    // Port and time-out are set before SetActive, because the port cannot be changed once the
    // connection is active. For the same reason a test that calls this again must first have
    // closed conn or lost its server.
    void ConnectTo(const FakeListener &listener, int timeoutMs = 5000)
    {
        PointAt(conn, listener.port());
        conn.SetTimeOutMilliseconds(timeoutMs);
        conn.SetActive(true);
    }

    TMConnect conn;
    // Declared after conn because it is built from it: members are constructed in order of
    // declaration and destroyed in reverse, so the notifier goes before the connection it refers
    // to.
    RecordingNotifier notes{conn};
};

} // namespace

// Runs each request against its own listener, whose script holds the exact bytes it must receive.
// The server answers with a bare OK, so every request must return an empty result, and the request
// bytes are the one thing that differs between rows.
TEST_F(Wire, RequestsAreSentByteForByte)
{
    struct Case
    {
        const char *name;
        std::function<QByteArray(TMConnect &)> run;
        QByteArray bytes;
    };
    // A request is a command, a colon, the byte count of its arguments and a NUL, then the
    // arguments as list elements. An element starts with its own length, counting that byte and
    // the type byte 1. For SetVar, X takes 3 bytes and a"b takes 5, which gives the 8 in the
    // header. That row's literal is cut before a"b because the compiler would otherwise read the a
    // as one more hex digit of \x01.
    const QList<Case> cases = {
        {"GetValue", [](TMConnect &c) { return c.GetValueRaw("$H"); }, QByteArray::fromHex("723A340004012448")},
        {"SetVar", [](TMConnect &c) { return c.SetVarRaw("X", "a\"b"); },
         B("w:8\0\x03\x01X\x05\x01"
           "a\"b")},
        {"Execute", [](TMConnect &c) { return c.ExecuteRaw("s ^A=1"); }, B("x:8\0\x08\x01s ^A=1")},
        {"KillVar", [](TMConnect &c) { return c.KillVarRaw("MITEMINFO"); }, B("k:11\0\x0B\x01MITEMINFO")},
        {"ExecuteTerminal", [](TMConnect &c) { return c.ExecuteTerminalRaw("w 1"); }, B("t:5\0\x05\x01w 1")},
        {"CallFunction", [](TMConnect &c) { return c.CallFunctionRaw("$$L^R()"); }, B("fl:9\0\x09\x01$$L^R()")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool terminal = QByteArray(c.name) == "ExecuteTerminal";
        // A terminal reply starts with plain text that ends at a NUL, and frames follow. The
        // leading NUL stands for empty text; without it the client would take <OK> for terminal
        // output.
        FakeListener listener({LogonScript()
                               + QList<Step>{expect(c.bytes), send(terminal ? B("\0<OK>\0") : B("<OK>\0"))}
                               + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetActive(true);
        EXPECT_EQ(c.run(connection), QByteArray());
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

// Goes through connect and quit twice, first without and then with logon data. The user fields are
// filled in both rounds, so the first round also shows that they stay off the wire while
// Authorization().Active is false.
TEST_F(Wire, ConnectWithAndWithoutLogonListThenQuit)
{
    for (bool withLogon : {false, true}) {
        SCOPED_TRACE(withLogon ? "logon list" : "no logon list");
        // User, password and application as three text elements.
        const QByteArray list = withLogon ? WireList({"dev", "s3cr", "Developer"}) : QByteArray();
        FakeListener listener({LogonScript("USER", list) + QuitScript()});
        TMConnect c;
        PointAt(c, listener.port());
        c.Authorization().Active = withLogon;
        c.Authorization().UserName = "dev";
        c.Authorization().Password = "s3cr";
        c.Authorization().Application = "Developer";
        QList<bool> ends;
        int begins = 0;
        c.OnBeginConnect = [&] { ++begins; };
        c.OnEndConnect = [&](bool connected) { ends.append(connected); };
        c.SetActive(true);
        EXPECT_TRUE(c.Active());
        EXPECT_TRUE(c.ActiveSession());
        // Session id and key come from the server's side of the logon, so these two values have to
        // agree with what LogonScript sends.
        EXPECT_EQ(c.SessionId(), QByteArray("77"));
        EXPECT_EQ(c.SessionKey(), QByteArray("KEY1"));
        EXPECT_EQ(c.ConnectedPort(), listener.port());
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, QList<bool>{true});
        c.SetActive(false);
        EXPECT_FALSE(c.Active());
        EXPECT_FALSE(c.ActiveSession());
        ExpectScriptKept(listener);
    }
}

// Each row sends one reply to CallFunctionRaw and checks the result, the chunks given to the
// handler and the reply kind. The handler gets the chunks before the last one, and the last
// becomes the result: for a, bb, ccc the handler sees a and bb, and ccc is returned.
TEST_F(Wire, RepliesGiveTheirResults)
{
    struct Case
    {
        const char *name;
        QList<Step> reply;
        QByteArray result;
        QList<QByteArray> groups;
        int stopAtGroup = -1; // the chunk handler answers Continue = False on this call (0-based)
        TReplyKind kind = TReplyKind::rkValue;
    };
    // The largest frame the protocol allows: 32768 bytes with its header "<GO ON>:32754" and NUL.
    const QByteArray big(32754, 'z');
    // The frame header "<GO ON>:12" and its NUL take 11 bytes. Cuts at 5, 11, 14 and 19 therefore
    // fall inside the header, right after the NUL and twice inside the text. Cuts at 3 and 9 leave
    // the second segment ending between the digits 1 and 2, so a reader that does not wait for the
    // NUL would take the length as 1.
    const QByteArray split = GoOn("hello, world") + B("<OK>\0");
    // When the handler stops the reply, the result is the following frame as it came, header
    // included: stopping at a returns GoOn("bb") and not bb. An error frame ends the reply and
    // becomes the result even if a chunk came before it; that chunk is not handed to the handler
    // either.
    const QList<Case> cases = {
        {"only OK", {send(B("<OK>\0"))}, "", {}},
        {"three chunks", {send(GoOn("a") + GoOn("bb") + GoOn("ccc") + B("<OK>\0"))}, "ccc", {"a", "bb"}},
        {"chunks in separate segments",
         splitSend(GoOn("a") + GoOn("bb") + GoOn("ccc") + B("<OK>\0"), {10, 20}),
         "ccc",
         {"a", "bb"}},
        {"stop after the first chunk",
         {send(GoOn("a") + GoOn("bb") + GoOn("ccc") + B("<OK>\0"))},
         GoOn("bb"),
         {"a"},
         0},
        {"stop, the rest arriving late",
         QList<Step>{send(GoOn("a") + GoOn("bb"))} + QList<Step>{sleep(100)}
             + QList<Step>{send(GoOn("ccc") + B("<OK>\0"))},
         GoOn("bb"),
         {"a"},
         0},
        {"error frame", {send(B("<UNDEFINED>*x\0"))}, "<UNDEFINED>*x", {}, -1, TReplyKind::rkError},
        {"chunk then error", {send(GoOn("a") + B("<SYNTAX>\0"))}, "<SYNTAX>", {}, -1, TReplyKind::rkError},
        {"empty header skipped", {send(B("\0") + GoOn("x") + B("<OK>\0"))}, "x", {}},
        {"payload in several segments", splitSend(split, {5, 11, 14, 19}), "hello, world", {}},
        {"header cut before its NUL", splitSend(split, {3, 9}), "hello, world", {}},
        {"chunk of the largest frame", {send(GoOn(big) + B("<OK>\0"))}, big, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second request is part of the script so that leftovers show. If bytes of a stopped
        // reply stayed unread, such as the late ccc, they would be taken for the answer to $H and
        // FRESH would not come back.
        FakeListener listener({LogonScript() + QList<Step>{expect(WireRequest("fl", {"$$Rows()"}))} + c.reply
                               + QList<Step>{expect(WireRequest("r", {"$H"})), send(GoOn("FRESH") + B("<OK>\0"))}
                               + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        QList<QByteArray> groups;
        const TMConnect::TChunkHandler handler = [&](const QByteArray &value, bool &cont) {
            // Compared before the append, so the size is the 0-based index of the current call.
            // The default of -1 matches no call, and the reply then runs to its end.
            if (groups.size() == c.stopAtGroup)
                cont = false;
            groups.append(value);
        };
        connection.SetActive(true);
        const QByteArray result = connection.CallFunctionRaw("$$Rows()", handler);
        EXPECT_EQ(escaped(result), escaped(c.result));
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(connection.LastReplyKind(), c.kind);
        // Nothing of this reply may answer the next request.
        EXPECT_EQ(connection.GetValueRaw("$H"), QByteArray("FRESH"));
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

// Places a callback or event frame between the chunk v and the closing OK of one request. The
// client must handle the frame, answer it if its id asks for that, and still return v.
TEST_F(Wire, CallbacksAndEventsDuringARequest)
{
    struct Case
    {
        const char *name;
        QByteArray frame;
        QByteArray answer; // expected on the wire; empty when none
        QList<QByteArray> seen;
    };
    const QByteArray eventList = WireList({"DEBUGEVENT", "abc"});
    // An answer repeats the id and gives the length of the result, as in <CALLBACK>5:3 followed by
    // abc. With id 0, or an id that is not a number, the handler still runs but what it sets in
    // result is not sent. An event has no result to give, so a nonzero id is answered with length
    // 0.
    const QList<Case> cases = {
        {"callback id 0 is not answered", PayloadFrame("<CALLBACK>", "cmd", "0"), {}, {"callback cmd"}},
        {"callback id 5 is answered",
         PayloadFrame("<CALLBACK>", "cmd", "5"),
         B("<CALLBACK>5:3\0abc"),
         {"callback cmd"}},
        {"callback id that is no number", PayloadFrame("<CALLBACK>", "q", "x"), {}, {"callback q"}},
        {"event id 0", PayloadFrame("<ONMSGCALLBACK>", eventList, "0"), {}, {"event DEBUGEVENT abc"}},
        {"event id 3 gets an empty answer",
         PayloadFrame("<ONMSGCALLBACK>", eventList, "3"),
         B("<CALLBACK>3:0\0"),
         {"event DEBUGEVENT abc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is cut right after its first NUL, so the header arrives without its payload
        // and the client has to wait for the rest before it calls the handler.
        QList<Step> script = LogonScript() + QList<Step>{expect(WireRequest("r", {"$H"})), send(GoOn("v"))}
            + splitSend(c.frame, {int(c.frame.indexOf('\0')) + 1});
        // Where no answer is due, the script goes straight on to OK and quit, so an answer sent by
        // mistake would meet a step that expects other bytes.
        if (!c.answer.isEmpty())
            script.append(expect(c.answer));
        script += QList<Step>{send(B("<OK>\0"))} + QuitScript();
        FakeListener listener({script});
        TMConnect connection;
        PointAt(connection, listener.port());
        QList<QByteArray> seen;
        connection.OnCallback = [&](const QByteArray &command, QByteArray &result) {
            seen.append("callback " + command);
            result = "abc";
        };
        // The payload of an event is a list: its first element arrives here as the name and the
        // second as the parameters.
        connection.OnServerEvent = [&](const QByteArray &name, const QByteArray &params) {
            seen.append("event " + name + ' ' + params);
        };
        connection.SetNameSpace("USER");
        connection.SetActive(true);
        EXPECT_EQ(connection.GetValueRaw("$H"), QByteArray("v"));
        EXPECT_EQ(seen, c.seen);
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

// Checks the switch from unframed terminal text to frames at the NUL. Text is passed on as it
// arrives and not gathered first, so the number of handler calls follows the segments.
TEST_F(Wire, TerminalTextThenFrames)
{
    struct Case
    {
        const char *name;
        QList<Step> reply;
        QList<QByteArray> outputs;
        QByteArray result;
    };
    // The text is 20 bytes long with its NUL at index 20. A cut at 10 separates the two lines,
    // giving two outputs; a cut at 24 falls three bytes into the first frame, which must not reach
    // the handler as text.
    const QByteArray all = B("\r\nline one\r\nline two\0") + GoOn("r") + B("<OK>\0");
    // A reply with no text still calls the handler once, with an empty array.
    const QList<Case> cases = {
        {"text and frames in one segment", {send(all)}, {"\r\nline one\r\nline two"}, "r"},
        {"text in two segments, NUL and frames in the last",
         splitSend(all, {10}),
         {all.left(10), all.mid(10, all.indexOf('\0') - 10)},
         "r"},
        {"text and first frame split inside the frame",
         splitSend(all, {int(all.indexOf('\0')) + 4}),
         {"\r\nline one\r\nline two"},
         "r"},
        {"no text at all", {send(B("\0<OK>\0"))}, {""}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeListener listener({LogonScript() + QList<Step>{expect(WireRequest("t", {"d ^X"}))} + c.reply
                               + QList<Step>{expect(WireRequest("r", {"1"})), send(GoOn("1") + B("<OK>\0"))}
                               + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        QList<QByteArray> outputs;
        connection.OnTerminalOutput = [&](const QByteArray &text) { outputs.append(text); };
        connection.SetActive(true);
        EXPECT_EQ(connection.ExecuteTerminalRaw("d ^X"), c.result);
        EXPECT_EQ(outputs, c.outputs);
        // The next request is framed again, not terminal text.
        EXPECT_EQ(connection.GetValueRaw("1"), QByteArray("1"));
        // An unchanged count shows that the answer to the later framed request did not also reach
        // the terminal handler.
        EXPECT_EQ(outputs.size(), c.outputs.size());
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}

// The first listener answers the connect with another port and key. The client must drop that
// socket, connect to the given port and go straight on with lg and the new key, without sending KV
// again. Port, key and session id must then be those of the second listener.
TEST_F(Wire, ConnectRedirectedToAnotherPort)
{
    FakeListener job(
        {QList<Step>{expect(B("lg:KEY2\0")), send(B("<OK>:31\0")), expect(WireRequest("si", {"127.0.0.1"})),
                     send(B("<OK>\0")), expect(WireRequest("r", {"$J"})), send(GoOn("4242") + B("<OK>\0"))}
         + QuitScript()});
    // The job listener has to exist first, since its port is written into this reply. The NUL is
    // added as a single char because a string literal would be cut off at it.
    const QByteArray redirect = "<CONNECT>:" + QByteArray::number(job.port()) + ":KEY2" + '\0';
    FakeListener entry({{expect(B("KV:cr:USER\0")), send(redirect), expectClosed()}});
    ConnectTo(entry);
    EXPECT_TRUE(conn.Active());
    EXPECT_EQ(conn.ConnectedPort(), job.port());
    EXPECT_EQ(conn.SessionKey(), QByteArray("KEY2"));
    EXPECT_EQ(conn.SessionId(), QByteArray("31"));
    EXPECT_EQ(conn.GetValueRaw("$J"), QByteArray("4242"));
    conn.SetActive(false);
    ExpectScriptKept(entry);
    ExpectScriptKept(job);
}

// Plays each refusal twice, once per error handler, and checks that both ways report the same
// code. Either way the connect ends inactive, OnEndConnect gets a single false and the client
// closes its socket, which expectClosed waits for.
TEST_F(Wire, RefusalsOfConnectAndLogon)
{
    struct Case
    {
        QByteArray reply;
        bool atLogon;
        TConnectError code;
        QString text;
        QByteArray cacheError;
    };
    // The same reply means different things at the two stages: <NO SESSION> is ceNoSession at
    // connect but ceInvalidType at logon, and <INVALID TYPE> becomes ceBadFormat at logon. At
    // connect a known marker is found even behind other text, so junk<NO JOB> counts as <NO JOB>,
    // while a reply with no marker is a bad format. <CONNECT> without a port and key is an unknown
    // error.
    const QList<Case> cases = {
        {B("<INVALID TYPE>\0"), false, TConnectError::ceInvalidType, "Invalid command type.", "<INVALID TYPE>"},
        {B("<NO JOB>\0"), false, TConnectError::ceNoJob, "Can't create new job.", "<NO JOB>"},
        {B("<NO LICENSE>\0"), false, TConnectError::ceNoServerLicense, "No server license.", "<NO LICENSE>"},
        {B("<NO SESSION>\0"), false, TConnectError::ceNoSession, "Can't create session.", "<NO SESSION>"},
        {B("<CONNECT>\0"), false, TConnectError::ceUnknown, "Unknown error.", "<CONNECT>"},
        {B("junk<NO JOB>\0"), false, TConnectError::ceNoJob, "Can't create new job.", "<NO JOB>"},
        {B("what\0"), false, TConnectError::ceBadFormat, "Not compatible server data format.",
         "Unknown format of received data."},
        {B("<INVALID TYPE>\0"), true, TConnectError::ceBadFormat, "Not compatible server data format.", ""},
        {B("<NO SESSION>\0"), true, TConnectError::ceInvalidType, "Invalid command type.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(escaped(c.reply).constData());
        SCOPED_TRACE(c.atLogon ? "at logon" : "at connect");
        const QList<Step> script = c.atLogon ? QList<Step>{expect(B("KV:cr:USER\0")), send(B("<OK>:K\0")),
                                                           expect(B("lg:K\0")), send(c.reply), expectClosed()}
                                             : QList<Step>{expect(B("KV:cr:USER\0")), send(c.reply), expectClosed()};
        // With htException the error is raised and OnConnectError stays silent. With htEvent it is
        // the reverse: SetActive returns normally and the caller learns of the failure from the
        // event or from Active().
        for (TErrorHandler handler : {TErrorHandler::htException, TErrorHandler::htEvent}) {
            FakeListener listener({script});
            TMConnect connection;
            PointAt(connection, listener.port());
            connection.SetErrorHandler(handler);
            QList<TConnectError> reported;
            connection.OnConnectError = [&](TConnectError e) { reported.append(e); };
            QList<bool> ends;
            connection.OnEndConnect = [&](bool connected) { ends.append(connected); };
            if (handler == TErrorHandler::htException) {
                try {
                    connection.SetActive(true);
                    ADD_FAILURE() << "no error raised";
                } catch (const EMConnectError &e) {
                    EXPECT_EQ(e.ErrorCode(), c.code);
                    EXPECT_EQ(e.message(), c.text);
                }
                EXPECT_TRUE(reported.isEmpty());
            } else {
                connection.SetActive(true);
                EXPECT_EQ(reported, QList<TConnectError>{c.code});
            }
            EXPECT_FALSE(connection.Active());
            EXPECT_EQ(ends, QList<bool>{false});
            // The server's text is compared for refusals at connect alone; the logon rows leave
            // cacheError empty because it is not looked at there.
            if (!c.atLogon) {
                EXPECT_EQ(connection.CacheError(), c.cacheError);
            }
            // A refused connect leaves no socket behind.
            EXPECT_FALSE(connection.Client().Active());
            ExpectScriptKept(listener);
        }
    }
}

// Sends callbacks and events while no request is running, cut so that they span several reads. The
// client must keep a partial frame until the rest comes, answer callbacks on its own and leave the
// stream in order for the request that follows.
TEST_F(Wire, PushedFramesBetweenRequests)
{
    const QByteArray callback = PayloadFrame("<CALLBACK>", "Refresh", "4");
    const QByteArray event = PayloadFrame("<ONMSGCALLBACK>", WireList({"DEBUGEVENT", "p1"}), "0");
    const QByteArray emptyCommand = PayloadFrame("<CALLBACK>", "", "6");
    // The pause lets the logon finish first, so that the frames arrive between requests and not as
    // part of the logon reply.
    QList<Step> script = LogonScript() + QList<Step>{sleep(100)};
    // The callback cut inside its payload, then an event cut inside its header, each across two
    // notifications; a stray frame of another kind in between is skipped.
    script += splitSend(callback, {int(callback.size()) - 3}, 150);
    script += QList<Step>{expect(B("<CALLBACK>4:2\0ok")), send(B("<STRAY>\0"))};
    // The cut at 5 falls inside the event's header. The rest of the event and the whole empty
    // callback then come in one segment, so the reader has to go on to the next frame without
    // waiting for more data.
    script += splitSend(event + emptyCommand, {5}, 150);
    // A callback with an empty command is still a callback: the handler is called and id 6 gets
    // its answer. The event before it has id 0, so nothing may be sent for it.
    script +=
        QList<Step>{expect(B("<CALLBACK>6:2\0ok")), expect(WireRequest("r", {"1"})), send(GoOn("1") + B("<OK>\0"))};
    script += QuitScript();
    FakeListener listener({script});
    QList<QByteArray> seen;
    conn.OnCallback = [&](const QByteArray &command, QByteArray &result) {
        seen.append("callback " + command);
        result = "ok";
    };
    conn.OnServerEvent = [&](const QByteArray &name, const QByteArray &params) {
        seen.append("event " + name + ' ' + params);
    };
    ConnectTo(listener);
    EXPECT_TRUE(SpinUntil([&] { return seen.size() >= 3; }));
    // The expected list stands in extra parentheses because the preprocessor does not treat braces
    // as grouping and would split the macro's arguments at the commas inside them.
    EXPECT_EQ(seen, (QList<QByteArray>{"callback Refresh", "event DEBUGEVENT p1", "callback "}));
    EXPECT_EQ(conn.GetValueRaw("1"), QByteArray("1"));
    conn.SetActive(false);
    ExpectScriptKept(listener);
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

// The first connection takes the request and then fails it. The raw form must return an empty
// result and report one message, and the following request must succeed on a second connection
// that the client opens and logs on by itself.
TEST_F(Wire, SilentOrClosingServerIsGivenUpAndTheConnectionRenewed)
{
    struct Case
    {
        const char *name;
        QList<Step> abandon;
    };
    // The silent server answers after 900 ms, past the 600 ms time-out set below. The closing one
    // sends half a header first, and the client must report it with the same message as a silence.
    const QList<Case> cases = {
        // The late answer arrives after the client gave up on it.
        {"silent", {sleep(900), send(GoOn("LATE") + B("<OK>\0"))}},
        {"closed", {send(B("<GO O")), close()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray logon = WireList({"me", "Pw-9c1e4", "Developer"});
        // One script per expected connection. The second holds the same logon list, so the user
        // data has to be sent again in full, and FRESH can come from the new connection alone.
        FakeListener listener({LogonScript("USER", logon) + QList<Step>{expect(WireRequest("r", {"$H"}))} + c.abandon,
                               LogonScript("USER", logon)
                                   + QList<Step>{expect(WireRequest("r", {"$H"})), send(GoOn("FRESH") + B("<OK>\0"))}
                                   + QuitScript()});
        TMConnect connection;
        RecordingNotifier recorder{connection};
        PointAt(connection, listener.port());
        connection.SetTimeOutMilliseconds(600);
        connection.Authorization() = {true, "me", "Pw-9c1e4", "Developer"};
        connection.SetActive(true);
        EXPECT_EQ(connection.GetValueRaw("$H"), QByteArray());
        EXPECT_EQ(recorder.messages, QStringList{"Server does not response."});
        // Giving up on a reply does not make the connection inactive for the caller.
        EXPECT_TRUE(connection.Active());
        EXPECT_EQ(connection.GetValueRaw("$H"), QByteArray("FRESH"));
        connection.SetActive(false);
        ExpectScriptKept(listener);
        EXPECT_EQ(listener.connectionCount(), 2);
    }
}

// A server that closed the connection, or went down and came back: the next request after it is
// back logs on again, whatever was tried meanwhile (nothing, or requests that each said why they
// failed).
TEST_F(Wire, AfterTheServerIsBackTheNextRequestLogsOnAgainWhateverWasTriedMeanwhile)
{
    for (const int tries : {0, 1, 2}) {
        SCOPED_TRACE(tries);
        // The fixture's conn and notes live through all three rounds, so messages of one round
        // must not count in the next.
        notes.messages.clear();
        quint16 port = 0;
        {
            // The block ends the listener's life, which frees the port: in the tries below nothing
            // listens there, and the later listener can take the same number.
            FakeListener down({LogonScript() + QList<Step>{close()}});
            ConnectTo(down);
            port = down.port();
            // Waits until the client itself has seen the close, so that the round starts from a
            // connection known to be lost and not from one that still looks open.
            EXPECT_TRUE(SpinUntil([&] { return !conn.Client().Connected(); }));
        }
        for (int i = 0; i < tries; ++i) {
            // A failed try leaves Active() false, yet the next request connects again. This
            // differs from a connection that was never activated, whose requests are refused with
            // ceNotConnected.
            EXPECT_THROW(conn.GetValue("1"), ETolvanUserError) << "nothing listens: the socket error";
            EXPECT_FALSE(conn.Active()) << "lost until the next request";
        }
        FakeListener back({LogonScript() + QList<Step>{expect(WireRequest("r", {"2"})), send(GoOn("2") + B("<OK>\0"))}
                           + QuitScript()},
                          port);
        ASSERT_EQ(back.port(), port);
        EXPECT_EQ(conn.GetValue("2"), QByteArray("2"));
        // Closing also prepares the next round, as ConnectTo sets the port and that is refused
        // while the connection is active.
        conn.SetActive(false);
        ExpectScriptKept(back);
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    }
}

// Starts a request and a disconnect from inside a handler of a running request. Both must be
// refused with an error that the handler can catch, and the outer request must still return its
// own result.
TEST_F(Wire, RequestsNeverInterleave)
{
    struct Case
    {
        const char *name;
        QList<Step> reply;
        // Runs the request; the handler it installs calls nested().
        std::function<QByteArray(TMConnect &, const std::function<void()> &nested)> run;
        QByteArray result;
    };
    using TNested = std::function<void()>;
    // Each reply makes exactly one handler run: two chunks give one handler call, since the last
    // chunk is the result, and the other two rows hold one text and one callback. That callback's
    // handler leaves result untouched, hence the answer of length 0.
    const QList<Case> cases = {
        {"from a chunk handler",
         {send(GoOn("a") + GoOn("b") + B("<OK>\0"))},
         [](TMConnect &c, const TNested &nested) {
             return c.CallFunctionRaw("F", [&nested](const QByteArray &, bool &) { nested(); });
         },
         "b"},
        {"from OnTerminalOutput",
         {send(B("text\0<OK>\0"))},
         [](TMConnect &c, const TNested &) { return c.ExecuteTerminalRaw("F"); },
         ""},
        {"from OnCallback",
         {send(PayloadFrame("<CALLBACK>", "c", "2")), expect(B("<CALLBACK>2:0\0")), send(GoOn("z") + B("<OK>\0"))},
         [](TMConnect &c, const TNested &) { return c.GetValueRaw("F"); },
         "z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const char *command = QByteArray(c.name) == "from a chunk handler" ? "fl"
            : QByteArray(c.name) == "from OnTerminalOutput"                ? "t"
                                                                           : "r";
        FakeListener listener(
            {LogonScript() + QList<Step>{expect(WireRequest(command, {"F"}))} + c.reply + QuitScript()});
        TMConnect connection;
        PointAt(connection, listener.port());
        QStringList refusals;
        // Catches each refusal separately, so that the attempt to disconnect is made even though
        // the request before it was refused.
        auto nested = [&] {
            try {
                connection.GetValueRaw("nested");
            } catch (const ETolvanUserError &e) {
                refusals.append(e.message());
            }
            try {
                connection.SetActive(false);
            } catch (const ETolvanUserError &e) {
                refusals.append(e.message());
            }
        };
        connection.OnTerminalOutput = [&](const QByteArray &) { nested(); };
        connection.OnCallback = [&](const QByteArray &, QByteArray &) { nested(); };
        connection.SetActive(true);
        EXPECT_EQ(c.run(connection, nested), c.result);
        // Two refusals mean one handler call with both attempts refused. ASSERT is needed because
        // refusals[0] is read next.
        ASSERT_EQ(refusals.size(), 2);
        EXPECT_TRUE(refusals[0].contains("still running")) << refusals[0].toStdString();
        EXPECT_TRUE(connection.Active());
        connection.SetActive(false);
        // The script is strict: a nested request would have broken it.
        ExpectScriptKept(listener);
    }
}

// A connection that was never activated must refuse requests and not connect on demand. By default
// it raises; with htEvent it calls OnConnectError and returns an empty result. In neither case may
// a socket be opened.
TEST_F(Wire, NotActiveRequestsSendNothing)
{
    TMConnect connection;
    EXPECT_EQ(connection.NameSpace(), QByteArray("%SYS"));
    try {
        connection.GetValueRaw("1");
        ADD_FAILURE() << "no error raised";
    } catch (const EMConnectError &e) {
        EXPECT_EQ(e.ErrorCode(), TConnectError::ceNotConnected);
        EXPECT_EQ(e.message(), QStringLiteral("Connect does not exist."));
    }
    connection.SetErrorHandler(TErrorHandler::htEvent);
    QList<TConnectError> reported;
    connection.OnConnectError = [&](TConnectError e) { reported.append(e); };
    EXPECT_EQ(connection.ExecuteRaw("k"), QByteArray());
    EXPECT_EQ(reported, QList<TConnectError>{TConnectError::ceNotConnected});
    EXPECT_FALSE(connection.Client().Active());
}

// Tries addresses that cannot be connected to and compares the complete message. The listener on
// loopback stays untouched throughout, which shows that no bad host is quietly replaced by the
// local one.
TEST_F(Wire, SocketErrorsOfConnecting)
{
    // A port that nothing listens on.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind picks a free port, which getsockname then reads back. The
    // socket never listens and is closed again, so a connect to that port is refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&addr), &len);
    const int closedPort = ntohs(addr.sin_port);
    ::close(probe);

    // Something listens on the loopback port used below, so that a connect to the unspecified
    // address (which Linux takes for this host) would be seen.
    FakeListener bystander({{expect(B("KV"), 2000)}});
    struct Case
    {
        QString host;
        int port;
        QString message;
    };
    const QList<Case> cases = {
        {"127.0.0.1", closedPort,
         "Socket error. Code 10061: Connection refused. Can't establish connection with "
         "database.\rCheck if Cache' or %ZKVTRN server is running."},
        {"", bystander.port(), "Socket error. Code 11001: Host not found."},
        {"no-such-host.invalid", bystander.port(), "Socket error. Code 11001: Host not found."},
        {"300.1.2.3", bystander.port(), "Socket error. Code 11001: Host not found."},
        {"0.0.0.0", bystander.port(), "Socket error. Code 10049: Cannot assign requested address."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        TMConnect connection;
        connection.SetHost(c.host);
        connection.SetServerPort(c.port);
        QList<bool> ends;
        connection.OnEndConnect = [&](bool connected) { ends.append(connected); };
        try {
            connection.SetActive(true);
            ADD_FAILURE() << "no error raised";
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_FALSE(connection.Active());
        EXPECT_FALSE(connection.Client().Active());
        EXPECT_EQ(ends, QList<bool>{false});
    }
    EXPECT_EQ(bystander.connectionCount(), 0);
}

// Tries to write each locked property while active, then again after closing. The first write must
// raise and leave the old value in place; the second must be stored.
TEST_F(Wire, PropertiesLockedWhileActive)
{
    struct Case
    {
        const char *name;
        std::function<void(TMConnect &)> write;
        std::function<bool(const TMConnect &)> written;
    };
    const QList<Case> cases = {
        {"Host", [](TMConnect &c) { c.SetHost("other"); }, [](const TMConnect &c) { return c.Host() == "other"; }},
        {"ServerAddress", [](TMConnect &c) { c.SetServerAddress("10.0.0.9"); },
         [](const TMConnect &c) { return c.ServerAddress() == "10.0.0.9"; }},
        {"NameSpace", [](TMConnect &c) { c.SetNameSpace("SAMPLES"); },
         [](const TMConnect &c) { return c.NameSpace() == "SAMPLES"; }},
        {"ServerPort", [](TMConnect &c) { c.SetServerPort(1); },
         [](const TMConnect &c) { return c.ServerPort() == 1; }},
    };
    // The script holds nothing between logon and quit, so a refused write may not send anything
    // either.
    FakeListener listener({LogonScript() + QuitScript()});
    ConnectTo(listener);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write(conn);
            ADD_FAILURE() << "no error raised";
        } catch (const EMConnectError &e) {
            EXPECT_EQ(e.ErrorCode(), TConnectError::ceCannotChangeProperty);
            EXPECT_EQ(e.message(), QStringLiteral("Can't change property."));
        }
        EXPECT_FALSE(c.written(conn));
    }
    // The time-out is not locked.
    conn.SetTimeOut(2);
    // SetTimeOut takes minutes: 2 * 60 * 1000 = 120000.
    EXPECT_EQ(conn.TimeOut(), 120000);
    conn.SetActive(false);
    ExpectScriptKept(listener);
    for (const Case &c : cases) {
        c.write(conn);
        EXPECT_TRUE(c.written(conn)) << c.name;
    }
}

// The value in minutes is kept within 10000 to 6000000 ms. 1 becomes 60000, 250 is cut to the
// 100-minute limit, and 0 or a negative number gives the lower limit, which is also the default.
// SetTimeOutMilliseconds is not held to that lower limit, and other tests use it for waits below a
// second.
TEST(MConnectProperties, TimeOutWrittenInMinutesKeptInMilliseconds)
{
    struct Case
    {
        int written;
        int kept;
    };
    const QList<Case> cases = {{250, 6000000}, {100, 6000000}, {1, 60000}, {0, 10000}, {-5, 10000}};
    for (const Case &c : cases) {
        TMConnect connection;
        EXPECT_EQ(connection.TimeOut(), 10000);
        connection.SetTimeOut(c.written);
        EXPECT_EQ(connection.TimeOut(), c.kept) << c.written;
    }
}

// The major version is the number that starts the fourth word of the answer: "Server for Linux
// 5.2.1 (Build 101)" gives 5. A dot is not required, so "a b c 6" gives 6. If the fourth word is
// missing or does not start with a number, the result is 4.
TEST(MConnectProperties, ServerVersionFromItsAnswer)
{
    struct Case
    {
        QByteArray answer;
        int version;
    };
    const QList<Case> cases = {
        {"Server for Linux 5.2.1 (Build 101)", 5},
        {"a b c 2007.1.3", 2007},
        {"a b c 6", 6},
        {"a b c x.1", 4},
        {"a b c", 4},
        {"", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMConnect::VersionFromText(c.answer), c.version) << c.answer.constData();
}

// The version request stands once in each logon's script, so a repeated question would break it.
// Later calls have to use the kept answer, and a new logon must drop it and ask again.
TEST_F(Wire, ServerVersionIsAskedOncePerLogon)
{
    const QByteArray ask = WireRequest("r", {"$$GetVersion^%apiOBJ()"});
    // The second logon reaches a server without the routine: its error answer is kept as no version.
    FakeListener listener(
        {LogonScript() + QList<Step>{expect(ask), send(GoOn("Server for Linux 5.2.1 (Build 1)") + B("<OK>\0"))}
             + QuitScript(),
         LogonScript() + QList<Step>{expect(ask), send(B("<NOROUTINE>GetVersion^%apiOBJ\0"))} + QuitScript()});
    ConnectTo(listener);
    EXPECT_EQ(conn.KeptServerVersionAnswer(), QByteArray());
    EXPECT_EQ(conn.GetServerVersion(), 5);
    EXPECT_EQ(conn.ServerVersion(), (TServerVersion{5, 2}));
    EXPECT_EQ(conn.GetServerVersion(), 5);
    conn.SetActive(false);
    conn.SetActive(true);
    EXPECT_EQ(conn.KeptServerMajorVersion(), 4) << "a new logon forgets the old server's answer";
    EXPECT_EQ(conn.GetServerVersion(), 4);
    // An error answer counts as asked: the major version falls back to 4, the version stays
    // unknown, and the call after this one must not ask again.
    EXPECT_FALSE(conn.ServerVersion().Known());
    EXPECT_EQ(conn.GetServerVersion(), 4);
    conn.SetActive(false);
    ExpectScriptKept(listener);
}

namespace {

// Qt may call a message handler from whichever thread logs, so the handler adds to gLog under this
// mutex.
QMutex gLogMutex;
QStringList gLog;

// Qt takes a plain function pointer here, so the handler cannot capture locals and has to write to
// a global list.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&gLogMutex);
    gLog.append(text);
}

} // namespace

// Turns on the wire log, takes a connection through a refused logon, a time-out, a second logon
// and an error reply, then searches both the log and the texts shown to the user for the password.
TEST_F(Wire, PasswordNeverLoggedNorShown)
{
    const QByteArray password = "Pw-7f3c9";
    // In the connect request the list follows the namespace, its byte length and a NUL. The
    // listeners need the real bytes, so the password does travel on the wire; it is the log line
    // that must not contain it.
    const QByteArray logon = WireList({"me", password, "Developer"});
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.connection.wire.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    gLog.clear();

    QStringList shown;
    {
        // A refusal at logon, a time-out, a reconnect and an error reply.
        FakeListener refused({{expect("KV:cr:USER:" + QByteArray::number(logon.size()) + '\0' + logon),
                               send(B("<OK>:K\0")), expect(B("lg:K\0")), send(B("<NO SESSION>\0")), expectClosed()}});
        FakeListener accepted({LogonScript("USER", logon) + QList<Step>{expect(WireRequest("r", {"1"}))},
                               LogonScript("USER", logon)
                                   + QList<Step>{expect(WireRequest("r", {"1"})), send(B("<UNDEFINED>\0"))}
                                   + QuitScript()});
        // With the refused listener SetActive raises, which skips the requests. With the accepting
        // one the first request gets no answer within 200 ms and returns empty, and the second is
        // answered with <UNDEFINED> on a new connection.
        for (FakeListener *l : {&refused, &accepted}) {
            TMConnect connection;
            notes.Attach(connection);
            PointAt(connection, l->port());
            connection.SetTimeOutMilliseconds(200);
            connection.Authorization() = {true, "me", password, "Developer"};
            try {
                connection.SetActive(true);
                shown.append(QString::fromLatin1(connection.GetValueRaw("1")));
                shown.append(QString::fromLatin1(connection.GetValueRaw("1")));
                connection.SetActive(false);
            } catch (const ETolvanException &e) {
                shown.append(e.message());
            }
            ExpectScriptKept(*l);
        }
    }
    // Handler and filter rules are global to the process and are put back before the checks, so
    // that later tests log as usual.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    shown += notes.messages;
    // The comparison covers the whole list, so the order counts: first the refusal, then the two
    // raw results, and last the notifier's message, which was appended after the loop.
    EXPECT_EQ(shown, (QStringList{"Invalid command type.", "", "<UNDEFINED>", "Server does not response."}));
    QMutexLocker lock(&gLogMutex);
    // The wire log was on and saw the logon.
    EXPECT_TRUE(gLog.join('\n').contains("KV:cr:USER:<logon data>")) << gLog.join('\n').toStdString();
    for (const QString &line : gLog + shown)
        EXPECT_FALSE(line.contains(QString::fromLatin1(password))) << line.toStdString();
}

// The one error contract: a checked request answers a value or raises with the server's text
// (or the time-out's), and reports nothing else; a probe answers no value for the server's error
// and raises a silence as the checked form does; the raw form answers the error text and reports
// a silence through the notifier. Either way the next request gets its own answer.
TEST(ErrorContract, CheckedRaisesProbeAnswersNothingForAnErrorRawAnswers)
{
    struct Case
    {
        const char *name;
        QList<Step> reply;
        QByteArray value; // the answer, or the raw result of an error
        QString raised; // what the checked form raises; empty when it answers
        TReplyKind rawKind; // how the raw form sees the reply
    };
    // In the time-out row the header promises 4 bytes but 2 arrive, and the pause of 700 ms
    // outlasts the 500 ms time-out set below. In the dropped row a complete chunk came but no OK,
    // so it does not count as an answer and part is not returned.
    const QList<Case> cases = {
        {"value", {send(GoOn("42") + B("<OK>\0"))}, "42", {}, TReplyKind::rkValue},
        {"error frame", {send(B("<UNDEFINED>*x\0"))}, "<UNDEFINED>*x", "<UNDEFINED>*x", TReplyKind::rkError},
        {"chunk then error", {send(GoOn("part") + B("<SYNTAX>\0"))}, "<SYNTAX>", "<SYNTAX>", TReplyKind::rkError},
        {"time-out mid-reply",
         {send(B("<GO ON>:4\0pa")), sleep(700)},
         "",
         "Server does not response.",
         TReplyKind::rkNone},
        {"connection dropped", {send(GoOn("part")), close()}, "", "Server does not response.", TReplyKind::rkNone},
    };
    for (const Case &c : cases) {
        enum { Checked, Probe, Raw };
        for (const int form : {Checked, Probe, Raw}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(form == Checked ? "checked" : form == Probe ? "probe" : "raw");
            // rkNone marks a reply that never came to an end, whether through a time-out or a
            // closed socket, and the three forms are told apart by how they treat it.
            const bool silent = c.rawKind == TReplyKind::rkNone;
            // After a silence the connection is opened again for the next request.
            const QList<Step> next = {expect(WireRequest("r", {"$H"})), send(GoOn("FRESH") + B("<OK>\0"))};
            // After a silence the next request belongs to a second connection with its own logon.
            // After a value or an error frame it must arrive on the same one, so a needless
            // reconnect would fail the script.
            FakeListener listener(
                silent ? QList<QList<Step>>{LogonScript() + QList<Step>{expect(WireRequest("r", {"V"}))} + c.reply,
                                            LogonScript() + next + QuitScript()}
                       : QList<QList<Step>>{LogonScript() + QList<Step>{expect(WireRequest("r", {"V"}))} + c.reply
                                            + next + QuitScript()});
            TMConnect connection;
            RecordingNotifier notes{connection};
            PointAt(connection, listener.port());
            connection.SetTimeOutMilliseconds(500);
            connection.SetActive(true);
            if (form == Probe) {
                try {
                    // An error frame becomes nullopt, so the caller cannot tell which error it
                    // was. A silence must raise instead, or a lost server would look like a
                    // missing value.
                    const std::optional<QByteArray> answer = connection.ProbeValue("V");
                    EXPECT_EQ(answer, c.rawKind == TReplyKind::rkValue ? std::optional(c.value) : std::nullopt);
                    EXPECT_FALSE(silent) << "a silence is never an answer";
                } catch (const ECacheObjectError &e) {
                    EXPECT_TRUE(silent) << e.message().toStdString();
                    EXPECT_EQ(e.message(), c.raised);
                }
                EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
            } else if (form == Checked) {
                try {
                    const QByteArray answer = connection.GetValue("V");
                    // Covers both mistakes: if the call answers where it should raise, this check
                    // fails, and if it raises where it should answer, the message is compared with
                    // an empty text and fails in the handler below.
                    EXPECT_TRUE(c.raised.isEmpty()) << "answered " << answer.constData();
                    EXPECT_EQ(answer, c.value);
                } catch (const ECacheObjectError &e) {
                    EXPECT_EQ(e.message(), c.raised);
                }
                EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
            } else {
                EXPECT_EQ(connection.GetValueRaw("V"), c.value);
                EXPECT_EQ(connection.LastReplyKind(), c.rawKind);
                EXPECT_EQ(notes.messages, silent ? QStringList{"Server does not response."} : QStringList{});
            }
            // Asked with the checked form whatever form came before, so a leftover error or
            // partial reply would either raise here or give a value other than FRESH.
            EXPECT_EQ(connection.GetValue("$H"), QByteArray("FRESH"));
            connection.SetActive(false);
            ExpectScriptKept(listener);
        }
    }
}
