// %File over the confined file root: where paths land, what is refused, and reading by line.
#include "devserver/library/fileroot.h"
#include "lang_fixture.h"

#include <QDir>
#include <QFile>

using namespace devserver;

namespace {

// Points the file root at a folder named files inside the fixture's dir and leaves the rest of dir
// as the outside. The tests put link targets and files to be protected beside the root, then call
// files::resolve directly or drive %File and $ZU through exec and eval. An answer alone does not
// show what happened on disk, so several tests also look there with Qt instead of asking the class
// under test.
class FileRoot : public langtest::LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        root = dir.path() + "/files";
        env.fileRoot = root;
        // The root must exist before a test starts, because QFile::link does not create the folder
        // a link is placed in.
        QDir().mkpath(root);
    }
    QByteArray readDisk(const QString &relative)
    {
        // Opened without QIODevice::Text, so CR LF pairs arrive as stored. The "<missing>" answer
        // keeps an absent file apart from an empty one.
        QFile f(root + '/' + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString root;
};

} // namespace

TEST_F(FileRoot, PathsMapOntoTheRootOrAreRefused)
{
    QDir().mkpath(dir.path() + "/outside");
    ASSERT_TRUE(QFile::link(dir.path() + "/outside", root + "/link"));
    struct Case
    {
        QByteArray path;
        QString local; // relative to the root; empty: refused
        // The loop decides by this field: empty means the path must be refused. An empty local
        // beside a filled windows stands for the root itself, as in the case of the empty path.
        QByteArray windows;
    };
    // In "C:\csp\..\..\etc\passwd" the first ".." cancels csp and the second climbs above the
    // root, so it is refused. A name without a drive lands under Work. "C:\link\secret.txt" looks
    // harmless as text and is refused only because link leads outside.
    const QList<Case> cases = {
        {"C:\\csp\\user\\menu.csp", "csp/user/menu.csp", "C:\\csp\\user\\menu.csp"},
        {"c:/csp/./user//menu.csp", "csp/user/menu.csp", "C:\\csp\\user\\menu.csp"},
        {"csp\\user\\menu.csp", "Work/csp/user/menu.csp", "C:\\Work\\csp\\user\\menu.csp"},
        {QByteArray(), "", "C:\\"},
        {"C:\\csp\\..\\..\\etc\\passwd", {}, {}},
        {"..\\x", {}, {}},
        {"D:\\csp\\menu.csp", {}, {}},
        {"/etc/passwd", {}, {}},
        {"C:\\link\\secret.txt", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.constData());
        const auto resolved = files::resolve(root, c.path);
        if (c.windows.isEmpty()) {
            EXPECT_FALSE(resolved.has_value());
            continue;
        }
        // Fatal on purpose: the next lines dereference the optional, which must not happen when it
        // is empty.
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->local, c.local.isEmpty() ? root : root + '/' + c.local);
        EXPECT_EQ(resolved->windows, c.windows);
    }
    // The root's own absolute path is inside it.
    const auto absolute = files::resolve(root, (root + "/a.txt").toLatin1());
    ASSERT_TRUE(absolute.has_value());
    EXPECT_EQ(absolute->windows, QByteArray("C:\\a.txt"));
    EXPECT_FALSE(files::resolve(QString(), "C:\\a.txt").has_value()) << "no root: nothing is reachable";
}

