// The XML project document without a server: its exact layout against a golden file, the reading
// for the selection pages and for the import, and the refusals of malformed items.

#include "xml_fixture.h"

#include "connection/mconnect.h"
#include "listcodec/tolvanerror.h"
#include "projects/tolvanproject.h"
#include "projects/xmlitems.h"
#include "projects/xmlproject.h"

using namespace xmltest;

namespace {

// These tests drive the project reader and writer through documents held in memory, with projects
// built on a null connection. A filled project is turned into bytes by a shared writer, and those
// bytes are compared with a stored file, read back into an empty project, or listed for selection.
// Small documents assembled from string pieces cover settings, missing root tags and items that
// break the naming rules. Readers collect their complaints in a message list and carry on, while a
// document without the needed tags throws and the writers return false with an error text.
QString GoldenPath(const char *name)
{
    return QString::fromLocal8Bit(KESTRIN_FIXTURES) + QStringLiteral("/projects/") + QLatin1String(name);
}

// A project with an item of every kind: the pre/post-action routine is also one of its routines,
// a string table holds no strings, a picture no bytes.
void FillProject(TTolvanProject &p)
{
    p.Name = "Shop";
    p.AppTitle = "Shop & \"Co\"";
    p.HelpFile = "shop.chm";
    p.AppLogo = "logo.bmp";
    p.AppLogoTime = 2500;
    p.MainIcon = "shop.ico";
    p.MainLocale = "en";
    p.RunSingleCopy = true;
    p.MainForm = "Shop.Main";
    // The second entry carries another equals sign, so the round trip shows whether an entry comes
    // back whole and not cut at its second sign.
    p.AUTO = {"Shop.Main=MainForm", "Shop.Log=Log=1"};
    p.PrePostRoutine = "ShopSetup.MAC";
    p.HookRoutine = "ShopHook.INT";
    p.AddClass("Shop.Main")->Folder = "Forms";
    p.AddClass("Shop.Item")->Folder = "Data\\Stock";
    p.AddInclude("ShopDefs.INC");
    p.AddRoutine("ShopCalc.MAC");
    p.AddRoutine("ShopSetup.MAC");
    p.AddRoutine("ShopHook.INT");
    // A third extension beside MAC and INC. It is added through AddRoutine and is expected back
    // among the routines, not the includes.
    p.AddRoutine("ShopOld.BAS");
    p.AddGlobal("^ShopData");
    p.AddCSP("/csp/user/shop.csp")->Path = "C:\\csp\\user\\shop.csp";
    // The length is given because the data starts with a zero byte; built from the literal alone,
    // the array would stop there and be empty.
    p.AddIcon("shop.ico")->SetData(QByteArray("\x00\x01\xfe\xff", 4));
    p.AddImage("logo.bmp")->SetData(QByteArray(45, 'B'));
    p.AddImage("empty.bmp");
    TStringTableItem *en = p.StringTables.Add();
    en->Locale = "en";
    // An entry is the identifier, an equals sign and the text. The first text holds angle brackets
    // that XML must escape, the second an equals sign of its own.
    en->Strings = {"hello=Hello, <world>", "ask=a=b"};
    p.StringTables.Add()->Locale = "de";
}

// Writes the project element and then its pictures under one root, without class, routine, global
// or page content. EXPECT is used rather than ASSERT because a fatal assertion needs a function
// returning void; after a failed step the function still returns whatever was written.
QByteArray WithoutData(const TTolvanProject &p)
{
    // The time is a fixed text, since a clock reading would make the bytes differ from the golden
    // file on each run.
    auto document = CreateProjectDocument();
    QString error;
    EXPECT_TRUE(ExportProjectToXML(*document->Root(), p, QStringLiteral("17.12.2026 10:20:30"), nullptr, &error))
        << error.toStdString();
    EXPECT_TRUE(ExportProjectPicturesToXML(*document->Root(), p, nullptr, &error)) << error.toStdString();
    // The line break becomes the last child of the root, so the closing root tag starts on its own
    // line.
    document->Root()->AppendText(QStringLiteral("\n"));
    return WriteXmlDocument(*document);
}

// A document of one Project element holding body, and the content elements after it.
QByteArray Document(const QByteArray &body, const QByteArray &contents = {})
{
    // The body lands inside Project and the contents after it as siblings under Export. That split
    // matters to the selection tests, where an item inside Project is looked up among those
    // siblings.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"8\">"
           "<Project name=\"P\">"
        + body + "</Project>" + contents + "</Export>";
}

// Builds an Items element from name and type pairs. The names go in as they stand, without
// escaping, so a caller must not pass markup characters or quotes.
QByteArray Items(const QList<QPair<const char *, const char *>> &items)
{
    QByteArray out = "<Items>";
    for (const auto &[name, type] : items)
        out += QByteArray("<ProjectItem name=\"") + name + "\" type=\"" + type + "\"/>";
    return out + "</Items>";
}

} // namespace

