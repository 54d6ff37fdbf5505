// The XML project document end to end against the development server: a project with an item of
// every kind is exported with its data and imported into a second namespace, where everything it
// carries equals the original; the pre/post-action routine runs around the import; a document
// exported without data brings the project and its pictures only; refused classes stay away.

#include "project_fixture.h"
#include "xml_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/blob.h"
#include "connection/cachecsp.h"
#include "connection/cacheroutine.h"
#include "listcodec/tolvanerror.h"
#include "projects/xmlitems.h"
#include "projects/xmlproject.h"
#include "support/recordingnotifier.h"
#include "support/routinesource.h"

#include <QBuffer>

using namespace projecttest;
using testsupport::RecordingNotifier;

namespace {

const QByteArray PageUrl = "/csp/user/xmlproject.csp";
// The lines end in CR LF because the import writes pages that way and the page is compared byte
// for byte at the end. The markup, quotes and # signs must pass through XML unchanged.
const QByteArray PageText = "<html>\r\n<body>#(\"a\"_$c(34))#</body>\r\n</html>\r\n";
// These classes are not created here: they must already exist in the first namespace, or
// LoadClasses reports a failure. The same list is used to clear, export and compare them.
const QList<QByteArray> ProjectClasses = {"Demo.PersonForm", "Demo.Person", "Demo.Company"};

// Sets up project XmlP in the first namespace, stored on the server with classes, routines, an
// include, a global, a page, pictures and string tables, and opens a second connection to
// namespace SECOND. Tests call Export to get the document as bytes, parse it, and pass it to
// ImportAll, which writes into Second. ItemXml and ClassPaths then turn what a namespace holds
// into values that can be compared. Both namespaces are cleared of the project first, since the
// server keeps its data between tests.
class XmlProjectServer : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Without a shared server there is nothing to connect to. Second then stays null, which
        // TearDown has to allow for.
        if (!Shared)
            return;
        Second = Shared->Connect(Shared->Server.port(), "SECOND");
        ASSERT_TRUE(Second->Active());
        notes.Attach(Conn());
        notes.Attach(*Second);
        // A project or an ^XmlPrePostRan left by an earlier test would make a later check pass or
        // fail for the wrong reason, so both are removed in both namespaces.
        for (TMConnect *c : {&Conn(), Second.get()}) {
            TTolvanProject::DeleteProject(*c, "XmlP", true);
            c->KillVar("^XmlPrePostRan");
        }
        PutRoutines();
        // The nodes cover a value at the top, binary bytes, a quote in a subscript, an empty value
        // below a node that has none, and text that looks like markup.
        Conn().Execute("k ^XmlPData s ^XmlPData=\"top\",^XmlPData(1)=$c(0,1,2,255),^XmlPData(\"a\"\"b\",2)=\"\","
                       "^XmlPData(\"x\")=\"<not markup>&\"");
        // The path is looked up from the URL and used twice: to write the file here, and as the
        // Path of the project's page item below.
        PagePath = TCacheCSP::GetFileNameByUrl(Conn(), PageUrl);
        ASSERT_TRUE(TCacheCSP::WriteFile(Conn(), PagePath, PageText));

