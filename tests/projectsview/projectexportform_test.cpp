// The project export wizard offscreen against the development server: the pages a project's
// items lead through, the XML and kpf files it writes, the pre/post-action memo, and an existing
// target that every failed or refused export leaves byte for byte as it was.

#include "projects/project_fixture.h"
#include "projectsview/wizardcontrols.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/vregistry.h"
#include "platform/gui/messageboxes.h"
#include "projects/kpffile.h"
#include "projects/view/projectexportform.h"
#include "projects/xmlproject.h"
#include "support/routinesource.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace projecttest;

namespace {

// Drives the export form with mouse clicks and compares what it shows and writes with fixed
// expectations. The fixture seeds two routines, a global and the stored project WzExp, and answers
// message boxes from a queue. A test gets a form from Wizard(), lets ToSummary() lead it to the
// summary page, and the next click on Next performs the export. ReadAll() fetches the written
// bytes; it gives an empty array for a file that can't be opened, just as for an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportWizard : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // seeding below would run on in a skipped test.
        if (IsSkipped())
            return;
        SetMessageBoxResponder([this](QMessageBox &box) {
            Boxes << box.text();
            // The queue is read before the buttons are looked at, so a box that offers only OK
            // uses up an answer too. Once the queue is empty, the answer is Yes.
            const bool yes = Answers.isEmpty() ? true : Answers.takeFirst();
            return int(box.standardButtons() & QMessageBox::Yes ? (yes ? QMessageBox::Yes : QMessageBox::No)
                                                                 : QMessageBox::Ok);
        });
        testsupport::PutMacroRoutine(Conn(), "WzCalc", {"WzCalc ; calc", " q 1"});
        // Each function returns its argument behind a prefix, so the text in the memo proves which
        // project name reached the server.
        testsupport::PutMacroRoutine(Conn(), "WzPP", {"WzPP ; actions", "PreExport(n) q \"pre:\"_n",
                                                       "PostExport(n) q \"post:\"_n"});
        // The kill clears nodes that an earlier run may have left under the global.
        Conn().Execute("k ^WzData s ^WzData(1)=\"one\"");
        TTolvanProject::DeleteProject(Conn(), "WzExp", true);
        Project = NewProject("WzExp");
        Project->AddClass("Demo.Person");
        Project->AddRoutine("WzCalc.MAC");
        Project->AddGlobal("^WzData");
        Project->AddImage("logo.bmp")->SetData("BM-logo");
        Project->AddIcon("main.ico")->SetData("ICO-main");
        Project->Modified = true;
        // The stored copy matters as well as the object: a later test opens WzExp from the server,
        // and a kpf export under a name that is not stored is expected to fail.
        Project->Save();
        Person.SetName("Demo.Person");
        ASSERT_TRUE(TClassStore(Conn()).Load(Person, false));
    }
    // The responder captures this fixture, which is destroyed after its test, so it must not stay
    // installed.
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    // The form gets references to the connection and Settings, and callbacks that capture the
    // fixture, so it must not outlive the test.
    std::unique_ptr<TProjectExportForm> Wizard(const TTolvanProject &project)
    {
        auto w = std::make_unique<TProjectExportForm>(Conn(), Settings);
        // Hands out the address of the fixture's own Person, not a copy. For another name the
        // answer is null, so Demo.Person is the one class whose definition the form can get here.
        w->FindClass = [this](const QByteArray &name) { return name == "Demo.Person" ? &Person : nullptr; };
        w->RoutineExists = [this](const QByteArray &name) {
            // The extension is cut off before the lookup: WzCalc.MAC asks for $d(^rMAC("WzCalc")).
            // $d gives 0 only when the node has neither a value nor descendants.
            return Conn().GetValue("$d(^rMAC(\"" + name.left(name.indexOf('.')) + "\"))") != "0";
        };
        w->SetProject(project);
        w->show();
        return w;
    }
    static void Next(TProjectExportForm &w) { QTest::mouseClick(w.NextButton(), Qt::LeftButton); }
    static QString PageName(const TProjectExportForm &w)
    {
        return w.findChild<QStackedWidget *>(QStringLiteral("Notebook"))->currentWidget()->objectName();
    }
    // Next up to the file page, the name typed, then Next up to the summary.
    static void ToSummary(TProjectExportForm &w, const QString &fileName)
    {
        Next(w);
        w.FileNameEdit()->setText(fileName);
        // The loop also ends when Next is disabled or a click leaves the step unchanged, as it
        // does when the form refuses a page; otherwise it would never finish. The caller must
        // therefore check which step was reached.
        while (w.Step() != StepSummary && w.NextButton()->isEnabled()) {
            const int before = w.Step();
            Next(w);
            if (w.Step() == before)
                break;
        }
    }
    // Reads a memo or a label through one call. The name must belong to one of the two, because
    // the result of the label lookup is used unchecked.
    static QString Text(const TProjectExportForm &w, const char *name)
    {
        if (auto *memo = w.findChild<QPlainTextEdit *>(QString::fromLatin1(name)))
            return memo->toPlainText();
        return w.findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    TVRegistry Settings;
    TCacheClass Person;
    std::unique_ptr<TTolvanProject> Project;
    QTemporaryDir Dir;
    QStringList Boxes;
    // Answers for coming boxes, first one first. Tests assign a whole new list, which also drops
    // leftovers.
    QList<bool> Answers;
};

