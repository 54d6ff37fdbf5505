// The connection end to end against the development server.
#include "connection/mconnect.h"
#include "support/devserver.h"
#include "support/recordingnotifier.h"
#include "support/wireclient.h"

#include <gtest/gtest.h>

using namespace testsupport;

// Sends the requests one after another over one connection, so later checks rest on what earlier
// requests left behind: KWX is set, read back and killed before $D(KWX) must give 0, and ^KWire(1)
// written by Execute is read by the next GetValue.
TEST(WireDevServer, RequestsOfEveryKind)
{
    DevServer server;
    KESTRIN_START_DEVSERVER(server);
    TMConnect c;
    RecordingNotifier notes{c};

    PointAt(c, server.port());
    c.Authorization() = {true, "dev", "any-password", "Developer"};
    c.SetActive(true);
    ASSERT_TRUE(c.Active());

    EXPECT_EQ(c.GetValueRaw("1+2"), QByteArray("3"));
    c.SetVarRaw("KWX", "a\"b");
    EXPECT_EQ(c.GetValueRaw("KWX"), QByteArray("a\"b"));
    c.KillVarRaw("KWX");
    EXPECT_EQ(c.GetValueRaw("$D(KWX)"), QByteArray("0"));
    c.ExecuteRaw("s ^KWire(1)=\"v\"");
    EXPECT_EQ(c.GetValueRaw("$G(^KWire(1))"), QByteArray("v"));
    // The raw form hands a server error back as its text, so the check looks at how the result
    // starts.
    EXPECT_TRUE(c.GetValueRaw("KWUNDEFINED").startsWith("<UNDEFINED>"));

    QByteArray terminal;
    c.OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };
    c.ExecuteTerminalRaw("w \"hello\",!");
    // Output may reach the handler in several pieces, which is why they are joined before the
    // search.
    EXPECT_TRUE(terminal.contains("hello")) << terminal.constData();
    // The connection is framed again after the terminal text.
    EXPECT_EQ(c.GetValueRaw("2*3"), QByteArray("6"));
    EXPECT_EQ(c.CallFunctionRaw("7"), QByteArray("7"));

    c.SetActive(false);
    EXPECT_FALSE(c.Active());
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}
