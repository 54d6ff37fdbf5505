// The project files from the window: Import > Project runs the import wizard; afterwards the
// class explorer shows the new classes and the routine or global list, when showing, lists the
// new ones; "Compile Project After Import" fails the import on a class that does not compile; a
// form class from a kpf file gets its code generated; the wizard's browse, compile options and
// status copy; a newcomer takes the demo project to a second namespace.
#include "mainform_fixture.h"
#include "mainform_transferfixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "mainwindow/dialogs/compileoptionsform.h"
#include "projects/projectexportrun.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectexportform.h"
#include "projects/view/projectimportform.h"
#include "projects/xmlproject.h"
#include "support/routinesource.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormProjectTransferTest = MainFormWithServer;

// Reads column 0 of the top-level rows only; child rows are not visited. Callers either look for a
// whole caption in the returned list or join it and look for part of one.
QStringList Texts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.append(tree->topLevelItem(i)->text(0));
    return out;
}

// A project document holding a copy of Demo.Person renamed to className (its superclass
// replaced when super is given), the routine WzWinR.MAC and, when named, a global, written to
// path; the routine and the global are taken off the server again.
void WriteDocument(TMConnect &connection, const QString &path, const QByteArray &className, const QByteArray &super = {},
                   const QByteArray &global = {})
{
    // The routine and the global have to be on the server while the export runs, as the export is
    // given the connection and the project p only names them.
    PutMacroRoutine(connection, "WzWinR", {"WzWinR ; window import", " q 1"});
    // This project is never saved here; it lives just long enough to tell the export what to
    // write, under the name WzWin that the tests later import.
    TTolvanProject p(&connection, "WzWin", true);
    p.AddClass("Demo.Person");
    p.AddRoutine("WzWinR.MAC");
    if (!global.isEmpty()) {
        connection.Execute("s ^" + global + "(1)=\"one\"");
        p.AddGlobal("^" + global);
    }
    const std::unique_ptr<TCacheClass> person = StoredClass(connection, "Demo.Person");
    // A failed ASSERT leaves this helper only, not the test that called it; the test goes on
    // unless it checks HasFatalFailure itself.
    ASSERT_NE(person, nullptr);
    TXmlProjectExport options;
    // options keeps a bare pointer, so person has to stay alive until ExportXmlProject has
    // returned.
    options.Classes = {person.get()};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TNotifier quiet;
    ExportXmlProject(buffer, connection, p, options, quiet);
    QByteArray bytes = buffer.data();
    // The rename is done on the finished text, so the class definition and the project's own list
    // of classes change together. It is a plain text replace: with className "Demo.WzPerson", a
    // mention of "Demo.PersonForm" would turn into "Demo.WzPersonForm" as well.
    bytes.replace("Demo.Person", className);
    // This relies on the document holding exactly this element for Demo.Person. If the text
    // differed, nothing would be replaced and the class would keep its superclass.
    if (!super.isEmpty())
        bytes.replace("<Super>%Persistent</Super>", "<Super>" + super + "</Super>");
    // With the originals gone, a test that finds WzWinR or the global on the server afterwards
    // knows that the import brought it.
    connection.Execute("k ^rMAC(\"WzWinR\")");
    if (!global.isEmpty())
        connection.Execute("k ^" + global);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The routine page is opened before the import, so its list is already filled and can show WzWinR
// later only if the import makes it load again.
TEST_F(MainFormProjectTransferTest, ImportShowsTheNewClassesAndReloadsTheRoutineList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("win.xml");
    WriteDocument(connection, path, "Demo.WzPerson");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    ShowPage(form, "tsRoutinesList");
    // The starting point: without this check, a routine left over from elsewhere would let the
    // check after the import pass.
    EXPECT_FALSE(Texts(form.Routines().List()).join(' ').contains("WzWinR"));
    QStringList status;
    QByteArray out;
    // What the server prints is kept only to explain a failure of the status check below.
    connection.OnTerminalOutput = [&out](const QByteArray &text) { out += text; };
    // The script has to exist before the command is triggered, because trigger() does not return
    // until the wizard, a modal window, has been closed.
    testsupport::TModalScript user({ImportStep(path, true, status)});
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!") << out.toStdString() << status.join('\n').toStdString();
    EXPECT_TRUE(status.contains("Compiling project..."));
    // The class has to be a row with exactly this caption, while for the routine it is enough that
    // some row contains the name.
    EXPECT_TRUE(Texts(form.ClassPages().Panel()->Tree()).contains("Demo.WzPerson"));
    EXPECT_TRUE(Texts(form.Routines().List()).join(' ').contains("WzWinR")) << Texts(form.Routines().List()).join(' ').toStdString();
    // $d gives 0 for a missing node, 1 for a value, 10 for subnodes only and 11 for both.
    // Comparing with 0 turns the last three into "1", so the check does not depend on how the
    // definition is stored.
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.WzPerson\"))>0"), "1");
}