// The file page's first name lies in the export folder, or in the home folder when none is set.
TEST_F(ExportWizard, TheDefaultFileNameLiesInTheExportFolderOrTheHomeFolder)
{
    const struct
    {
        QString setting, expected;
    } cases[] = {
        {QString(), QDir::home().filePath(QStringLiteral("WzExp.xml"))},
        {Dir.path(), Dir.filePath(QStringLiteral("WzExp.xml"))},
        {Dir.path() + QLatin1Char('/'), Dir.filePath(QStringLiteral("WzExp.xml"))},
    };
    for (const auto &c : cases) {
        // The setting is written before the form is created, so each case starts with its own
        // folder in place.
        Settings.WriteValue(QStringLiteral("EXIMPath"), c.setting);
        auto w = Wizard(*Project);
        Next(*w);
        // Both sides are normalised, so a folder set with a trailing slash may yield a doubled
        // separator and still match.
        EXPECT_EQ(QDir::cleanPath(w->FileNameEdit()->text()), QDir::cleanPath(c.expected)) << c.setting.toStdString();
    }
}

TEST_F(ExportWizard, WritesXmlWithTheSummaryOfTheChosenItems)
{
    auto w = Wizard(*Project);
    EXPECT_EQ(w->windowTitle(), "Project Export Wizard");
    ExpectWizardControlsNamed(*w);
    EXPECT_FALSE(w->BackButton()->isEnabled());
    Next(*w);
    // Page names don't follow the order of showing: the second page a user sees is Page4.
    EXPECT_EQ(PageName(*w), "Page4");
    EXPECT_TRUE(w->FileNameEdit()->text().endsWith("WzExp.xml")) << w->FileNameEdit()->text().toStdString();
    const QString path = Dir.filePath("wz.xml");
    ToSummary(*w, path);
    // ToSummary() can stop early, and the Next below would then act on some other page, so the
    // test ends here in that case.
    ASSERT_EQ(w->Step(), StepSummary);
    EXPECT_EQ(Text(*w, "memoSummary"), "Project name: WzExp\n\nClasses for export:\n\tDemo.Person\n\n"
                                       "Routines for export:\n\tWzCalc.MAC\n\nGlobals for export:\n\t^WzData\n\n"
                                       "Images for export:\n\tlogo.bmp\n\tmain.ico\n");
    // The export runs inside this click: the status and the file are checked right after it, with
    // no waiting.
    Next(*w);
    EXPECT_EQ(w->Step(), StepProgress);
    EXPECT_EQ(Text(*w, "lblStatus"), "Project was exported successfully!");
    EXPECT_EQ(w->CancelButton()->text(), "Exit");
    EXPECT_EQ(w->CancelButton()->accessibleName(), "Exit") << "the accessible name follows the caption";
    EXPECT_EQ(Text(*w, "moPrePostResults"), "Pre-post routine is not specified.");
    // The file is read back with the program's own reader, so the check is on its contents and not
    // on the layout of the XML. The image and the icon both count as pictures, hence two.
    auto document = ReadXmlProjectDocument(ReadAll(path));
    QStringList messages;
    const TXmlProjectContents contents = ReadXmlProjectContents(*document, messages);
    EXPECT_EQ(contents.ProjectName, "WzExp");
    EXPECT_EQ(contents.Classes, QList<QByteArray>{"Demo.Person"});
    EXPECT_EQ(contents.Routines, QList<QByteArray>{"WzCalc.MAC"});
    EXPECT_EQ(contents.Globals, QList<QByteArray>{"^WzData"});
    EXPECT_EQ(contents.Pictures.size(), 2);
}