        auto p = NewProject("XmlP");
        p->AppTitle = S("Проект \"XML\"");
        p->HelpFile = "help.chm";
        p->MainIcon = "main.ico";
        p->MainLocale = "ru";
        p->AppLogo = "logo.bmp";
        p->AppLogoTime = 1500;
        p->RunSingleCopy = true;
        p->MainForm = "Demo.PersonForm";
        p->AUTO = {"Demo.PersonForm=PersonForm", "Demo.Person=Extra"};
        // The same routine is also added to the ordinary routines below, so the export has to
        // recognise it and write it once.
        p->PrePostRoutine = "XmlPrePost.MAC";
        p->AddClass("Demo.PersonForm")->Folder = "Forms";
        // The folders differ on purpose: a single name, a nested path with a backslash, and an
        // empty one. The test compares them class by class.
        p->AddClass("Demo.Person")->Folder = "Data\\People";
        p->AddClass("Demo.Company")->Folder = "";
        p->AddInclude("XmlPDefs.INC");
        for (const char *routine : {"XmlPCalc.MAC", "XmlPInt.INT", "XmlPBas.BAS", "XmlPrePost.MAC"})
            p->AddRoutine(routine);
        p->AddGlobal("^XmlPData");
        p->AddCSP(PageUrl)->Path = PagePath;
        // The tests call PictureBytes again with the same arguments to get the expected data, so
        // it must return the same bytes each time.
        p->AddImage("logo.bmp")->SetData(PictureBytes(5000, 4));
        p->AddImage("back.bmp")->SetData(PictureBytes(81, 5));
        p->AddIcon("main.ico")->SetData(PictureBytes(766, 6));
        TStringTableItem *ru = p->StringTables.Add();
        ru->Locale = "ru";
        // The second entry has another equals sign inside its value, and the quotes and Cyrillic
        // letters of the first must survive in an attribute or text. The "en" table stays empty to
        // show that a table without strings is carried too.
        ru->Strings = {S("hi=Привет, \"мир\""), "bye=Bye=now"};
        p->StringTables.Add()->Locale = "en";
        p->Modified = true;
        p->Save();
    }
    void TearDown() override
    {
        // Second is null if SetUp returned early and may be inactive if connecting failed.
        if (Second && Second->Active())
            Second->SetActive(false);
    }

    // Stores the routines through ImportRoutineFromXML, so they get a fixed time stamp and
    // language mode from the element. The fatal assertion leaves only this method: SetUp carries
    // on after a failure here.
    void PutRoutines()
    {
        const char *sources[][2] = {
            {"XmlPDefs", "INC"},
            {"XmlPCalc", "MAC"},
            {"XmlPInt", "INT"},
            {"XmlPBas", "BAS"},
        };
        for (const auto &[name, type] : sources) {
            // For XmlPCalc the body is a line feed, "XmlPCalc ; MAC", a line with <&> in quotes,
            // and an empty last line. CDATA lets those characters stand unescaped, and the later
            // comparison shows whether the empty line is kept.
            auto element = xmltest::ParseOrFail(QByteArray("<Routine name=\"") + name + "\" type=\"" + type
                                                + "\" languagemode=\"0\" timestamp=\"66100,200\"><![CDATA[\n" + name
                                                + " ; " + type + "\n q \"<&>\"\n\n]]></Routine>");
            QStringList messages;
            QString error;
            ASSERT_TRUE(ImportRoutineFromXML(Conn(), *element->Root(), messages, &error)) << error.toStdString();
        }
        // PreImport records the project name and returns a text that the import is expected to
        // show as a status line. PostImport also records $D of the project's node at the moment it
        // runs, which tells whether the project was saved by then.
        testsupport::PutMacroRoutine(Conn(), "XmlPrePost",
                                     {"XmlPrePost ; project actions",
                                      "PreImport(name) s ^XmlPrePostRan(\"pre\")=name q \"pre done\"",
                                      "PostImport(name) s ^XmlPrePostRan(\"post\")=name_\"/\"_$d(^TLProject(name)) q 1"});
        // Puts a fixed stamp in the node where a routine's time stamp is stored, so that the
        // exported element has a known value.
        Conn().Execute("s ^rMAC(\"XmlPrePost\",0)=\"66100,300\"");
    }

    // The loaded classes of the project, from the first namespace.
    QList<const TCacheClass *> LoadClasses()
    {
        for (const QByteArray &name : ProjectClasses) {
            auto cls = std::make_unique<TCacheClass>();
            cls->SetName(name);
            EXPECT_TRUE(TClassStore(Conn()).Load(*cls, false)) << name.constData();
            // Loaded owns the classes, and the list returned holds bare pointers into it, valid as
            // long as the fixture. Loaded is not emptied first, so a second call in one test would
            // return the classes twice.
            Loaded.push_back(std::move(cls));
        }
        QList<const TCacheClass *> classes;
        for (const auto &cls : Loaded)
            classes.append(cls.get());
        return classes;
    }

    QByteArray Export(bool withData)
    {
        // A new object is opened from the server, so the document reflects what Save stored and
        // not what SetUp still had in memory.
        auto p = NewProject("XmlP");
        EXPECT_TRUE(p->Open());
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        TXmlProjectExport options;
        options.WithData = withData;
        // The caller supplies the class objects; without data the list is empty and no class is
        // loaded.
        options.Classes = withData ? LoadClasses() : QList<const TCacheClass *>();
        ExportXmlProject(file, Conn(), *p, options, notes);
        return file.data();
    }

    // Imports document into the second namespace with everything the selection pages list chosen,
    // running its pre/post-action routine.
    bool ImportAll(const TXmlDocument &document)
    {
        QStringList messages;
        // An empty message list is part of the check: reading the contents of an exported document
        // must raise no complaint.
        const TXmlProjectContents listed = ReadXmlProjectContents(document, messages);
        EXPECT_EQ(messages, QStringList());
        TXmlProjectImport choice;
        // Assigning through the shared base copies just the name lists, so what the document lists
        // becomes what is chosen. The callbacks and flags belong to the import type and are set
        // afterwards.
        static_cast<TXmlProjectNames &>(choice) = listed;
        choice.OnStatusLine = [this](const QString &line) { lines.append(line); };
        choice.OnRoutineImported = [this] { ++routineEvents; };
        choice.OnGlobalImported = [this] { ++globalEvents; };
        choice.OnCSPImported = [this] { ++cspEvents; };
        choice.RunPrePost = true;
        return ImportXmlProject(*Second, document, choice, notes);
    }

    // An item element written from one namespace, as bytes: what two namespaces hold is compared
    // through it.
    static QByteArray ItemXml(const QString &tag, const std::function<bool(TXmlNode &, QString *)> &write)
    {
        // Running the same exporter against both namespaces and comparing the bytes covers
        // attributes, time stamps and content in one step, without listing the nodes of each kind.
        TXmlDocument document;
        TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
        QString error;
        EXPECT_TRUE(write(*root->AppendElement(tag), &error)) << error.toStdString();
        return WriteXmlDocument(document);
    }

    // Flattens a loaded class into paths and values, so that a difference can be reported by its
    // path.
    static xmltest::TPathValues ClassPaths(TMConnect &c, const QByteArray &name)
    {
        TCacheClass cls;
        cls.SetName(name);
        EXPECT_TRUE(TClassStore(c).Load(cls, false)) << name.constData();
        return xmltest::ClassPathsWithoutStamps(cls);
    }

    std::unique_ptr<TMConnect> Second;
    QByteArray PagePath;
    std::vector<std::unique_ptr<TCacheClass>> Loaded;
    RecordingNotifier notes;
    QStringList lines;
    // The callbacks in ImportAll raise these counters and nothing resets them, so a second import
    // in the same test would add to the first one's numbers.
    int routineEvents = 0;
    int globalEvents = 0;
    int cspEvents = 0;
};

} // namespace

