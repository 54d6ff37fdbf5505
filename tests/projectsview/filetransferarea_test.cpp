// The file transfer commands on their own, against the development server, with the class pages,
// the open project, the designer and the routine, globals and CSP lists stood in for: class and
// form definition files out and back in, the CDL import with its overwrite question, XML exports
// from the Export menu (the classes picked, the globals chosen in the server dialog) and the
// lists' pop-ups, Import > "XML..." through the server's loader, and what the user is told when
// a file is refused.
#include "projects/transfer/view/filetransferarea.h"

#include "classmodel/cacheclass.h"
#include "editors/routines/view/cachedialog.h"
#include "support/areasuite.h"
#include "support/routinesource.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QByteArray kDescription = "##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description";

class FileTransferArea : public TAreaSuite<TFileTransferArea>
{
protected:
    std::unique_ptr<TFileTransferArea> MakeArea() override
    {
        conn.OnTerminalOutput = [this](const QByteArray &text) {
            for (const QByteArray &line : text.split('\n'))
                if (line.trimmed().size() > 2)
                    terminal << QString::fromLatin1(line.trimmed());
        };
        return std::make_unique<TFileTransferArea>(*shell, *pages, projects, design, routines, globals, csp);
    }
    // A pop-up item another area was given, triggered as the user clicks it.
    static void Click(const QList<QAction *> &items, const QString &name, QList<TModalScript::TStep> steps)
    {
        QAction *item = nullptr;
        for (QAction *candidate : items)
            if (candidate->objectName() == name)
                item = candidate;
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isEnabled()) << name.toStdString();
        TModalScript script(std::move(steps));
        item->trigger();
        EXPECT_TRUE(script.Done()) << name.toStdString() << ": " << script.Titles().join(", ").toStdString();
    }
    // The file dialog answered with path, its caption kept.
    TModalScript::TStep Pick(const QString &path)
    {
        return [this, path](QWidget *modal) {
            captions << modal->windowTitle();
            if (!qobject_cast<QFileDialog *>(modal)) {
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            TModalScript::ChooseFile(path)(modal);
        };
    }
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    TFakeProjects projects;
    TFakeDesign design;
    TFakeRoutines routines;
    TFakeGlobals globals;
    TFakeCSP csp;
    QStringList terminal, captions;
};

} // namespace