TEST_F(ExportWizard, WritesKpfWhenTheNameSaysSo)
{
    auto w = Wizard(*Project);
    // The upper-case extension shows that the format is chosen without regard to case.
    const QString path = Dir.filePath("wz.KPF");
    ToSummary(*w, path);
    // What a kpf leaves out is not listed for export but named as left out.
    EXPECT_EQ(Text(*w, "memoSummary"), "Project name: WzExp\n\nClasses for export:\n\tDemo.Person\n\n"
                                       "Images for export:\n\tlogo.bmp\n\tmain.ico\n\n"
                                       "Not exported (a kpf file carries no routines, include files, globals or CSP "
                                       "pages; export to an XML file to take them):\n\tWzCalc.MAC\n\t^WzData\n");
    Next(*w);
    EXPECT_EQ(Text(*w, "lblStatus"), "Project was exported successfully!");
    EXPECT_EQ(Text(*w, "moPrePostResults"), "");
    const QList<TFileItem> items = ReadKpfFile(ReadAll(path));
    QList<QByteArray> names;
    for (const TFileItem &item : items)
        names << item.Name;
    // The project itself is the first item, followed by its class and pictures. WzCalc.MAC and
    // ^WzData are absent, as the summary announced.
    EXPECT_EQ(names, (QList<QByteArray>{"WzExp", "Demo.Person", "logo.bmp", "main.ico"}));
}

TEST_F(ExportWizard, DeselectAllPicturesExportsNone)
{
    auto w = Wizard(*Project);
    const QString path = Dir.filePath("nopics.xml");
    Next(*w);
    w->FileNameEdit()->setText(path);
    while (w->Step() != StepPictures)
        Next(*w);
    // The button is looked up from the parent of the pictures list, so the press acts on that
    // page's own button.
    QTest::mouseClick(w->SelectionList(StepPictures)->parentWidget()->findChild<QPushButton *>("DeselectAll"),
                      Qt::LeftButton);
    Next(*w);
    EXPECT_FALSE(Text(*w, "memoSummary").contains("Images for export:"));
    Next(*w);
    QStringList messages;
    EXPECT_TRUE(ReadXmlProjectContents(*ReadXmlProjectDocument(ReadAll(path)), messages).Pictures.isEmpty());
}

TEST_F(ExportWizard, EmptySelectionPagesArePassedOver)
{
    TTolvanProject bare(&Conn(), "WzBare", true);
    bare.AddClass("Demo.Person");
    bare.AddImage("a.bmp");
    auto w = Wizard(bare);
    Next(*w);
    w->FileNameEdit()->setText(Dir.filePath("bare.xml"));
    Next(*w);
    // With neither routines nor globals in the project, Next goes from classes straight to
    // pictures, and Back below skips the same pages.
    EXPECT_EQ(w->Step(), StepClasses);
    Next(*w);
    EXPECT_EQ(w->Step(), StepPictures);
    QTest::mouseClick(w->BackButton(), Qt::LeftButton);
    EXPECT_EQ(w->Step(), StepClasses);

    TTolvanProject empty(&Conn(), "WzEmpty", true);
    auto e = Wizard(empty);
    Next(*e);
    e->FileNameEdit()->setText(Dir.filePath("empty.xml"));
    Next(*e);
    // With nothing to select, the file page leads directly to the summary, which holds just the
    // name line.
    EXPECT_EQ(e->Step(), StepSummary);
    EXPECT_EQ(Text(*e, "memoSummary"), "Project name: WzEmpty\n");
}

TEST_F(ExportWizard, FileStepRefusesOtherExtensions)
{
    auto w = Wizard(*Project);
    Next(*w);
    w->FileNameEdit()->setText(Dir.filePath("wz.txt"));
    Next(*w);
    EXPECT_EQ(w->Step(), StepFile);
    ASSERT_FALSE(Boxes.isEmpty());
    EXPECT_TRUE(Boxes.last().contains(".xml") && Boxes.last().contains(".kpf")) << Boxes.last().toStdString();
    // The refusal must come before anything is created at the path.
    EXPECT_FALSE(QFile::exists(Dir.filePath("wz.txt")));
}

TEST_F(ExportWizard, PrePostMemoQuotesTheProjectName)
{
    TTolvanProject demo(&Conn(), "De\"mo", true);
    demo.AddRoutine("WzPP.MAC");
    demo.PrePostRoutine = "WzPP.MAC";
    auto w = Wizard(demo);
    ToSummary(*w, Dir.filePath("demo.xml"));
    Next(*w);
    // A quote inside an M string literal is written twice, so De"mo is sent as "De""mo". The
    // server undoes the doubling, and the returned text has the single quote again.
    EXPECT_EQ(Text(*w, "moPrePostResults"), "Runing pre-export method...\nw $$PreExport^WzPP(\"De\"\"mo\")\n"
                                            "pre:De\"mo\n\nRuning post-export method...\n"
                                            "w $$PostExport^WzPP(\"De\"\"mo\")\npost:De\"mo");
}