TEST_F(FileRoot, DanglingLinksAreFollowedBeforeTheRootCheck)
{
    // Links whose targets do not exist yet: writing through them would create the target.
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside + "/new.txt", root + "/out.txt"));
    ASSERT_TRUE(QFile::link(outside + "/newdir", root + "/outdir"));
    // This link dangles too, but its target lies inside the root, so C:\in.txt must stay allowed.
    ASSERT_TRUE(QFile::link(root + "/later.txt", root + "/in.txt"));
    ASSERT_TRUE(QFile::link(root + "/loop2", root + "/loop1"));
    // Two links that point at each other have no final target to check, so the path is refused.
    ASSERT_TRUE(QFile::link(root + "/loop1", root + "/loop2"));
    // Outdir is a link in the middle of a path with two missing names after it. Neither plain nor
    // new.txt exists, which shows that a missing path is no ground for refusal by itself.
    const struct
    {
        QByteArray path;
        bool allowed;
    } cases[] = {
        {"C:\\out.txt", false}, {"C:\\outdir\\x\\y.txt", false}, {"C:\\in.txt", true},
        {"C:\\loop1", false},   {"C:\\plain\\new.txt", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.constData());
        EXPECT_EQ(files::resolve(root, c.path).has_value(), c.allowed);
    }
    // Through the file class: the open fails and nothing appears outside.
    exec("s f=##class(%File).%New(\"C:\\out.txt\")");
    EXPECT_TRUE(eval("f.Open(\"WN\")").startsWith('0'));
    EXPECT_FALSE(QFile::exists(outside + "/new.txt"));
}

