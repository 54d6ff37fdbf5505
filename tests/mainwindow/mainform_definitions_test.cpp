// Class and form definition files and the XML import from the window: Export > "Class
// Definition..." and "Form Definition..." write the current class of the Classes page (the form
// item only for a form class), Import > "Class Definition..." brings it back, asking about unsaved
// changes first and refusing other files; Import > "XML..." has the server load a file the
// studio's writers made, into a second namespace.

#include "mainform_fixture.h"
#include "mainform_transferfixture.h"

#include "classmodel/cacheclass.h"
#include "connection/blob.h"
#include "formdesign/formdesigner.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designarea.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "platform/gui/statusbarpanels.h"
#include "projects/tolvanproject.h"
#include "projects/xml_fixture.h"
#include "projects/xmlclass.h"
#include "projects/xmlelement.h"
#include "projects/xmlitems.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormDefinitionsTest = MainFormWithServer;

// The file dialog answered with the file a user picks; file dialogs are counted.
TModalScript::TStep PickFile(const QString &path, int &dialogs)
{
    return [path, &dialogs](QWidget *modal) {
        if (!qobject_cast<QFileDialog *>(modal)) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        ++dialogs;
        TModalScript::ChooseFile(path)(modal);
    };
}

// Runs a command as a user does, answering the windows it opens with steps; every step is used.
void Trigger(TMainForm &form, TCommandId command, QList<TModalScript::TStep> steps)
{
    form.UpdateCommands();
    QAction *action = form.findChild<QAction *>(command.Name());
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()) << command;
    TModalScript script(std::move(steps));
    action->trigger();
    EXPECT_TRUE(script.Done()) << command << ": " << script.Titles().join(", ").toStdString();
}

TEST_F(MainFormDefinitionsTest, AClassTravelsThroughItsFileAndUnsavedEditsAreAskedAbout)
{
    TMainForm form(connection, vr);
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    ShowPage(form, "tsClasses");
    form.UpdateCommands();
    EXPECT_FALSE(form.Command(CommandId::miExportFormDefinition)->isEnabled()) << "not a form class";

    QTemporaryDir dir;
    const QString path = dir.filePath("Demo.Person.kcf");
    int dialogs = 0;
    // Before any export folder the file is offered in the home folder, as the project export
    // does; the folder kept is the one chosen, written plainly.
    ASSERT_TRUE(vr.ReadValue("EXIMPath").toString().isEmpty());
    QString offered;
    const TModalScript::TStep pick = PickFile(dir.path() + "/./Demo.Person.kcf", dialogs);
    Trigger(form, CommandId::miExportClassDefinition, {[&offered, pick](QWidget *modal) {
                if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                    offered = dialog->selectedFiles().value(0);
                pick(modal);
            }});
    EXPECT_EQ(offered, QDir::home().filePath("Demo.Person.kcf"));
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_EQ(vr.ReadValue("EXIMPath").toString(), dir.path() + "/");

    // A studio copy with unsaved changes: No keeps it, and the class is not imported.
    const QByteArray described = "##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description";
    const QByteArray stored = connection.GetValue(described);
    connection.Execute(
        "s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\"),c.Description=\"changed since\" d c.%Save()");
    form.Explorer().OpenClass("Demo.Person", false);
    TCacheClass *copy = form.Explorer().FindLoadedClass("Demo.Person");
    ASSERT_NE(copy, nullptr);
    copy->Description = "edited in the studio";
    copy->Undo->ResetClean();
    answer = QMessageBox::No;
    Trigger(form, CommandId::miImportClassDefinition, {PickFile(path, dialogs)});
    EXPECT_TRUE(messages.join('\n').contains("Class 'Demo.Person' has changes that are not saved."))
        << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.join('\n').contains("its unsaved changes in the studio were kept"));
    EXPECT_EQ(connection.GetValue(described), "changed since");
    ASSERT_EQ(form.Explorer().FindLoadedClass("Demo.Person"), copy);
    EXPECT_TRUE(ClassModified(*copy));

    // Yes: the file's class replaces both, and the explorer shows the class again.
    answer = QMessageBox::Yes;
    messages.clear();
    Trigger(form, CommandId::miImportClassDefinition, {PickFile(path, dialogs)});
    EXPECT_EQ(connection.GetValue(described), stored);
    TCacheClass *now = form.Explorer().FindLoadedClass("Demo.Person");
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(ClassModified(*now));
    EXPECT_NE(form.Explorer().Tree().FindCaption("Demo.Person"), nullptr);
    EXPECT_EQ(form.Explorer().CurrentClassName(), "Demo.Person");

    // A CDL file chosen with the same command goes through the CDL import.
    const auto importCdl = [&](const QString &name, const QByteArray &bytes) {
        const QString cdl = dir.filePath(name);
        QFile text(cdl);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(bytes);
        text.close();
        messages.clear();
        Trigger(form, CommandId::miImportClassDefinition, {PickFile(cdl, dialogs)});
    };
    importCdl("one.cdl", "class Demo.CdlOne\r\n{\r\n\tdescription = \"From CDL\";\r\n}\r\n");
    EXPECT_TRUE(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.CdlOne\").Description")
                    .startsWith("From CDL"))
        << messages.join('\n').toStdString();

    // A system class is refused by its save, which says so once.
    importCdl("system.cdl", "class Demo.CdlSystem\r\n{\r\n\tsystem;\r\n}\r\n");
    EXPECT_EQ(messages, QStringList{"Can't save system classes!"});
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.CdlSystem\"))"), "0");

    // Another extension is refused before anything is sent.
    const QString other = dir.filePath("Demo.Person.txt");
    QFile::copy(path, other);
    messages.clear();
    Trigger(form, CommandId::miImportClassDefinition, {PickFile(other, dialogs)});
    EXPECT_TRUE(messages.join('\n').contains("is not a class definition file (.kcf) or a form definition file (.kff)"))
        << messages.join('\n').toStdString();
}

