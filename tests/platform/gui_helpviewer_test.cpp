/*
 * Checks how the help viewer finds its page, opens it at a context's anchor, refuses unusable
 * paths and sorts links into follow, browser and ignore. Lookups and link rules run against small
 * pages in a temporary folder, while the context test reads the help page of the source tree. A
 * viewer needs a successful SetHelpFile first; after a failed one, the calls that show a page
 * return false and no window appears.
 */
#include "platform/gui/helpviewer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// cleanPath folds the ".." steps away, so paths built on the root can be compared as plain
// strings.
QString RepoRoot() { return QDir::cleanPath(QStringLiteral(KESTRIN_FIXTURES "/../..")); }

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// test that called it.
void WriteFile(const QString &path, const QByteArray &data)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(HelpViewer, FindsThePageBesideTheProgramFirst)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("prefix/bin"));
    QDir().mkpath(bin);
    const QString shared = dir.filePath(QStringLiteral("prefix/share/kestrin/help/index.html"));
    const QString beside = dir.filePath(QStringLiteral("prefix/bin/help/index.html"));

    // The order of the steps shows the precedence: nothing is found at first, then the shared page
    // alone, and once both exist the one beside the program wins.
    EXPECT_EQ(THelpViewer::FindHelpFile(bin), QString());
    WriteFile(shared, "<html>shared</html>");
    EXPECT_EQ(THelpViewer::FindHelpFile(bin), shared);
    WriteFile(beside, "<html>beside</html>");
    EXPECT_EQ(THelpViewer::FindHelpFile(bin), beside);

    // A build folder in the source tree finds the page shipped under docs/help.
    EXPECT_EQ(THelpViewer::FindHelpFile(RepoRoot() + QStringLiteral("/build-any/bin")),
              RepoRoot() + QStringLiteral("/docs/help/index.html"));
}

TEST(HelpViewer, EveryMenuHelpContextHasItsSection)
{
    // The help contexts the main window's menu items carry.
    const int contexts[] = {1024, 1023, 1022, 1027, 1028, 1020, 1026, 1029, 1025, 1021, 1013, 1014, 1012,
                            1015, 1016, 1066, 1067, 1083, 1080, 1081, 1082, 1056, 1057, 1059, 1052, 1055,
                            1054, 1053, 1036, 1034, 1035, 1037, 1038, 1043, 1088, 1089, 1085};
    THelpViewer viewer;
    ASSERT_TRUE(viewer.SetHelpFile(RepoRoot() + QStringLiteral("/docs/help/index.html")));
    QFile page(viewer.HelpFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    for (int context : contexts) {
        // The search includes the closing quote, so an anchor such as context-10660 cannot pass
        // for context-1066.
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"context-%1\"").arg(context).toLatin1())) << context;
    }

    ASSERT_TRUE(viewer.ShowContext(1066));
    EXPECT_EQ(viewer.Source().fragment(), QStringLiteral("context-1066"));
    EXPECT_EQ(viewer.Source().toLocalFile(), viewer.HelpFile());
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QStringLiteral("Finding text")));
    EXPECT_TRUE(viewer.isVisible());

    // The viewer still stands at context-1066 here, so the empty fragment shows that the contents
    // drop the old anchor.
    ASSERT_TRUE(viewer.ShowContents());
    EXPECT_TRUE(viewer.Source().fragment().isEmpty());
}

TEST(HelpViewer, NoPageNoWindow)
{
    QTemporaryDir dir;
    // A file that does not exist, a folder in place of a file, and an empty path.
    const QString unusable[] = {QStringLiteral("/nonexistent/help/index.html"), dir.path(), QString()};
    for (const QString &path : unusable) {
        THelpViewer viewer;
        EXPECT_FALSE(viewer.SetHelpFile(path)) << path.toStdString();
        EXPECT_TRUE(viewer.HelpFile().isEmpty());
        EXPECT_FALSE(viewer.ShowContents());
        EXPECT_FALSE(viewer.ShowContext(1020));
        EXPECT_FALSE(viewer.isVisible());
    }
}

TEST(HelpViewer, LinksStayInsideTheHelpFolder)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("help/index.html"));
    WriteFile(page, "<html><a name=\"context-1\">x</a></html>");
    WriteFile(dir.filePath(QStringLiteral("help/more.html")), "<html>more</html>");
    // This page really exists, one level above the help folder, so a refusal comes from the link
    // rule and not from a file that cannot be opened.
    WriteFile(dir.filePath(QStringLiteral("secret.html")), "<html>secret</html>");
    THelpViewer viewer;
    ASSERT_TRUE(viewer.SetHelpFile(page));

    using A = THelpViewer::TLinkAction;
    struct Case
    {
        QString Url;
        A Action;
    };
    // Relative links are judged from the current page: "../secret.html" leads from help/index.html
    // out of the folder and is ignored, just like the absolute URL of the same file. Outside the
    // folder only http and https go to the browser.
    const Case cases[] = {
        {"#context-1", A::Follow},
        {"more.html", A::Follow},
        {"more.html#part", A::Follow},
        {"../secret.html", A::Ignore},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret.html"))).toString(), A::Ignore},
        {"file:///etc/passwd", A::Ignore},
        {"https://example.org/docs", A::Browser},
        {"http://example.org/", A::Browser},
        {"javascript:alert(1)", A::Ignore},
        {"ftp://example.org/file", A::Ignore},
        {"mailto:someone@example.org", A::Ignore},
    };
    for (const Case &c : cases)
        EXPECT_EQ(viewer.LinkAction(QUrl(c.Url)), c.Action) << c.Url.toStdString();

    // Following a link inside the folder shows that page.
    emit viewer.Browser()->anchorClicked(QUrl(QStringLiteral("more.html")));
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QStringLiteral("more")));
    // The target contains the word searched for below, so its absence shows that the page was not
    // loaded.
    emit viewer.Browser()->anchorClicked(QUrl(QStringLiteral("../secret.html")));
    EXPECT_FALSE(viewer.Browser()->toPlainText().contains(QStringLiteral("secret")));
}
