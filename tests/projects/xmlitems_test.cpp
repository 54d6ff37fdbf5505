/*
 * Checks how globals, routines, CSP pages and pictures are written as XML elements and read back.
 * The server tests plant data with M commands over conn, export it through Written, find the
 * element again with ElementOf, import it and compare the server's state by means of Value or
 * Nodes. Refusal tests start a SentLog just before the call and expect it to stay empty, so a bad
 * reference, type or name must be caught before the connection is used. The picture test works on
 * documents in memory and needs no server.
 */
#include "xml_fixture.h"

#include "connection/blob_devserver_fixture.h"
#include "connection/cachecsp.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"
#include "projects/xmlitems.h"
#include "support/sentlog.h"

using namespace xmltest;

namespace {

class XmlItems : public testsupport::ConnectedDevServer
{
protected:
    QByteArray Value(const QByteArray &expression) { return conn.GetValue(expression); }

    // The element written by Fill under an Export root, as bytes and read back.
    QByteArray Written(const QString &tag, const std::function<void(TXmlNode &)> &Fill)
    {
        TXmlDocument document;
        TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
        // The line feeds make text nodes on both sides of the element, so it is not the root's
        // first child node; ElementOf finds it by tag instead.
        root->AppendText(QStringLiteral("\n"));
        Fill(*root->AppendElement(tag));
        root->AppendText(QStringLiteral("\n"));
        return WriteXmlDocument(document);
    }
    // The returned element lives inside a document kept in Documents, so it stays valid until the
    // fixture is destroyed. The result is null when parsing failed or the tag is absent, which is
    // why callers assert on it before use.
    const TXmlNode *ElementOf(const QByteArray &bytes, const QString &tag)
    {
        Documents.push_back(ParseOrFail(bytes));
        return Documents.back() ? Documents.back()->Root()->FirstChildElement(tag) : nullptr;
    }
    // Every node with a value below reference, in $QUERY order: "reference=value" lines.
    QByteArrayList Nodes(const QByteArray &reference)
    {
        // The prefix ends in a bracket or comma so that it matches whole subscripts: ^XT gives
        // ^XT( and ^ABC(1) gives ^ABC(1, which ^ABC(10) does not start with.
        const QByteArray below = reference.endsWith(')') ? reference.chopped(1) + ',' : reference + '(';
        // The starting node is added only if $D is odd, meaning it has a value; $Q then steps
        // through nodes with values until the reference runs out or no longer begins with the
        // prefix. The reference must be written the way $Q returns it, or the prefix comparison
        // ends the loop at once. $LB keeps reference and value apart whatever bytes they contain.
        conn.Execute("k out s r=" + ObjectScriptString(reference) + ",p=" + ObjectScriptString(below)
                            + ",out=\"\" s:$D(@r)#2 out=out_$lb(r,@r) f  s r=$q(@r) q:r=\"\"  q:$e(r,1,$l(p))'=p  "
                              "s out=out_$lb(r,@r)");
        const TCacheList list(Value("out"));
        QByteArrayList nodes;
        // List items count from 1 and come in pairs: with four items, i takes 1 and 3, joining
        // items 1 and 2, then 3 and 4.
        for (int i = 1; i + 1 <= list.Count(); i += 2)
            nodes << list.Item(i) + '=' + list.Item(i + 1);
        return nodes;
    }

    std::vector<std::unique_ptr<TXmlDocument>> Documents;
};

} // namespace