TEST_F(XmlProjectServer, AProjectWithItsDataArrivesWholeInAnotherNamespace)
{
    // With the definitions gone from the second namespace, the classes found there later can only
    // have come from the import.
    for (const QByteArray &name : ProjectClasses)
        Second->KillVar("^oddDEF(\"" + name + "\")");
    const QByteArray file = Export(true);
    // value() returns an empty string for an index outside the list, so with no status at all this
    // fails cleanly instead of reading past the list.
    EXPECT_EQ(notes.statuses.value(notes.statuses.size() - 1), "Project was exported successfully!");
    auto document = xmltest::ParseOrFail(file);
    ASSERT_TRUE(document);
    // The pre/post-action routine is one PREPOST item and one Routine element.
    int prePostElements = 0;
    // The comparison counts as 1 when the name matches, so the sum is the number of Routine
    // elements for this routine.
    for (const TXmlNode *routine : document->Root()->ChildElements(QStringLiteral("Routine")))
        prePostElements += routine->Attribute(QStringLiteral("name")) == QLatin1String("XmlPrePost");
    EXPECT_EQ(prePostElements, 1);
    EXPECT_EQ(file.count("type=\"PREPOST\""), 1);
    // A Routine element splits name and type, so the full name with .MAC appears only in project
    // items. One hit means the routine is not listed a second time as an ordinary item.
    EXPECT_EQ(file.count("name=\"XmlPrePost.MAC\""), 1);

    // The page changes after the export: the import brings back what was exported.
    ASSERT_TRUE(TCacheCSP::WriteFile(Conn(), PagePath, "changed"));
    ASSERT_TRUE(ImportAll(*document)) << lines.join('\n').toStdString();
    EXPECT_EQ(routineEvents, 5) << "four routines, the pre/post-action routine among them, and the include";
    EXPECT_EQ(globalEvents, 1);
    EXPECT_EQ(cspEvents, 1);
    // The lines are compared as whole strings, so the wording must match the import's own letter
    // for letter. "pre done" is the value PreImport returned.
    for (const char *line : {"Importing pre-post routine...", "Runing pre import procedure...", "pre done",
                             "Importing class 'Demo.PersonForm'...", "Importing routine 'XmlPInt.INT'...",
                             "Importing global '^XmlPData'...", "Runing post import procedure..."})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line << "\n" << lines.join('\n').toStdString();
    EXPECT_EQ(Second->GetValue("$g(^XmlPrePostRan(\"pre\"))"), "XmlP");
    // $D is 11 for a node with both a value and descendants. PostImport read it while it ran, so
    // the project was already stored at that point.
    EXPECT_EQ(Second->GetValue("$g(^XmlPrePostRan(\"post\"))"), "XmlP/11") << "after the project was saved";

    auto original = NewProject("XmlP");
    ASSERT_TRUE(original->Open());
    TTolvanProject copy(Second.get(), "XmlP", true);
    ASSERT_TRUE(copy.Open());
    EXPECT_EQ(copy.AppTitle, original->AppTitle);
    EXPECT_EQ(copy.HelpFile, original->HelpFile);
    EXPECT_EQ(copy.AppLogo, original->AppLogo);
    EXPECT_EQ(copy.AppLogoTime, original->AppLogoTime);
    EXPECT_EQ(copy.MainIcon, original->MainIcon);
    EXPECT_EQ(copy.MainLocale, original->MainLocale);
    EXPECT_EQ(copy.RunSingleCopy, original->RunSingleCopy);
    EXPECT_EQ(copy.MainForm, original->MainForm);
    EXPECT_EQ(copy.AUTO, original->AUTO);
    EXPECT_EQ(copy.PrePostRoutine, original->PrePostRoutine);
    // Compares names position by position, so the order of the items must survive too. The count
    // is asserted first to keep the loop inside both lists; a mismatch leaves the lambda, and the
    // test goes on with the next collection.
    const auto same = [](const auto &a, const auto &b, const char *what) {
        ASSERT_EQ(a.Count(), b.Count()) << what;
        for (int k = 0; k < a.Count(); ++k)
            EXPECT_EQ(a.Items(k)->Name, b.Items(k)->Name) << what;
    };
    same(copy.Classes, original->Classes, "classes");
    for (const auto &cls : original->Classes)
        EXPECT_EQ(copy.FindClass(cls->Name)->Folder, cls->Folder);
    same(copy.Includes, original->Includes, "includes");
    same(copy.Globals, original->Globals, "globals");
    same(copy.CSP, original->CSP, "CSP pages");
    same(copy.Icons, original->Icons, "icons");
    same(copy.Images, original->Images, "images");
    ASSERT_EQ(copy.StringTables.Count(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(copy.StringTables.Items(k)->Locale, original->StringTables.Items(k)->Locale);
        EXPECT_EQ(copy.StringTables.Items(k)->Strings, original->StringTables.Items(k)->Strings);
    }
    QList<QByteArray> routines, originalRoutines;
    for (const auto &r : copy.Routines)
        routines << r->Name;
    for (const auto &r : original->Routines)
        originalRoutines << r->Name;
    // Unlike the other collections, routines are compared as sorted lists, so the import may store
    // them in a different order.
    std::sort(routines.begin(), routines.end());
    std::sort(originalRoutines.begin(), originalRoutines.end());
    EXPECT_EQ(routines, originalRoutines);
    for (const auto &picture : original->Images)
        EXPECT_EQ(copy.FindImage(picture->Name)->Data(), picture->Data()) << picture->Name.constData();
    EXPECT_EQ(copy.FindIcon("main.ico")->Data(), PictureBytes(766, 6));

    for (const QByteArray &name : ProjectClasses) {
        SCOPED_TRACE(name.constData());
        const xmltest::TPathValues expected = ClassPaths(Conn(), name);
        const xmltest::TPathValues actual = ClassPaths(*Second, name);
        // Two empty results would compare as equal, so the original must have at least one path.
        EXPECT_FALSE(expected.isEmpty());
        // Going through the expected paths finds changed values; going through the copy's paths
        // below finds those that were added.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
        for (auto it = actual.begin(); it != actual.end(); ++it)
            EXPECT_TRUE(expected.contains(it.key())) << "added: " << it.key().toStdString();
    }
    for (const char *routine : {"XmlPDefs.INC", "XmlPCalc.MAC", "XmlPInt.INT", "XmlPBas.BAS", "XmlPrePost.MAC"}) {
        const auto write = [routine](TMConnect &c) {
            return ItemXml(QStringLiteral("Routine"), [&](TXmlNode &e, QString *error) {
                return ExportRoutineToXML(c, e, routine, error);
            });
        };
        EXPECT_EQ(write(*Second), write(Conn())) << routine;
    }
    const auto global = [](TMConnect &c) {
        return ItemXml(QStringLiteral("Global"),
                       [&](TXmlNode &e, QString *error) { return ExportGlobalToXML(c, e, "^XmlPData", error); });
    };
    EXPECT_EQ(global(*Second), global(Conn()));
    // $A with position 4 gives the code of the fourth character of $C(0,1,2,255), which is 255. $D
    // is 1 for the node with an empty value, so that node was created and not dropped. Together
    // they read 255/1.
    EXPECT_EQ(Second->GetValue("$a($g(^XmlPData(1)),4)_\"/\"_$d(^XmlPData(\"a\"\"b\",2))"), "255/1");
    QByteArray page;
    // The path is looked up again on the second connection, because PagePath was resolved for the
    // first namespace.
    TCacheCSP::ReadFile(*Second, TCacheCSP::GetFileNameByUrl(*Second, PageUrl), page);
    EXPECT_EQ(page, PageText);
}

TEST_F(XmlProjectServer, ADocumentWithoutDataBringsTheProjectAndItsPictures)
{
    // An earlier import may have left these in the second namespace, and the check for "000" below
    // needs them gone. SetUp has already removed ^XmlPrePostRan.
    Second->KillVar("^XmlPData");
    Second->KillVar("^rINC(\"XmlPDefs\")");
    const QByteArray file = Export(false);
    auto document = xmltest::ParseOrFail(file);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->Root()->ChildElements(QStringLiteral("Class")).isEmpty());
    EXPECT_TRUE(document->Root()->ChildElements(QStringLiteral("Routine")).isEmpty());
    QStringList messages;
    const TXmlProjectContents listed = ReadXmlProjectContents(*document, messages);
    EXPECT_TRUE(listed.Classes.isEmpty() && listed.Routines.isEmpty() && listed.CSPs.isEmpty());
    // The global is listed even though its data was not exported. Choosing it must then raise no
    // event and create no node, as checked after the import.
    EXPECT_EQ(listed.Globals, QList<QByteArray>{"^XmlPData"});
    // Two images and one icon: pictures travel with the project in both kinds of export.
    EXPECT_EQ(listed.Pictures.size(), 3);

    // A project of the same name is replaced without a question.
    TTolvanProject stale(Second.get(), "XmlP", true);
    stale.AppTitle = "stale";
    stale.AddRoutine("Stale.MAC");
    stale.Modified = true;
    stale.Save();
    ASSERT_TRUE(ImportAll(*document)) << lines.join('\n').toStdString();
    EXPECT_EQ(notes.questions, QStringList());
    // The counters only go up from zero, so a zero sum means that each of them is zero.
    EXPECT_EQ(routineEvents + globalEvents + cspEvents, 0);
    // Three $D results joined together, so "000" means that none of the nodes exists. The last one
    // shows that the pre/post-action routine did not run, although ImportAll asks for it.
    EXPECT_EQ(Second->GetValue("$d(^XmlPData)_$d(^rINC(\"XmlPDefs\"))_$d(^XmlPrePostRan)"), "000");
    TTolvanProject copy(Second.get(), "XmlP", true);
    ASSERT_TRUE(copy.Open());
    EXPECT_EQ(copy.Classes.Count(), 3);
    // The count also proves that the old project was replaced and not merged: with Stale.MAC kept
    // there would be five.
    EXPECT_EQ(copy.Routines.Count(), 4);
    EXPECT_EQ(copy.AppTitle, S("Проект \"XML\""));
    EXPECT_NE(copy.FindGlobal("^XmlPData"), nullptr) << "the project still lists the global";
    EXPECT_EQ(copy.FindImage("logo.bmp")->Data(), PictureBytes(5000, 4));
    EXPECT_EQ(copy.FindIcon("main.ico")->Data(), PictureBytes(766, 6));
}

