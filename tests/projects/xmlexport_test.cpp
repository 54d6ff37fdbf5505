/*
 * Tests the XML export from item names to finished files. The first tests need no server: they
 * check how names become file names and paths, the root element made for each export kind, and a
 * class export fed by a lookup callback. The XmlExportServer tests then export globals and
 * routines over a live connection. For WriteXmlExport they look at three results together: the
 * returned count of failures, the lines sent to OnLine, and the target file, which changes only
 * when every item succeeded.
 */
#include "xml_fixture.h"

#include "connection/blob_devserver_fixture.h"
#include "listcodec/tolvanerror.h"
#include "projects/xmlexport.h"
#include "projects/xmlitems.h"
#include "support/routinesource.h"

#include <QTemporaryDir>

using namespace xmltest;

namespace {

TEST(XmlExportNames, TheSaveDialogAndTheFolderExportNameFilesAfterTheirItems)
{
    using K = TXmlExportKind;
    // The column oneFile is the name for an export into a single file, perItem the name when each
    // item gets its own. A single file drops a global's subscripts, while per-item names keep them
    // so that ^ABC(1) and ^ABC(2) do not collide. Routines keep their type for the same reason.
    // CSP names lose their folder; x.csp.csp gives x for one file, but loses just the last
    // extension per item.
    const struct
    {
        K kind;
        const char *name, *oneFile, *perItem;
    } cases[] = {
        {K::Globals, "^ABC(1,2)", "^ABC.xml", "^ABC(1,2).xml"},
        {K::Globals, "^ABC", "^ABC.xml", "^ABC.xml"},
        {K::Routines, "A.MAC", "A.MAC.xml", "A.MAC.xml"},
        {K::Routines, "B.INT", "B.INT.xml", "B.INT.xml"},
        {K::CSP, "/csp/user/a.csp", "a.xml", "a.xml"},
        {K::CSP, "/csp/user/Menu.CSR", "Menu.xml", "Menu.xml"},
        {K::CSP, "/csp/user/x.csp.csp", "x.xml", "x.csp.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XmlExportFileName(c.kind, QString::fromLatin1(c.name)), QString::fromLatin1(c.oneFile));
        EXPECT_EQ(XmlExportItemFileName(c.kind, QString::fromLatin1(c.name)), QString::fromLatin1(c.perItem));
    }
    // Classes get no name derived from the item; the result is empty.
    EXPECT_TRUE(XmlExportFileName(K::Classes, QStringLiteral("Demo.Person")).isEmpty());
}

TEST(XmlExportNames, AnItemNameNeverLeadsItsFileOutOfTheChosenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is never created here, yet a path comes back, so building a path does not depend
    // on the folder existing.
    const QString folder = dir.path() + QStringLiteral("/out");
    QString error;
    EXPECT_EQ(XmlExportItemPath(folder, TXmlExportKind::Routines, QStringLiteral("A.MAC"), &error),
              folder + QStringLiteral("/A.MAC.xml"));
    using K = TXmlExportKind;
    // Each name would give a file name that is refused for the stated reason. U+0085 is a control
    // character above the ASCII range, so a test for codes below 32 would miss it. The two CSP
    // names have nothing left once the folder and the extension are cut off.
    const struct
    {
        K kind;
        QString name;
        const char *why;
    } refused[] = {
        {K::Globals, QStringLiteral("^A(\"x/y\")"), "path separator"},
        {K::Globals, QStringLiteral("^A(\"a\\\\b\")"), "path separator"},
        {K::Routines, QStringLiteral("..MAC"), "\"..\""},
        {K::Globals, QStringLiteral("^A(\"..\")"), "\"..\""},
        {K::Globals, QStringLiteral("^A(\"a") + QChar(10) + QStringLiteral("b\")"), "control character"},
        {K::Routines, QStringLiteral("A") + QChar(0x85) + QStringLiteral(".MAC"), "control character"},
        {K::CSP, QStringLiteral("/csp/user/"), "empty"},
        {K::CSP, QStringLiteral("/csp/user/.csp"), "empty"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name.toStdString());
        // Clears the previous row's message so that it cannot satisfy this row's check.
        error.clear();
        EXPECT_TRUE(XmlExportItemPath(folder, r.kind, r.name, &error).isEmpty());
        EXPECT_TRUE(error.contains(QString::fromLatin1(r.why))) << error.toStdString();
    }
}

TEST(XmlExportDocument, ClassesCarryNoExporterAndTheOthersTheStudiosName)
{
    using K = TXmlExportKind;
    const struct
    {
        K kind;
        const char *version;
        bool exporter;
    } cases[] = {{K::Classes, "1", false}, {K::Globals, "8", true}, {K::Routines, "1", true}, {K::CSP, "1", true}};
    for (const auto &c : cases) {
        const auto document = CreateExportDocument(c.kind);
        const TXmlNode *root = document->Root();
        EXPECT_EQ(root->Attribute(QStringLiteral("generator")), "Cache");
        EXPECT_EQ(root->Attribute(QStringLiteral("version")), QString::fromLatin1(c.version));
        // HasAttribute is needed here because Attribute gives an empty string for an absent
        // attribute too.
        EXPECT_EQ(root->HasAttribute(QStringLiteral("exporter")), c.exporter);
        if (c.exporter) {
            EXPECT_EQ(root->Attribute(QStringLiteral("exporter")), "Tolvan Developer");
        }
    }
}

TEST(XmlExportDocument, ClassElementsStartInColumnOneWithABlankLineBetween)
{
    // The lookup below returns pointers to these two objects, so they must outlive the exports.
    TCacheClass a, b;
    a.SetName("Demo.A");
    b.SetName("Demo.B");
    TXmlExportSource source;
    // A null result means the class is unknown and makes that item fail. No Connection is set on
    // this source: the class export gets by with the callback alone.
    source.FindClass = [&](const QByteArray &name) -> const TCacheClass * {
        return name == "Demo.A" ? &a : name == "Demo.B" ? &b : nullptr;
    };
    QStringList lines;
    source.OnLine = [&lines](const QString &line) { lines << line; };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("classes.xml"));
    EXPECT_EQ(WriteXmlExport(TXmlExportKind::Classes, file, {"Demo.A", "Demo.B"}, source), 0);
    EXPECT_EQ(lines, QStringList({"Exporting Class: Demo.A", "Exporting Class: Demo.B"}));
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"1\">\n"
                                 "<Class name=\"Demo.A\">"))
        << bytes.constData();
    // The blank line stands only between classes; the check after this one shows that none follows
    // the last class.
    EXPECT_TRUE(bytes.contains("\n</Class>\n\n<Class name=\"Demo.B\">")) << bytes.constData();
    EXPECT_TRUE(bytes.endsWith("\n</Class>\n</Export>\n")) << bytes.constData();
    EXPECT_FALSE(bytes.contains('\r'));

    // A class the studio does not know is a failed item: its line, and no file.
    lines.clear();
    const QString other = dir.filePath(QStringLiteral("other.xml"));
    // Demo.A could be exported, but one failed item is enough to keep the whole file from being
    // written.
    EXPECT_EQ(WriteXmlExport(TXmlExportKind::Classes, other, {"Demo.A", "Demo.Gone"}, source), 1);
    EXPECT_EQ(lines.last(), "Failed to export Demo.Gone: the studio knows no such class");
    EXPECT_FALSE(QFile::exists(other));
    // No names, no file.
    EXPECT_EQ(WriteXmlExport(TXmlExportKind::Classes, other, {}, source), 0);
    EXPECT_FALSE(QFile::exists(other));
}