// A project imported under the open project's name: the window asks first while the open one
// holds changes, and afterwards holds what was imported, so that Save All writes nothing stale.
TEST_F(MainFormProjectTransferTest, ImportOverTheOpenProjectAsksWhenModifiedAndOpensItAgain)
{
    // Three imports of the same document run in one window: refused with changes pending, accepted
    // with changes pending, and run with everything saved. Each starts from the state the one
    // before left, so their order matters.
    QTemporaryDir dir;
    const QString path = dir.filePath("win.xml");
    WriteDocument(connection, path, "Demo.WzPerson"); // project WzWin: the class and WzWinR.MAC
    {
        // The server gets a WzWin that differs from the one in the document: it holds ^WzStale and
        // lacks WzWinR.MAC. Those two names tell the old project from the imported one in all the
        // checks below.
        TTolvanProject stored(&connection, "WzWin", true);
        stored.AddGlobal("^WzStale");
        stored.Save(true);
    }
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    OpenStoredProject(form, QStringLiteral("WzWin"));
    TTolvanProject *open = form.Projects().GetProject();
    ASSERT_NE(open, nullptr);
    ASSERT_NE(open->FindGlobal("^WzStale"), nullptr);
    auto *title = form.findChild<QLineEdit *>(QStringLiteral("edtTitle"));
    ASSERT_NE(title, nullptr);
    // The title is typed into the edit instead of being set on the project, so the change takes
    // the user's path and sets Modified.
    QTest::keyClicks(title, QStringLiteral("Edited"));
    ASSERT_TRUE(open->Modified);

    // Runs one import with the given reply to message boxes and returns the wizard's status lines.
    // The reply and the emptied message list must be in place before trigger(), which asks the
    // question and runs the wizard before it returns.
    const auto import = [&](QMessageBox::StandardButton reply) {
        answer = reply;
        messages.clear();
        QStringList status;
        testsupport::TModalScript user({ImportStep(path, false, status)});
        form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
        EXPECT_TRUE(user.Done());
        return status;
    };
    // No: nothing reaches the server and the open project keeps its changes.
    QStringList status = import(QMessageBox::No);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().startsWith("Project 'WzWin' is open and was changed."))
        << messages.first().toStdString();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "The import was cancelled; nothing was imported.");
    // Compares addresses: the window must still hold the same object, not a fresh copy opened
    // under the same name.
    EXPECT_EQ(form.Projects().GetProject(), open);
    EXPECT_TRUE(open->Modified);
    // "0" means that the node does not exist, so the refused import did not add its routine to the
    // stored project either.
    EXPECT_EQ(connection.GetValue("$d(^TLProject(\"WzWin\",\"Routines\",\"WzWinR.MAC\"))"), "0");

    // Yes: the import runs and the window holds the project as imported.
    status = import(QMessageBox::Yes);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();
    // The project is fetched anew because the window opens it again after the import; the pointer
    // in open is not used from here on.
    TTolvanProject *reopened = form.Projects().GetProject();
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->Modified);
    EXPECT_NE(reopened->FindRoutine("WzWinR.MAC"), nullptr);
    EXPECT_EQ(reopened->FindGlobal("^WzStale"), nullptr);
    // The typed "Edited" was never saved and the document carries no title, so the edit has to be
    // empty again.
    EXPECT_EQ(title->text(), QString());
    // Commands are refreshed by hand before their enabled state is read, here and before the later
    // triggers.
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miSaveAll)->isEnabled());
    form.Command(CommandId::miSaveAll)->trigger();
    // Had the window kept the old object, Save All would have written ^WzStale back and dropped
    // WzWinR.MAC. The two nodes read "0" and "1" only when the imported project is the one being
    // saved.
    EXPECT_EQ(connection.GetValue("$d(^TLProject(\"WzWin\",\"Globals\",\"^WzStale\"))"), "0");
    EXPECT_EQ(connection.GetValue("$d(^TLProject(\"WzWin\",\"Routines\",\"WzWinR.MAC\"))"), "1");

    // Saved, so not modified: no question, and the imported copy replaces the saved title.
    QTest::keyClicks(title, QStringLiteral("Saved"));
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miProjectSave)->isEnabled());
    form.Command(CommandId::miProjectSave)->trigger();
    ASSERT_FALSE(form.Projects().GetProject()->Modified);
    // Makes sure the title reached the server; otherwise an empty title after the next import
    // would prove nothing.
    ASSERT_EQ(connection.GetValue("^TLProject(\"WzWin\",\"AppTitle\")"), "Saved");
    status = import(QMessageBox::Yes);
    // The reply is Yes here too, so only the message list can show that no question came up. It is
    // filtered by the question's text, which leaves room for other messages.
    EXPECT_TRUE(messages.filter(QStringLiteral("is open and was changed")).isEmpty())
        << messages.join('|').toStdString();
    ASSERT_NE(form.Projects().GetProject(), nullptr);
    EXPECT_EQ(form.Projects().GetProject()->AppTitle, "");
    EXPECT_EQ(title->text(), QString());
}

