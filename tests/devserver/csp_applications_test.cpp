// Page URLs to files through the project class, in the Windows form the studio expects.
#include "lang_fixture.h"

#include <QDir>
#include <QFile>

using namespace devserver;

namespace {

// Checks how page URLs become files and class names by evaluating expressions in a job whose file
// root lies in the temporary folder. The mapping tests compare strings alone; the others first
// write real files under that root, since listing and compiling look at the disk. Server paths are
// expected with a C: drive and backslashes, while the files themselves are written with forward
// slashes. A compile leaves its status in the job's variable sc or on the terminal, and its
// messages in out.terminal.
class CspApplications : public langtest::LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        // Set after the base set-up, which therefore cannot overwrite it. The extra level leaves
        // room in dir for a folder outside the file root.
        env.fileRoot = dir.path() + "/files";
    }
    QByteArray fileOf(const QByteArray &url)
    {
        // The URL goes into the literal unescaped, so a quote in it ends the literal. The case
        // a"_$c(1)_"b relies on this: the job joins a, character 1 and b, and the method receives
        // a real control character.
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
    // No application has been set yet, so the built-in ones answer. In /CSP/User/sub/page.csp?x=1
    // the prefix matches in spite of its case and the query is dropped. The prefix must end at a
    // slash: /csp/username begins with /csp/user and still maps to nothing.
    const QList<Case> defaults = {
        {"/csp/user/menu.csp", "C:\\csp\\user\\menu.csp"},
        {"/CSP/User/sub/page.csp?x=1", "C:\\csp\\user\\sub\\page.csp"},
        {"/csp/sys/a.csr", "C:\\csp\\sys\\a.csr"},
        {"/csp/username/a.csp", ""},
        {"/csp/user/../../../etc/passwd", ""},
        // Never a way out of the application's folder, even one that would come back into it.
        {"/csp/user/sub/../menu.csp", ""},
        {"/csp/user/sub\\page.csp", ""},
        {"/csp/user/a\"_$c(1)_\"b.csp", ""},
        {"/csp/user/a\"_$c(10)_\"b.csp", ""},
        {"/other/a.csp", ""},
    };
    for (const Case &c : defaults)
        EXPECT_EQ(fileOf(c.url), c.file) << c.url.constData();
    EXPECT_EQ(eval("$lg(##class(%Library.TLProject).GetCSPApplications(),1)"), QByteArray("/csp/user"));

    // Applications of their own replace the defaults; the longest prefix wins.
    for (const QByteArray &app : {QByteArray("/shop"), QByteArray("/shop/admin")}) {
        // The closing parenthesis is left off: the first command below closes the node as it is,
        // the second adds the subscript Path before closing it.
        const QByteArray node = "^%SYS(\"CSP\",\"Applications\",\"" + app + "\"";
        exec("s " + node + ")=\"USER\"");
        // One path ends with a backslash and the other does not; both must give a file name with
        // exactly one separator.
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
    // The w command writes the returned status right behind the compiler's last word, hence the 1
    // without a space.
    EXPECT_TRUE(out.terminal.endsWith("successfully1")) << out.terminal.constData();

    for (const QByteArray &url : {QByteArray("/csp/user/missing.csp"), QByteArray("/csp/user/../../../etc/passwd"),
                                  QByteArray("/other/menu.csp")}) {
        out.terminal.clear();
        exec("s sc=$System.CSP.LoadPage( \"" + url + "\", \"ck\" )");
        EXPECT_EQ(eval("$system.Status.IsError(sc)"), QByteArray("1")) << url.constData();
        EXPECT_TRUE(out.terminal.contains("ERROR: CSP page '" + url + "' does not exist")) << out.terminal.constData();
    }
}

namespace {

// Replaces the file, making its folders first because opening a file does not create them. The
// QFile closes as it leaves scope, so the text is written out on return. A failed ASSERT leaves
// just this function; the calling test runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// The tree's requests: the entries of an application or folder by name as server paths, the
// applications and files through the %CSP.Apps queries, and the default application.
TEST_F(CspApplications, FolderListingsAndTheDefaultApplication)
{
    const QString user = env.fileRoot + "/csp/user";
    // b is written before a, so a listing in order of creation would not pass for one in order of
    // name.
    writeFile(user + "/b.csr", "x");
    writeFile(user + "/a.csp", "<html></html>");
    writeFile(user + "/sub/page.csp", "<p>");
    QDir().mkpath(dir.path() + "/outside");
    // The target exists, so the link is left out of the listing for where it leads and not for
    // being broken.
    ASSERT_TRUE(QFile::link(dir.path() + "/outside", user + "/leak"));

    // Asks for the length of the list, then for one element per request. An empty answer has
    // length 0 and gives an empty list.
    auto listed = [this](const QByteArray &url) {
        QList<QByteArray> entries;
        const QByteArray list = "##class(%Library.TLProject).GetCSPFiles(\"" + url + "\")";
        const int count = eval("$ll(" + list + ")").toInt();
        for (int n = 1; n <= count; ++n)
            entries.append(eval("$lg(" + list + "," + QByteArray::number(n) + ")"));
        return entries;
    };
    EXPECT_EQ(listed("/csp/user"), (QList<QByteArray>{"C:\\csp\\user\\a.csp", "C:\\csp\\user\\b.csr",
                                                     "C:\\csp\\user\\sub"}))
        << "by name, the link leading out of the file root left out";
    EXPECT_EQ(listed("/csp/user/sub"), QList<QByteArray>{"C:\\csp\\user\\sub\\page.csp"});
    EXPECT_TRUE(listed("/csp/user/missing").isEmpty());
    EXPECT_TRUE(listed("/csp/user/../../..").isEmpty());
    EXPECT_TRUE(listed("/nowhere").isEmpty());

    // Runs the query to its end and joins the first two columns of the rows, as in a|F;b|D; for
    // two of them. Setting out first makes a query without rows answer an empty string instead of
    // an undefined variable.
    auto rows = [this](const QByteArray &query, const QByteArray &arg) {
        exec("s rs=##class(%ResultSet).%New(\"%CSP.Apps:" + query + "\") d rs.Execute(\"" + arg + "\") s out=\"\" "
             "f  q:'rs.Next()  s out=out_rs.GetData(1)_\"|\"_rs.GetData(2)_\";\"");
        return eval("out");
    };
    EXPECT_EQ(rows("CSPAppList", ""), QByteArray("/csp/user|USER;"));
    EXPECT_EQ(rows("CSPFileSet", "/csp/user"),
              QByteArray("C:\\csp\\user\\a.csp|F;C:\\csp\\user\\b.csr|F;C:\\csp\\user\\sub|D;"));

    EXPECT_EQ(eval("$System.CSP.GetDefaultApp($zu(5))"), QByteArray("/csp/user"));
    EXPECT_EQ(eval("$System.CSP.GetDefaultApp(\"NOSUCH\")"), QByteArray());
}

// Compiling checks the page: every fault is a line of the terminal output, and the status says so.
TEST_F(CspApplications, LoadPageReportsFaultsOfTagsAndExpressions)
{
    // Lines count from 1 and name the place where the faulty construct opens. In the csp:while
    // case the stray end tag is reported and otherwise ignored: the csp:while still finds its own
    // end, which keeps the count at one error.
    const struct
    {
        QByteArray page;
        QByteArray error; // empty: compiles
    } cases[] = {
        {"<html><body>#($h)# a < b #(1+2)#</body></html>", {}},
        {"<html>\r\n<!-- <not a tag -->\r\n<script language=\"cache\" runat=\"server\">\r\n s x=\"<\"\r\n</script>", {}},
        {"<html>\r\n<body\r\n", "line 2: tag '<body' is not closed"},
        {"<p>#(1+)#</p>", "line 1: invalid expression #(1+)#"},
        {"<p>\r\n#($h</p>", "line 2: '#(' without ')#'"},
        {"<script runat=server>\r\n w 1", "line 1: <script runat=server> without </script>"},
        {"<!-- open", "line 1: comment is not closed"},
        // CSP block tags need their end tag, in order; a self-closed one needs none.
        {"<csp:if condition='1'>\r\n<csp:loop counter=i from=1 to=2>#(i)#</csp:loop>\r\n<csp:else/>no</csp:if>", {}},
        {"<p>\r\n<csp:if condition=\"x\">yes\r\n</p>", "line 2: <csp:if> is not closed"},
        {"<csp:while condition=0>\r\n</csp:if></csp:while>", "line 2: </csp:if> without <csp:if>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page.constData());
        writeFile(env.fileRoot + "/csp/user/t.csp", c.page);
        out.terminal.clear();
        exec("s sc=$System.CSP.LoadPage(\"/csp/user/t.csp\",\"ck\")");
        if (c.error.isEmpty()) {
            EXPECT_EQ(eval("sc"), QByteArray("1"));
            EXPECT_TRUE(out.terminal.contains("Compilation finished successfully")) << out.terminal.constData();
        } else {
            EXPECT_EQ(eval("$system.Status.IsError(sc)"), QByteArray("1"));
            EXPECT_TRUE(out.terminal.contains("ERROR: /csp/user/t.csp " + c.error)) << out.terminal.constData();
            EXPECT_TRUE(out.terminal.contains("Detected 1 errors during compilation")) << out.terminal.constData();
        }
    }
}

TEST_F(CspApplications, CompilingAPageRegistersItsClassByTheNameRule)
{
    // The application's prefix and the extension fall away and folders become name parts. For
    // /csp/user/2023/report.v2.csp, 2023 gains an x because it starts with a digit and report.v2
    // loses its dot, giving csp.x2023.reportv2. None of these pages has been written yet, so the
    // URL alone decides.
    const struct
    {
        QByteArray url, className;
    } names[] = {
        {"/csp/user/menu.csp", "csp.menu"},
        {"/CSP/User/sub/my-page.csp?x=1", "csp.sub.mypage"},
        {"/csp/user/2023/report.v2.csp", "csp.x2023.reportv2"},
        {"/csp/user/../menu.csp", ""},
        {"/other/menu.csp", ""},
    };
    for (const auto &n : names)
        EXPECT_EQ(eval("$System.CSP.GetClassName(\"" + n.url + "\")"), n.className) << n.url.constData();

    writeFile(env.fileRoot + "/csp/user/sub/my-page.csp", "<p>#($h)#</p>");
    EXPECT_EQ(eval("$d(^oddDEF(\"csp.sub.mypage\"))"), QByteArray("0"));
    exec("s sc=$System.CSP.LoadPage(\"/csp/user/sub/my-page.csp\",\"ck\")");
    EXPECT_EQ(eval("sc"), QByteArray("1")) << out.terminal.constData();
    EXPECT_TRUE(out.terminal.contains("Compiling class csp.sub.mypage")) << out.terminal.constData();
    // A class like any other: defined, compiled and a server page.
    EXPECT_EQ(eval("$d(^oddDEF(\"csp.sub.mypage\"))"), QByteArray("11"));
    EXPECT_EQ(eval("$System.CSP.WebPage(\"csp.sub.mypage\")"), QByteArray("1"));
    EXPECT_EQ(eval("##class(%Library.CompiledClass).%ExistsId(\"csp.sub.mypage\")"), QByteArray("1"));
    // Compiled again, it is the same class.
    exec("s sc=$System.CSP.LoadPage(\"/csp/user/sub/my-page.csp\",\"ck\")");
    EXPECT_EQ(eval("sc"), QByteArray("1"));

    // A class of that name that is no page is left alone and the compile says why.
    exec("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"csp.menu\" s sc=c.%Save()");
    writeFile(env.fileRoot + "/csp/user/menu.csp", "<p>menu</p>");
    out.terminal.clear();
    exec("s sc=$System.CSP.LoadPage(\"/csp/user/menu.csp\",\"ck\")");
    EXPECT_EQ(eval("$system.Status.IsError(sc)"), QByteArray("1"));
    EXPECT_TRUE(out.terminal.contains("class csp.menu exists and is no page class")) << out.terminal.constData();
    EXPECT_EQ(eval("$System.CSP.WebPage(\"csp.menu\")"), QByteArray("0"));
}

TEST_F(CspApplications, AParameterDefaultIsTheNodeTheDeclaredCspUrlIsReadFrom)
{
    // The parameter is inserted first and given its Default afterwards; saving the class must
    // still store it, since the collection refers to the same object.
    exec("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.Web\",c.Super=\"%CSP.Page\""
         " s p=##class(%Dictionary.ParameterDefinition).%New(\"Test.Web:CSPURL\") d c.Parameters.Insert(p)"
         " s p.Default=\"/csp/user/web.csp\" s sc=c.%Save()");
    EXPECT_EQ(eval("sc"), QByteArray("1"));
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Web\",\"p\",\"CSPURL\",22))"), QByteArray("1"));
    EXPECT_EQ(eval("^oddDEF(\"Test.Web\",\"p\",\"CSPURL\",22)"), QByteArray("/csp/user/web.csp"));
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Web\",\"p\",\"CSPURL\",5))"), QByteArray("0"));
    // The class name holds a dot itself, so the id Test.Web.CSPURL has to be split at its last
    // one.
    EXPECT_EQ(eval("##class(%ParameterDefinition).%OpenId(\"Test.Web.CSPURL\").Default"),
              QByteArray("/csp/user/web.csp"));

    // A store seeded before kept the Default in node 5: opening it moves it, and reads find it.
    using devserver::collation::encode;
    // Rebuilds the older layout in the store directly: the value leaves node 22 and stands in node
    // 5.
    store->kill("USER", "oddDEF", encode({"Test.Web", "p", "CSPURL", "22"}));
    store->set("USER", "oddDEF", encode({"Test.Web", "p", "CSPURL", "5"}), "/csp/user/old.csp");
    // Version 11 makes the store count as seeded before the move, so that reopening carries it
    // out.
    store->setSeedVersion(11);
    reopenStore();
    EXPECT_EQ(eval("^oddDEF(\"Test.Web\",\"p\",\"CSPURL\",22)"), QByteArray("/csp/user/old.csp"));
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Web\",\"p\",\"CSPURL\",5))"), QByteArray("0"));
    // The demo project gained its main form, created at start.
    EXPECT_EQ(eval("$lg(^TLProject(\"Demo\",\"MainForm\"),1)"), QByteArray("Demo.PersonForm"));
    EXPECT_EQ(eval("^TLProject(\"Demo\",\"AUTO\",\"Demo.PersonForm\")"), QByteArray("PersonForm"));
}