TEST_F(XmlItems, GlobalValuesRoundTripByteForByte)
{
    // Under windows-1251 the bytes 207, 240 and 232 planted below are the Cyrillic letters П, р
    // and и, so the export has to convert them to text and the import back to the same bytes.
    ScopedEnv codePage("KESTRIN_CODEPAGE", "windows-1251");
    // Tabs, CR LF, control characters, quotes in subscripts, empty values, a node with
    // descendants only, Cyrillic text.
    conn.Execute("k ^XT s ^XT=\"top\",^XT(1)=\"a\"_$c(9)_\"b\",^XT(2)=\"line1\"_$c(13,10)_\"line2\","
                        "^XT(\"q\"\"uote\")=\"v\",^XT(\"e\")=\"\",^XT(\"d\",\"x\",1)=\"deep\","
                        "^XT(\"s\"_$c(1)_\"t\")=$c(0,255),^XT(\"ru\")=$c(207,240,232)");
    const QByteArrayList before = Nodes("^XT");
    QString error;
    const QByteArray bytes = Written(QStringLiteral("Global"), [&](TXmlNode &e) {
        EXPECT_TRUE(ExportGlobalToXML(conn, e, "^XT", &error)) << error.toStdString();
    });
    // The value is a, tab, b. The bytes 61 09 62 are YQli in base64, so a value with a control
    // character goes into DataBase64 and not into Data.
    EXPECT_TRUE(bytes.contains("<DataBase64><![CDATA[YQli]]></DataBase64>")) << bytes.constData();
    // The M literal doubles the quote, but the element holds the real subscript with a single
    // quote, escaped for XML.
    EXPECT_TRUE(bytes.contains("<Sub>q&quot;uote</Sub>")) << bytes.constData();
    // An empty value still needs its Data child, since a node without one counts as having no
    // value. Either spelling of an empty element is accepted.
    EXPECT_TRUE(bytes.contains("<Data></Data>") || bytes.contains("<Data/>")) << bytes.constData();
    const TXmlNode *element = ElementOf(bytes, QStringLiteral("Global"));
    ASSERT_TRUE(element);
    EXPECT_EQ(GetGlobalNameFromXML(*element), QByteArray("^XT"));
    // The node with descendants only carries no data child.
    for (const TXmlNode *node : element->FirstChildElement()->ChildElements(QStringLiteral("Node")))
        if (node->FirstChildElement()->TextContent() == QLatin1String("d")) {
            EXPECT_FALSE(node->FirstChildElement(QStringLiteral("Data")));
        }

    // The import has to replace the global: if ^XT("stale") survived, the node list would differ
    // from the one taken before the export.
    conn.Execute("k ^XT s ^XT(\"stale\")=1");
    ASSERT_TRUE(ImportGlobalFromXML(conn, *element, "^XT", &error)) << error.toStdString();
    EXPECT_EQ(Nodes("^XT"), before);
    // $D is 0 when a node has neither value nor descendants, so the import must leave nothing
    // behind under this job's number.
    EXPECT_EQ(Value("$D(^mtempKestrinXML($J))"), QByteArray("0"));
}

TEST_F(XmlItems, ASubscriptedReferenceExportsAndImportsTheLevelBelowIt)
{
    // ^ABC(10) begins with the same characters as ^ABC(1), so it would be caught by an export that
    // compared references as plain text.
    conn.Execute("k ^ABC s ^ABC(1,\"a\")=1,^ABC(1,\"b\",2)=2,^ABC(2)=\"other\",^ABC(10)=\"ten\"");
    QString error;
    const QByteArray bytes = Written(QStringLiteral("Global"), [&](TXmlNode &e) {
        EXPECT_TRUE(ExportGlobalToXML(conn, e, "^ABC(1)", &error)) << error.toStdString();
    });
    EXPECT_FALSE(bytes.contains("other")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("ten")) << bytes.constData();
    const TXmlNode *element = ElementOf(bytes, QStringLiteral("Global"));
    ASSERT_TRUE(element);
    // The planted node must vanish while ^ABC(2) and ^ABC(10) stay, so the import replaces the
    // subtree under ^ABC(1) and leaves its neighbours alone. Numeric subscripts sort by number,
    // which puts 2 before 10 in the expected list.
    conn.Execute("k ^ABC(1) s ^ABC(1,\"old\")=0");
    ASSERT_TRUE(ImportGlobalFromXML(conn, *element, "^ABC(1)", &error)) << error.toStdString();
    EXPECT_EQ(Nodes("^ABC"), (QByteArrayList{"^ABC(1,\"a\")=1", "^ABC(1,\"b\",2)=2", "^ABC(2)=other", "^ABC(10)=ten"}));
}

