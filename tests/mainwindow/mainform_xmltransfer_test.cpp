// Items to XML files from the window: Export > "XML..." by the navigator's page, the pop-up
// exports of the lists and the global viewer, the progress lines in Messages; and the classes of
// a CDL file taken into the studio.
#include "mainform_fixture.h"
#include "serverdialogstep.h"

#include "classmodel/cacheclass.h"
#include "editors/csp/view/csparea.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "platform/gui/statusbarpanels.h"
#include "projects/overwriteanswer.h"
#include "projects/transfer/view/filetransferarea.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/exportoptionsform.h"
#include "projects/view/importcdlform.h"
#include "projects/view/overwriteform.h"
#include "projects/xmlelement.h"
#include "support/routinesource.h"

#include "platform/gui/commandids.h"
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

// An absent or unreadable file gives the same empty array as an empty file, so the tests ask
// QFile::exists when presence itself is the question.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The QFile closes on leaving the function, so the bytes are on
// disk before the window under test opens the path. A failed ASSERT returns from this helper but
// not from the test that called it.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The step makers below only build lambdas; these run later, when a window opens during Run, and
// append to the lists of this object. The lists grow over a whole test, so a test clears them
// before it compare the next export with an exact list.
class MainFormXmlTransferTest : public MainFormWithServer
{
protected:
    using TStep = TModalScript::TStep;

