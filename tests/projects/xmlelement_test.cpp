/*
 * Tests the XML tree together with its reader and writer, mostly by round trips: a tree is built
 * in code or parsed from bytes, written with WriteXmlDocument, read again through ParseOrFail and
 * compared. Other tests pin the exact bytes of the output, the input that ReadXmlDocument must
 * refuse along with its reason, and the conversion between Unicode text and the server's code
 * page. The last test repeats the write-and-read cycle on a corpus of files, so that folder has to
 * be present.
 */
#include "xml_fixture.h"

#include "listcodec/tolvanerror.h"

#include <QByteArray>
#include <QString>

using namespace xmltest;

namespace {

// Stores the text as the only child of root R, writes the document and returns what a fresh parse
// sees. Every kind other than CData is stored as plain text. A failed parse returns a marker that
// no case expects, so the caller's comparison fails instead of following a null document.
QString RoundTripText(const QString &text, TXmlNodeKind kind)
{
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("R"));
    if (kind == TXmlNodeKind::CData)
        root->AppendCData(text);
    else
        root->AppendText(text);
    auto back = ParseOrFail(WriteXmlDocument(document));
    return back ? back->Root()->TextContent() : QStringLiteral("<unreadable>");
}

} // namespace

TEST(XmlElement, KeepsWhitespaceCDataCommentsAndAttributeOrder)
{
    // The source already has the writer's own layout (newline after the declaration, double
    // quotes, short empty tags, final newline), because the last check compares bytes. The
    // attributes run z, a, m, so a writer that sorted them would be noticed.
    const QByteArray source = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Export z=\"1\" a=\"2\" m=\"&quot;q&quot;\">\n"
                              "<!-- a comment -->\n"
                              "<Class name=\"A\">\n"
                              "  <Description><![CDATA[  leading\n and trailing  ]]></Description>\n"
                              "  <Empty/>\n"
                              "  <T>a &amp; b &lt; c</T>\n"
                              "</Class>\n"
                              "</Export>\n";
    auto document = ParseOrFail(source);
    ASSERT_TRUE(document);
    const TXmlNode *root = document->Root();
    ASSERT_EQ(root->Attributes().size(), 3);
    EXPECT_EQ(root->Attributes()[0].first, QStringLiteral("z"));
    EXPECT_EQ(root->Attributes()[1].first, QStringLiteral("a"));
    EXPECT_EQ(root->Attribute(QStringLiteral("m")), QStringLiteral("\"q\""));
    // A null and an empty QString compare equal, so this does not tell an absent attribute from an
    // empty one.
    EXPECT_EQ(root->Attribute(QStringLiteral("missing")), QString());
    const TXmlNode *cls = root->FirstChildElement(QStringLiteral("Class"));
    ASSERT_TRUE(cls);
    // Without a tag the first child element is taken; the newline text that precedes Description
    // is passed over.
    const TXmlNode *description = cls->FirstChildElement();
    EXPECT_TRUE(description->HasCDataChild());
    EXPECT_EQ(description->TextContent(), QStringLiteral("  leading\n and trailing  "));
    EXPECT_EQ(cls->FirstChildElement(QStringLiteral("T"))->TextContent(), QStringLiteral("a & b < c"));
    EXPECT_EQ(description->NextSiblingElement()->Tag(), QStringLiteral("Empty"));
    // Child() counts nodes of every kind, not just elements: index 0 is the newline after the
    // Export start tag, so the comment is at 1.
    EXPECT_EQ(root->Child(1)->Kind(), TXmlNodeKind::Comment);

    // Written again, the document is the same bytes: nothing added, nothing reordered.
    const QByteArray written = WriteXmlDocument(*document);
    EXPECT_EQ(written.toStdString(), source.toStdString());
}

