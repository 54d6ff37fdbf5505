// The project import wizard offscreen against the development server: a project exported from
// the first namespace arrives in a second one; its pre/post-action routine runs only when the
// box is ticked; refused items fail the import with one line each while the others arrive;
// another file chosen after going back replaces every list.

#include "projects/project_fixture.h"
#include "projectsview/wizardcontrols.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/vregistry.h"
#include "platform/gui/messageboxes.h"
#include "projects/view/projectimportform.h"
#include "projects/xmlproject.h"
#include "support/routinesource.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace projecttest;

namespace {

// Takes a project through a file from one namespace to another and asks the receiving connection
// what arrived. ExportDocument() builds WzImp on the first connection and may splice extra XML
// into it; Wizard() opens the form on Second, ToSummary() leads it to the summary page, and the
// next click on Next runs the import, whose log Status() returns. The fixture first removes
// earlier traces from both namespaces and counts the form's import callbacks. The pre/post routine
// sets ^WzImpRan where it runs, so that global shows whether it was called.
class ImportWizard : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        // Another connection to the same server, but in the namespace SECOND, where the wizard
        // does its work.
        Second = Shared->Connect(Shared->Server.port(), "SECOND");
        ASSERT_TRUE(Second->Active());
        SetMessageBoxResponder([this](QMessageBox &box) {
            Boxes << box.text();
            // An answer is taken for a box with only OK too, and an empty queue means Yes.
            const bool yes = Answers.isEmpty() ? true : Answers.takeFirst();
            return int(box.standardButtons() & QMessageBox::Yes ? (yes ? QMessageBox::Yes : QMessageBox::No)
                                                                 : QMessageBox::Ok);
        });
        for (TMConnect *c : {&Conn(), Second.get()}) {
            TTolvanProject::DeleteProject(*c, "WzImp", true);
            // The object code goes as well as the source, because a test takes a missing ^rOBJ
            // entry as proof that the routine was not compiled.
            c->Execute("k ^WzImpRan,^WzImpData,^rMAC(\"WzImpPP\"),^rOBJ(\"WzImpPP\"),^rMAC(\"WzImpCalc\")");
        }
        testsupport::PutMacroRoutine(Conn(), "WzImpCalc", {"WzImpCalc ; calc", " q 1"});
        testsupport::PutMacroRoutine(Conn(), "WzImpPP", {"WzImpPP ; actions",
                                                          "PreImport(n) s ^WzImpRan(\"pre\")=n q \"pre:\"_n",
                                                          "PostImport(n) s ^WzImpRan(\"post\")=n q \"post:\"_n"});
        Conn().Execute("s ^WzImpData(1)=\"one\"");
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        // Second is still null when SetUp left early on a skip.
        if (Second && Second->Active())
            Second->SetActive(false);
    }

    // Writes the project WzImp of the first namespace as an XML document; items go at the end of
    // the project's item list, extra before the root's end.
    QString ExportDocument(const QString &file, const QByteArray &items = {}, const QByteArray &extra = {})
    {
        // The project is built in memory and not saved here; it is written straight from this
        // object.
        TTolvanProject p(&Conn(), "WzImp", true);
        p.AddClass("Demo.Person");
        p.AddRoutine("WzImpCalc.MAC");
        p.AddRoutine("WzImpPP.MAC");
        p.PrePostRoutine = "WzImpPP.MAC";
        p.AddGlobal("^WzImpData");
        p.AddImage("pic.bmp")->SetData("BM-pic");
        TCacheClass person;
        person.SetName("Demo.Person");
        EXPECT_TRUE(TClassStore(Conn()).Load(person, false));
        TXmlProjectExport options;
        // The options hold a pointer to the local object, which must live until the export below
        // is done.
        options.Classes = {&person};
        // The export goes to memory first, so that raw XML can be added before the file is
        // written.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TNotifier quiet;
        ExportXmlProject(buffer, Conn(), p, options, quiet);
        QByteArray bytes = buffer.data();
        // The last match is the root's own end tag, even if the same text occurs earlier in the
        // contents. Empty arguments leave the document as it was exported.
        bytes.insert(bytes.lastIndexOf("</Export>"), extra);
        bytes.insert(bytes.indexOf("</Items>"), items);
        const QString path = Dir.filePath(file);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    std::unique_ptr<TImportProjectForm> Wizard()
    {
        // The form works on Second, whereas ExportDocument() reads from Conn(); an item found in
        // Second afterwards was brought there by the import.
        auto w = std::make_unique<TImportProjectForm>(*Second, Settings);
        w->OnRoutineImported = [this] { ++RoutineEvents; };
        w->OnGlobalImported = [this] { ++GlobalEvents; };
        w->show();
        return w;
    }
    static void Next(TImportProjectForm &w) { QTest::mouseClick(w.NextButton(), Qt::LeftButton); }
    static void ToSummary(TImportProjectForm &w, const QString &path)
    {
        // Clicks only while the form is before the file page, so the helper may also be called
        // when that page is already open.
        while (w.Step() < StepFile)
            Next(w);
        w.FileNameEdit()->setText(path);
        while (w.Step() != StepSummary) {
            const int before = w.Step();
            Next(w);
            // A page that refuses to go on fails the test here instead of looping for ever. The
            // assertion returns only from this helper, not from the test that called it.
            ASSERT_NE(w.Step(), before);
        }
    }
    static QStringList Status(const TImportProjectForm &w)
    {
        QStringList lines;
        for (int i = 0; i < w.StatusList()->count(); ++i)
            lines << w.StatusList()->item(i)->text();
        return lines;
    }
    static QCheckBox *RunBox(const TImportProjectForm &w) { return w.findChild<QCheckBox *>("cbRunPrePost"); }

    std::unique_ptr<TMConnect> Second;
    TVRegistry Settings;
    QTemporaryDir Dir;
    QStringList Boxes;
    QList<bool> Answers;
    int RoutineEvents = 0;
    int GlobalEvents = 0;
};

