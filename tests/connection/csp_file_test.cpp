// Server page files against the development server: URL to file, writing and reading back,
// line breaks at the piece boundary, and failures that are reported.
#include "blob_devserver_fixture.h"
#include "connection/cachecsp.h"

#include <QFile>

using namespace testsupport;

namespace {

using CspServer = ConnectedDevServer;

// Whole units are added until the length is reached and the surplus is cut, so the last unit may
// be partial. The unit must not be empty, or the loop would not end.
QByteArray repeated(const QByteArray &unit, int length)
{
    QByteArray out;
    while (out.size() < length)
        out += unit;
    out.truncate(length);
    return out;
}

} // namespace

TEST_F(CspServer, UrlMapsToAWindowsPathUnderTheFileRoot)
{
    // The path has the Windows form whatever system the server runs on. A URL that maps to no
    // folder gives an empty path, not an error.
    EXPECT_EQ(TCacheCSP::GetFileNameByUrl(conn, "/csp/user/menu.csp"), QByteArray("C:\\csp\\user\\menu.csp"));
    EXPECT_EQ(TCacheCSP::GetFileNameByUrl(conn, "/elsewhere/menu.csp"), QByteArray());
}

TEST_F(CspServer, TextsWriteAndReadBackEqual)
{
    struct Case
    {
        const char *name;
        QByteArray text;
    };
    const QList<Case> cases = {
        // 40,000 characters: three pieces, a quote on each piece boundary.
        {"one long line",
         [] {
             // Pieces are 16000 characters, so these two are the last of the first piece and the
             // first of the second. Each has to be doubled in its own literal.
             QByteArray t = repeated("<csp:page x=\"1\">", 40000);
             t[15999] = '"';
             t[16000] = '"';
             return t;
         }()},
        {"40,000 characters of short lines", repeated("<p class=\"a\">x</p>\r\n", 40000 - 2) + "\r\n"},
        {"a line of exactly 16000 characters keeps its break", repeated("y", 16000) + "\r\nnext\r\n"},
        {"a line of 32000 characters", repeated("z", 32000) + "\r\n"},
        {"no break at the end", "first\r\nlast"},
        {"empty", ""},
    };
    const QByteArray url = "/csp/user/page.csp";
    const QByteArray path = TCacheCSP::GetFileNameByUrl(conn, url);
    ASSERT_FALSE(path.isEmpty());
    // All cases write to the same file. A short text after a long one, and the empty one at the
    // end, show that a write replaces the file and leaves no old tail.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TCacheCSP::WriteFile(conn, path, c.text));
        // The drive root of the server path is the "files" folder of the data directory. Looking
        // at the bytes on disk catches an error that writing and reading would both make and so
        // hide. The file is opened without text mode, which would alter CR LF.
        QFile onDisk(server.dataDir() + "/files/csp/user/page.csp");
        ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
        EXPECT_EQ(onDisk.readAll(), c.text);
        // The old value must be overwritten even when the file is empty; otherwise the last case
        // would read back "stale".
        QByteArray back = "stale";
        TCacheCSP::ReadFile(conn, path, back);
        EXPECT_EQ(back.size(), c.text.size());
        EXPECT_EQ(back, c.text);
    }
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(CspServer, FailuresAreReportedAndMissingFilesReadEmpty)
{
    // Outside the file root: refused by the server, reported here.
    for (const QByteArray &path : {QByteArray("C:\\csp\\..\\..\\escape.csp"), QByteArray("D:\\other.csp"),
                                   QByteArray("/etc/kestrin-escape.csp")}) {
        SCOPED_TRACE(path.constData());
        // The notifier keeps its messages across the passes, so it is emptied for the count of one
        // to hold for each path.
        notes.messages.clear();
        EXPECT_FALSE(TCacheCSP::WriteFile(conn, path, "text"));
        ASSERT_EQ(notes.messages.size(), 1);
        EXPECT_TRUE(notes.messages[0].contains("could not be written")) << notes.messages[0].toStdString();
    }
    // The first path climbs one folder above "files", which would put the file straight into the
    // data directory.
    EXPECT_FALSE(QFile::exists(server.dataDir() + "/escape.csp"));
    // An empty path is what an unmapped URL gives, so a caller that passes it on unchecked gets a
    // plain false.
    EXPECT_FALSE(TCacheCSP::WriteFile(conn, "", "text"));

    // A missing file cannot be told from an empty one by the text: both clear it.
    QByteArray text = "stale";
    TCacheCSP::ReadFile(conn, "C:\\csp\\user\\missing.csp", text);
    EXPECT_TRUE(text.isEmpty());
}