// The same pattern as for the routine list, with the global page showing. The name is passed
// without its caret, which WriteDocument adds: "WzWinG" becomes ^WzWinG(1)="one".
TEST_F(MainFormProjectTransferTest, ImportReloadsTheGlobalListWhenItShows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("globals.xml");
    WriteDocument(connection, path, "Demo.WzGlobal", {}, "WzWinG");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    ShowPage(form, "tsGlobals");
    EXPECT_FALSE(Texts(form.Globals().List()).join(' ').contains("WzWinG"));
    QStringList status;
    testsupport::TModalScript user({ImportStep(path, false, status)});
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();
    EXPECT_TRUE(Texts(form.Globals().List()).join(' ').contains("WzWinG")) << Texts(form.Globals().List()).join(' ').toStdString();
    // The value was killed on the server after the export, so "one" can only have come from the
    // document: the global's data is imported, not just its name.
    EXPECT_EQ(connection.GetValue("$g(^WzWinG(1))"), "one");
}

TEST_F(MainFormProjectTransferTest, TheImportWizardBrowsesOpensCompileOptionsAndCopiesItsStatus)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("browse.xml");
    WriteDocument(connection, path, "Demo.WzBrowse");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    // shown collects one entry for each inner dialog in the order they open: first the folder of
    // the file dialog, then the title of the compile options.
    QStringList status, shown;
    QString copied;
    // The wizard; inside it the open dialog, which the setting's folder starts in, and the
    // compile options. A step's own modal windows are answered from timers of their own.
    const auto fileStep = [&](QWidget *modal) {
        auto *files = qobject_cast<QFileDialog *>(modal);
        EXPECT_NE(files, nullptr) << modal->metaObject()->className();
        if (files) {
            // absolutePath drops the trailing slash that the setting carries, so both sides of the
            // later comparison have the same form.
            shown << QDir(files->directory()).absolutePath();
            TModalScript::TypeFileName(files, path);
        }
        // accept is protected in QFileDialog, so it is called by name through the meta object. It
        // is called even when the cast failed, since a dialog left open would keep the button's
        // click from returning.
        QMetaObject::invokeMethod(modal, "accept");
    };
    const auto optionsStep = [&](QWidget *modal) {
        EXPECT_NE(qobject_cast<TCompileOptionsForm *>(modal), nullptr) << modal->metaObject()->className();
        shown << modal->windowTitle();
        // Closed without accepting: the test only wants to see that the dialog opens from the
        // wizard.
        static_cast<QDialog *>(modal)->reject();
    };
    // Presses a button that opens a modal dialog. The click blocks inside that dialog's event
    // loop, so the timer is set first and fires there, when the new dialog is the active modal
    // window. step is copied into the timer because the reference may not outlive this call.
    const auto pressWith = [](QAbstractButton *button, const std::function<void(QWidget *)> &step) {
        QTimer::singleShot(0, [step] {
            if (QWidget *modal = QApplication::activeModalWidget())
                step(modal);
        });
        button->click();
    };
    const auto wizardStep = [&](QWidget *modal) {
        auto *wizard = qobject_cast<TImportProjectForm *>(modal);
        EXPECT_NE(wizard, nullptr) << modal->metaObject()->className();
        if (wizard) {
            wizard->NextButton()->click();
            pressWith(wizard->findChild<QToolButton *>(QStringLiteral("sbSelectFile")), fileStep);
            EXPECT_EQ(wizard->FileNameEdit()->text(), path);
            // Stops at the summary, or earlier when a page disables Next; without the second
            // condition a page that does not let the user go on would keep the loop running for
            // good.
            while (wizard->Step() != StepSummary && wizard->NextButton()->isEnabled())
                wizard->NextButton()->click();
            pressWith(wizard->findChild<QPushButton *>(QStringLiteral("btnCompileOptions")), optionsStep);
            // Next on the summary page runs the import, and the click returns when it is over, so
            // the status list can be read right after it.
            wizard->NextButton()->click();
            for (int i = 0; i < wizard->StatusList()->count(); ++i)
                status << wizard->StatusList()->item(i)->text();
            // Emptied first, so that text already on the clipboard cannot be taken for the copied
            // status.
            QApplication::clipboard()->clear();
            wizard->StatusList()->findChild<QAction *>(QStringLiteral("CopyToClipboard"))->trigger();
            copied = QApplication::clipboard()->text();
        }
        // Runs whatever the modal window turned out to be, because the menu command returns only
        // once it is closed.
        static_cast<QDialog *>(modal)->done(QDialog::Accepted);
    };
    testsupport::TModalScript user({wizardStep});
    vr.WriteValue(QStringLiteral("EXIMPath"), dir.path() + QLatin1Char('/'));
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    // A fatal check, since the next lines index into the list; fewer than two entries means that
    // one of the inner dialogs did not open.
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_EQ(shown[0], QDir(dir.path()).absolutePath());
    EXPECT_EQ(shown[1], "Compile options");
    EXPECT_EQ(vr.ReadValue(QStringLiteral("EXIMPath")).toString(), dir.path() + QLatin1Char('/'));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!");
    // Each line ends with CR LF, the last one included: the lines "A" and "B" are copied as
    // "A\r\nB\r\n".
    EXPECT_EQ(copied, status.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST_F(MainFormProjectTransferTest, AClassThatDoesNotCompileFailsTheImport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.xml");
    // The document itself is sound and names a superclass that does not exist, so the failure
    // comes from compiling, not from reading the file.
    WriteDocument(connection, path, "Demo.WzBroken", "WzWin.NoSuchSuper");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    testsupport::TModalScript user({ImportStep(path, true, status)});
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project imported failed!") << status.join('\n').toStdString();
    EXPECT_TRUE(status.contains("Cache' Compiler Errors!")) << status.join('\n').toStdString();
}

// The first import puts the class on the server and into the workspace; the two that follow meet
// it there with unsaved edits.
TEST_F(MainFormProjectTransferTest, AClassWithUnsavedEditsIsKeptWhenTheUserSaysNo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("edits.xml");
    WriteDocument(connection, path, "Demo.WzEdited");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    testsupport::TModalScript user({ImportStep(path, false, status)});
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    ASSERT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();

    TCacheClass *copy = form.Explorer().Workspace().FindLoadedClass("Demo.WzEdited");
    ASSERT_NE(copy, nullptr);
    copy->Description = "edited in the studio";
    // The description is set straight on the object, with no undo step behind it. ResetClean takes
    // the class out of its clean state, which is what makes it count as changed.
    copy->Undo->ResetClean();
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool kept;
    };
    // No has to come first: it keeps the edits, so the second round still has something to ask
    // about. Yes then gives them up.
    for (const Case c : {Case{QMessageBox::No, true}, Case{QMessageBox::Yes, false}}) {
        answer = c.answer;
        messages.clear();
        status.clear();
        testsupport::TModalScript again({ImportStep(path, false, status)});
        form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
        EXPECT_TRUE(again.Done());
        ASSERT_FALSE(status.isEmpty());
        EXPECT_TRUE(messages.join('\n').contains("Class 'Demo.WzEdited' has changes that are not saved."))
            << messages.join('\n').toStdString();
        // Looked up again in each round, as an import may put another object in the place of the
        // one edited above.
        TCacheClass *now = form.Explorer().Workspace().FindLoadedClass("Demo.WzEdited");
        ASSERT_NE(now, nullptr);
        if (c.kept) {
            EXPECT_EQ(status.last(), "Project imported failed!");
            EXPECT_TRUE(status.join('\n').contains("its unsaved changes in the studio were kept"));
            EXPECT_EQ(now->Description, "edited in the studio");
            EXPECT_TRUE(ClassModified(*now));
        } else {
            EXPECT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();
            EXPECT_NE(now->Description, "edited in the studio");
        }
    }
}