TEST_F(FileRoot, WritesReadsAndRefusesThroughTheFileClass)
{
    exec("s f=##class(%File).%New(\"C:\\csp\\user\\a.csp\")");
    // SetUp makes only the root, so this open is expected to create csp/user as well.
    EXPECT_EQ(eval("f.Open(\"WN\")"), QByteArray("1"));
    EXPECT_EQ(eval("f.Write(\"line one\"_$c(13,10)_\"two\"_$c(10)_$c(13,10))"), QByteArray("1"));
    exec("d f.Close()");
    // The bytes must be exactly those written: CR LF and a lone LF stay as they are.
    EXPECT_EQ(readDisk("csp/user/a.csp"), QByteArray("line one\r\ntwo\n\r\n"));
    EXPECT_EQ(eval("##class(%File).Exists(\"C:\\csp\\user\\a.csp\")"), QByteArray("1"));

    // Lines come back without their terminators; eol tells a terminator from a cut.
    exec("d f.Open(\"R\")");
    QList<QByteArray> lines;
    while (eval("f.AtEnd") == "0") {
        // At most 5 characters come back per call. "line one" gives "line " with eol 0, then "one"
        // with eol 1; the lone LF ends "two", and the last CR LF gives an empty line with eol 1.
        // The eol variable belongs to the job, so it is read after the call that sets it.
        const QByteArray line = eval("f.ReadLine(5,,.eol)");
        lines.append(line + '|' + eval("eol"));
    }
    EXPECT_EQ(lines, (QList<QByteArray>{"line |0", "one|1", "two|1", "|1"}));
    exec("d f.Close()");

    // Outside the root: the open fails with a status, the class methods answer 0, nothing is made.
    exec("s g=##class(%File).%New(\"C:\\..\\escape.txt\")");
    EXPECT_TRUE(eval("g.Open(\"WN\")").startsWith('0'));
    EXPECT_TRUE(eval("g.Write(\"x\")").startsWith('0'));
    EXPECT_EQ(eval("##class(%File).Exists(\"/etc/passwd\")"), QByteArray("0"));
    // This path climbs out and comes back to a file that does exist, and is still refused.
    EXPECT_EQ(eval("##class(%File).Delete(\"C:\\..\\files\\csp\\user\\a.csp\")"), QByteArray("0"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/escape.txt"));
    // A relative name lies in the working folder.
    EXPECT_EQ(eval("##class(%File).NormalizeFilename(\"csp/user/a.csp\")"), QByteArray("C:\\Work\\csp\\user\\a.csp"));
    // $ZU(140,5) deletes a file inside the root and nothing outside it.
    exec("s f=##class(%File).%New(\"Tmp.xml\") d f.Open(\"WSN\"),f.Write(\"x\"),f.Close()");
    EXPECT_TRUE(QFile::exists(root + "/Work/Tmp.xml"));
    EXPECT_EQ(eval("$zu(140,5,\"Tmp.xml\")"), QByteArray("0"));
    EXPECT_FALSE(QFile::exists(root + "/Work/Tmp.xml"));
    // A file already gone answers -2, the same as the existing file outside the root below.
    EXPECT_EQ(eval("$zu(140,5,\"Tmp.xml\")"), QByteArray("-2"));
    QFile outside(dir.path() + "/outside.txt");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    EXPECT_EQ(eval("$zu(140,5,\"C:\\..\\outside.txt\")"), QByteArray("-2"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside.txt"));
}

TEST_F(FileRoot, ALineOfExactlyThePieceLengthKeepsItsBreak)
{
    QDir().mkpath(root + "/p");
    QFile f(root + "/p/long.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first line fills a piece exactly, so its CR LF must be taken with it, giving 16000|1 and
    // no empty piece after it. The second is one longer and splits into 16000|0 and 1|1.
    f.write(QByteArray(16000, 'a') + "\r\n" + QByteArray(16001, 'b') + "\n");
    f.close();
    exec("s f=##class(%File).%New(\"C:\\p\\long.txt\") d f.Open(\"R\")");
    QList<QByteArray> pieces;
    while (eval("f.AtEnd") == "0") {
        const QByteArray length = eval("$l(f.ReadLine(16000,,.eol))");
        pieces.append(length + '|' + eval("eol"));
    }
    EXPECT_EQ(pieces, (QList<QByteArray>{"16000|1", "16000|0", "1|1"}));
}

// Deleting files and removing folders never reaches past the file root: not with "..", not with
// an absolute path outside, not through a link; inside, a file goes and an empty folder goes.
TEST_F(FileRoot, DeleteAndRemoveDirectoryStayInsideTheRoot)
{
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(outside + "/empty");
    QFile victim(outside + "/victim.txt");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    ASSERT_TRUE(QFile::link(outside, root + "/out"));
    ASSERT_TRUE(QFile::link(outside + "/victim.txt", root + "/victim-link.txt"));
    QDir().mkpath(root + "/csp/user/empty");
    QDir().mkpath(root + "/csp/user/full");
    QFile page(root + "/csp/user/full/a.csp");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();

    const QByteArray outsideAbs = outside.toLatin1();
    // The calls run in this order on one disk state. Removing full must be refused while a.csp is
    // still in it, so that case comes before the delete; the repeated delete then finds nothing
    // and answers 0.
    const struct
    {
        QByteArray call;
        QByteArray answer;
    } cases[] = {
        {"Delete(\"C:\\..\\outside\\victim.txt\")", "0"},
        {"Delete(\"" + outsideAbs + "/victim.txt\")", "0"},
        {"Delete(\"C:\\out\\victim.txt\")", "0"},
        {"Delete(\"C:\\victim-link.txt\")", "0"},
        {"RemoveDirectory(\"C:\\..\\outside\\empty\")", "0"},
        {"RemoveDirectory(\"" + outsideAbs + "/empty\")", "0"},
        {"RemoveDirectory(\"C:\\out\\empty\")", "0"},
        {"RemoveDirectory(\"C:\\\")", "0"},
        {"RemoveDirectory(\"C:\\csp\\user\\full\")", "0"},
        {"RemoveDirectory(\"C:\\csp\\user\\empty\")", "1"},
        {"Delete(\"C:\\csp\\user\\full\\a.csp\")", "1"},
        {"Delete(\"C:\\csp\\user\\full\\a.csp\")", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval("##class(%File)." + c.call), c.answer) << c.call.constData();
    // A 0 could also follow a deletion that went through, so the targets outside are checked on
    // disk.
    EXPECT_TRUE(QFile::exists(outside + "/victim.txt"));
    EXPECT_TRUE(QDir(outside + "/empty").exists());
    EXPECT_FALSE(QDir(root + "/csp/user/empty").exists());
    EXPECT_FALSE(QFile::exists(root + "/csp/user/full/a.csp"));
}
