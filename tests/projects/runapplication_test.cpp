// What Run hands to the player and the browser: the argument list, the player's start with the
// password on its standard input, the class name in a URL and the addresses joined to the CSP
// root.
#include "projects/playerlaunch.h"
#include "projects/runurl.h"

#include "support/playerdouble.h"
#include "support/scopedenvdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TPlayerLogon Logon()
{
    TPlayerLogon logon;
    logon.NameSpace = "USER";
    logon.ServerAddress = QStringLiteral("127.0.0.1");
    logon.TimeOutMs = 10000;
    logon.ServerPort = 7000;
    logon.Host = QStringLiteral("devbox");
    logon.UserName = "_SYSTEM";
    return logon;
}

} // namespace

TEST(PlayerArguments, OneSwitchPerArgumentWithTheValueAsItStands)
{
    EXPECT_EQ(
        PlayerArguments(TPlayerRun::Project, "De\"mo", Logon()),
        (QStringList{"-gDe\"mo", "-nUSER", "-a127.0.0.1", "-t10000", "-p7000", "-hdevbox", "-u_SYSTEM", "-w-", "-od"}));
    // A form run names the class; blanks and quotes in the user's name stay in its one argument.
    TPlayerLogon logon = Logon();
    logon.UserName = "Ann \"-wsecret\" Lee";
    const QStringList form = PlayerArguments(TPlayerRun::Form, "Demo.PersonForm", logon);
    EXPECT_EQ(form.first(), "-fDemo.PersonForm");
    EXPECT_EQ(form.at(6), "-uAnn \"-wsecret\" Lee");
    EXPECT_EQ(form.size(), 9);
}

TEST(PlayerStart, ThePasswordArrivesOnStandardInputAndOnNoCommandLine)
{
    testsupport::PlayerDouble player;
    // Found in the first folder that holds an executable of the name.
    QTemporaryDir empty, notExecutable;
    QFile plain(notExecutable.filePath("KPlayer"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(FindPlayer({empty.path(), notExecutable.path(), player.folder()}), player.program());
    EXPECT_EQ(FindPlayer({empty.path(), notExecutable.path()}), QString());
    // The studio's own folder first; a folder named in the environment alone.
    {
        testsupport::ScopedEnv unset(PlayerFolderVariable, {});
        EXPECT_EQ(DefaultPlayerFolders().first(), QCoreApplication::applicationDirPath());
    }
    {
        testsupport::ScopedEnv named(PlayerFolderVariable, player.folder().toLocal8Bit());
        EXPECT_EQ(DefaultPlayerFolders(), QStringList{player.folder()});
        EXPECT_EQ(FindPlayer(DefaultPlayerFolders()), player.program());
    }

    const QByteArray password = "pass word \"-x\"";
    const QStringList arguments = PlayerArguments(TPlayerRun::Project, "De\"mo", Logon());
    qint64 pid = 0;
    ASSERT_TRUE(StartPlayer(player.program(), arguments, password, &pid));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(player.waitDone());
    EXPECT_EQ(player.arguments(), arguments);
    EXPECT_EQ(player.standardInput(), password + '\n');
    EXPECT_TRUE(player.commandLine().contains("-gDe\"mo"));
    EXPECT_FALSE(player.commandLine().contains("pass")) << player.commandLine().constData();

    // A program that is not there is not started.
    EXPECT_FALSE(StartPlayer(empty.filePath("KPlayer"), arguments, password));
    EXPECT_FALSE(StartPlayer(QString(), arguments, password));
}

TEST(RunUrls, ClassNamesAreEncodedByteByByte)
{
    const struct
    {
        QByteArray name, encoded;
    } cases[] = {
        {"Demo.Page", "Demo.Page"},
        {"csp.a b", "csp.a+b"},
        {"%CSP.Page", "%25CSP.Page"},
        {"@!$'()*-._", "@!$'()*-._"},
        {"a/b?c#d&e=f+g\"h", "a%2fb%3fc%23d%26e%3df%2bg%22h"},
        {"\xcf\xf0\xe8", "%cf%f0%e8"},
        {QByteArray("a\0b", 3), "a%00b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlEncodeName(c.name), c.encoded) << c.name.constData();
}

TEST(RunUrls, AnAddressStaysBelowItsRoot)
{
    const QString root = QStringLiteral("http://127.0.0.1:1972");
    const TRunUrl cls = CSPClassUrl(root, "/csp/user", "%CSP.My Page");
    ASSERT_TRUE(cls.Valid()) << cls.Refusal.toStdString();
    EXPECT_EQ(cls.Url.toString(QUrl::FullyEncoded), "http://127.0.0.1:1972/csp/user/%25CSP.My+Page.cls");

    const struct
    {
        const char *root;
        QByteArray path;
        const char *url; // empty: refused
    } cases[] = {
        {"http://127.0.0.1:1972", "/csp/user/web.csp", "http://127.0.0.1:1972/csp/user/web.csp"},
        {"https://web:8443/csp/", "user/page.csp?a=1", "https://web:8443/csp/user/page.csp?a=1"},
        // Text that would move the address to another host, port, user or scheme.
        {"http://127.0.0.1:1972", "@other.host/x", ""},
        {"http://127.0.0.1", ":8080/x", ""},
        {"http://127.0.0.1", ".evil.example/x", ""},
        {"http://127.0.0.1:1972", "javascript:alert(1)", ""},
        // Only a web root is a root.
        {"javascript:", "alert(1)", ""},
        {"file:///etc", "/passwd", ""},
        {"", "/csp/user/x.csp", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.constData());
        const TRunUrl url = JoinCSPUrl(QString::fromLatin1(c.root), c.path);
        if (*c.url) {
            ASSERT_TRUE(url.Valid()) << url.Refusal.toStdString();
            EXPECT_EQ(url.Url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
        } else {
            EXPECT_FALSE(url.Valid());
            EXPECT_FALSE(url.Refusal.isEmpty());
            EXPECT_TRUE(url.Url.isEmpty());
        }
    }
}

TEST(RunUrls, TheServerRootStandsInForAnEmptyOrDefaultSetting)
{
    const QString byDefault = QStringLiteral("http://localhost:1972/csp/");
    EXPECT_TRUE(CSPRootFromServer(byDefault, byDefault));
    EXPECT_TRUE(CSPRootFromServer(QStringLiteral("  "), byDefault));
    EXPECT_FALSE(CSPRootFromServer(QStringLiteral("http://web:8080/csp/"), byDefault));
    EXPECT_EQ(ServerCSPRoot(QStringLiteral("10.0.0.5"), 57772), QStringLiteral("http://10.0.0.5:57772"));
}