class XmlExportServer : public testsupport::ConnectedDevServer
{
protected:
    // The callback captures the fixture and the source points to its connection, so a source must
    // not be used after the test object is gone.
    TXmlExportSource Source()
    {
        TXmlExportSource source;
        source.Connection = &conn;
        source.OnLine = [this](const QString &line) { lines << line; };
        return source;
    }
    // Collects the lines of every export in a test; Source() does not clear it, so a test that
    // compares the whole list must do so after its first export.
    QStringList lines;
    QTemporaryDir dir;
};

TEST_F(XmlExportServer, GlobalsAndRoutinesWriteTheirElementsInTheGivenOrder)
{
    // Kills ^XE before setting it, so that nodes left by an earlier run cannot get into the
    // export.
    conn.Execute("k ^XE s ^XE(1,2)=\"a\",^XE(1,3)=\"b\",^XE(2)=\"c\"");
    testsupport::PutMacroRoutine(conn, "XEA", {"XEA ;", " q"});
    const QString globals = dir.filePath(QStringLiteral("g.xml"));
    // ^XE(1) lies inside ^XE, yet both are written, in the order given: items are neither sorted
    // nor merged.
    ASSERT_EQ(WriteXmlExport(TXmlExportKind::Globals, globals, {"^XE(1)", "^XE"}, Source()), 0);
    EXPECT_EQ(lines, QStringList({"Exporting Global: ^XE(1)", "Exporting Global: ^XE"}));
    auto document = ParseOrFail(ReadFileBytes(globals));
    ASSERT_TRUE(document);
    const QList<TXmlNode *> items = document->Root()->ChildElements();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->Tag(), "Global");
    // Rebuilds the name, subscripts included, from the Global element, which shows that the
    // element records which part of the global was exported.
    EXPECT_EQ(GetGlobalNameFromXML(*items[0]), "^XE(1)");
    EXPECT_EQ(GetGlobalNameFromXML(*items[1]), "^XE");
    EXPECT_EQ(document->Root()->Attribute(QStringLiteral("version")), "8");

    const QString routines = dir.filePath(QStringLiteral("r.xml"));
    ASSERT_EQ(WriteXmlExport(TXmlExportKind::Routines, routines, {"XEA.MAC"}, Source()), 0);
    document = ParseOrFail(ReadFileBytes(routines));
    ASSERT_TRUE(document);
    const TXmlNode *routine = document->Root()->FirstChildElement(QStringLiteral("Routine"));
    ASSERT_NE(routine, nullptr);
    // The item name XEA.MAC is split at the dot into the name and type attributes.
    EXPECT_EQ(routine->Attribute(QStringLiteral("name")), "XEA");
    EXPECT_EQ(routine->Attribute(QStringLiteral("type")), "MAC");
}