TEST(XmlElement, TextsSurviveWritingAndReading)
{
    // The expected text is kept apart from the input because some characters are dropped or
    // normalised on the way.
    struct Case
    {
        const char *what;
        QString text;
        TXmlNodeKind kind;
        QString expected;
    };
    // A CDATA section cannot contain its own end marker, so the text must be spread over several
    // sections and joined again by TextContent. The marker stands once in the middle and once at
    // the very end.
    const QString cdataEnd = QStringLiteral("a]]>b]]>");
    // An XML parser turns a literal CR or CRLF into LF. Plain text can keep its CR through a
    // character reference, but CDATA has no references, so there CRLF comes back as LF. XML 1.0
    // does not allow control characters such as U+0001, hence their removal. The literals are
    // split after each hex escape because a following b or c would be read as another hex digit.
    const Case cases[] = {
        {"CR in plain text", QStringLiteral("a\rb\r\nc"), TXmlNodeKind::Text, QStringLiteral("a\rb\r\nc")},
        {"tab and LF", QStringLiteral("a\tb\nc"), TXmlNodeKind::Text, QStringLiteral("a\tb\nc")},
        {"markup characters", QStringLiteral("<a href=\"x\">&amp;</a>"), TXmlNodeKind::Text,
         QStringLiteral("<a href=\"x\">&amp;</a>")},
        {"controls left out of text",
         QStringLiteral("a\x01"
                        "b\x1f"
                        "c"),
         TXmlNodeKind::Text, QStringLiteral("abc")},
        {"controls left out of CDATA",
         QStringLiteral("a\x02"
                        "b"),
         TXmlNodeKind::CData, QStringLiteral("ab")},
        {"CDATA end marker split", cdataEnd, TXmlNodeKind::CData, cdataEnd},
        {"CDATA line ends normalised", QStringLiteral("a\r\nb"), TXmlNodeKind::CData, QStringLiteral("a\nb")},
        {"non-Latin text", QStringLiteral("名前 Получаем"), TXmlNodeKind::Text, QStringLiteral("名前 Получаем")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundTripText(c.text, c.kind), c.expected) << c.what;
}

// A document past the sizes the store works in: many blocks of nodes, texts over the first text
// blocks and one longer than a whole block, texts set again and attributes on far-apart nodes.
// Reading it back gives every node at its place, by walking and by position.
TEST(XmlElement, LargeDocumentsKeepEveryNodeAndText)
{
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    const int count = 9000;
    // 1,500,000 UTF-16 units take about 3 MB in memory, or 1.5 MB once written as UTF-8.
    const QString huge(1500000, u'h');
    for (int i = 0; i < count; ++i) {
        TXmlNode *item = root->AppendElement(i % 2 ? QStringLiteral("Odd") : QStringLiteral("Even"));
        // Matches 7, 1007 and so on up to 8007, so nine widely spaced items carry the attribute.
        if (i % 1000 == 7)
            item->SetAttribute(QStringLiteral("n"), QString::number(i));
        // Item 4000 gets the huge text as CDATA. Other items get i % 300 letters x and then their
        // number: 300 gives "300", 301 gives "x301". The number makes each text unique, so a text
        // that lands on the wrong node shows up.
        if (i == 4000)
            item->AppendCData(huge);
        else
            item->AppendText(QString(i % 300, u'x') + QString::number(i));
    }
    // Item 0 held the single character "0"; its replacement is longer, so it does not fit in the
    // space of the old value.
    root->FirstChildElement()->FirstChild()->SetValue(QStringLiteral("first, set again"));
    auto back = ParseOrFail(WriteXmlDocument(document));
    ASSERT_TRUE(back);
    // No text was put between the items and the writer adds none, so the element list and
    // ChildCount must both give 9000.
    const QList<TXmlNode *> items = back->Root()->ChildElements();
    ASSERT_EQ(items.size(), count);
    EXPECT_EQ(back->Root()->ChildCount(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const TXmlNode *item = back->Root()->Child(i);
        // Compares node addresses: access by position and the element list must yield the same
        // node, not merely an equal one.
        ASSERT_EQ(item, items[i]);
        EXPECT_EQ(item->Tag(), i % 2 ? QStringLiteral("Odd") : QStringLiteral("Even"));
        EXPECT_EQ(item->Attribute(QStringLiteral("n")), i % 1000 == 7 ? QString::number(i) : QString());
        const QString expected = i == 0      ? QStringLiteral("first, set again")
                                 : i == 4000 ? huge
                                             : QString(i % 300, u'x') + QString::number(i);
        // A plain comparison keeps a mismatch at item 4000 from printing two texts of 1.5 million
        // characters.
        if (item->TextContent() != expected)
            ADD_FAILURE() << "text of item " << i << " differs";
        EXPECT_EQ(item->Parent(), back->Root());
    }
    // Positions asked out of order still answer the right child.
    EXPECT_EQ(back->Root()->Child(8999), items.last());
    // The loop asked for positions in rising order only; going from 8999 back to 3 covers a jump
    // backwards.
    EXPECT_EQ(back->Root()->Child(3), items[3]);
    // Valid positions end at count - 1, and one past that gives null.
    EXPECT_EQ(back->Root()->Child(count), nullptr);
    // Item 5 is Odd, so the nearest following Even element is item 6.
    EXPECT_EQ(items[5]->NextSiblingElement(QStringLiteral("Even")), items[6]);
}

TEST(XmlElement, WritesUtf8WithDeclarationAndAttributesEscaped)
{
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    // A parser replaces a literal tab or line end inside an attribute with a blank, so these must
    // be written as character references to come back intact. The trailing U+0003 cannot be
    // written in XML 1.0 and is dropped.
    root->SetAttribute(QStringLiteral("b"), QStringLiteral("x\ty\r\nz\x03"));
    root->SetAttribute(QStringLiteral("a"), QStringLiteral("ü"));
    const QByteArray bytes = WriteXmlDocument(document);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export b=")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("a=\"\xc3\xbc\"")) << bytes.constData();
    // The CR in attribute b may appear only as a reference, never as a raw byte.
    EXPECT_FALSE(bytes.contains('\r'));
    auto back = ParseOrFail(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Root()->Attribute(QStringLiteral("b")), QStringLiteral("x\ty\r\nz"));
    EXPECT_EQ(back->Root()->Attributes()[1].first, QStringLiteral("a"));
}