// Export > "Class Definition..." writes the current class into the file chosen and keeps its
// folder; Import > "Class Definition..." brings the file's class back onto the server, lists it
// in the class pages again and goes to it.
TEST_F(FileTransferArea, AClassDefinitionTravelsThroughItsFile)
{
    EXPECT_FALSE(Enabled(TNavigatorPage::Classes, CommandId::miExportClassDefinition)) << "no class shown";
    pages->Selected = "Demo.Person";
    const QString path = dir.filePath("Demo.Person.kcf");
    Trigger(TNavigatorPage::Classes, CommandId::miExportClassDefinition, {Pick(path)});
    EXPECT_EQ(captions, QStringList{"Export Class Definition"});
    ASSERT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(QDir(shell->Settings().ReadValue("EXIMPath").toString()).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(shell->Status.last(), QStringLiteral("Class 'Demo.Person' was exported to %1.").arg(path));

    const QByteArray stored = conn.GetValue(kDescription);
    conn.Execute("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\"),c.Description=\"changed\" d c.%Save()");
    ASSERT_EQ(conn.GetValue(kDescription), "changed");
    Trigger(TNavigatorPage::Routines, CommandId::miImportClassDefinition, {Pick(path)});
    EXPECT_EQ(conn.GetValue(kDescription), stored);
    EXPECT_EQ(pages->Listed, QByteArrayList{"Demo.Person"});
    EXPECT_TRUE(pages->Refreshed.contains("rebuilt"));
    EXPECT_EQ(pages->Shown, QByteArrayList{"Demo.Person"});
    EXPECT_EQ(shell->Status.last(), QStringLiteral("Ready"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();

    // Several files chosen at once: a CDL file the parser refuses is said, and the next file is
    // still imported.
    const QString bad = Write("bad.cdl", "class Demo.Bad {\r\n  # }");
    conn.Execute("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\"),c.Description=\"changed\" d c.%Save()");
    Trigger(TNavigatorPage::Classes, CommandId::miImportClassDefinition, {[this](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->setDirectory(dir.path());
                TModalScript::TypeFileName(dialog, QStringLiteral("\"bad.cdl\" \"Demo.Person.kcf\""));
                static_cast<QDialog *>(dialog)->accept();
            }});
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.first().startsWith(QStringLiteral("Error while parsing \"%1\" file!").arg(bad)))
        << boxes.Texts.first().toStdString();
    EXPECT_EQ(conn.GetValue(kDescription), stored);
}

// On the Project page the class node selected in the project tree is exported; the form item
// only for a form class.
TEST_F(FileTransferArea, TheProjectTreesFormClassIsExportedAsAFormDefinition)
{
    EXPECT_FALSE(Enabled(TNavigatorPage::Project, CommandId::miExportClassDefinition)) << "no class node selected";
    projects.SelectedClass = "Demo.PersonForm";
    EXPECT_FALSE(Enabled(TNavigatorPage::Project, CommandId::miExportFormDefinition)) << "not taken for a form";
    projects.SelectedIsForm = true;
    const QString path = dir.filePath("Demo.PersonForm.kff");
    Trigger(TNavigatorPage::Project, CommandId::miExportFormDefinition, {Pick(path)});
    EXPECT_EQ(captions, QStringList{"Export Form Definition"});
    EXPECT_TRUE(Read(path).contains("Demo.PersonForm")) << Read(path).left(200).constData();

    // Cancelled in the dialog: nothing is written.
    const QString none = dir.filePath("none.kff");
    Trigger(TNavigatorPage::Project, CommandId::miExportFormDefinition, {TModalScript::Reject()});
    EXPECT_FALSE(QFileInfo::exists(none));
}

// Files the import refuses say why in one message each; nothing reaches the class pages.
TEST_F(FileTransferArea, ARefusedDefinitionFileSaysWhy)
{
    const struct
    {
        QString name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"Demo.Person.txt", "anything", "is not a class definition file (.kcf) or a form definition file (.kff)"},
        {"broken.kcf", "not a definition file at all", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.Texts.clear();
        Trigger(TNavigatorPage::Classes, CommandId::miImportClassDefinition, {Pick(Write(c.name, c.bytes))});
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts.first().contains(c.reason)) << boxes.Texts.first().toStdString();
    }
    EXPECT_TRUE(pages->Listed.isEmpty());
    EXPECT_TRUE(pages->Shown.isEmpty());
}

// A CDL file's new class is registered in the studio and saved through the class pages; one that
// exists is asked about first, and No keeps it as it is.
TEST_F(FileTransferArea, TheCDLImportSavesNewClassesAndAsksAboutExistingOnes)
{
    const QString path = Write("two.cdl", "class Demo.CdlOne\r\n{\r\n\tdescription = \"From CDL\";\r\n}\r\n"
                                          "class Demo.Person\r\n{\r\n\tdescription = \"Overwritten\";\r\n}\r\n");
    const QByteArray stored = conn.GetValue(kDescription);
    // The selection of the file's classes, taken as offered, then the overwrite question.
    Trigger(TNavigatorPage::Classes, CommandId::miImportClassDefinition,
            {Pick(path), TModalScript::Accept(), TModalScript::Press(QStringLiteral("No"))});
    EXPECT_EQ(pages->Saved, QByteArrayList{"Demo.CdlOne"});
    TCacheClass *imported = shell->Workspace().FindLoadedClass("Demo.CdlOne");
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->Description.startsWith("From CDL"));
    EXPECT_TRUE(imported->Modified()) << "modified until it is saved";
    EXPECT_EQ(conn.GetValue(kDescription), stored);
    const TCacheClass *kept = shell->Workspace().FindLoadedClass("Demo.Person");
    EXPECT_TRUE(!kept || !kept->Loaded) << "the class answered No is not taken into the studio";
    EXPECT_TRUE(pages->Refreshed.contains("rebuilt"));

    // A file that does not parse: the message reaches the user, the tree is brought up to date.
    pages->Refreshed.clear();
    const QString bad = Write("bad.cdl", "class Demo.Bad {\r\n  # }");
    Trigger(TNavigatorPage::Classes, CommandId::miImportClassDefinition, {Pick(bad)});
    EXPECT_EQ(boxes.Texts,
              QStringList{QStringLiteral("Error while parsing \"%1\" file!\r\nToken: '#' Row 2 Column 3").arg(bad)});
    EXPECT_TRUE(pages->Refreshed.contains("rebuilt"));
    EXPECT_EQ(shell->Workspace().FindLoadedClass("Demo.Bad"), nullptr);
}

