// Page URLs to files through the project class, in the Windows form the studio expects.
#include "lang_fixture.h"

#include <QDir>
#include <QFile>

using namespace devserver;

namespace {

class CspApplications : public langtest::LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        env.fileRoot = dir.path() + "/files";
    }
    QByteArray fileOf(const QByteArray &url)
    {
        return eval("##class(%Library.TLProject).GetFileNameByUrl(\"" + url + "\")");
    }
};

} // namespace

TEST_F(CspApplications, UrlsMapThroughTheirApplication)
{
    struct Case
    {
        QByteArray url;
        QByteArray file;
    };
    const QList<Case> defaults = {
        {"/csp/user/menu.csp", "C:\\csp\\user\\menu.csp"},
        {"/CSP/User/sub/page.csp?x=1", "C:\\csp\\user\\sub\\page.csp"},
        {"/csp/sys/a.csr", "C:\\csp\\sys\\a.csr"},
        {"/csp/username/a.csp", ""},
        {"/csp/user/../../../etc/passwd", ""},
        {"/other/a.csp", ""},
    };
    for (const Case &c : defaults)
        EXPECT_EQ(fileOf(c.url), c.file) << c.url.constData();
    EXPECT_EQ(eval("$lg(##class(%Library.TLProject).GetCSPApplications(),1)"), QByteArray("/csp/user"));

    // Applications of their own replace the defaults; the longest prefix wins.
    for (const QByteArray &app : {QByteArray("/shop"), QByteArray("/shop/admin")}) {
        const QByteArray node = "^%SYS(\"CSP\",\"Applications\",\"" + app + "\"";
        exec("s " + node + ")=\"USER\"");
        exec("s " + node + ",\"Path\")=\"" + (app == "/shop" ? "C:\\web\\shop\\" : "C:\\web\\admin") + "\"");
    }
    EXPECT_EQ(fileOf("/shop/cart.csp"), QByteArray("C:\\web\\shop\\cart.csp"));
    EXPECT_EQ(fileOf("/shop/admin/users.csp"), QByteArray("C:\\web\\admin\\users.csp"));
    EXPECT_EQ(fileOf("/csp/user/menu.csp"), QByteArray());
    EXPECT_EQ(eval("$ll(##class(%Library.TLProject).GetCSPApplications())"), QByteArray("2"));
}

// Saving a page compiles it with a terminal request; the output and the status say whether the
// page's file was there.
TEST_F(CspApplications, LoadPageCompilesAnExistingPage)
{
    ASSERT_TRUE(QDir().mkpath(env.fileRoot + "/csp/user"));
    QFile page(env.fileRoot + "/csp/user/menu.csp");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>#($h)#</body></html>");
    page.close();

    exec("w $System.CSP.LoadPage(\"/csp/user/menu.csp\",\"ck\")");
    EXPECT_TRUE(out.terminal.contains("with qualifiers 'ck'")) << out.terminal.constData();
    EXPECT_TRUE(out.terminal.contains("C:\\csp\\user\\menu.csp")) << out.terminal.constData();
    EXPECT_TRUE(out.terminal.endsWith("successfully1")) << out.terminal.constData();

    for (const QByteArray &url : {QByteArray("/csp/user/missing.csp"), QByteArray("/csp/user/../../../etc/passwd"),
                                  QByteArray("/other/menu.csp")}) {
        out.terminal.clear();
        exec("s sc=$System.CSP.LoadPage( \"" + url + "\", \"ck\" )");
        EXPECT_EQ(eval("$system.Status.IsError(sc)"), QByteArray("1")) << url.constData();
        EXPECT_TRUE(out.terminal.contains("ERROR: CSP page '" + url + "' does not exist")) << out.terminal.constData();
    }
}
