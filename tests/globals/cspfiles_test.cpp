// The CSP navigator's masks, tree, flat list and browser address.

#include "editors/globals/cspfiles.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

// Checks the CSP navigator's helpers against literal inputs, without a live server. Mask text is
// split and matched against file names, and the request builders have to quote the paths they are
// given. The tree loader runs over a fake server whose lookups are handed in as callbacks, and the
// page list it collects then feeds the page filter. The remaining checks build browser addresses
// from separate parts and decide whether a path lies below an application's folder.
TEST(CSPMasks, FilterTextAndMasks)
{
    EXPECT_EQ(CSPFilterText("*.csp", true), "*.csp");
    // With the flag off the text is ignored, and an empty text counts as no filter, so both end up
    // as "*".
    EXPECT_EQ(CSPFilterText("*.csp", false), "*");
    EXPECT_EQ(CSPFilterText("", true), "*");
    // Blanks are trimmed and empty pieces dropped: four pieces between the semicolons leave two
    // masks.
    EXPECT_EQ(SplitCSPMasks(" *.csp ; *.csr;;  "), (QList<QByteArray>{"*.csp", "*.csr"}));
    EXPECT_TRUE(SplitCSPMasks("").isEmpty());

    // A mask has to cover the whole name, so a.csp.bak fails *.csp, and "?" takes exactly one
    // character, so page12.js fails page?.js.
    const QList<QByteArray> masks = SplitCSPMasks("*.csp;*.csr;page?.js");
    const struct
    {
        QByteArray name;
        bool matches;
    } cases[] = {
        {"a.csp", true},    {"A.CSP", true},      {"b.csr", true},      {"c.js", false},
        {"page1.js", true}, {"page12.js", false}, {"a.csp.bak", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSPNameMatches(c.name, masks), c.matches) << c.name.constData();
    // An empty mask list matches nothing, unlike an empty filter text, which becomes "*".
    EXPECT_FALSE(CSPNameMatches("a.csp", {}));

    EXPECT_TRUE(IsCSPPageUrl("/csp/user/A.CsP"));
    EXPECT_FALSE(IsCSPPageUrl("/csp/user/a.csr"));
    EXPECT_EQ(CSPEntryName("/srv/csp/user/a.csp"), "a.csp");
    EXPECT_EQ(CSPEntryName("C:\\csp\\user\\b.csr"), "b.csr");
    // Every path travels quoted, its quotes doubled.
    EXPECT_EQ(CSPFilesRequest("/csp/a\"b"), "##class(%Library.TLProject).GetCSPFiles(\"/csp/a\"\"b\")");
    // The quote inside the path is doubled, so the parenthesis and dot after it stay part of the
    // file name.
    EXPECT_EQ(CSPDeleteRequest("/srv/a\").\"x", false), "##class(%File).Delete(\"/srv/a\"\").\"\"x\")");
    EXPECT_EQ(CSPDeleteRequest("/srv/sub", true), "##class(%File).RemoveDirectory(\"/srv/sub\")");
    EXPECT_EQ(CSPCompileCommand("/csp/user/a\",\"b.csp"),
              "d $System.CSP.LoadPage(\"/csp/user/a\"\",\"\"b.csp\",\"ck\")");
}

// Server folders keyed by URL path, each entry a server path; directories listed apart.
struct TFakeCSPServer
{
    QList<QByteArray> Applications;
    QMap<QByteArray, QList<QByteArray>> Folders;
    // Holds server paths, not URLs; an entry missing here is taken for a file.
    QSet<QByteArray> Directories;

    // The callbacks capture this, so the fake must outlive the source. A URL without a folder
    // entry yields an empty list.
    TCSPSource Source()
    {
        return {[this] { return Applications; }, [this](const QByteArray &url) { return Folders.value(url); },
                [this](const QByteArray &path) { return Directories.contains(path); }};
    }
};

// Takes the direct children only, in tree order, so a comparison checks sorting and filtering
// together.
QList<QByteArray> Captions(const TCSPNode &node)
{
    QList<QByteArray> result;
    for (const TCSPNode &child : node.Children)
        result += child.Caption;
    return result;
}

TEST(CSPTree, FoldersFirstFilesByMaskPagesAll)
{
    TFakeCSPServer server;
    // The blank name must be skipped: three entries go in, two applications come out.
    server.Applications = {"/csp/user", "", "/csp/empty"};
    server.Folders["/csp/user"] = {"/srv/user/a.csp", "/srv/user/b.csr", "/srv/user/c.js", "",
                                   "/srv/user/sub1",  "/srv/user/sub2"};
    server.Folders["/csp/user/sub2"] = {"/srv/user/sub2/x.CSP", "/srv/user/sub2/y.csr"};
    server.Directories = {"/srv/user/sub1", "/srv/user/sub2"};

    const TCSPTree tree = LoadCSPTree(server.Source(), SplitCSPMasks("*.csp;*.csr"));
    ASSERT_EQ(tree.Applications.size(), 2);
    const TCSPNode &user = tree.Applications.first();
    EXPECT_EQ(user.NodeKind, TCSPNode::Application);
    EXPECT_TRUE(user.FilePath.isEmpty());
    // Folders come first, in reverse of the listed order, while files keep the server's order. The
    // blank entry and c.js, which fits neither mask, are gone.
    EXPECT_EQ(Captions(user), (QList<QByteArray>{"sub2", "sub1", "a.csp", "b.csr"}));
    const TCSPNode &sub2 = user.Children.first();
    EXPECT_EQ(sub2.NodeKind, TCSPNode::Folder);
    // The URL grows from the parent's URL and the entry's name; the file path is the server's own.
    EXPECT_EQ(sub2.Url, "/csp/user/sub2");
    EXPECT_EQ(sub2.FilePath, "/srv/user/sub2");
    EXPECT_EQ(Captions(sub2), (QList<QByteArray>{"x.CSP", "y.csr"}));
    EXPECT_EQ(sub2.Children.first().NodeKind, TCSPNode::File);
    EXPECT_EQ(sub2.Children.first().Url, "/csp/user/sub2/x.CSP");
    EXPECT_TRUE(user.Children[1].Children.isEmpty());
    EXPECT_TRUE(tree.Applications[1].Children.isEmpty());
    // b.csr passes the masks but is no page, while x.CSP counts because the extension is compared
    // without case.
    EXPECT_EQ(tree.Pages, (QList<QByteArray>{"/csp/user/a.csp", "/csp/user/sub2/x.CSP"}));

    // Masks choose the tree's files only; the page list keeps every .csp file.
    const TCSPTree csr = LoadCSPTree(server.Source(), SplitCSPMasks("*.csr"));
    EXPECT_EQ(Captions(csr.Applications.first()), (QList<QByteArray>{"sub2", "sub1", "b.csr"}));
    EXPECT_EQ(csr.Pages, tree.Pages);

    // The filter looks for the text anywhere in the URL, case ignored, so a folder name is enough
    // to match.
    EXPECT_EQ(FilterCSPPages(tree.Pages, "SUB2"), (QList<QByteArray>{"/csp/user/sub2/x.CSP"}));
    EXPECT_EQ(FilterCSPPages(tree.Pages, ""), tree.Pages);
    EXPECT_TRUE(FilterCSPPages(tree.Pages, "nothing").isEmpty());
}

TEST(CSPBrowser, AddressFromCheckedParts)
{
    EXPECT_EQ(CSPBrowserUrl("localhost", "57772", "/csp/samples", "sub/page.csp").toString(),
              "http://localhost:57772/csp/samples/sub/page.csp");
    // The application's trailing slash is not doubled, and the blank in the page name is
    // percent-encoded.
    EXPECT_EQ(CSPBrowserUrl("10.0.0.5", "80", "/csp/user/", "my page.csp").toString(QUrl::FullyEncoded),
              "http://10.0.0.5:80/csp/user/my%20page.csp");
    EXPECT_EQ(CSPBrowserUrl("localhost", "8080", "/", "a.csp").toString(), "http://localhost:8080/a.csp");
    // Each row spoils one part of an otherwise good address: the host, the port (1 to 65535,
    // digits only), the application or the page path.
    const struct
    {
        QString host;
        QByteArray port, app, path;
    } refused[] = {
        {"", "80", "/csp/user", "a.csp"},
        {"host/x", "80", "/csp/user", "a.csp"},
        {"a b", "80", "/csp/user", "a.csp"},
        {"localhost", "", "/csp/user", "a.csp"},
        {"localhost", "0", "/csp/user", "a.csp"},
        {"localhost", "70000", "/csp/user", "a.csp"},
        {"localhost", "80x", "/csp/user", "a.csp"},
        {"localhost", "80", "", "a.csp"},
        {"localhost", "80", "javascript:alert(1)", "a.csp"},
        {"localhost", "80", "/csp/../etc", "a.csp"},
        {"localhost", "80", "/csp/user", "../a.csp"},
        {"localhost", "80", "/csp/user", "a.csp?x=1"},
        {"localhost", "80", "/csp/user", "a.csp#f"},
        {"localhost", "80", "/csp/user", ""},
        {"localhost", "80", "/csp/user", "sub//a.csp"},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(CSPBrowserUrl(c.host, c.port, c.app, c.path).isValid())
            << c.host.toStdString() << " " << c.port.constData() << " " << c.app.constData() << " "
            << c.path.constData();
}

} // namespace

namespace {

// Deleting stays strictly below an application's folder, whatever form the server gives paths in.
TEST(CSPMasks, PathsInsideAnApplicationFolder)
{
    // Case and slash direction do not matter. The folder itself is not inside, "username" merely
    // shares a beginning with "user", and a "." or ".." segment is refused even where it would
    // resolve to a place inside.
    const struct
    {
        QByteArray folder, path;
        bool inside;
    } cases[] = {
        {"C:\\csp\\user\\", "C:\\csp\\user\\a.csp", true},
        {"C:\\csp\\user", "c:/CSP/User/sub/a.csp", true},
        {"C:\\csp\\user\\", "C:\\csp\\user", false},
        {"C:\\csp\\user\\", "C:\\csp\\username\\a.csp", false},
        {"C:\\csp\\user\\", "C:\\csp\\user\\..\\..\\boot.ini", false},
        {"C:\\csp\\user\\", "C:\\csp\\user\\.\\a.csp", false},
        {"C:\\csp\\user\\", "D:\\csp\\user\\a.csp", false},
        {"", "C:\\a.csp", false},
        {"C:\\csp\\user\\", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSPPathInside(c.folder, c.path), c.inside) << c.folder.constData() << " " << c.path.constData();
    EXPECT_EQ(CSPDirectoryRequest("C:\\a\"b"), "##class(%File).DirectoryExists(\"C:\\a\"\"b\")");
}

} // namespace