TEST_F(MainFormProjectTransferTest, ExportWritesTheOpenProjectFromTheProjectPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("open.xml");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    // The project is never saved, so what ends up in the file can only come from the object the
    // window holds. SetProject takes over its ownership.
    auto open = std::make_unique<TTolvanProject>(&connection, "WzOpen", true);
    open->AddClass("Demo.Person");
    form.Projects().SetProject(std::move(open));
    QString end;
    testsupport::TModalScript user({[&](QWidget *modal) {
        if (auto *wizard = qobject_cast<TProjectExportForm *>(modal))
            end = RunExportWizard(*wizard, path);
        static_cast<QDialog *>(modal)->done(QDialog::Accepted);
    }});
    ShowPage(form, "tsProject");
    QAction *command = form.findChild<QAction *>(CommandId::miProjectExport);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    // One modal window in all: the export goes straight to the wizard for the open project, with
    // no list to pick a project from.
    EXPECT_EQ(user.Titles().size(), 1);
    EXPECT_EQ(end, "Project was exported successfully!");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList refused;
    // The file is read back with the project reader, so the checks do not depend on how the XML is
    // laid out.
    const TXmlProjectContents contents = ReadXmlProjectContents(*ReadXmlProjectDocument(f.readAll()), refused);
    EXPECT_EQ(contents.ProjectName, "WzOpen");
    EXPECT_EQ(contents.Classes, QList<QByteArray>{"Demo.Person"});
}