TEST_F(MainFormDefinitionsTest, TheFormItemWritesAFormClassWithItsDesignAndReports)
{
    for (const auto &[name, bytes] : {std::pair<QByteArray, QByteArray>{"Demo.PersonForm", "design"},
                                      {"Demo.PersonForm.TLVReport.List", "report"}}) {
        QBuffer data;
        data.setData(bytes);
        data.open(QIODevice::ReadOnly);
        ASSERT_TRUE(WriteNamedBlob(connection, name, data));
    }
    TMainForm form(connection, vr);
    ASSERT_NE(ListAndSelectClass(form, "Demo.PersonForm"), nullptr);
    ShowPage(form, "tsClasses");
    QTemporaryDir dir;
    const QString path = dir.filePath("Demo.PersonForm.kff");
    int dialogs = 0;
    Trigger(form, CommandId::miExportFormDefinition, {PickFile(path, dialogs)});
    ASSERT_TRUE(QFile::exists(path));

    const qint32 design = NamedBlobId(connection, "Demo.PersonForm");
    for (const char *name : {"Demo.PersonForm", "Demo.PersonForm.TLVReport.List"})
        connection.DeleteBlob(NamedBlobId(connection, name));
    connection.Execute("k ^oddDEF(\"Demo.PersonForm\")");
    Trigger(form, CommandId::miImportClassDefinition, {PickFile(path, dialogs)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.PersonForm\"))"), "11");
    EXPECT_GT(NamedBlobId(connection, "Demo.PersonForm"), design);
    QBuffer report;
    report.open(QIODevice::ReadWrite);
    ReadNamedBlob(connection, "Demo.PersonForm.TLVReport.List", report);
    EXPECT_EQ(report.data(), "report");
}

