// The project files from the window: Import > Project runs the import wizard; afterwards the
// class explorer shows the new classes and the routine list, when showing, lists the new
// routines; "Compile Project After Import" fails the import on a class that does not compile.
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "projects/projectexportrun.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectexportform.h"
#include "projects/view/projectimportform.h"
#include "projects/xmlproject.h"
#include "support/routinesource.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormProjectTransferTest = MainFormWithServer;

QStringList Texts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.append(tree->topLevelItem(i)->text(0));
    return out;
}

// A project document holding a copy of Demo.Person renamed to className (its superclass
// replaced when super is given) and the routine WzWinR.MAC, written to path.
void WriteDocument(TMConnect &connection, const QString &path, const QByteArray &className, const QByteArray &super = {})
{
    PutMacroRoutine(connection, "WzWinR", {"WzWinR ; window import", " q 1"});
    TTolvanProject p(&connection, "WzWin", true);
    p.AddClass("Demo.Person");
    p.AddRoutine("WzWinR.MAC");
    const std::unique_ptr<TCacheClass> person = ServerClass(connection, "Demo.Person");
    ASSERT_NE(person, nullptr);
    TXmlProjectExport options;
    options.Classes = {person.get()};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TNotifier quiet;
    ExportXmlProject(buffer, connection, p, options, quiet);
    QByteArray bytes = buffer.data();
    bytes.replace("Demo.Person", className);
    if (!super.isEmpty())
        bytes.replace("<Super>%Persistent</Super>", "<Super>" + super + "</Super>");
    connection.Execute("k ^rMAC(\"WzWinR\")");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Answers the import wizard as a user would: the file, Next up to the summary, the compile box,
// Next; the status lines are kept.
std::function<int(QDialog *)> DriveImport(const QString &path, bool compile, QStringList &status)
{
    return [path, compile, &status](QDialog *dialog) {
        auto *wizard = qobject_cast<TImportProjectForm *>(dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        wizard->show();
        wizard->NextButton()->click();
        wizard->FileNameEdit()->setText(path);
        while (wizard->Step() != StepSummary && wizard->NextButton()->isEnabled())
            wizard->NextButton()->click();
        wizard->findChild<QCheckBox *>(QStringLiteral("cbCompileProject"))->setChecked(compile);
        wizard->NextButton()->click();
        for (int i = 0; i < wizard->StatusList()->count(); ++i)
            status << wizard->StatusList()->item(i)->text();
        return int(QDialog::Accepted);
    };
}

} // namespace

TEST_F(MainFormProjectTransferTest, ImportShowsTheNewClassesAndReloadsTheRoutineList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("win.xml");
    WriteDocument(connection, path, "Demo.WzPerson");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    ShowPage(form, "tsRoutinesList");
    EXPECT_FALSE(Texts(form.Routines().List()).join(' ').contains("WzWinR"));
    QStringList status;
    QByteArray out;
    connection.OnTerminalOutput = [&out](const QByteArray &text) { out += text; };
    form.RunDialog = DriveImport(path, true, status);
    form.findChild<QAction *>(QStringLiteral("miProjectImport"))->trigger();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project was successfully imported!") << out.toStdString() << status.join('\n').toStdString();
    EXPECT_TRUE(status.contains("Compiling project..."));
    EXPECT_TRUE(Texts(form.ClassExplorerPanel()->Tree()).contains("Demo.WzPerson"));
    EXPECT_TRUE(Texts(form.Routines().List()).join(' ').contains("WzWinR")) << Texts(form.Routines().List()).join(' ').toStdString();
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.WzPerson\"))>0"), "1");
}

TEST_F(MainFormProjectTransferTest, AClassThatDoesNotCompileFailsTheImport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.xml");
    WriteDocument(connection, path, "Demo.WzBroken", "WzWin.NoSuchSuper");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    form.RunDialog = DriveImport(path, true, status);
    form.findChild<QAction *>(QStringLiteral("miProjectImport"))->trigger();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), "Project imported failed!") << status.join('\n').toStdString();
    EXPECT_TRUE(status.contains("Cache' Compiler Errors!")) << status.join('\n').toStdString();
}