TEST_F(XmlItems, GlobalsTheStudioMayNotWriteAreRefusedBeforeAnythingIsSent)
{
    conn.Execute("s ^rMAC(\"X\",0,0)=0,^Safe=1");
    // One entry is an expression with a function call and not a plain reference; it has to be
    // refused before the server can evaluate it.
    const char *refused[] = {"^rMAC(\"X\")", "^oddDEF", "^A(1)+$$X^Y()", "^%SYS", "^ROUTINE(\"R\")", "^BLOB(1)"};
    for (const char *reference : refused) {
        SCOPED_TRACE(reference);
        TXmlDocument document;
        TXmlNode *global = document.CreateRoot(QStringLiteral("Global"));
        TXmlNode *node = AddElement(*global, QStringLiteral("Node"));
        AddTextElement(*node, QStringLiteral("Sub"), QLatin1String(reference));
        AddTextElement(*node, QStringLiteral("Data"), QStringLiteral("planted"));
        // Started after the set-up commands, so the log holds just what the import and the export
        // send.
        testsupport::SentLog log;
        QString error;
        EXPECT_FALSE(ImportGlobalFromXML(conn, *global, reference, &error));
        EXPECT_FALSE(error.isEmpty());
        TXmlNode target(TXmlNodeKind::Element, QStringLiteral("Global"));
        EXPECT_FALSE(ExportGlobalToXML(conn, target, reference, &error));
        EXPECT_EQ(log.Sent(), QByteArrayList());
    }
    // The file must hold the name the caller chose.
    TXmlDocument document;
    TXmlNode *global = document.CreateRoot(QStringLiteral("Global"));
    AddTextElement(*AddElement(*global, QStringLiteral("Node")), QStringLiteral("Sub"), QStringLiteral("^Other"));
    testsupport::SentLog log;
    EXPECT_FALSE(ImportGlobalFromXML(conn, *global, "^Safe", nullptr));
    EXPECT_EQ(log.Sent(), QByteArrayList());
    EXPECT_EQ(Value("^Safe"), QByteArray("1"));
}

TEST_F(XmlItems, RoutineElementsStoreTheirLinesStampAndMode)
{
    auto document = ParseOrFail("<Routine name=\"ABC\" type=\"MAC\" languagemode=\"0\" timestamp=\"66000,100\">"
                                "<![CDATA[ x\ty\n q]]></Routine>");
    ASSERT_TRUE(document);
    // The list starts with one line, and the expected result has only the import's own message:
    // the import puts it in place of that line and does not append.
    QStringList messages{QStringLiteral("Importing")};
    QString error;
    ASSERT_TRUE(ImportRoutineFromXML(conn, *document->Root(), messages, &error)) << error.toStdString();
    EXPECT_EQ(messages, QStringList{"Imported routine: ABC.MAC"});
    // Subscript 0 holds the time stamp; below it, 0 is the line count, 1 and up are the lines, and
    // "LANG" is the language mode. The final $D shows that no third line was stored. The tab in
    // the first line arrives as a space.
    const TCacheList stored(Value("$lb(^rMAC(\"ABC\",0,0),^rMAC(\"ABC\",0,1),^rMAC(\"ABC\",0,2),^rMAC(\"ABC\",0),"
                                  "^rMAC(\"ABC\",0,\"LANG\"),$D(^rMAC(\"ABC\",0,3)))"));
    QByteArrayList items;
    for (int i = 1; i <= stored.Count(); ++i)
        items << stored.Item(i);
    EXPECT_EQ(items, (QByteArrayList{"2", " x y", " q", "66000,100", "0", "0"}));

    // Exported again: the same attributes and lines, the body after one line feed.
    const QByteArray bytes = Written(QStringLiteral("Routine"), [&](TXmlNode &e) {
        EXPECT_TRUE(ExportRoutineToXML(conn, e, "ABC.MAC", &error)) << error.toStdString();
    });
    EXPECT_TRUE(bytes.contains("<Routine name=\"ABC\" type=\"MAC\" languagemode=\"0\" timestamp=\"66000,100\">"
                               "<![CDATA[\n x y\n q]]></Routine>"))
        << bytes.constData();
    const TXmlNode *element = ElementOf(bytes, QStringLiteral("Routine"));
    ASSERT_TRUE(element);
    ASSERT_TRUE(ImportRoutineFromXML(conn, *element, messages, &error)) << error.toStdString();
    EXPECT_EQ(Value("^rMAC(\"ABC\",0,0)_\"/\"_^rMAC(\"ABC\",0,1)"), QByteArray("2/ x y"));

    // The type is case-sensitive; nothing is sent for a type the studio does not know.
    auto lower = ParseOrFail("<Routine name=\"ABC\" type=\"mac\"><![CDATA[ q]]></Routine>");
    testsupport::SentLog log;
    EXPECT_FALSE(ImportRoutineFromXML(conn, *lower->Root(), messages, &error));
    EXPECT_EQ(log.Sent(), QByteArrayList());
}