    // Each call gives a new window on the same connection and the same vr, so what one window
    // writes to the server is there for a second window whose own lists were read earlier.
    std::unique_ptr<TMainForm> Window() { return std::make_unique<TMainForm>(connection, vr); }
    // The save dialog answered with path; its title and the name it proposed are kept.
    TStep SaveAs(const QString &path)
    {
        // The path is captured by value because the step runs after SaveAs has returned.
        return [this, path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            // An unexpected window is written down with its title, so the later comparison shows
            // what came instead, and it is rejected because a modal window left open would block
            // the test.
            if (!dialog) {
                saveDialogs << QStringLiteral("not a file dialog: ") + modal->windowTitle();
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            // With no name proposed the dialog reports its directory, which is kept as an empty
            // name: "Export to XML file|" stands for no proposal, "Save As|^XWG.xml" for a
            // proposed file.
            const QFileInfo proposed(dialog->selectedFiles().value(0));
            saveDialogs << dialog->windowTitle() + '|' + (proposed.isDir() ? QString() : proposed.fileName());
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            // Accepted once this step is over, so that the script answers the question the
            // dialog asks before it replaces a file.
            TModalScript::TypeFileName(dialog, path);
            // The dialog is the timer's context object, so the call is dropped if the dialog is
            // gone by then. The cast is needed because accept() is protected in QFileDialog but
            // public in QDialog; the call is virtual, so the file dialog's own version still runs.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
        };
    }
    // The folder dialog answered with path; its title is kept.
    TStep Folder(const QString &path)
    {
        return [this, path](QWidget *modal) {
            folderDialogs << modal->windowTitle();
            EXPECT_EQ(qobject_cast<QFileDialog *>(modal)->fileMode(), QFileDialog::Directory);
            // ChooseFile gives a step of its own, which is run at once on this same dialog after
            // the title and the mode have been looked at.
            TModalScript::ChooseFile(path)(modal);
        };
    }
    // The server dialog answered with typed (nothing typed: closed with OK and nothing chosen),
    // the export option chosen first.
    TStep Server(TMainForm &form, const QString &typed, int option = 0)
    {
        // The options form is searched for when the callback runs, not when the step is made, and
        // its absence is accepted, so the same step serves commands without export options, such
        // as the deletion of routines. The form is held by reference and must outlive the step.
        const TStep typeAndOk = AnswerServerDialogStep(typed, nullptr, [&form, option] {
            if (auto *options = form.findChild<TExportOptionsForm *>())
                options->SetItemIndex(option);
        });
        return [this, typeAndOk](QWidget *modal) {
            // The title is recorded before the kind of window is checked, so a wrong window also
            // leaves its title in serverDialogs.
            serverDialogs << modal->windowTitle();
            if (!qobject_cast<TCacheDialogForm *>(modal)) {
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            typeAndOk(modal);
        };
    }
    // The overwrite question answered with the button of that object name; the questions are
    // recorded.
    TStep Overwrite(const char *button)
    {
        return [this, button](QWidget *modal) {
            auto *question = qobject_cast<TOverwriteForm *>(modal);
            if (!question) {
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            // The text is read before the click, since the click ends the question.
            questions << question->MessageLabel()->text();
            question->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        };
    }
    // Runs a command with the user's answers to the windows it opens; every answer is used.
    static void Run(QAction *command, QList<TStep> steps)
    {
        // The script has to exist before the trigger: the command's windows are modal, so
        // trigger() returns only after they have been answered. An answer left over then means
        // that an expected window did not open, and the titles seen so far are printed.
        TModalScript script(std::move(steps));
        command->trigger();
        EXPECT_TRUE(script.Done()) << command->objectName().toStdString() << ": "
                                   << script.Titles().join(", ").toStdString();
    }
    static QStringList Lines(TMainForm &form)
    {
        // Waiting lines are flushed into the list first; otherwise the end of an export could be
        // missing. The result holds the lines of every command run in this window so far, which is
        // why the tests compare only the tail.
        form.Output()->FlushMessages();
        QStringList lines;
        for (int i = 0; i < form.Output()->Messages()->count(); ++i)
            lines << form.Output()->Messages()->item(i)->text();
        return lines;
    }
    static void Export(TMainForm &form, const char *page, QList<TStep> steps)
    {
        // The page comes first because the one XML command acts by the current page. The enabled
        // check names the page on failure and leaves Export before any dialog is scripted.
        ShowPage(form, page);
        QAction *command = form.Command(CommandId::miExporttoXML);
        ASSERT_TRUE(command->isEnabled()) << page;
        Run(command, std::move(steps));
    }
    // A document's root.
    std::unique_ptr<TXmlDocument> Document(const QString &path)
    {
        // Gives null when the text cannot be parsed. The failure is recorded here but the test
        // goes on, so callers need an ASSERT_TRUE on the result before they touch Root().
        QString error;
        auto document = ReadXmlDocument(ReadBytes(path), &error);
        EXPECT_TRUE(document) << path.toStdString() << ": " << error.toStdString();
        return document;
    }

    // Removed with its contents when the fixture goes. GoogleTest builds a new fixture for each
    // test, so the same file name in two tests never meets.
    QTemporaryDir dir;
    QStringList saveDialogs, folderDialogs, serverDialogs;
    QStringList questions;
};

TEST_F(MainFormXmlTransferTest, XmlOnEachPageExportsWhatThePageHolds)
{
    // The kill first clears nodes left by an earlier run, so the global holds exactly the two
    // nodes set here.
    connection.Execute("k ^XWG s ^XWG(1,2)=\"v\",^XWG(3)=\"w\"");
    auto form = Window();
    form->show();

    // Object Inspector: nothing happens.
    ShowPage(*form, "tsOI");
    QAction *command = form->Command(CommandId::miExporttoXML);
    command->trigger();
    EXPECT_TRUE(serverDialogs.isEmpty() && saveDialogs.isEmpty() && messages.isEmpty());

    // A page the command has no export for says so.
    auto *other = new QWidget;
    // The page's object name is one the command has no export for. UpdateCommands then brings the
    // commands in line with the page just made current.
    other->setObjectName(QStringLiteral("tsOther"));
    Navigator(*form)->addTab(other, QStringLiteral("Other"));
    Navigator(*form)->setCurrentWidget(other);
    form->UpdateCommands();
    command->trigger();
    EXPECT_EQ(messages, QStringList{"Nothing to export"});
    messages.clear();

    // Globals into one file: the global proposes the name, the document is version 8.
    const QString saveAs = dir.filePath(QStringLiteral("g.xml"));
    Export(*form, "tsGlobals", {Server(*form, QStringLiteral("^XWG.glb")), SaveAs(saveAs)});
    EXPECT_EQ(serverDialogs, QStringList{"Export Globals"});
    EXPECT_EQ(saveDialogs, QStringList{"Save As|^XWG.xml"});
    // Taking the last three lines leaves out whatever the window wrote before: a start line, one
    // line for the single item and an end line.
    EXPECT_EQ(Lines(*form).mid(Lines(*form).size() - 3),
              QStringList({"Exporting to XML", "Exporting Global: ^XWG", "Export complete"}));
    auto document = Document(saveAs);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->Root()->Attribute(QStringLiteral("version")), "8");
    EXPECT_EQ(document->Root()->Attribute(QStringLiteral("exporter")), "Tolvan Developer");
    // The folder of the chosen file is remembered under EXIMPath with a closing slash: a file
    // /tmp/x/g.xml would leave /tmp/x/ there.
    EXPECT_EQ(vr.ReadValue(QStringLiteral("EXIMPath")).toString(), QDir::toNativeSeparators(dir.path()) + '/');

    // Nothing chosen in the server dialog: "No Files Selected" on each page, no file dialog.
    saveDialogs.clear();
    // Each of the three pages adds one message, so three equal texts are expected. Only the server
    // step is scripted, since the command must end there.
    for (const char *page : {"tsGlobals", "tsRoutinesList", "tsCSPs"})
        Export(*form, page, {Server(*form, QString())});
    EXPECT_EQ(messages, QStringList({"No Files Selected", "No Files Selected", "No Files Selected"}));
    EXPECT_TRUE(saveDialogs.isEmpty() && folderDialogs.isEmpty());
}

TEST_F(MainFormXmlTransferTest, OnClassesThePickListChoosesAndOnProjectTheProjectExportRuns)
{
    auto form = Window();
    form->show();
    ASSERT_NE(ListAndSelectClass(*form, "Demo.Person"), nullptr);
    QStringList shown;
    // A window of another kind and a list without the class both end with no rows and are
    // rejected. The save step is then never used and Run reports it, together with the class name
    // kept in shown.
    const TStep pickPerson = [&shown](QWidget *modal) {
        shown << modal->metaObject()->className();
        auto *pick = qobject_cast<TFrmCacheClassList *>(modal);
        const QList<QListWidgetItem *> rows =
            pick ? pick->CLS->findItems(QStringLiteral("Demo.Person"), Qt::MatchExactly) : QList<QListWidgetItem *>();
        if (rows.isEmpty()) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        rows.first()->setSelected(true);
        pick->accept();
    };
    const QString saveAs = dir.filePath(QStringLiteral("classes.xml"));
    Export(*form, "tsClasses", {pickPerson, SaveAs(saveAs)});
    EXPECT_EQ(shown, QStringList{"TFrmCacheClassList"});
    // The class export proposes no file name, unlike the exports of globals, routines and pages,
    // hence nothing after the bar.
    EXPECT_EQ(saveDialogs, QStringList{"Export to XML file|"});
    auto document = Document(saveAs);
    ASSERT_TRUE(document);
    ASSERT_NE(document->Root()->FirstChildElement(QStringLiteral("Class")), nullptr);
    EXPECT_EQ(document->Root()->FirstChildElement(QStringLiteral("Class"))->Attribute(QStringLiteral("name")),
              "Demo.Person");

    // With no project open, the project export first asks which stored project to write.
    shown.clear();
    // The step records which window came and refuses it, so the test needs no stored project on
    // the server.
    Export(*form, "tsProject", {[&shown](QWidget *modal) {
               shown << modal->metaObject()->className();
               static_cast<QDialog *>(modal)->reject();
           }});
    EXPECT_EQ(shown, QStringList{"TFrmCacheProjectList"});
}

TEST_F(MainFormXmlTransferTest, RoutinesAndPagesOneFileEachOrTogether)
{
    testsupport::PutMacroRoutine(connection, "XWA", {"XWA ;", " q"});
    WriteCSPPage(server, QStringLiteral("a.csp"), "<p>a</p>\r\n");
    auto form = Window();
    form->show();
    // XWA was put on the server as a macro routine before the window existed; XWB goes through the
    // window's own store as INT code, so the export meets two routine types.
    form->Routines().Store().WriteRoutine("XWB.INT", {"XWB ;", " q"});

    // Two routines, one file each.
    const QString folder = dir.filePath(QStringLiteral("each"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Several names are typed quoted and separated by commas. Option 1 with two items leads to the
    // folder dialog, and each file is named after its item plus ".xml", so XWA.MAC becomes
    // XWA.MAC.xml.
    Export(*form, "tsRoutinesList", {Server(*form, QStringLiteral("\"XWA.MAC\",\"XWB.INT\""), 1), Folder(folder)});
    EXPECT_EQ(folderDialogs, QStringList{"Select Folder For Multiple Routines Export"}) << messages.join('\n').toStdString();
    EXPECT_TRUE(saveDialogs.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"XWA.MAC.xml", "XWB.INT.xml"}));
    auto routine = Document(folder + QStringLiteral("/XWB.INT.xml"));
    ASSERT_TRUE(routine);
    EXPECT_EQ(routine->Root()->FirstChildElement(QStringLiteral("Routine"))->Attribute(QStringLiteral("type")), "INT");
    // Four lines from the end: the start, one for each of the two routines, and the finish.
    EXPECT_EQ(Lines(*form).mid(Lines(*form).size() - 4),
              QStringList({"Exporting to XML", "Exporting Routine: XWA.MAC", "Exporting Routine: XWB.INT",
                           "Export complete"}));

    // The same option with one routine writes one file through the save dialog.
    folderDialogs.clear();
    const QString saveAs = dir.filePath(QStringLiteral("one.xml"));
    // The option is still 1, so the number of items decides here: one item asks for a file, two
    // asked for a folder.
    Export(*form, "tsRoutinesList", {Server(*form, QStringLiteral("XWA.MAC"), 1), SaveAs(saveAs)});
    EXPECT_TRUE(folderDialogs.isEmpty());
    EXPECT_EQ(saveDialogs, QStringList{"Save As|XWA.MAC.xml"});
    EXPECT_TRUE(QFile::exists(saveAs));

    // A CSP page is offered under its last path step without ".csp".
    saveDialogs.clear();
    const QString pageFile = dir.filePath(QStringLiteral("page.xml"));
    // /csp/user/a.csp is cut to a.csp, then to a, and proposed as a.xml, whereas a routine keeps
    // its extension in the proposal.
    Export(*form, "tsCSPs", {Server(*form, QStringLiteral("/csp/user/a.csp")), SaveAs(pageFile)});
    EXPECT_EQ(serverDialogs.last(), "Export CSPs");
    EXPECT_EQ(saveDialogs, QStringList{"Save As|a.xml"});
    auto page = Document(pageFile);
    ASSERT_TRUE(page);
    EXPECT_NE(page->Root()->FirstChildElement(QStringLiteral("CSP")), nullptr);
}

TEST_F(MainFormXmlTransferTest, AReplaceQuestionAnsweredCancelStopsTheExportThere)
{
    testsupport::PutMacroRoutine(connection, "XWA", {"XWA ;", " q"});
    testsupport::PutMacroRoutine(connection, "XWC", {"XWC ;", " q"});
    auto form = Window();
    form->show();
    // A file under the name of the first routine's export brings up the replace question before
    // anything has been written; its text shows afterwards whether it was touched.
    WriteBytes(dir.filePath(QStringLiteral("XWA.MAC.xml")), "earlier");
    answer = QMessageBox::Cancel;
    // A lambda because Run takes the steps over; each of the two exports gets a fresh list.
    const auto steps = [&] {
        return QList<TStep>{Server(*form, QStringLiteral("\"XWA.MAC\",\"XWC.MAC\""), 1), Folder(dir.path())};
    };
    Export(*form, "tsRoutinesList", steps());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith("File \"")) << messages.value(0).toStdString();
    EXPECT_TRUE(messages.value(0).endsWith("XWA.MAC.xml\" exists. Do you want to replace it?"));
    // Cancel leaves the start line as the last one: neither a line for XWA.MAC nor an end line
    // follows, and the second routine is not reached.
    EXPECT_EQ(Lines(*form).last(), "Exporting to XML");
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("XWA.MAC.xml"))), "earlier");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("XWC.MAC.xml"))));

    // No skips the file; the other is written and the export completes.
    messages.clear();
    answer = QMessageBox::No;
    Export(*form, "tsRoutinesList", steps());
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("XWA.MAC.xml"))), "earlier");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("XWC.MAC.xml"))));
    EXPECT_EQ(Lines(*form).last(), "Export complete");
}