TEST_F(MainFormProjectTransferTest, AFormClassFromAKpfFileHasItsFormCodeMadeAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("form.kpf");
    testsupport::WriteFormProjectFile(connection, path, "WzForm", "Demo.PersonForm");
    // WriteFormProjectFile may fail with an ASSERT of its own, which would end only that helper;
    // this stops the test as well.
    ASSERT_FALSE(HasFatalFailure());
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    testsupport::TModalScript user({ImportStep(path, false, status)});
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();
    EXPECT_FALSE(status.join('\n').contains("not regenerated")) << status.join('\n').toStdString();
    EXPECT_TRUE(status.join(QLatin1Char(10)).contains("A kpf file carries the project's settings, classes and pictures only"))
        << status.join(QLatin1Char(10)).toStdString();
    // On a list, contains looks for a whole element equal to its argument, and a null QString
    // equals an empty one, so this finds blank lines.
    EXPECT_FALSE(status.contains(QString())) << "an empty status line";
    // The class is read from the server, not from the window, so the generated code must have been
    // stored.
    const std::unique_ptr<TCacheClass> stored = StoredClass(connection, "Demo.PersonForm");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->GetMethod("Initialization"), nullptr);
    const QByteArray init = stored->GetMethod("Initialization")->Code.join('\n');
    // Initialization naming the control Button1 shows that the code was made from this form's
    // contents and is not an empty shell.
    EXPECT_TRUE(init.contains("Button1")) << init.toStdString();
    EXPECT_NE(stored->GetMethod("LoadResources"), nullptr);
}