TEST_F(XmlItems, CorpusRoutinesImportWithoutABlankFirstLine)
{
    ScopedEnv codePage("KESTRIN_CODEPAGE", "UTF-8");
    int routines = 0;
    for (const QString &path : CorpusFiles(QStringLiteral("other"))) {
        auto document = ParseOrFail(ReadFileBytes(path));
        ASSERT_TRUE(document);
        for (const TXmlNode *routine : document->Root()->ChildElements(QStringLiteral("Routine"))) {
            SCOPED_TRACE(path.toStdString());
            ++routines;
            QStringList messages;
            QString error;
            ASSERT_TRUE(ImportRoutineFromXML(conn, *routine, messages, &error)) << error.toStdString();
            const QByteArray name = routine->Attribute(QStringLiteral("name")).toUtf8();
            // INC and MAC have globals of their own; any other type is looked up in ^ROUTINE.
            const QByteArray global = routine->Attribute(QStringLiteral("type")) == QLatin1String("INC") ? "rINC"
                : routine->Attribute(QStringLiteral("type")) == QLatin1String("MAC")                     ? "rMAC"
                                                                                                         : "ROUTINE";
            const QByteArray first = Value("$G(^" + global + "(" + ObjectScriptString(name) + ",0,1))");
            const QString body = routine->CDataContent();
            // The expected line is built from the element: mid(1) drops the opening line feed,
            // section takes the text up to the next one, and tabs become spaces as in the import.
            // A body of "\nA\tB\n q" gives "A B".
            EXPECT_EQ(first, body.mid(1).section(u'\n', 0, 0).replace(u'\t', u' ').toUtf8());
            // $G returns an empty string for a missing node, so this catches a routine that was
            // not stored as well as one with a blank first line.
            EXPECT_FALSE(first.isEmpty());
        }
    }
    // With an empty corpus the loops would check nothing and still pass.
    EXPECT_GT(routines, 0);
}

TEST_F(XmlItems, CSPPagesRoundTripWithTheirFirstLine)
{
    const QByteArray url = "/csp/user/xmlpage.csp";
    auto document =
        ParseOrFail("<CSP name=\"/csp/user/xmlpage.csp\">\n<![CDATA[\n\n<html>\n<body/>\n</html>\n]]></CSP>");
    ASSERT_TRUE(document);
    QString error;
    ASSERT_TRUE(ImportCSPFromXML(conn, *document->Root(), &error)) << error.toStdString();
    const QByteArray path = TCacheCSP::GetFileNameByUrl(conn, url);
    QByteArray text;
    TCacheCSP::ReadFile(conn, path, text);
    // Of the two line feeds that open the body, the first is dropped and the second remains as the
    // page's blank first line. Line feeds become CR LF in the stored file.
    EXPECT_EQ(text, QByteArray("\r\n<html>\r\n<body/>\r\n</html>\r\n"));

    const QByteArray bytes = Written(QStringLiteral("CSP"), [&](TXmlNode &e) {
        EXPECT_TRUE(ExportCSPToXML(conn, e, url, path, &error)) << error.toStdString();
    });
    const TXmlNode *element = ElementOf(bytes, QStringLiteral("CSP"));
    ASSERT_TRUE(element);
    ASSERT_TRUE(ImportCSPFromXML(conn, *element, &error)) << error.toStdString();
    QByteArray again;
    TCacheCSP::ReadFile(conn, path, again);
    // A second pass must neither add nor lose a line at the start of the page.
    EXPECT_EQ(again, text);

    // A real export names the page by application and name.
    auto real = ParseOrFail("<CSP name=\"Page.CSP\" application=\"/csp/user/\" default=\"1\"><![CDATA[\nx]]></CSP>");
    EXPECT_EQ(CSPUrlOfElement(*real->Root()), QByteArray("/csp/user/Page.CSP"));
    ASSERT_TRUE(ImportCSPFromXML(conn, *real->Root(), &error)) << error.toStdString();
    TCacheCSP::ReadFile(conn, TCacheCSP::GetFileNameByUrl(conn, "/csp/user/Page.CSP"), text);
    // Nothing is added at the end: "\nx" becomes the single character x, without a line end.
    EXPECT_EQ(text, QByteArray("x"));
}