TEST(XmlElement, RefusesDangerousDocuments)
{
    const QByteArray deep = QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000);
    // The two documents differ by one level, which fixes the limit exactly: XmlMaxDepth nested
    // elements are accepted, one more is refused.
    const QByteArray atCap = QByteArray("<a>").repeated(XmlMaxDepth) + QByteArray("</a>").repeated(XmlMaxDepth);
    const QByteArray overCap =
        QByteArray("<a>").repeated(XmlMaxDepth + 1) + QByteArray("</a>").repeated(XmlMaxDepth + 1);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool accepted;
        // A fragment the error message has to contain; it is looked at only for refused rows.
        const char *reason;
    };
    // A DOCTYPE is refused even when it declares no entity, so a document cannot bring entity
    // definitions of its own.
    const Case cases[] = {
        {"DOCTYPE with an entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"xxxxxxxx\">]><r>&e;&e;</r>", false,
         "DOCTYPE"},
        {"plain DOCTYPE", "<!DOCTYPE r><r/>", false, "DOCTYPE"},
        {"5000 nested elements", deep, false, "deeper"},
        {"one level over the cap", overCap, false, "deeper"},
        {"exactly at the cap", atCap, true, ""},
        {"undeclared entity", "<r>&nope;</r>", false, ""},
        {"not well-formed", "<r><s></r>", false, ""},
        {"no root", "<?xml version=\"1.0\"?>", false, ""},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that a message from one row cannot satisfy the next.
        QString error;
        auto document = ReadXmlDocument(c.bytes, &error);
        EXPECT_EQ(bool(document), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_FALSE(error.isEmpty()) << c.what;
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
        }
    }
}