TEST_F(MainFormProjectTransferTest, ANewcomerTakesTheDemoProjectToASecondNamespaceThroughTheMenus)
{
    // A server that also has a second namespace, with the system classes only.
    testsupport::DevServer twoSpaces;
    // The test runs a server of its own. It is declared before the connections and windows, so it
    // is destroyed after all of them.
    KESTRIN_START_DEVSERVER(twoSpaces, {}, {"--namespace", "SECOND"});
    TMConnect first, second;
    // The pairs hold pointers, so the loop sets up first and second themselves and not copies of
    // them.
    for (auto [c, space] : {std::pair{&first, "USER"}, std::pair{&second, "SECOND"}}) {
        PointAt(*c, twoSpaces.port(), space);
        c->SetActive(true);
        ASSERT_TRUE(c->Active()) << space;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.xml");
    {
        // File > Open Project picks the demo project from the list; Export > Project goes through
        // the wizard's pages with Next, XML being the format offered.
        TMainForm form(first, vr);
        form.ReadServerMajorVersion();
        form.TimerFirstRunTimer();
        QString end;
        const auto pickDemo = [](QWidget *modal) {
            auto *pick = qobject_cast<TFrmCacheProjectList *>(modal);
            EXPECT_NE(pick, nullptr) << modal->metaObject()->className();
            // A missing dialog or a project not found both give false, and the list is then closed
            // as cancelled.
            const bool picked = pick && PickProject(*pick, QStringLiteral("Demo"));
            static_cast<QDialog *>(modal)->done(picked ? QDialog::Accepted : QDialog::Rejected);
        };
        const auto exportXml = [&](QWidget *modal) {
            auto *wizard = qobject_cast<TProjectExportForm *>(modal);
            EXPECT_NE(wizard, nullptr) << modal->metaObject()->className();
            if (wizard) {
                // XML is the format offered.
                wizard->NextButton()->click();
                // The format is on the second page, so Next leads there to check it and Back
                // returns to the first, where RunExportWizard starts.
                EXPECT_TRUE(wizard->findChild<QRadioButton *>(QStringLiteral("rbXML"))->isChecked());
                wizard->BackButton()->click();
                end = RunExportWizard(*wizard, path);
            }
            static_cast<QDialog *>(modal)->done(QDialog::Accepted);
        };
        // The steps are used up in the order the modal windows appear, so the list for opening has
        // to come before the export wizard.
        testsupport::TModalScript user({pickDemo, exportXml});
        form.UpdateCommands();
        form.Command(CommandId::miProjectOpen)->trigger();
        ShowPage(form, "tsProject");
        // Refreshed a second time, since whether Export is enabled has to be judged with the
        // project open and its page showing.
        form.UpdateCommands();
        QAction *exportProject = form.Command(CommandId::miProjectExport);
        ASSERT_TRUE(exportProject->isEnabled());
        exportProject->trigger();
        ASSERT_EQ(end, "Project was exported successfully!") << messages.join('\n').toStdString();
    }

    // Project > Import in a studio logged on to the second namespace.
    TMainForm form(second, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    testsupport::TModalScript user({ImportStep(path, true, status)});
    form.findChild<QAction *>(CommandId::miProjectImport)->trigger();
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();

    // Two projects of the same name, each opened from its own server namespace, so what is
    // compared is what was stored and not what a window holds.
    TTolvanProject original(&first, "Demo", true), copy(&second, "Demo", true);
    ASSERT_TRUE(original.Open());
    ASSERT_TRUE(copy.Open());
    // With an empty demo project the loop below would check nothing and still pass.
    ASSERT_GT(original.Classes.Count(), 0);
    ASSERT_EQ(copy.Classes.Count(), original.Classes.Count());
    // Equal counts, together with each original name being found in the copy, show that no class
    // was lost and none was added. The order of the classes may differ.
    for (int i = 0; i < original.Classes.Count(); ++i) {
        const QByteArray name = original.Classes.Items(i)->Name;
        EXPECT_NE(copy.Classes.FindName(name), nullptr) << name.constData();
        EXPECT_EQ(second.GetValue("$d(^oddDEF(\"" + name + "\"))>0"), "1") << name.constData();
    }
    ASSERT_EQ(copy.Images.Count(), original.Images.Count());
    for (int i = 0; i < original.Images.Count(); ++i) {
        // Pictures are matched by name, not by position, and then compared byte for byte.
        const TImageItem *picture = copy.Images.FindName(original.Images.Items(i)->Name);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Data(), original.Images.Items(i)->Data());
    }
    EXPECT_TRUE(Texts(form.ClassPages().Panel()->Tree()).contains(QString::fromLatin1(original.Classes.Items(0)->Name)));
    // Both connections are closed while the server is still running.
    first.SetActive(false);
    second.SetActive(false);
}