TEST_F(ImportWizard, WithoutTheTickThePrePostRoutineArrivesButNeverRuns)
{
    const QString path = ExportDocument("wzimp.xml");
    auto w = Wizard();
    EXPECT_EQ(w->windowTitle(), "Project Import Wizard");
    ExpectWizardControlsNamed(*w);
    ToSummary(*w, path);
    const QString summary = w->findChild<QPlainTextEdit *>("memoSummary")->toPlainText();
    EXPECT_TRUE(summary.startsWith("Project name: WzImp\n\nClasses for import:\n\tDemo.Person\n")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Routines for import:\n\tWzImpCalc.MAC\n\tWzImpPP.MAC\n")) << summary.toStdString();
    // SetUp deleted WzImp from both namespaces, so there is nothing to replace on the first
    // import.
    EXPECT_FALSE(summary.contains("exists on the server"));
    // The box is shown because the project names a pre/post routine, and it starts without a tick:
    // running the routine takes a deliberate choice.
    ASSERT_TRUE(RunBox(*w)->isVisible());
    EXPECT_FALSE(RunBox(*w)->isChecked());
    EXPECT_TRUE(w->findChild<QPlainTextEdit *>("memoPrePost")->toPlainText().contains("PreImport(n)"));
    Next(*w);
    const QStringList lines = Status(*w);
    EXPECT_EQ(lines.last(), "Project was successfully imported!") << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("PreImport"));
    // Three results side by side: 1 for the source that arrived (the double negation turns any
    // non-zero $d into 1), 0 for no object code, 0 for no trace of a run.
    EXPECT_EQ(Second->GetValue("''$d(^rMAC(\"WzImpPP\"))_$d(^rOBJ(\"WzImpPP\"))_$d(^WzImpRan)"), "100");
    EXPECT_EQ(Second->GetValue("''$d(^rMAC(\"WzImpCalc\"))_$g(^WzImpData(1))"), "1one");
    // One event per item: WzImpCalc and WzImpPP make two routine events, ^WzImpData one global
    // event.
    EXPECT_EQ(RoutineEvents, 2);
    EXPECT_EQ(GlobalEvents, 1);
    EXPECT_EQ(w->CancelButton()->text(), "Exit");
    EXPECT_EQ(w->CancelButton()->accessibleName(), "Exit") << "the accessible name follows the caption";
    EXPECT_FALSE(w->BackButton()->isEnabled());

    // A second import of the same project says that the stored one will be replaced.
    auto again = Wizard();
    // The import above stored WzImp in the second namespace, so the same file now meets an
    // existing project.
    ToSummary(*again, path);
    EXPECT_TRUE(again->findChild<QPlainTextEdit *>("memoSummary")->toPlainText().contains(
        "A project named \"WzImp\" exists on the server; it will be replaced."));
}

TEST_F(ImportWizard, TickedThePrePostRoutineIsCompiledAndCalledAroundTheImport)
{
    const QString path = ExportDocument("wzpp.xml");
    auto w = Wizard();
    ToSummary(*w, path);
    // The tick is set on the summary page, before the click that starts the import.
    RunBox(*w)->setChecked(true);
    Next(*w);
    const QStringList lines = Status(*w);
    const QString all = lines.join('\n');
    for (const char *expected : {"Compiling pre-post routine...", "w $$PreImport^WzImpPP(\"WzImp\")", "pre:WzImp",
                                 "w $$PostImport^WzImpPP(\"WzImp\")", "post:WzImp"})
        EXPECT_TRUE(lines.contains(expected)) << expected << "\n" << all.toStdString();
    EXPECT_EQ(lines.last(), "Project was successfully imported!");
    // Both functions stored their argument, so the value shows that each ran in the second
    // namespace and got the project's name.
    EXPECT_EQ(Second->GetValue("$g(^WzImpRan(\"pre\"))_\"/\"_$g(^WzImpRan(\"post\"))"), "WzImp/WzImp");
}