TEST_F(MainFormXmlTransferTest, TheViewersNodeExportNamesAFailedItemAndKeepsTheTarget)
{
    connection.Execute("k ^XWG s ^XWG(1,2)=\"v\",^XWG(3)=\"w\"");
    auto form = Window();
    form->show();
    Navigator(*form)->setCurrentWidget(Navigator(*form)->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    QTreeWidget *viewer = form->Globals().Tree();
    QAction *nodeExport = nullptr;
    // Under Qt::ActionsContextMenu the tree's own actions are its pop-up, so finding the action
    // here also shows that the user is offered it.
    for (QAction *a : viewer->actions())
        if (a->objectName() == "miGlobalNodeExportToXML")
            nodeExport = a;
    ASSERT_NE(nodeExport, nullptr);
    EXPECT_EQ(viewer->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The order matters: the reference is typed, the tree is filled from it, its top item is made
    // current, and only then is the action expected to be enabled. A failed ASSERT leaves just
    // this lambda.
    const auto exportNode = [&](const QString &reference, QList<TStep> steps) {
        form->Globals().ReferenceBox()->setEditText(reference);
        form->Globals().ShowReference();
        ASSERT_GT(viewer->topLevelItemCount(), 0);
        viewer->setCurrentItem(viewer->topLevelItem(0));
        ASSERT_TRUE(nodeExport->isEnabled());
        Run(nodeExport, std::move(steps));
    };

    // The node ^XWG(1,2) alone, into the file its global names.
    QString saveAs = dir.filePath(QStringLiteral("node.xml"));
    exportNode(QStringLiteral("^XWG(1,2)"), {SaveAs(saveAs)});
    // The proposed name drops the subscripts, ^XWG(1,2) giving ^XWG.xml, while the line in
    // Messages keeps them.
    EXPECT_EQ(saveDialogs, QStringList{"Save As|^XWG.xml"});
    EXPECT_EQ(Lines(*form).mid(Lines(*form).size() - 3),
              QStringList({"Exporting to XML", "Exporting Global: ^XWG(1,2)", "Export complete"}));
    const QByteArray node = ReadBytes(saveAs);
    EXPECT_TRUE(node.contains("^XWG(1,2)")) << node.constData();
    EXPECT_FALSE(node.contains("^XWG(3)")) << node.constData();

    // A global the studio never exports: a line names it, the last line counts it, and the
    // file there before stays as it was. The save dialog asks before it replaces that file.
    saveDialogs.clear();
    saveAs = dir.filePath(QStringLiteral("g.xml"));
    WriteBytes(saveAs, "earlier export");
    QStringList replaceQuestions;
    // Two steps for two windows: SaveAs puts off its accept until it has returned, so the dialog's
    // replace question opens as a new window and falls to the second step.
    exportNode(QStringLiteral("^oddDEF"), {SaveAs(saveAs), [&replaceQuestions](QWidget *modal) {
                                               replaceQuestions << modal->windowTitle();
                                               TModalScript::Press(QStringLiteral("Yes"))(modal);
                                           }});
    EXPECT_EQ(replaceQuestions.size(), 1);
    EXPECT_EQ(saveDialogs, QStringList{"Save As|^oddDEF.xml"});
    const QStringList lines = Lines(*form);
    EXPECT_EQ(lines.filter(QStringLiteral("Failed to export ^oddDEF")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "Export failed: 1 of 1 items were not exported");
    // The single "Export complete" belongs to the node exported earlier in this window; the failed
    // export adds none.
    EXPECT_EQ(lines.count(QStringLiteral("Export complete")), 1);
    EXPECT_EQ(ReadBytes(saveAs), "earlier export");
}

TEST_F(MainFormXmlTransferTest, ANewcomerExportsAClassAndAGlobalFromThePopUps)
{
    connection.Execute("k ^XWNew s ^XWNew(1)=\"first\",^XWNew(2)=\"second\"");
    auto form = Window();
    form->show();

    // A class: select it in the explorer, open the pop-up, "export to XML".
    ASSERT_NE(ListAndSelectClass(*form, "Demo.Person"), nullptr);
    auto *popup = form->findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    ASSERT_NE(popup, nullptr);
    // Sent by hand so that whatever is connected to the signal prepares the menu without the menu
    // being shown.
    emit popup->aboutToShow();
    QAction *exportClass = form->findChild<QAction *>(QStringLiteral("ExportClassXml"));
    ASSERT_NE(exportClass, nullptr);
    ASSERT_TRUE(popup->actions().contains(exportClass));
    ASSERT_TRUE(exportClass->isEnabled());
    const QString saveAs = dir.filePath(QStringLiteral("person.xml"));
    Run(exportClass, {SaveAs(saveAs)});
    EXPECT_EQ(saveDialogs, QStringList{"Export to XML file|"});
    auto classes = Document(saveAs);
    ASSERT_TRUE(classes);
    // Class documents carry version 1 and no exporter; documents of globals carry version 8, as
    // checked further down.
    EXPECT_EQ(classes->Root()->Attribute(QStringLiteral("version")), "1");
    EXPECT_FALSE(classes->Root()->HasAttribute(QStringLiteral("exporter")));
    const TXmlNode *cls = classes->Root()->FirstChildElement(QStringLiteral("Class"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Attribute(QStringLiteral("name")), "Demo.Person");
    EXPECT_NE(cls->FirstChildElement(QStringLiteral("Property")), nullptr);
    EXPECT_TRUE(Lines(*form).contains(QStringLiteral("Exporting Class: Demo.Person")));

    // A global: the Globals page, select it in the list, its pop-up's "export to XML".
    Navigator(*form)->setCurrentWidget(Navigator(*form)->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    QTreeWidget *globals = form->Globals().List();
    // value(0) gives null for an empty result, so a global missing from the list is caught by the
    // ASSERT instead of being an index out of range.
    QTreeWidgetItem *item = globals->findItems(QStringLiteral("^XWNew"), Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    globals->setCurrentItem(item);
    EXPECT_EQ(globals->contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction *exportGlobal = nullptr;
    for (QAction *a : globals->actions())
        if (a->objectName() == "ExportXML1")
            exportGlobal = a;
    ASSERT_NE(exportGlobal, nullptr);
    EXPECT_EQ(exportGlobal->text(), "Выгрузить в XML");
    ASSERT_TRUE(exportGlobal->isEnabled());
    const QString globalFile = dir.filePath(QStringLiteral("global.xml"));
    Run(exportGlobal, {SaveAs(globalFile)});
    auto global = Document(globalFile);
    ASSERT_TRUE(global);
    EXPECT_EQ(global->Root()->Attribute(QStringLiteral("version")), "8");
    const QByteArray bytes = ReadBytes(globalFile);
    EXPECT_TRUE(bytes.contains("\n<Global>")) << bytes.constData();
    // "second" is the value of ^XWNew(2), so the export from the list goes beyond the first node.
    EXPECT_TRUE(bytes.contains("second")) << bytes.constData();
}

TEST_F(MainFormXmlTransferTest, TheDeleteCommandsAskThroughTheOverwriteQuestion)
{
    for (const QByteArray name : {"XWD1", "XWD2", "XWD3"})
        testsupport::PutMacroRoutine(connection, name, {name + " ;", " q"});
    auto form = Window();
    form->show();
    QAction *remove = form->Command(CommandId::mmiDeleteRoutines);
    ShowPage(*form, "tsRoutinesList");
    const QString chosen = QStringLiteral("\"XWD1.MAC\",\"XWD2.MAC\",\"XWD3.MAC\"");
    // One answer is scripted for three routines: Yes to All on the first has to cover the other
    // two, and questions must hold that one text.
    Run(remove, {Server(*form, chosen), Overwrite("btnYesToAll")});
    EXPECT_EQ(questions, QStringList{"Are you sure you want to delete routine \"XWD1.MAC\"?"});
    // $d gives 0 when a node has neither a value nor descendants, so "0" means the routine is
    // gone. Any other result means something is still stored, which is why the checks after Cancel
    // compare with EXPECT_NE.
    for (const char *name : {"XWD1", "XWD2", "XWD3"})
        EXPECT_EQ(connection.GetValue("$d(^rMAC(\"" + QByteArray(name) + "\"))"), "0") << name;

    // Cancel on the second of three leaves the second and third.
    for (const QByteArray name : {"XWD1", "XWD2", "XWD3"})
        testsupport::PutMacroRoutine(connection, name, {name + " ;", " q"});
    questions.clear();
    // Yes deletes XWD1, Cancel comes at XWD2, and XWD3 is never asked about, so two questions are
    // recorded.
    Run(remove, {Server(*form, chosen), Overwrite("btnYes"), Overwrite("btnCancel")});
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(connection.GetValue("$d(^rMAC(\"XWD1\"))"), "0");
    EXPECT_NE(connection.GetValue("$d(^rMAC(\"XWD2\"))"), "0");
    EXPECT_NE(connection.GetValue("$d(^rMAC(\"XWD3\"))"), "0");
}

// ---- The CDL import

const QByteArray kClassA = "class Demo.CdlA {\r\n super = %RegisteredObject;\r\n attribute Name { type = %String; }\r\n}\r\n";
// Each text is a complete class with its own line end, so joining them with + gives a file of
// several classes.
const QByteArray kClassB = "class Demo.CdlB {\r\n super = %RegisteredObject;\r\n}\r\n";
const QByteArray kClassC = "class Demo.CdlC {\r\n super = %RegisteredObject;\r\n}\r\n";

class MainFormCDLImportTest : public MainFormXmlTransferTest
{
protected:
    QString File(const char *name, const QByteArray &text)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        WriteBytes(path, text);
        return path;
    }
    // Asks the server's class dictionary and not the explorer, whose list may be older than the
    // server's state.
    bool OnServer(const QByteArray &name)
    {
        return connection.GetValue("##class(%Dictionary.ClassDefinition).%ExistsId(\"" + name + "\")") == "1";
    }
    // The selection dialog, unchecking `unchecked`; counted.
    TStep Select()
    {
        // The unchecked names are read when the dialog opens, so a test may set them at any time
        // before the import. The names are compared with the first column.
        return [this](QWidget *modal) {
            auto *choose = qobject_cast<TImportCDLForm *>(modal);
            if (!choose) {
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            ++selections;
            for (int i = 0; i < choose->Items()->topLevelItemCount(); ++i)
                if (unchecked.contains(choose->Items()->topLevelItem(i)->text(0)))
                    choose->Items()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            choose->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        };
    }
    // Imports a file with the user's answers to the windows it opens; every answer is used.
    void Import(TMainForm &form, const QString &file, int &carried, QList<TStep> steps = {})
    {
        TModalScript script(std::move(steps));
        try {
            form.Transfer().ImportCDLFile(file, carried);
        } catch (const ETolvanException &error) {
            ADD_FAILURE() << error.message().toStdString() << messages.join('\n').toStdString();
        }
        EXPECT_TRUE(script.Done()) << script.Titles().join(", ").toStdString();
    }
    int selections = 0;
    QStringList unchecked;
};

TEST_F(MainFormCDLImportTest, OneClassComesInUnaskedAndOfThreeTheUncheckedStaysOut)
{
    // Removes the definitions an earlier run may have left, so that the classes count as new.
    connection.Execute("k ^oddDEF(\"Demo.CdlA\"),^oddDEF(\"Demo.CdlB\"),^oddDEF(\"Demo.CdlC\")");
    auto form = Window();
    ListAndSelectClass(*form, "Demo.Person");
    int carried = OverwriteAnswer::Ask;
    // No steps are given: a file with one new class must bring up neither the selection dialog nor
    // a question.
    Import(*form, File("one.cdl", kClassA), carried);
    EXPECT_EQ(selections, 0);
    EXPECT_TRUE(OnServer("Demo.CdlA"));
    EXPECT_NE(form->Explorer().Tree().FindCaption("Demo.CdlA"), nullptr);
    // The file gives the attribute no initial value; the stored expression is then two quote
    // characters, the empty string in ObjectScript, and not an empty property.
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.PropertyDefinition).%OpenId(\"Demo.CdlA||Name\").InitialExpression"),
              "\"\"");

    // Three classes, one unchecked: two arrive; no question for the two new ones.
    connection.Execute("k ^oddDEF(\"Demo.CdlA\")");
    // The kill went past the window, so the class list is read again before the next import.
    form->Explorer().LoadClassList();
    unchecked = {QStringLiteral("Demo.CdlB")};
    Import(*form, File("three.cdl", kClassA + kClassB + kClassC), carried, {Select()});
    EXPECT_EQ(selections, 1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(OnServer("Demo.CdlA"));
    EXPECT_FALSE(OnServer("Demo.CdlB"));
    EXPECT_TRUE(OnServer("Demo.CdlC"));

    // A file that is not there imports nothing.
    Import(*form, dir.filePath(QStringLiteral("missing.cdl")), carried);
    EXPECT_EQ(selections, 1);
}

TEST_F(MainFormCDLImportTest, ExistingClassesAskAndYesToAllCoversTheFollowingFiles)
{
    auto form = Window();
    ListAndSelectClass(*form, "Demo.Person");
    // Both classes exist on the server only: the studio's list was read before they came.
    int carried = OverwriteAnswer::Ask;
    connection.Execute("k ^oddDEF(\"Demo.CdlA\"),^oddDEF(\"Demo.CdlB\")");
    {
        // A second window brings the classes in, so the list of the first stays as it was read.
        // The block ends this window before the imports under test begin.
        auto other = Window();
        other->ReadServerMajorVersion();
        Import(*other, File("a.cdl", kClassA), carried);
        Import(*other, File("b.cdl", kClassB), carried);
    }
    ASSERT_TRUE(OnServer("Demo.CdlA") && OnServer("Demo.CdlB")) << messages.join('\n').toStdString();
    // With the class unknown to this window's explorer, the question that follows can only come
    // from looking at the server.
    ASSERT_EQ(form->Explorer().FindLoadedClass("Demo.CdlA"), nullptr);

    // No keeps the server's class as it is.
    carried = OverwriteAnswer::Ask;
    const QByteArray described = "class Demo.CdlA {\r\n super = %RegisteredObject;\r\n description = \"from file\";\r\n}\r\n";
    Import(*form, File("a2.cdl", described), carried, {Overwrite("btnNo")});
    EXPECT_EQ(questions, QStringList{"Class 'Demo.CdlA' already exists. Overwrite it?"});
    EXPECT_NE(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.CdlA\").Description").trimmed(),
              "from file");

    // Yes to All on the first question answers for the rest of this file and the next file.
    questions.clear();
    carried = OverwriteAnswer::Ask;
    unchecked.clear();
    // Demo.CdlA is answered with Yes to All, Demo.CdlB in the same file follows it, and b2.cdl
    // gets no steps at all because carried brings the answer along: three overwrites, one
    // question.
    Import(*form, File("ab.cdl", described + kClassB), carried, {Select(), Overwrite("btnYesToAll")});
    Import(*form, File("b2.cdl", kClassB), carried);
    EXPECT_EQ(questions.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(carried, OverwriteAnswer::YesToAll);
    // The text that No kept out earlier is now stored, so Yes to All did overwrite and not merely
    // silence the questions.
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.CdlA\").Description").trimmed(),
              "from file");
}

TEST_F(MainFormCDLImportTest, AParseErrorReachesTheCallerAfterTheCleanUpAndEarlierClassesStay)
{
    connection.Execute("k ^oddDEF(\"Demo.CdlC\")");
    auto form = Window();
    ListAndSelectClass(*form, "Demo.Person");
    int carried = OverwriteAnswer::Ask;
    Import(*form, File("c.cdl", kClassC), carried);
    ASSERT_TRUE(OnServer("Demo.CdlC"));
    try {
        // Called directly because Import would swallow the exception. An exception of an unrelated
        // type is not caught here and fails the test.
        form->Transfer().ImportCDLFile(File("bad.cdl", "class Demo.CdlBad {\r\n  # }"), carried);
        ADD_FAILURE() << "no parse error";
    } catch (const ETolvanUserError &error) {
        EXPECT_TRUE(error.message().startsWith("Error while parsing ")) << error.message().toStdString();
    }
    EXPECT_TRUE(OnServer("Demo.CdlC"));
    EXPECT_FALSE(OnServer("Demo.CdlBad"));
    // The status text is back to its idle value although the import ended in an exception, and the
    // explorer below still lists the class imported before.
    EXPECT_EQ(form->StatusBar()->PanelText(0), "Ready");
    EXPECT_NE(form->Explorer().Tree().FindCaption("Demo.CdlC"), nullptr);
}

} // namespace