TEST_F(XmlProjectServer, RefusedClassesAndPicturesFailTheImportAndReachNothing)
{
    // Taken before the import, so that the comparison at the end shows whether the planted
    // description reached the class.
    const xmltest::TPathValues before = ClassPaths(*Second, "%Library.TLProject");
    // A picture the user does not choose keeps the blob the server has for it.
    QBuffer stored;
    stored.setData(PictureBytes(90, 7));
    stored.open(QIODevice::ReadOnly);
    // A project picture is stored under the project name, a dot and the picture name. The blob is
    // written before the project exists in this namespace.
    ASSERT_TRUE(WriteNamedBlob(*Second, "XmlP.other.bmp", stored));
    // The refused class stands between two images, so keep.bmp arriving shows that the import goes
    // on after a refusal. The element for other.bmp holds FF, which must not replace the stored
    // blob, as that picture is not chosen.
    const QByteArray document =
        "<Export generator=\"Cache\" version=\"8\"><Project name=\"XmlP\"><Items>"
        "<ProjectItem name=\"%Library.TLProject\" type=\"CLS\"/><ProjectItem name=\"keep.bmp\" type=\"IMG\"/>"
        "<ProjectItem name=\"..\\up.bmp\" type=\"IMG\"/><ProjectItem name=\"other.bmp\" type=\"IMG\"/>"
        "</Items></Project><Image name=\"other.bmp\"><![CDATA[FF]]></Image>"
        "<Class name=\"%Library.TLProject\"><Description>planted</Description></Class>"
        "<Image name=\"keep.bmp\"><![CDATA[0102]]></Image></Export>";
    auto parsed = xmltest::ParseOrFail(document);
    ASSERT_TRUE(parsed);
    TXmlProjectImport choice;
    // The choice is in lower case while the document writes %Library.TLProject, so both the match
    // and the refusal must ignore case. The status line quotes the document's spelling.
    choice.Classes = {"%library.tlproject"};
    choice.Pictures = {"keep.bmp"};
    choice.OnStatusLine = [this](const QString &line) { lines.append(line); };
    EXPECT_FALSE(ImportXmlProject(*Second, *parsed, choice, notes));
    EXPECT_TRUE(lines.contains("Can't save system classes! ('%Library.TLProject')")) << lines.join('\n').toStdString();
    // This picture is neither chosen nor given an Image element, so its project item alone has to
    // cause the line.
    EXPECT_TRUE(lines.join('\n').contains("..\\up.bmp")) << lines.join('\n').toStdString();
    EXPECT_EQ(ClassPaths(*Second, "%Library.TLProject"), before);
    // A false result does not mean that nothing was written: the project itself is saved, without
    // the refused items.
    TTolvanProject copy(Second.get(), "XmlP", true);
    ASSERT_TRUE(copy.Open());
    // keep.bmp and other.bmp remain; the item with the parent-directory path is left out.
    EXPECT_EQ(copy.Images.Count(), 2);
    EXPECT_EQ(copy.FindImage("keep.bmp")->Data(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(copy.FindImage("other.bmp")->Data(), PictureBytes(90, 7));
}

// An imported form class is what its element holds: the design methods of the server's older copy
// beyond the imported ones do not creep into it while its design text is read.
TEST_F(XmlProjectServer, AnImportedFormTakesNoDesignMethodOfTheServersCopy)
{
    TCacheClass old;
    old.SetName("XmlP.OldForm");
    old.Super = "%RegisteredObject";
    // The old copy spreads its design text over three numbered methods, while the imported class
    // holds all of it in one. If the numbered ones were picked up, the text would gain the line "
    // Left = 1" and a second "end".
    old.AddMethod("DesignDefinition")->Code = {"#if 0", " ;object OldForm: TDesignForm", "#endif", " q"};
    old.AddMethod("DesignDefinition1")->Code = {"#if 0", " ;  Left = 1", "#endif", " q"};
    old.AddMethod("DesignDefinition2")->Code = {"#if 0", " ;end", "#endif", " q"};
    ASSERT_TRUE(TClassStore(*Second).Save(old));

    TCacheClass imported;
    imported.SetName("XmlP.OldForm");
    imported.Super = "%RegisteredObject";
    imported.AddMethod("DesignDefinition")->Code = {"#if 0", " ;object NewForm: TDesignForm", " ;end", "#endif", " q"};
    QByteArray text = xmltest::WriteClassDocument(imported);
    // The index must be above 0: -1 would mean that no class was written, and 0 that no root tag
    // comes before it for the Project element to go inside.
    ASSERT_GT(text.indexOf("<Class"), 0);
    text.insert(text.indexOf("<Class"), "<Project name=\"XmlP\"><Items><ProjectItem name=\"XmlP.OldForm\" type=\"CLS\"/>"
                                        "</Items></Project>");
    auto document = xmltest::ParseOrFail(text);
    ASSERT_TRUE(document);
    std::unique_ptr<TCacheClass> taken;
    TXmlProjectImport choice;
    choice.Classes = {"XmlP.OldForm"};
    choice.OnStatusLine = [this](const QString &line) { lines.append(line); };
    // The callback receives ownership of the class; moving it into taken keeps it alive after the
    // import, so the test can look at it. The empty string it returns goes with an import that
    // reports success.
    choice.OnClassImported = [&taken](TTolvanProject &, std::unique_ptr<TCacheClass> cls, int) {
        taken = std::move(cls);
        return QString();
    };
    EXPECT_TRUE(ImportXmlProject(*Second, *document, choice, notes)) << lines.join('\n').toStdString();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Methods.Count(), 1);
    EXPECT_EQ(taken->GetMethod("DesignDefinition1"), nullptr);
    // The design text is what stands between #if 0 and #endif, with the leading space and
    // semicolon removed and each line ended by CR LF. Two code lines therefore give exactly these
    // two lines.
    EXPECT_EQ(taken->DesignStream, QByteArray("object NewForm: TDesignForm\r\nend\r\n"));
}