TEST_F(ImportWizard, APrePostRoutineThatDoesNotCompileAndNoFailTheImport)
{
    // Overwrites the good routine before the export, so the file carries source that can't be
    // compiled.
    testsupport::PutMacroRoutine(Conn(), "WzImpPP", {"WzImpPP ; broken", " s x=(("});
    const QString path = ExportDocument("wzbroken.xml");
    auto w = Wizard();
    ToSummary(*w, path);
    RunBox(*w)->setChecked(true);
    // Set only after the summary is reached, so that no earlier box can use up the No.
    Answers = {false};
    Next(*w);
    const QStringList lines = Status(*w);
    EXPECT_EQ(lines.last(), "Project imported failed!") << lines.join('\n').toStdString();
    EXPECT_TRUE(Boxes.join('\n').contains("is not compiled successfully"));
    // Two zeros: neither function ran, and no project WzImp was stored, so the import stopped
    // before that point.
    EXPECT_EQ(Second->GetValue("$d(^WzImpRan)_$d(^TLProject(\"WzImp\"))"), "00");
}

TEST_F(ImportWizard, RefusedItemsFailTheImportWithALineEachWhileTheOthersArrive)
{
    // Each added item is both listed in the project and given its content, so the form tries to
    // import it. The global is ^rMAC, the one that holds the routines' source on the server.
    const QString path = ExportDocument(
        "wzbad.xml",
        "<ProjectItem name=\"Wz.Bad\" type=\"CLS\"/><ProjectItem name=\"WzOdd.XYZ\" type=\"MAC\"/>"
        "<ProjectItem name=\"^rMAC\" type=\"GLB\"/>",
        "<Class name=\"Wz.Bad\"><Description>\xe6\x97\xa5\xe6\x9c\xac</Description></Class>\n"
                     "<Routine name=\"WzOdd\" type=\"XYZ\"><![CDATA[\nWzOdd\n]]></Routine>\n"
                     "<Global><Node><Sub>^rMAC</Sub><Data>x</Data></Node></Global>\n");
    auto w = Wizard();
    ToSummary(*w, path);
    Next(*w);
    const QStringList lines = Status(*w);
    const QString all = lines.join('\n');
    EXPECT_EQ(lines.last(), "Project imported failed!") << all.toStdString();
    EXPECT_TRUE(all.contains("Wz.Bad")) << all.toStdString();
    EXPECT_TRUE(all.contains("WzOdd")) << all.toStdString();
    EXPECT_TRUE(all.contains("rMAC")) << all.toStdString();
    // The good routine and global arrived (1 and one), while the refused routine left no source
    // behind (0).
    EXPECT_EQ(Second->GetValue("''$d(^rMAC(\"WzImpCalc\"))_$g(^WzImpData(1))_$d(^rMAC(\"WzOdd\"))"), "1one0");
    EXPECT_EQ(Second->GetValue("$d(^oddDEF(\"Wz.Bad\"))"), "0");
}

TEST_F(ImportWizard, AnotherFileReplacesEveryListAndTheProjectName)
{
    const QString first = ExportDocument("first.xml");
    const QString other = Dir.filePath("other.xml");
    {
        // The inner block closes the file, and so flushes it, before the wizard reads it.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Kestrin\" version=\"1\">\n"
                "<Project name=\"WzOther\" LastModified=\"\"><Items><ProjectItem name=\"^WzOther\" type=\"GLB\"/>"
                "</Items></Project>\n</Export>\n");
    }
    auto w = Wizard();
    ToSummary(*w, first);
    while (w->Step() != StepFile)
        QTest::mouseClick(w->BackButton(), Qt::LeftButton);
    w->FileNameEdit()->setText(other);
    Next(*w);
    // The second file holds only a global, so the pages for classes and routines are passed over.
    EXPECT_EQ(w->Step(), StepGlobals);
    EXPECT_EQ(w->ProjectName(), "WzOther");
    // The lists are checked themselves, since a skipped page could still hold rows from the first
    // file.
    for (int step : {int(StepClasses), int(StepRoutines), int(StepPictures)})
        EXPECT_EQ(w->SelectionList(step)->topLevelItemCount(), 0) << step;
    Next(*w);
    EXPECT_EQ(w->Step(), StepSummary);
    EXPECT_EQ(w->findChild<QPlainTextEdit *>("memoSummary")->toPlainText(),
              "Project name: WzOther\n\nGlobals for import:\n\t^WzOther\n");
    // This project names no pre/post routine, so the choice to run one disappears along with the
    // first file's data.
    EXPECT_FALSE(RunBox(*w)->isVisible());
}

TEST_F(ImportWizard, TheFileStepSaysWhatIsMissing)
{
    auto w = Wizard();
    Next(*w);
    // The file page has been reached with no name in the box, and there is no going on until one
    // is entered.
    EXPECT_FALSE(w->NextButton()->isEnabled());
    w->FileNameEdit()->setText(Dir.filePath("absent.xml"));
    Next(*w);
    EXPECT_EQ(w->Step(), StepFile);
    EXPECT_EQ(Boxes.last(), "File " + Dir.filePath("absent.xml") + " does not exist.");
    // The name has .kpf in the middle but ends in .bak, and the form must not go on with it
    // although the file exists.
    const QString odd = Dir.filePath("project.kpf.bak");
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TLVP");
    f.close();
    w->FileNameEdit()->setText(odd);
    Next(*w);
    EXPECT_EQ(w->Step(), StepFile);
}

} // namespace