// A global exported from the viewer's pop-up comes back through Import > "XML..."; the classes
// picked on the Classes page go into one XML file.
TEST_F(FileTransferArea, XMLExportsAndTheImportThroughTheServer)
{
    conn.Execute("k ^KTransfer s ^KTransfer(1)=\"one\",^KTransfer(\"a\",2)=\"two\"");
    globals.ShowPopup();
    EXPECT_FALSE(globals.PopupItems.last()->isEnabled()) << "no node selected";
    globals.NodeReference = "^KTransfer";
    globals.ShowPopup();
    const QString globalFile = dir.filePath("KTransfer.xml");
    Click(globals.PopupItems, QStringLiteral("miGlobalNodeExportToXML"), {Pick(globalFile)});
    EXPECT_EQ(captions, QStringList{"Save As"});
    EXPECT_TRUE(Read(globalFile).contains("KTransfer")) << Read(globalFile).left(300).constData();
    ASSERT_GE(shell->Messages.size(), 2);
    EXPECT_EQ(shell->Messages.first(), QStringLiteral("Exporting to XML"));

    conn.Execute("k ^KTransfer");
    Trigger(TNavigatorPage::Globals, CommandId::miImportXML, {Pick(globalFile)});
    EXPECT_EQ(conn.GetValue("^KTransfer(1)_^KTransfer(\"a\",2)"), "onetwo");
    EXPECT_TRUE(terminal.join('\n').contains("Loading global ^KTransfer")) << terminal.join('\n').toStdString();
    EXPECT_TRUE(pages->Refreshed.contains("list")) << "the class list is read again";

    // Export > "XML..." on the Classes page: the classes picked, into the file chosen; a pick
    // list cancelled asks for no file.
    captions.clear();
    Trigger(TNavigatorPage::Classes, CommandId::miExporttoXML, {});
    EXPECT_TRUE(captions.isEmpty());
    projects.Picked = QByteArrayList{"Demo.Person"};
    const QString classFile = dir.filePath("classes.xml");
    Trigger(TNavigatorPage::Classes, CommandId::miExporttoXML, {Pick(classFile)});
    EXPECT_EQ(captions, QStringList{"Export to XML file"});
    EXPECT_TRUE(Read(classFile).contains("<Class name=\"Demo.Person\"")) << Read(classFile).left(300).constData();

    // The routine list's pop-up: the selected routines into one file.
    PutMacroRoutine(conn, "KTr", {"KTr ;", " q"});
    routines.Selection = {"KTr.MAC"};
    routines.ShowPopup();
    const QString routineFile = dir.filePath("routines.xml");
    Click(routines.PopupItems, QStringLiteral("ExportRoutineXML"), {Pick(routineFile)});
    EXPECT_TRUE(Read(routineFile).contains("<Routine name=\"KTr\" type=\"MAC\"")) << Read(routineFile).left(300).constData();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
}

// Export > "XML..." on the Globals page: the globals chosen in the server dialog (the list's
// selection offered), into the file chosen, with the progress lines; the dialog cancelled
// writes nothing.
TEST_F(FileTransferArea, TheGlobalsPageExportsTheGlobalsChosenOnTheServer)
{
    conn.Execute("k ^KTransfer s ^KTransfer(1)=\"one\"");
    globals.Selection = {"^KTransfer"};
    QString offered;
    const auto chooseOnServer = [&offered](QWidget *modal) {
        auto *form = qobject_cast<TCacheDialogForm *>(modal);
        ASSERT_NE(form, nullptr);
        offered = form->FileNameBox()->currentText();
        form->OKButton()->click();
    };
    const QString file = dir.filePath("globals.xml");
    Trigger(TNavigatorPage::Globals, CommandId::miExporttoXML, {chooseOnServer, Pick(file)});
    EXPECT_TRUE(offered.contains(QStringLiteral("KTransfer"))) << offered.toStdString();
    EXPECT_EQ(captions, QStringList{"Save As"});
    EXPECT_TRUE(Read(file).contains("KTransfer")) << Read(file).left(300).constData();
    ASSERT_FALSE(shell->Messages.isEmpty());
    EXPECT_EQ(shell->Messages.first(), QStringLiteral("Exporting to XML"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();

    const QStringList before = shell->Messages;
    captions.clear();
    Trigger(TNavigatorPage::Globals, CommandId::miExporttoXML, {TModalScript::Reject()});
    EXPECT_EQ(shell->Messages, before);
    EXPECT_TRUE(captions.isEmpty()) << "no file is asked for";
}

// A file the server's loader cannot read: its error lines reach the user and nothing is loaded.
TEST_F(FileTransferArea, AnXMLFileTheLoaderRefusesIsReported)
{
    const QString path = Write("broken.xml", "<Export><Class name=\"Demo.Half\"><Super>");
    Trigger(TNavigatorPage::Classes, CommandId::miImportXML, {Pick(path)});
    const QString said = terminal.join('\n');
    EXPECT_TRUE(said.contains(QStringLiteral("ERROR: line 1: Premature end of document.; nothing was loaded")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Load finished with 1 error(s).")));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    EXPECT_EQ(conn.GetValue("$d(^oddDEF(\"Demo.Half\"))"), "0");
}