TEST_F(MainFormProjectTransferTest, AClassWithUnsavedEditsIsKeptWhenTheUserSaysNo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("edits.xml");
    WriteDocument(connection, path, "Demo.WzEdited");
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    form.RunDialog = DriveImport(path, false, status);
    form.findChild<QAction *>(QStringLiteral("miProjectImport"))->trigger();
    ASSERT_EQ(status.last(), "Project was successfully imported!") << status.join('\n').toStdString();

    TCacheClass *copy = form.Explorer().Workspace().FindLoadedClass("Demo.WzEdited");
    ASSERT_NE(copy, nullptr);
    copy->Description = "edited in the studio";
    copy->Modified = true;
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool kept;
    };
    for (const Case c : {Case{QMessageBox::No, true}, Case{QMessageBox::Yes, false}}) {
        answer = c.answer;
        messages.clear();
        status.clear();
        form.findChild<QAction *>(QStringLiteral("miProjectImport"))->trigger();
        ASSERT_FALSE(status.isEmpty());
        EXPECT_TRUE(messages.join('\n').contains("Class 'Demo.WzEdited' has changes that are not saved."))
            << messages.join('\n').toStdString();
        TCacheClass *now = form.Explorer().Workspace().FindLoadedClass("Demo.WzEdited");
        ASSERT_NE(now, nullptr);
        if (c.kept) {
            EXPECT_EQ(status.last(), "Project imported failed!");
            EXPECT_TRUE(status.join('\n').contains("its unsaved changes in the studio were kept"));
            EXPECT_EQ(now->Description, "edited in the studio");
            EXPECT_TRUE(now->Modified);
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
    TTolvanProject open(&connection, "WzOpen", true);
    open.AddClass("Demo.Person");
    form.OpenProject = [&open] { return &open; };
    QString end;
    form.RunDialog = [&](QDialog *dialog) {
        auto *wizard = qobject_cast<TProjectExportForm *>(dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        wizard->show();
        wizard->NextButton()->click();
        wizard->FileNameEdit()->setText(path);
        while (wizard->Step() != StepProgress && wizard->NextButton()->isEnabled())
            wizard->NextButton()->click();
        end = wizard->findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
        return int(QDialog::Accepted);
    };
    ShowPage(form, "tsProject");
    QAction *command = form.findChild<QAction *>(QStringLiteral("miProjectExport"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(end, "Project was exported successfully!");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList refused;
    const TXmlProjectContents contents = ReadXmlProjectContents(*ReadXmlProjectDocument(f.readAll()), refused);
    EXPECT_EQ(contents.ProjectName, "WzOpen");
    EXPECT_EQ(contents.Classes, QList<QByteArray>{"Demo.Person"});
}

TEST_F(MainFormProjectTransferTest, AFormClassFromAKpfFileGoesToTheFormHook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("form.kpf");
    {
        TTolvanProject p(&connection, "WzForm", true);
        p.AddClass("Demo.PersonForm");
        p.Modified = true;
        p.Save();
        TCacheClass form;
        form.Connection = &connection;
        form.SetName("Demo.PersonForm");
        ASSERT_TRUE(form.LoadFromServer(false));
        TProjectExportJob job;
        job.FileName = path;
        job.ClassLines = {"Demo.PersonForm="};
        job.FindClass = [&form](const QByteArray &) { return &form; };
        TNotifier quiet;
        ASSERT_TRUE(RunProjectExport(connection, p, job, quiet));
    }
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QStringList status;
    form.RunDialog = DriveImport(path, false, status);
    form.findChild<QAction *>(QStringLiteral("miProjectImport"))->trigger();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.contains("The form code of class 'Demo.PersonForm' was not regenerated; it was saved as read."))
        << status.join('\n').toStdString();
    EXPECT_EQ(status.last(), "Project was successfully imported!");

    QByteArrayList regenerated;
    form.RegenerateImportedForm = [&regenerated](TCacheClass &cls, const TTolvanProject &project) {
        regenerated << cls.Name + '@' + project.Name;
        return QString();
    };
    status.clear();
    form.findChild<QAction *>(QStringLiteral("miProjectImport"))->trigger();
    EXPECT_EQ(regenerated, QByteArrayList{"Demo.PersonForm@WzForm"});
    EXPECT_FALSE(status.join('\n').contains("not regenerated"));
}