TEST_F(ExportWizard, ARoutineNameOutsideTheGrammarIsNeverCalled)
{
    TTolvanProject bad(&Conn(), "WzBad", true);
    // Put into a call as it stands, this name would be read as an expression with a further
    // function call in it, not as a routine name.
    bad.AddRoutine("PP(1)+$$X^Y");
    bad.PrePostRoutine = "PP(1)+$$X^Y";
    QByteArrayList asked;
    auto w = Wizard(bad);
    // Replaces the callback set by Wizard(). It says yes to any name, so a missing routine can't
    // be the reason for the refusal, and it records whether the form asked at all.
    w->RoutineExists = [&](const QByteArray &name) {
        asked << name;
        return true;
    };
    ToSummary(*w, Dir.filePath("bad.xml"));
    Next(*w);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(Text(*w, "moPrePostResults").contains("not a valid routine name")) << Text(*w, "moPrePostResults").toStdString();
    EXPECT_FALSE(Text(*w, "moPrePostResults").contains("w $$"));
}

TEST_F(ExportWizard, AFailedOrRefusedExportLeavesTheTargetAsItWas)
{
    const QByteArray old = "old contents\r\n";
    struct Case
    {
        const char *what;
        const char *file;
        std::function<void(TTolvanProject &)> change;
        QList<bool> answers;
    };
    testsupport::PutMacroRoutine(Conn(), "WzBroken", {"WzBroken ; broken", " s x=(("});
    // The first answer agrees to replace the existing file. The first case has a second one, No,
    // for the question about its pre/post routine, which does not compile.
    const std::vector<Case> cases = {
        {"No to the pre/post question", "keep1.xml",
         [](TTolvanProject &p) {
             p.AddRoutine("WzBroken.MAC");
             p.PrePostRoutine = "WzBroken.MAC";
         },
         {true, false}},
        {"a routine the writer refuses", "keep2.xml", [](TTolvanProject &p) { p.AddRoutine("WzOdd.XYZ"); }, {true}},
        {"a project the server does not hold", "keep3.kpf", [](TTolvanProject &p) { p.Name = "WzNotStored"; }, {true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Dir.filePath(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        // Each case alters its own freshly opened object, so no change reaches Project or the next
        // case. The third renames it after opening: the items are there, but the server has no
        // project of that name.
        TTolvanProject p(&Conn(), "WzExp", true);
        ASSERT_TRUE(p.Open());
        c.change(p);
        auto w = Wizard(p);
        Answers = c.answers;
        ToSummary(*w, path);
        Next(*w);
        // A failed export still ends on the progress page; what tells it apart from a success is
        // the status text and the untouched file.
        EXPECT_EQ(w->Step(), StepProgress);
        EXPECT_NE(Text(*w, "lblStatus"), "Project was exported successfully!");
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(w->CancelButton()->text(), "Exit");
    }
}

TEST_F(ExportWizard, AReadOnlyTargetIsReplacedOnlyAfterYes)
{
    const QString path = Dir.filePath("ro.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(path, readOnly);
    // The permissions are read back instead of reusing readOnly, because Qt may report more flags
    // than were set, such as those of the current user.
    const auto before = QFile::permissions(path);
    auto w = Wizard(*Project);
    Answers = {true, false}; // replace it: yes; overwrite the read-only file: no
    ToSummary(*w, path);
    Next(*w);
    // After No to the read-only question the form is back on the file page, with contents and
    // permissions unchanged.
    EXPECT_EQ(w->Step(), StepFile);
    ASSERT_GE(Boxes.size(), 2);
    EXPECT_EQ(Boxes.last(), QString("File '%1' marked as\r\nread-only. Overwrite it anyway?").arg(path));
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(QFile::permissions(path), before);

    Answers = {true, true};
    // This call starts on the file page, so its first Next already submits the name that is still
    // in the box.
    ToSummary(*w, path);
    Next(*w);
    EXPECT_EQ(Text(*w, "lblStatus"), "Project was exported successfully!");
    // Write permission is added for the owner and the other flags stay. Qt reports it under the
    // current user as well, hence both flags.
    EXPECT_EQ(QFile::permissions(path), before | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    EXPECT_NE(ReadAll(path), "old");
}

} // namespace