TEST(XmlProject, TheDocumentMatchesItsGoldenFile)
{
    TTolvanProject p(nullptr, {}, false);
    FillProject(p);
    const QByteArray written = WithoutData(p);
    const QByteArray golden = ReadFileBytes(GoldenPath("shop.xml"));
    // An empty golden file ends the test with its path, instead of a long mismatch against
    // nothing.
    ASSERT_FALSE(golden.isEmpty()) << GoldenPath("shop.xml").toStdString();
    // The comparison is byte for byte, so line breaks, attribute order and indentation count as
    // much as the values. On a mismatch the written document is printed whole.
    EXPECT_EQ(written, golden) << written.constData();
    // The pre/post-action and hook routines stand once, under their own types only.
    EXPECT_EQ(written.count("ShopSetup.MAC"), 1);
    EXPECT_EQ(written.count("ShopHook.INT"), 1);
}

TEST(XmlProject, WhatIsWrittenReadsBackIntoAProject)
{
    TTolvanProject p(nullptr, {}, false);
    FillProject(p);
    auto document = ParseOrFail(WithoutData(p));
    ASSERT_TRUE(document);
    // The target starts without a name or items, so each value checked below must have come from
    // the document.
    TTolvanProject back(nullptr, {}, false);
    QStringList messages;
    ReadXmlProject(*ProjectElementOf(*document), back, messages);
    // A document the writer made must read without a single complaint; a message here means that
    // writer and reader disagree about a rule.
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(back.Name, p.Name);
    EXPECT_EQ(back.AppTitle, p.AppTitle);
    EXPECT_EQ(back.HelpFile, p.HelpFile);
    EXPECT_EQ(back.AppLogo, p.AppLogo);
    EXPECT_EQ(back.AppLogoTime, p.AppLogoTime);
    EXPECT_EQ(back.MainIcon, p.MainIcon);
    EXPECT_EQ(back.MainLocale, p.MainLocale);
    EXPECT_EQ(back.RunSingleCopy, p.RunSingleCopy);
    EXPECT_EQ(back.MainForm, p.MainForm);
    EXPECT_EQ(back.AUTO, p.AUTO);
    EXPECT_EQ(back.PrePostRoutine, p.PrePostRoutine);
    EXPECT_EQ(back.HookRoutine, p.HookRoutine);
    ASSERT_EQ(back.Classes.Count(), 2);
    EXPECT_EQ(back.FindClass("Shop.Item")->Folder, "Data\\Stock");
    // The lambda is generic because the collections hold different item types. It keeps the order
    // of the items, so the comparisons below check order as well as content.
    const auto names = [](const auto &items) {
        QList<QByteArray> out;
        for (const auto &item : items)
            out << item->Name;
        return out;
    };
    EXPECT_EQ(names(back.Includes), QList<QByteArray>{"ShopDefs.INC"});
    // The routines come back in document order: the pre/post and hook routines after the others.
    EXPECT_EQ(names(back.Routines), (QList<QByteArray>{"ShopCalc.MAC", "ShopOld.BAS", "ShopSetup.MAC", "ShopHook.INT"}));
    EXPECT_EQ(names(back.Globals), QList<QByteArray>{"^ShopData"});
    EXPECT_EQ(names(back.CSP), QList<QByteArray>{"/csp/user/shop.csp"});
    EXPECT_EQ(names(back.Icons), QList<QByteArray>{"shop.ico"});
    // The extra parentheses keep the comma inside the braces from being taken as a separator of
    // macro arguments. Lists of one name need none.
    EXPECT_EQ(names(back.Images), (QList<QByteArray>{"logo.bmp", "empty.bmp"}));
    ASSERT_EQ(back.StringTables.Count(), 2);
    EXPECT_EQ(back.StringTables.Items(0)->Strings, p.StringTables.Items(0)->Strings);
    EXPECT_EQ(back.StringTables.Items(1)->Locale, "de");
    EXPECT_TRUE(back.StringTables.Items(1)->Strings.isEmpty());

    // The picture elements give back the bytes; an empty picture gives none.
    const QList<TXmlNode *> images = document->Root()->ChildElements(QStringLiteral("Image"));
    ASSERT_EQ(images.size(), 2);
    QByteArray name, bytes;
    ASSERT_TRUE(ImportPictureFromXML(*images[0], name, bytes));
    EXPECT_EQ(bytes, QByteArray(45, 'B'));
    // The two calls share name and bytes, so bytes still holds the 45 bytes of the first picture
    // here. The check that follows therefore also proves that an empty picture clears the buffer.
    ASSERT_TRUE(ImportPictureFromXML(*images[1], name, bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(XmlProject, SettingsReadAsTheirValuesWhereverTheyStand)
{
    // One settings body with the two values expected from it. A time that is no number, or is
    // empty, reads as -1. The single copy flag is set by 1, while the word true and 0 both leave
    // it off.
    struct Case
    {
        const char *body;
        qint32 logoTime;
        bool singleInstance;
    };
    const Case cases[] = {
        // ApplicationSetting before Items: both read.
        {"<ApplicationSetting><LogoTime>12</LogoTime><SingleInstance>1</SingleInstance></ApplicationSetting>"
         "<Items><ProjectItem name=\"A.B\" folder=\"F\" type=\"CLS\"/></Items>",
         12, true},
        {"<ApplicationSetting><LogoTime>soon</LogoTime><SingleInstance>true</SingleInstance></ApplicationSetting>", -1,
         false},
        {"<ApplicationSetting><LogoTime/><Unknown>x</Unknown><SingleInstance>0</SingleInstance></ApplicationSetting>",
         -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        auto document = ParseOrFail(Document(c.body));
        ASSERT_TRUE(document);
        // A new project for each case, so a value read from one body cannot pass for the result of
        // the next.
        TTolvanProject p(nullptr, {}, false);
        QStringList messages;
        ReadXmlProject(*ProjectElementOf(*document), p, messages);
        EXPECT_EQ(p.AppLogoTime, c.logoTime);
        EXPECT_EQ(p.RunSingleCopy, c.singleInstance);
        EXPECT_EQ(p.Name, "P");
    }
    // The projects of the loop are gone by now, so the first body is parsed again to look at its
    // class item.
    auto first = ParseOrFail(Document(cases[0].body));
    TTolvanProject p(nullptr, {}, false);
    QStringList messages;
    ReadXmlProject(*ProjectElementOf(*first), p, messages);
    // Fatal, because the next line dereferences the class that was found.
    ASSERT_NE(p.FindClass("A.B"), nullptr) << "the Items after ApplicationSetting are read too";
    EXPECT_EQ(p.FindClass("A.B")->Folder, "F");
}

TEST(XmlProject, SelectionPagesListWhatTheDocumentHolds)
{
    // Each entry stands for one rule. Defs.INC has the type MAC but is listed as an include by its
    // extension, Setup.MAC appears both as a routine and as the pre/post routine, and A.Missing
    // and gone.ico have no content element and drop out.
    const QByteArray items = Items({{"A.Held", "CLS"},
                                    {"A.Missing", "CLS"},
                                    {"^Listed", "GLB"},
                                    {"Low.inc", "MAC"},
                                    {"Calc.MAC", "MAC"},
                                    {"Defs.INC", "MAC"},
                                    {"Setup.MAC", "PREPOST"},
                                    {"/csp/user/a.csp", "CSP"},
                                    {"logo.bmp", "IMG"},
                                    {"gone.ico", "ICO"},
                                    {"x", "OTHER"}});
    const QByteArray contents = "<Class name=\"A.Held\"/><Routine name=\"Low\" type=\"inc\"/>"
                                "<Routine name=\"Calc\" type=\"MAC\"/><Routine name=\"Defs\" type=\"INC\"/>"
                                "<Routine name=\"Setup\" type=\"MAC\"/><CSP name=\"/csp/user/a.csp\"/>"
                                // The kind of the content is not compared with the item's type.
                                "<Global name=\"logo.bmp\"/>";
    auto document = ParseOrFail(Document("<ApplicationSetting/>" + items, contents));
    ASSERT_TRUE(document);
    QStringList messages;
    const TXmlProjectContents listed = ReadXmlProjectContents(*document, messages);
    EXPECT_EQ(listed.ProjectName, "P");
    EXPECT_EQ(listed.Classes, QList<QByteArray>{"A.Held"});
    EXPECT_EQ(listed.Globals, QList<QByteArray>{"^Listed"}) << "globals are listed without content";
    EXPECT_EQ(listed.Routines, (QList<QByteArray>{"Calc.MAC", "Setup.MAC"}));
    EXPECT_EQ(listed.Includes, QList<QByteArray>{"Defs.INC"});
    EXPECT_EQ(listed.CSPs, QList<QByteArray>{"/csp/user/a.csp"});
    EXPECT_EQ(listed.Pictures, QList<QByteArray>{"logo.bmp"});
    EXPECT_EQ(listed.PrePostRoutine, "Setup.MAC");
    // Only Low.inc earns a message. The items without content and the one of unknown type are
    // passed over silently, so the count would reveal a new complaint about them.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).contains("Low.inc")) << messages.join('\n').toStdString();

    // Exported without data: only the globals and pictures are listed.
    TTolvanProject p(nullptr, {}, false);
    FillProject(p);
    auto bare = ParseOrFail(WithoutData(p));
    const TXmlProjectContents pictures = ReadXmlProjectContents(*bare, messages);
    // The project names classes, routines and a pre/post routine, but none of them has a content
    // element in this document, so even the pre/post name stays empty.
    EXPECT_TRUE(pictures.Classes.isEmpty() && pictures.Routines.isEmpty() && pictures.Includes.isEmpty());
    EXPECT_TRUE(pictures.CSPs.isEmpty() && pictures.PrePostRoutine.isEmpty());
    EXPECT_EQ(pictures.Globals, QList<QByteArray>{"^ShopData"});
    // The icon comes before the images, and empty.bmp is listed although it holds no bytes: its
    // element is enough.
    EXPECT_EQ(pictures.Pictures, (QList<QByteArray>{"shop.ico", "logo.bmp", "empty.bmp"}));
}

TEST(XmlProject, DocumentsWithoutExportOrProjectAreRefused)
{
    // A document and the exact text of its refusal. An empty message marks the case where the XML
    // itself is broken, so the wording is the parser's and is only checked for being present. The
    // lower case root shows that tag names are compared with case.
    struct Case
    {
        QByteArray bytes;
        QString message;
    };
    const QList<Case> cases = {
        {"<Root><Project name=\"P\"/></Root>", "Invalid project format.\r\nTag \"Export\" not found."},
        {"<Export><Class name=\"A\"/></Export>", "Invalid project format.\r\nTag \"Project\" not found."},
        {"<export><Project name=\"P\"/></export>", "Invalid project format.\r\nTag \"Export\" not found."},
        {"<Export><Project name=\"P\">", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        try {
            ReadXmlProjectDocument(c.bytes);
            // Reached only when no exception was thrown, so an accepted document fails its case.
            ADD_FAILURE() << "accepted";
        } catch (const ETolvanUserError &e) {
            if (c.message.isEmpty())
                EXPECT_FALSE(e.message().isEmpty()) << "the parser's reason";
            else
                EXPECT_EQ(e.message(), c.message);
        }
    }
    // The counterpart to the refusals: a project element without any items is enough for a
    // document to be accepted.
    EXPECT_TRUE(ReadXmlProjectDocument(Document({})));
}

TEST(XmlProject, MalformedItemsStayOutOfTheProject)
{
    const QByteArray items = Items({{"Bad Name", "CLS"},
                                    {"1Bad", "CLS"},
                                    {"Calc", "MAC"},
                                    {"Calc.mac", "MAC"},
                                    {"X.INC", "PREPOST"},
                                    {"Calc(1).MAC", "HOOK"},
                                    {"NoCaret", "GLB"},
                                    {"^G(x)", "GLB"},
                                    {"csp/user/a.csp", "CSP"},
                                    {"/csp/../secret.csp", "CSP"},
                                    {"../evil.bmp", "IMG"},
                                    {"c:\\evil.ico", "ICO"},
                                    {"", "IMG"},
                                    {"Good.Class", "CLS"}});
    // Forms and string tables are mixed in the same way: an entry without a class name, a table
    // without a locale and a string without an identifier, each beside a valid neighbour that must
    // survive.
    auto document =
        ParseOrFail(Document(items + "<ApplicationForms MainForm=\"M\"><AUTO classname=\"\" oref=\"x\"/>"
                                     "<AUTO classname=\"A.F\" oref=\"F\"/></ApplicationForms>"
                                     "<StringTable Locale=\"\"><ITEM id=\"a\" string=\"b\"/></StringTable>"
                                     "<StringTable Locale=\"en\"><ITEM id=\"\" string=\"b\"/>"
                                     "<ITEM id=\"ok\" string=\"x=y\"/></StringTable>"));
    ASSERT_TRUE(document);
    TTolvanProject p(nullptr, {}, false);
    QStringList messages;
    ReadXmlProject(*ProjectElementOf(*document), p, messages);
    EXPECT_EQ(p.Classes.Count(), 1);
    EXPECT_NE(p.FindClass("Good.Class"), nullptr);
    // Counts cannot be negative, so a sum of zero proves that each of these collections is empty.
    EXPECT_EQ(p.Routines.Count() + p.Includes.Count() + p.Globals.Count() + p.CSP.Count(), 0);
    EXPECT_EQ(p.Images.Count() + p.Icons.Count(), 0);
    EXPECT_TRUE(p.PrePostRoutine.isEmpty() && p.HookRoutine.isEmpty());
    // The class name and the object reference are joined by an equals sign, giving A.F=F.
    EXPECT_EQ(p.AUTO, QList<QByteArray>{"A.F=F"});
    ASSERT_EQ(p.StringTables.Count(), 1);
    // The identifier ok and the text x=y are joined to ok=x=y, so the first equals sign is the one
    // that separates them.
    EXPECT_EQ(p.StringTables.Items(0)->Strings, QList<QByteArray>{"ok=x=y"});
    // One line for each item skipped, plus the form, the table and the string.
    EXPECT_EQ(messages.size(), 13 + 3) << messages.join('\n').toStdString();
}

TEST(XmlProject, WritersReportTheirFailures)
{
    TTolvanProject p(nullptr, {}, false);
    FillProject(p);
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    // This connection is not opened. The expected error is about a missing class, so the check has
    // to come before any request to a server.
    TMConnect unconnected;
    QString error;
    // A project class not among the loaded classes stops the writing before anything is asked.
    EXPECT_FALSE(ExportProjectItemsToXML(unconnected, *root, p, {}, nullptr, &error));
    EXPECT_EQ(error, "Class 'Shop.Main' not found!");

    // The first icon is shop.ico. Marked unread, it makes the picture writer fail and name it.
    p.Icons.Items(0)->MarkUnread();
    // Cleared so that the text checked next belongs to the second call and not to the missing
    // class.
    error.clear();
    EXPECT_FALSE(ExportProjectPicturesToXML(*root, p, nullptr, &error));
    EXPECT_TRUE(error.contains("shop.ico")) << error.toStdString();
}

TEST(XmlProject, PictureTextIsCapped)
{
    TXmlNode element(TXmlNodeKind::Element, QStringLiteral("Image"));
    element.SetAttribute(QStringLiteral("name"), QStringLiteral("huge.bmp"));
    // Two characters more than twice the byte limit, which puts the text just over what is
    // accepted instead of far beyond it.
    element.AppendCData(QString(2 * XmlPictureMaxBytes + 2, u'A'));
    QByteArray name, bytes;
    QString error;
    EXPECT_FALSE(ImportPictureFromXML(element, name, bytes, &error));
    EXPECT_TRUE(error.contains("huge.bmp")) << error.toStdString();
    // A refused picture hands back no partial data.
    EXPECT_TRUE(bytes.isEmpty());
}