TEST(XmlElement, BuildersIndentTwoBlanksPerLevelBelowExport)
{
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    root->AppendText(QStringLiteral("\n"));
    TXmlNode *cls = root->AppendElement(QStringLiteral("Class"));
    // AddElement puts the line break and indentation in front of the new element: two blanks for
    // Method below Class, four for Name and Code below Method.
    TXmlNode *method = AddElement(*cls, QStringLiteral("Method"));
    AddTextElement(*method, QStringLiteral("Name"), QStringLiteral("a<b"));
    AddCDataElement(*method, QStringLiteral("Code"), QStringLiteral(" q"));
    // Places the line break and Method's own indentation before its end tag. Class gets no such
    // call, so its end tag follows directly after Method's.
    EndElement(*method, QStringLiteral("\n"));
    root->AppendText(QStringLiteral("\n"));
    EXPECT_EQ(WriteXmlDocument(document).toStdString(),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export>\n<Class>\n  <Method>\n"
                         "    <Name>a&lt;b</Name>\n    <Code><![CDATA[ q]]></Code>\n  </Method></Class>\n"
                         "</Export>\n")
                  .toStdString());
    // Detached from any Export element, the indentation counts every ancestor plus one.
    TXmlNode loose(TXmlNodeKind::Element, QStringLiteral("Loose"));
    // Loose has no ancestors, so the count is 0 + 1 = 1 level, which is two blanks.
    EXPECT_EQ(IndentText(loose, 0), QStringLiteral("  "));
}

TEST(XmlElement, ServerTextRefusesWhatTheCodePageCannotHold)
{
    {
        // The enclosing block ends this setting before the UTF-8 one is made below.
        ScopedEnv env("KESTRIN_CODEPAGE", "windows-1251");
        EXPECT_EQ(ServerTextOf(QStringLiteral("Привет")), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"));
        EXPECT_EQ(XmlTextOf("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral("Привет"));
        try {
            // The characters windows-1251 lacks are 名, 前 and 名 again. The message must show 名 and
            // 前 side by side, without the b that separates them in the input.
            ServerTextOf(QStringLiteral("a名b前名"));
            ADD_FAILURE() << "unmappable text was accepted";
        } catch (const ETolvanUserError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("名前"))) << error.message().toStdString();
        }
    }
    ScopedEnv env("KESTRIN_CODEPAGE", "UTF-8");
    EXPECT_EQ(ServerTextOf(QStringLiteral("a名b")), QStringLiteral("a名b").toUtf8());
}

TEST(XmlElement, EveryCorpusFileReadsAndWritesBackTheSameTree)
{
    QStringList files = CorpusFiles(QStringLiteral("xml")) + CorpusFiles(QStringLiteral("other"));
    // Without this check a missing corpus would leave the loop with nothing to do and the test
    // would pass.
    ASSERT_FALSE(files.isEmpty()) << "corpus not found at " << CorpusFolder({}).toStdString();
    for (const QString &path : files) {
        auto first = ParseOrFail(ReadFileBytes(path));
        ASSERT_TRUE(first) << path.toStdString();
        // The output is not compared with the file itself, whose layout may differ from the
        // writer's, but with a second write.
        const QByteArray written = WriteXmlDocument(*first);
        auto second = ParseOrFail(written);
        ASSERT_TRUE(second) << path.toStdString();
        // Writing the second tree gives the same bytes: the first write lost nothing it read back.
        EXPECT_EQ(WriteXmlDocument(*second), written) << path.toStdString();
        // Two equal writes would not reveal text lost in the first one, so the text is also
        // compared with the tree read from the file.
        EXPECT_EQ(second->Root()->TextContent(), first->Root()->TextContent()) << path.toStdString();
    }
}
