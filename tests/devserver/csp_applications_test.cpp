// Page URLs to files through the project class, in the Windows form the studio expects.
#include "lang_fixture.h"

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
    struct Case {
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
