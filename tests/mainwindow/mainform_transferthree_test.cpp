// A project holding every kind of item travels from USER through the window's Export > Project
// and Import > Project: as XML into a second namespace and as kpf into a third, one server
// serving all three. Opened there with File > Open Project, each project shows the original's
// tree, and what the file carries compares equal with the source: the stored project with its
// picture bytes and string tables, the classes (for kpf as class text, the form's code made
// again from its design) and, for XML, the routine texts, the global's values and the CSP
// page's bytes.
#include "mainform_projectfixture.h"
#include "mainform_transferfixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "projects/xml_fixture.h"
#include "support/picturebuilder.h"
#include "support/routinesource.h"

#include "platform/gui/commandids.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

// Classes of the shared corpus that between them hold every kind of class member.
struct CorpusClass
{
    const char *file;
    const char *name;
};
const CorpusClass kCorpusClasses[] = {
    {"xml-002.xml", "Sample.Customer"},      // projections
    {"xml-004.xml", "Fileserver.Download"},  // indices
    {"xml-008.xml", "Utils.CustomQuery"},    // queries, parameters
    {"xml-011.xml", "Utils.StreamTrigger"},  // triggers
    {"xml-012.xml", "CacheGitHubCI.Update"}, // foreign keys
    {"xml-027.xml", "fishnet.Broker"},       // XData
};
const char *const kMemberKinds[] = {"Property", "Method",     "Parameter", "Index",  "Query",
                                    "Storage",  "ForeignKey", "Trigger",   "XData", "Projection"};

// Puts the corpus class on the server as the studio saves a class; false when it cannot.
bool PutCorpusClass(TMConnect &connection, const CorpusClass &c)
{
    auto document = xmltest::ParseOrFail(xmltest::ReadFileBytes(xmltest::CorpusFolder(QStringLiteral("xml")) + '/'
                                                               + QString::fromLatin1(c.file)));
    if (!document)
        return false;
    for (const TXmlNode *element : document->Root()->ChildElements(QStringLiteral("Class"))) {
        if (element->Attribute(QStringLiteral("name")) != QLatin1String(c.name))
            continue;
        TCacheClass cls;
        QStringList notes;
        if (!ImportClassFromXML(*element, cls, notes))
            return false;
        return TClassStore(connection).Save(cls);
    }
    return false;
}

// The class as the server stores it, as an XML document without its time stamps or, for what a
// kpf file carries, as the class text the kpf export writes, read back as its import reads it
// (the reader trims lines and names types in full); a class the server does not have is empty.
std::string StoredDefinition(TMConnect &connection, const QByteArray &name, bool asKpfText = false)
{
    const std::unique_ptr<TCacheClass> cls = StoredClass(connection, name);
    if (!cls)
        return {};
    if (asKpfText) {
        TFixedCDLVersions versions(TServerVersion{connection.GetServerVersion(), 0}, connection.GetServerVersion());
        TCDLLines lines;
        TCDLWriter(versions).SaveToCDL(*cls, lines);
        TCDLParser parser(QByteArrayList(lines.begin(), lines.end()).join("\r\n") + "\r\n",
                          connection.GetServerVersion());
        parser.Parse();
        if (parser.Classes().size() != 1)
            return "unreadable class text";
        lines.clear();
        TCDLWriter(versions).SaveToCDL(*parser.Classes().front(), lines);
        return QByteArrayList(lines.begin(), lines.end()).join('\n').toStdString();
    }
    QByteArray text = xmltest::WriteClassDocument(*cls);
    static const QRegularExpression stamps(QStringLiteral("<Time(Changed|Created)>[^<]*</Time\\1>\n?"));
    return QString::fromUtf8(text).remove(stamps).toStdString();
}

QByteArray Digest(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(); }