TEST_F(XmlExportServer, AnExportFailingMidwayLeavesTheTargetByteForByte)
{
    conn.Execute("k ^XE s ^XE(1)=\"kept\"");
    const QString target = dir.filePath(QStringLiteral("target.xml"));
    const QByteArray before = "<?xml version=\"1.0\"?>\n<Export>earlier export</Export>\n";
    {
        // The inner block closes the file, so its content is flushed and the handle released
        // before the export runs.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    // The second global is one the studio never writes out: the export stops being whole there.
    EXPECT_EQ(WriteXmlExport(TXmlExportKind::Globals, target, {"^XE", "^oddDEF", "^XE(1)"}, Source()), 1);
    // ^XE comes before the failing item and could be exported, yet none of it reaches the target.
    EXPECT_EQ(ReadFileBytes(target), before);
    // An item failure does not end the run: ^XE(1) comes after ^oddDEF and is still attempted.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exporting Global: ^XE(1)")));
    EXPECT_EQ(lines.filter(QStringLiteral("Failed to export ^oddDEF")).size(), 1);
    // The arguments are the failed count and the total, here the 1 of 3 from the export above.
    EXPECT_EQ(XmlExportSummary(1, 3), "Export failed: 1 of 3 items were not exported");
    EXPECT_EQ(XmlExportSummary(0, 3), "Export complete");

    // A target that cannot be written raises with the reason; nothing appears there.
    const QString blocked = dir.filePath(QStringLiteral("missing/folder/x.xml"));
    // The folder missing/folder does not exist and the export does not create it. Failure to write
    // the target is thrown, while a failed item is only counted in the return value.
    EXPECT_THROW(WriteXmlExport(TXmlExportKind::Globals, blocked, {"^XE"}, Source()), ETolvanUserError);
    EXPECT_FALSE(QFile::exists(blocked));
}

} // namespace