// On the Project page both exports take the class node selected in the project tree; the form
// item only a form class.
TEST_F(MainFormDefinitionsTest, TheProjectTreesSelectedClassIsExported)
{
    {
        TTolvanProject stored(&connection, "DefProject", true);
        stored.AddClass("Demo.Person");
        stored.AddClass("Demo.PersonForm");
        stored.Save(true);
    }
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    OpenStoredProject(form, QStringLiteral("DefProject"));
    ShowPage(form, "tsProject");
    QTreeWidget *tree = form.findChild<QTreeWidget *>(QStringLiteral("treeProject"));
    const auto select = [&](const char *caption) {
        const QList<QTreeWidgetItem *> found =
            tree->findItems(QString::fromLatin1(caption), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption;
        tree->setCurrentItem(found.first());
        form.UpdateCommands();
    };
    select("Classes");
    EXPECT_FALSE(form.Command(CommandId::miExportClassDefinition)->isEnabled()) << "a group node is no class";

    QTemporaryDir dir;
    int dialogs = 0;
    select("Demo.Person");
    EXPECT_FALSE(form.Command(CommandId::miExportFormDefinition)->isEnabled()) << "not a form class";
    const QString kcf = dir.filePath("person.kcf");
    Trigger(form, CommandId::miExportClassDefinition, {PickFile(kcf, dialogs)});
    QFile classFile(kcf);
    ASSERT_TRUE(classFile.open(QIODevice::ReadOnly));
    const QByteArray classBytes = classFile.readAll();
    EXPECT_TRUE(classBytes.contains("Demo.Person"));
    EXPECT_FALSE(classBytes.contains("Demo.PersonForm"));

    QBuffer design;
    design.setData("design");
    design.open(QIODevice::ReadOnly);
    ASSERT_TRUE(WriteNamedBlob(connection, "Demo.PersonForm", design));
    select("Demo.PersonForm");
    const QString kff = dir.filePath("form.kff");
    Trigger(form, CommandId::miExportFormDefinition, {PickFile(kff, dialogs)});
    QFile formFile(kff);
    ASSERT_TRUE(formFile.open(QIODevice::ReadOnly)) << messages.join('\n').toStdString();
    EXPECT_TRUE(formFile.readAll().contains("Demo.PersonForm"));
    EXPECT_EQ(dialogs, 2);
}

// Logs a connection on to the SECOND namespace of a server started with it; false when it fails.
bool LogOnToSecond(TMConnect &second, const testsupport::DevServer &two)
{
    testsupport::PointAt(second, two.port(), "SECOND");
    second.SetActive(true);
    return second.Active();
}

// The stored class as its XML document without time stamps, and the design the studio reads.
std::string FormAsStored(TMConnect &connection, const QByteArray &name)
{
    const std::unique_ptr<TCacheClass> cls = StoredClass(connection, name);
    if (!cls)
        return "not stored";
    static const QRegularExpression stamps(QStringLiteral("<Time(Changed|Created)>[^<]*</Time\\1>\n?"));
    return QString::fromUtf8(xmltest::WriteClassDocument(*cls)).remove(stamps).toStdString() + "\n--- design\n"
        + cls->DesignStream.toStdString();
}

TEST_F(MainFormDefinitionsTest, AFormDesignedAndSavedInTheStudioTravelsIntoAnotherNamespace)
{
    // No design blob anywhere: the studio keeps a form's design in its class.
    ASSERT_EQ(connection.GetValue("$o(^BLOB(\"Demo.PersonForm\",\"\"))"), "");
    TMainForm form(connection, vr);
    TClassNode *node = OpenClassInWindow(form, "Demo.PersonForm");
    ASSERT_NE(node, nullptr);
    QTemporaryDir dir;
    int dialogs = 0;

    // The seeded form exports as it stands.
    const QString seeded = dir.filePath("seeded.kff");
    Trigger(form, CommandId::miExportFormDefinition, {PickFile(seeded, dialogs)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_GT(QFileInfo(seeded).size(), 0);

    // Designed in the studio: an edit from the palette, the page left, Ctrl+S.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    QToolButton *edit = nullptr;
    for (QToolButton *b : form.Design().PaletteView()->PaletteButtons())
        if (b->accessibleName() == QLatin1String("CEdit"))
            edit = b;
    ASSERT_NE(edit, nullptr);
    edit->click();
    QTest::mouseClick(form.Design().DesignForm()->Surface(), Qt::LeftButton, {}, QPoint(100, 130));
    ASSERT_NE(form.Design().FormDesigner()->Component("Edit2"), nullptr);
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsClass")));
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    ASSERT_FALSE(ClassModified(*node->Data.Class)) << messages.join('\n').toStdString();
    const std::string saved = FormAsStored(connection, "Demo.PersonForm");
    ASSERT_NE(saved.find("Edit2"), std::string::npos);

    const QString path = dir.filePath("Demo.PersonForm.kff");
    Trigger(form, CommandId::miExportFormDefinition, {PickFile(path, dialogs)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(form.StatusBar()->PanelText(0).left(23), "Class 'Demo.PersonForm'");

    // Another server's namespace without the class: the import brings it back equal.
    testsupport::DevServer two;
    KESTRIN_START_DEVSERVER(two, {}, {"--namespace", "SECOND"});
    TMConnect second;
    ASSERT_TRUE(LogOnToSecond(second, two));
    ASSERT_EQ(second.GetValue("$d(^oddDEF(\"Demo.PersonForm\"))"), "0");
    {
        TMainForm other(second, vr);
        other.ReadServerMajorVersion();
        other.TimerFirstRunTimer();
        Trigger(other, CommandId::miImportClassDefinition, {PickFile(path, dialogs)});
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(FormAsStored(second, "Demo.PersonForm"), saved);
        EXPECT_NE(other.Explorer().Tree().FindCaption("Demo.PersonForm"), nullptr);
    }
    second.SetActive(false);

    // A form whose design another user removed is refused by name, and the status bar does not
    // stay at "Exporting class...".
    connection.Execute("k ^oddDEF(\"Demo.PersonForm\",\"m\",\"DesignDefinition\")");
    const QString refused = dir.filePath("refused.kff");
    Trigger(form, CommandId::miExportFormDefinition, {PickFile(refused, dialogs)});
    EXPECT_EQ(messages, QStringList{"Demo.PersonForm is not valid form class."});
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_EQ(form.StatusBar()->PanelText(0), "Ready");
}

// The import half of a newcomer's walk: a class and a global exported to one XML file arrive in
// the second namespace through Import > "XML...", the loader's lines in Messages.
TEST_F(MainFormDefinitionsTest, ImportXMLLoadsAClassAndAGlobalIntoTheSecondNamespace)
{
    testsupport::DevServer two;
    KESTRIN_START_DEVSERVER(two, {}, {"--namespace", "SECOND"});
    TMConnect user;
    testsupport::PointAt(user, two.port(), "USER");
    user.SetActive(true);
    ASSERT_TRUE(user.Active());
    user.Execute("k ^WalkData s ^WalkData(1)=\"one\",^WalkData(\"a\",2)=\"two\"");
    const std::unique_ptr<TCacheClass> address = StoredClass(user, "Demo.Address");
    ASSERT_NE(address, nullptr);
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    ExportClassToXML(*root->AppendElement(QStringLiteral("Class")), *address);
    ASSERT_TRUE(ExportGlobalToXML(user, *root->AppendElement(QStringLiteral("Global")), "^WalkData"));
    QTemporaryDir dir;
    const QString path = dir.filePath("walk.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteXmlDocument(document));
    file.close();
    user.SetActive(false);

    TMConnect second;
    ASSERT_TRUE(LogOnToSecond(second, two));
    ASSERT_EQ(second.GetValue("$d(^oddDEF(\"Demo.Address\"))_$d(^WalkData)"), "00");
    TMainForm form(second, vr);
    PassTerminalOutput(second, form);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    int dialogs = 0;
    Trigger(form, CommandId::miImportXML, {PickFile(path, dialogs)});
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(second.GetValue("$d(^oddDEF(\"Demo.Address\"))"), "11");
    EXPECT_EQ(second.GetValue("^WalkData(1)_^WalkData(\"a\",2)"), "onetwo");
    EXPECT_NE(form.Explorer().Tree().FindCaption("Demo.Address"), nullptr) << "the class list is loaded anew";
    QStringList lines;
    for (int k = 0; k < form.Output()->Messages()->count(); ++k)
        lines << form.Output()->Messages()->item(k)->text();
    const QString shown = lines.join('\n');
    EXPECT_TRUE(shown.contains("Loading class Demo.Address")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Loading global ^WalkData"));
    EXPECT_TRUE(shown.contains("Load finished with 0 error(s).")) << shown.toStdString();
    EXPECT_TRUE(QDir(two.dataDir() + "/files/Work").entryList({"TmpFile*"}, QDir::Files).isEmpty());
    second.SetActive(false);
}

} // namespace