// The stored project as lines: its settings, its items in order, picture names with a digest of
// their bytes, string tables with their strings.
std::string StoredProject(TMConnect &connection, const QByteArray &name)
{
    TTolvanProject p(&connection, name, true);
    if (!p.Open())
        return "not stored";
    QStringList out;
    const auto line = [&out](const char *what, const QByteArray &value) {
        out << QString::fromLatin1(what) + ' ' + QString::fromLatin1(value);
    };
    line("Description", p.Description);
    line("MainForm", p.MainForm);
    line("MainLocale", p.MainLocale);
    line("MainIcon", p.MainIcon);
    line("AppTitle", p.AppTitle);
    line("AUTO", p.AUTO.join(','));
    for (int i = 0; i < p.Classes.Count(); ++i)
        line("Class", p.Classes.Items(i)->Name + " in " + p.Classes.Items(i)->Folder);
    for (const auto &[what, items] : {std::pair{"Routine", &p.Routines}, std::pair{"Include", &p.Includes}})
        for (int i = 0; i < items->Count(); ++i)
            line(what, items->Items(i)->Name);
    for (int i = 0; i < p.Globals.Count(); ++i)
        line("Global", p.Globals.Items(i)->Name);
    for (int i = 0; i < p.CSP.Count(); ++i)
        line("CSP", p.CSP.Items(i)->Name);
    for (const auto &[what, items] : {std::pair{"Image", &p.Images}, std::pair{"Icon", &p.Icons}})
        for (int i = 0; i < items->Count(); ++i)
            line(what, items->Items(i)->Name + ' ' + QByteArray::number(items->Items(i)->Data().size()) + ' '
                     + Digest(items->Items(i)->Data()));
    for (int i = 0; i < p.StringTables.Count(); ++i)
        line("Strings", p.StringTables.Items(i)->Locale + ": " + p.StringTables.Items(i)->Strings.join('|'));
    return out.join('\n').toStdString();
}

// Every node of the global below its name with its value as character codes, walked on the
// server.
QByteArray GlobalNodes(TMConnect &connection, const QByteArray &global)
{
    connection.Execute("s TrOut=\"\",TrRef=\"" + global + "\" f  s TrRef=$q(@TrRef) q:TrRef=\"\"  s TrOut=TrOut_TrRef_\"=\" "
                       "f TrI=1:1:$l(@TrRef) s TrOut=TrOut_$a(@TrRef,TrI)_\",\"");
    return connection.GetValue("TrOut");
}

class MainFormTransferThreeTest : public MainFormTest
{
protected:
    // A window logged on to the namespace, its classes listed, answering the project list with
    // the project "Three", the export wizard with exportTo and the import wizard with importFrom.
    std::unique_ptr<TMainForm> Window(TMConnect &connection)
    {
        auto form = std::make_unique<TMainForm>(connection, vr);
        form->show();
        form->ReadServerMajorVersion();
        form->TimerFirstRunTimer();
        user = std::make_unique<testsupport::TModalScript>(testsupport::TModalScript::TEvery{}, [this](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (auto *pick = qobject_cast<TFrmCacheProjectList *>(modal))
                dialog->done(PickProject(*pick, QStringLiteral("Three")) ? QDialog::Accepted : QDialog::Rejected);
            else if (auto *wizard = qobject_cast<TProjectExportForm *>(modal)) {
                exportEnd = RunExportWizard(*wizard, exportTo);
                dialog->done(QDialog::Accepted);
            } else if (dialog)
                dialog->done(DriveImport(importFrom, false, status)(dialog));
        });
        return form;
    }

    // Opens "Three" through File > Open Project; the project tree as lines.
    std::string OpenedTree(TMainForm &form)
    {
        RunCommand(form, CommandId::miProjectOpen);
        EXPECT_NE(form.Projects().GetProject(), nullptr);
        ShowPage(form, "tsProject");
        return Dump(form.findChild<QTreeWidget *>(QStringLiteral("treeProject")));
    }

    QString exportTo, importFrom, exportEnd;
    QStringList status;
    // Plays the user in the project list and the two wizards.
    std::unique_ptr<testsupport::TModalScript> user;
};

