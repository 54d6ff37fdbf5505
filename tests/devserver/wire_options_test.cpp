// The command line of kestrin-devserver.

#include "devserver/wire/serveroptions.h"

#include <gtest/gtest.h>

using devserver::wire::ServerOptions;

namespace {

// Runs argument lists through ServerOptions::parse and checks either the parsed fields or a
// refusal with an error text. One table covers single options and their defaults, and a second
// test covers the repeatable --namespace option. The last test calls defaultDataDir directly. They
// share the process-wide XDG_DATA_HOME variable, which decides the default data folder, so each
// test that depends on it sets it first.
TEST(ServerOptions, ParsesTheCommandLine)
{
    // Fixes the default data folder before parsing, so rows without --data can expect
    // /tmp/xdg-data/kestrin-devserver on every machine.
    qputenv("XDG_DATA_HOME", "/tmp/xdg-data");
    const struct
    {
        QStringList arguments;
        bool ok;
        // A quint16 ends at 65535. The 65536 row must be refused, not wrapped to 0, which the
        // second row shows is a valid port.
        quint16 port = 0;
        QByteArray bind = {};
        QString data = {}, users = {}, log = {};
        QByteArray version = {}, addUser = {};
        // Rows that leave this out check the default limit of 256; refused rows stop after ok
        // because their fields are not compared.
        int maxConnections = 256;
    } cases[] = {
        {{}, true, 7000, "127.0.0.1", "/tmp/xdg-data/kestrin-devserver", {}, {}, {}, {}},
        {{"--port", "0"}, true, 0, "127.0.0.1", "/tmp/xdg-data/kestrin-devserver", {}, {}, {}, {}},
        {{"--port=7100", "--bind", "0.0.0.0", "--users", "/u", "--data", "/d", "--log", "/l", "--server-version",
          "Cache for UNIX 2008.2"},
         true,
         7100,
         "0.0.0.0",
         "/d",
         "/u",
         "/l",
         "Cache for UNIX 2008.2",
         {}},
        {{"--users", "/u", "--add-user", "ann"},
         true,
         7000,
         "127.0.0.1",
         "/tmp/xdg-data/kestrin-devserver",
         "/u",
         {},
         {},
         "ann"},
        {{"--max-connections", "8"}, true, 7000, "127.0.0.1", "/tmp/xdg-data/kestrin-devserver", {}, {}, {}, {}, 8},
        {{"--max-connections", "0"}, false},
        {{"--max-connections", "many"}, false},
        {{"--add-user", "ann"}, false}, // nowhere to write the user
        {{"--port", "65536"}, false},
        {{"--port", "x"}, false},
        {{"--port"}, false},
        {{"--data", ""}, false},
        {{"--verbose"}, false},
        {{"stray"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ServerOptions options;
        QString error;
        ASSERT_EQ(ServerOptions::parse(c.arguments, options, &error), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(options.port, c.port);
        EXPECT_EQ(options.bindAddress, c.bind);
        EXPECT_EQ(options.dataDir, c.data);
        EXPECT_EQ(options.usersFile, c.users);
        EXPECT_EQ(options.logFile, c.log);
        EXPECT_EQ(options.serverVersion, c.version);
        EXPECT_EQ(options.addUser, c.addUser);
        EXPECT_EQ(options.maxConnections, c.maxConnections);
    }
}

TEST(ServerOptions, FurtherNamespacesAreNamesInUpperCase)
{
    ServerOptions options;
    QString error;
    ASSERT_TRUE(ServerOptions::parse({"--namespace", "second", "--namespace=Third-1", "--namespace", "SECOND"}, options, &error))
        << error.toStdString();
    // Three options give two entries: names are upper-cased before duplicates are dropped, so
    // SECOND matches second, and the order of first appearance stays.
    EXPECT_EQ(options.namespaces, (QList<QByteArray>{"SECOND", "THIRD-1"}));
    for (const char *bad : {"", "1st", "a b", "%SYS", "../x", "x.y"}) {
        EXPECT_FALSE(ServerOptions::parse({"--namespace", bad}, options, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(ServerOptions, DataFolderFallsBackToTheHomeFolder)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    // Only the ending is compared, because the home folder in front of it differs between
    // machines.
    EXPECT_TRUE(ServerOptions::defaultDataDir().endsWith("/.local/share/kestrin-devserver"));
    qputenv("XDG_DATA_HOME", "relative/path"); // not absolute: ignored, as the XDG rules say
    EXPECT_TRUE(ServerOptions::defaultDataDir().endsWith("/.local/share/kestrin-devserver"));
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
