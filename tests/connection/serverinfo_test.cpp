// The server facts the windows ask for: class existence, the web server's root, the class
// documentation page and the server's date conversions, as exact requests and against the
// development server.
#include "connection/serverinfo.h"
#include "support/devserver.h"
#include "support/fakelistener.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QList<Step> Answer(const QByteArray &request, const QByteArray &value) { return ValueStep(request, value); }

const QByteArray kVersionAsk = "$$GetVersion^%apiOBJ()";
const QByteArray kPortAsk = "$get(^%SYS(\"WebServer\",\"Port\"))";

} // namespace

TEST(ServerInfo, DocumentationUrlEncodesEveryValue)
{
    const struct
    {
        const char *host;
        int port;
        const char *library, *cls, *member, *url;
    } cases[] = {
        {"host", 57772, "%SYS", "%Library.String", "",
         "http://host:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=%25SYS&CLASSNAME=%25Library.String&MEMBER="},
        {"host", 57772, "USER", "Sample.Person", "%Save",
         "http://host:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER&CLASSNAME=Sample.Person&MEMBER=%25Save"},
        // No web server port: none in the address.
        {"10.0.0.5", 0, "USER", "A.B", "",
         "http://10.0.0.5/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER&CLASSNAME=A.B&MEMBER="},
        // A value cannot add a parameter or cut the address.
        {"host", 80, "USER", "A.B", "x&LIBRARY=%SYS#top",
         "http://host:80/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER&CLASSNAME=A.B&MEMBER=x%26LIBRARY%3D%25SYS%23top"},
    };
    for (const auto &c : cases) {
        const QUrl url = TServerInfo::DocumentationUrl(c.host, c.port, c.library, c.cls, c.member);
        EXPECT_TRUE(url.isValid()) << c.url;
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
    }
}

TEST(ServerInfo, RequestsQuoteTheirTextAndReadTheWebPort)
{
    const struct
    {
        QByteArray port;
        const char *root;
    } ports[] = {{"57772", "http://127.0.0.1:57772"},
                 {"", "http://127.0.0.1"},
                 {"99999", "http://127.0.0.1"},
                 {"8080 x", "http://127.0.0.1"}};
    QList<Step> script = LogonScript() + Answer(kVersionAsk, "Server for Linux 5.2.1 (Build 1)")
        + Answer("##class(%Library.CompiledClass).%ExistsId(\"%Library.TLProject\")", "1")
        + Answer("$zdt(\"60000,3600\",3)", "2005-04-10 01:00:00") + Answer("$zdth(\"Apr 10, 2005\",5)", "60000")
        + Answer("$zdth(\"x\"\")_$zu(0)_(\"\"\",5)", "");
    for (const auto &p : ports)
        script += Answer(kPortAsk, p.port);
    FakeListener listener({script + QuitScript()});
    TMConnect connection;
    PointAt(connection, listener.port());
    connection.SetServerAddress("127.0.0.1");
    connection.SetActive(true);
    ASSERT_TRUE(connection.Active());
    TServerInfo info(connection);
    EXPECT_TRUE(info.ClassExists("%TLProject"));
    EXPECT_EQ(info.DateToText("60000,3600"), "2005-04-10 01:00:00");
    EXPECT_EQ(info.TextToDate("Apr 10, 2005"), "60000");
    // A quote in the text stays inside the string literal.
    EXPECT_EQ(info.TextToDate("x\")_$zu(0)_(\""), "");
    for (const auto &p : ports)
        EXPECT_EQ(info.WebServerRoot().toString(), QString::fromLatin1(p.root)) << p.port.constData();
    connection.SetActive(false);
    ASSERT_TRUE(listener.wait()) << escaped(listener.received()).constData();
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
}

TEST(ServerInfo, AgainstTheDevelopmentServer)
{
    KESTRIN_REQUIRE_DEVSERVER();
    DevServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    TMConnect connection;
    PointAt(connection, server.port());
    connection.SetActive(true);
    ASSERT_TRUE(connection.Active());
    TServerInfo info(connection);
    EXPECT_EQ(info.ServerName(), "127.0.0.1"); // no address: the host
    EXPECT_TRUE(info.ClassExists("%Library.String"));
    EXPECT_FALSE(info.ClassExists("No.Such.Class"));
    EXPECT_EQ(info.DateToText("60000,3600"), "2005-04-10 01:00:00");

    connection.ExecuteRaw("s ^%SYS(\"WebServer\",\"Port\")=57772");
    EXPECT_EQ(info.DocumentationUrl("%Library.String", "LogicalToDisplay").toString(QUrl::FullyEncoded),
              "http://127.0.0.1:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER"
              "&CLASSNAME=%25Library.String&MEMBER=LogicalToDisplay");
    connection.SetActive(false);
}