TEST_F(MainFormTransferThreeTest, AProjectOfEveryItemKindArrivesAsXmlAndAsKpfInTwoMoreNamespaces)
{
    // The server's text is 8-bit: the corpus classes the default code page holds.
    testsupport::ScopedEnv codePage("KESTRIN_CODEPAGE", "windows-1251");
    testsupport::DevServer server;
    KESTRIN_START_DEVSERVER(server, {}, {"--namespace", "SECOND", "--namespace", "THIRD"});
    TMConnect source;
    PointAt(source, server.port(), "USER");
    source.SetActive(true);
    ASSERT_TRUE(source.Active());

    // In USER: the corpus classes, routines of each kind and an include, a global with binary
    // values and a CSP page.
    QSet<QString> kinds;
    for (const CorpusClass &c : kCorpusClasses) {
        ASSERT_TRUE(PutCorpusClass(source, c)) << c.name;
        for (const char *kind : kMemberKinds)
            if (StoredDefinition(source, c.name).find("<" + std::string(kind) + " ") != std::string::npos)
                kinds.insert(QString::fromLatin1(kind));
    }
    ASSERT_EQ(kinds.size(), int(std::size(kMemberKinds))) << QStringList(kinds.values()).join(' ').toStdString();
    auto from = Window(source);
    testsupport::PutMacroRoutine(source, "TrMac", {"TrMac ; a macro routine", "#include TrInc", " q $$$TrOne"});
    const QList<std::pair<QByteArray, QList<QByteArray>>> routines = {
        {"TrMac.MAC", {"TrMac ; a macro routine", "#include TrInc", " q $$$TrOne"}},
        {"TrInt.INT", {"TrInt ; an intermediate routine", " s x=\"\xe9\" q x"}},
        {"TrBas.BAS", {"' a Basic routine", "Sub Main", "  PrintLn \"three\"", "End Sub"}},
        {"TrInc.INC", {"#define TrOne 1"}},
    };
    for (const auto &[name, lines] : routines)
        if (!name.endsWith(".MAC"))
            from->Routines().Store().WriteRoutine(name, lines);
    source.Execute("k ^TrGlobal s ^TrGlobal(1)=$c(0,1,13,10,255),^TrGlobal(\"a\",2)=\"text\",^TrGlobal(\"a\",3)=\"\"");
    const QByteArray globalNodes = GlobalNodes(source, "^TrGlobal");
    ASSERT_TRUE(globalNodes.contains("^TrGlobal(1)=0,1,13,10,255,")) << globalNodes.constData();
    const QByteArray page = "<html>\r\n<body>three \xe9</body>\r\n</html>\r\n";
    WriteCSPPage(server, QStringLiteral("three.csp"), page);
    const QString pagePath = server.dataDir() + QStringLiteral("/files/csp/user/three.csp");

    // The project: a form class with the pictures, a plain class in a folder, the corpus classes,
    // the routines, the include, the global, the page, two pictures and an icon, two string
    // tables, the main form and a form created at start.
    {
        TTolvanProject p(&source, "Three", true);
        p.Description = "Every kind of item";
        p.AppTitle = "Three namespaces";
        p.AddClass("Demo.PersonForm");
        p.AddClass("Demo.Address")->Folder = "Model\\Parts";
        for (const CorpusClass &c : kCorpusClasses)
            p.AddClass(c.name)->Folder = "Corpus";
        for (const auto &[name, lines] : routines)
            if (name.endsWith(".INC"))
                p.AddInclude(name);
            else
                p.AddRoutine(name);
        p.AddGlobal("^TrGlobal");
        p.AddCSP("/csp/user/three.csp");
        p.AddImage("one.bmp")->SetData(testpictures::Write(testpictures::Filled(12, 9, Qt::green), "bmp"));
        p.AddImage("two.bmp")->SetData(testpictures::Write(testpictures::Filled(5, 4, Qt::red), "bmp"));
        p.AddIcon("app.ico")->SetData(testpictures::Write(testpictures::Filled(16, 16, Qt::yellow), "ico"));
        p.MainIcon = "app.ico";
        for (const auto &[locale, strings] :
             {std::pair<QByteArray, QList<QByteArray>>{"en", {"hello=Hello", "bye=Good bye"}},
              std::pair<QByteArray, QList<QByteArray>>{"ru", {"hello=\xcf\xf0\xe8\xe2\xe5\xf2"}}}) {
            TStringTableItem *table = p.StringTables.Add();
            table->Locale = locale;
            table->Strings = strings;
        }
        p.MainLocale = "ru";
        p.MainForm = "Demo.PersonForm";
        p.AUTO = {"Demo.PersonForm=frmMain"};
        p.Modified = true;
        p.Save();
    }
    const std::string project = StoredProject(source, "Three");
    ASSERT_EQ(QString::fromStdString(project).count(QRegularExpression(QStringLiteral("^(Image|Icon) \\S+ \\d+ "),
                                                                        QRegularExpression::MultilineOption)), 3)
        << project;

    // Export > Project of the opened project, once per format. XML documents carry the items'
    // contents but not the project's description; kpf files carry the stored project whole and
    // the classes as class text, a form class's code made again from its design.
    struct Arrival
    {
        const char *nameSpace;
        const char *file;
        bool xml;
    };
    const Arrival arrivals[] = {{"SECOND", "three.xml", true}, {"THIRD", "three.kpf", false}};
    QTemporaryDir dir;
    const std::string tree = OpenedTree(*from);
    ASSERT_NE(tree.find("Model"), std::string::npos) << tree;
    for (const Arrival &a : arrivals) {
        exportTo = dir.filePath(QString::fromLatin1(a.file));
        exportEnd.clear();
        ShowPage(*from, "tsProject");
        RunCommand(*from, CommandId::miProjectExport);
        ASSERT_EQ(exportEnd, "Project was exported successfully!") << a.file << messages.join('\n').toStdString();
    }
    // The page leaves the file root, so that only the import can bring it back.
    ASSERT_TRUE(QFile::remove(pagePath));

    for (const Arrival &a : arrivals) {
        SCOPED_TRACE(a.file);
        TMConnect target;
        PointAt(target, server.port(), a.nameSpace);
        target.SetActive(true);
        ASSERT_TRUE(target.Active());
        auto to = Window(target);
        importFrom = dir.filePath(QString::fromLatin1(a.file));
        status.clear();
        RunCommand(*to, CommandId::miProjectImport);
        ASSERT_FALSE(status.isEmpty());
        EXPECT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        EXPECT_EQ(OpenedTree(*to), tree);
        std::string expected = project;
        if (a.xml)
            expected.replace(0, expected.find('\n'), "Description ");
        EXPECT_EQ(StoredProject(target, "Three"), expected);
        EXPECT_EQ(StoredDefinition(target, "Demo.Address", !a.xml), StoredDefinition(source, "Demo.Address", !a.xml));
        for (const CorpusClass &c : kCorpusClasses)
            EXPECT_EQ(StoredDefinition(target, c.name, !a.xml), StoredDefinition(source, c.name, !a.xml)) << c.name;
        const std::unique_ptr<TCacheClass> form = StoredClass(target, "Demo.PersonForm");
        ASSERT_NE(form, nullptr);
        if (!a.xml) {
            const std::unique_ptr<TCacheClass> design = StoredClass(source, "Demo.PersonForm");
            ASSERT_NE(form->GetMethod("DesignDefinition"), nullptr);
            EXPECT_EQ(form->GetMethod("DesignDefinition")->Code, design->GetMethod("DesignDefinition")->Code);
            ASSERT_NE(form->GetMethod("Initialization"), nullptr);
            EXPECT_TRUE(form->GetMethod("Initialization")->Code.join('\n').contains("Button1"));
            continue;
        }
        EXPECT_EQ(StoredDefinition(target, "Demo.PersonForm"), StoredDefinition(source, "Demo.PersonForm"));
        for (const auto &[name, lines] : routines) {
            QList<QByteArray> arrived;
            EXPECT_TRUE(to->Routines().Store().LoadRoutineText(name, arrived)) << name.constData();
            EXPECT_EQ(arrived, lines) << name.constData();
        }
        EXPECT_EQ(GlobalNodes(target, "^TrGlobal"), globalNodes);
        EXPECT_EQ(xmltest::ReadFileBytes(pagePath).toStdString(), page.toStdString());
    }
    source.SetActive(false);
}

} // namespace