TEST_F(XmlItems, CSPNamesOutsideTheirApplicationAreRefusedUnsent)
{
    // These names hold parent-directory steps, a backslash, and a path without its leading slash.
    const char *names[] = {"/csp/user/../../x.csp", "/csp/user/a\\b.csp", "csp/user/x.csp"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        TXmlNode element(TXmlNodeKind::Element, QStringLiteral("CSP"));
        element.SetAttribute(QStringLiteral("name"), QLatin1String(name));
        element.AppendCData(QStringLiteral("planted"));
        testsupport::SentLog log;
        QString error;
        EXPECT_FALSE(ImportCSPFromXML(conn, element, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(log.Sent(), QByteArrayList());
    }
    // A URL that no application serves fails the import instead of writing nowhere.
    TXmlNode element(TXmlNodeKind::Element, QStringLiteral("CSP"));
    element.SetAttribute(QStringLiteral("name"), QStringLiteral("/nowhere/x.csp"));
    element.AppendCData(QStringLiteral("x"));
    EXPECT_FALSE(ImportCSPFromXML(conn, element, nullptr));
}

TEST(XmlPictures, HexTextOfPictures)
{
    QByteArray forty;
    // The values wrap past 255 (37 * 7 = 259 is stored as 3), so the picture includes bytes with
    // the high bit set.
    for (int i = 0; i < 40; ++i)
        forty.append(char(i * 7));
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    ExportPictureToXML(*root->AppendElement(QStringLiteral("Icon")), "Logo", &forty);
    ExportPictureToXML(*root->AppendElement(QStringLiteral("Image")), "None", nullptr);
    const QByteArray bytes = WriteXmlDocument(document);
    // Forty bytes give 80 upper-case digits, followed by two CR LF pairs.
    EXPECT_TRUE(bytes.contains("<![CDATA[" + forty.toHex().toUpper() + "\r\n\r\n]]>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<Image name=\"None\">\n<![CDATA[]]></Image>")) << bytes.constData();

    auto back = ParseOrFail(bytes);
    ASSERT_TRUE(back);
    QByteArray name, data;
    ASSERT_TRUE(ImportPictureFromXML(*back->Root()->FirstChildElement(QStringLiteral("Icon")), name, data));
    EXPECT_EQ(name, QByteArray("Logo"));
    EXPECT_EQ(data, forty);

    struct Case
    {
        const char *text;
        bool accepted;
        QByteArray bytes;
    };
    // Lower-case digits and line ends are accepted, so the first text yields the three bytes 0A,
    // 0B and FF. A space, a tab or a letter outside A to F refuses the whole text instead of being
    // skipped. Lengths are given explicitly because the bytes are binary data.
    const Case cases[] = {
        {"0A0b\r\nFF\r\n", true, QByteArray("\x0a\x0b\xff", 3)},
        {"0A1\r\n", true, QByteArray("\x0a", 1)}, // a line's odd last digit stands for no byte
        {"", true, {}},
        {"0A 0B", false, {}},
        {"0AZZ", false, {}},
        {"0A\t", false, {}},
    };
    for (const Case &c : cases) {
        // The element has no name attribute, and the accepted cases show that this alone does not
        // fail the import.
        TXmlNode picture(TXmlNodeKind::Element, QStringLiteral("Image"));
        picture.AppendCData(QLatin1String(c.text));
        QString error;
        QByteArray got;
        EXPECT_EQ(ImportPictureFromXML(picture, name, got, &error), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(got, c.bytes) << c.text;
        } else {
            EXPECT_TRUE(error.contains(QLatin1String("hex"))) << error.toStdString();
        }
    }
}
