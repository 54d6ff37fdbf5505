// Tools > Wizards > Form Wizard... in the main window against the development server, as a
// newcomer uses it: Demo.Person, two properties ticked, Next to the end, Finish; the new form
// class, its two methods, Save, Compile and its Design page after a reload. A class whose build
// fails is not left behind.
#include "formdesign/view/designarea.h"
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "editors/classops/classoperations.h"
#include "editors/classops/gui/classopsarea.h"
#include "editors/classops/gui/classopscommands.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/view/formwizardform.h"
#include "platform/forms/formclassregistry.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using FormWizardWindow = MainFormWithServer;

// The class is followed through three states: in the explorer's cache after the wizard, saved and
// compiled on the server, and read back into a fresh object. Each stage builds on the one before.
TEST_F(FormWizardWindow, ANewcomerBuildsAFormClassOverDemoPerson)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    ShowPage(form, "tsClasses");

    // An ASSERT inside the lambda leaves only the lambda, not the test, so this flag tells the
    // test body whether the wizard was found.
    bool seen = false;
    // Queued before the command is triggered, because trigger() does not return while the modal
    // wizard is open. The zero timer fires in the dialog's own event loop and works the wizard
    // from there.
    QTimer::singleShot(0, [&] {
        auto *wizard = qobject_cast<TWizardForm *>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        seen = true;
        const auto button = [&](const char *name) { return wizard->findChild<QPushButton *>(QString::fromLatin1(name)); };
        wizard->findChild<QComboBox *>(QStringLiteral("cmbClassname"))->setEditText(QStringLiteral("Demo.Person"));
        wizard->findChild<QLineEdit *>(QStringLiteral("edtFormClassName"))->setText(QStringLiteral("User.PersonForm"));
        button("btnNext")->click();
        ASSERT_EQ(wizard->PageName(), "Page3");
        // The tree shows every kind of field of the demo class.
        QTreeWidgetItem *phones = wizard->ItemOf("Phones");
        ASSERT_NE(phones, nullptr);
        EXPECT_EQ(phones->text(0), "Phones {List}");
        ASSERT_NE(wizard->ItemOf("Employer"), nullptr);
        // The ticked names decide the generated components: Name gives lblName and edtName, DOB
        // gives lblDOB and edtDOB, which are looked up by these names at the end.
        for (const char *path : {"Name", "DOB"})
            wizard->ItemOf(path)->setCheckState(0, Qt::Checked);
        // Steps by page name and not by a fixed number of clicks, so the test does not depend on
        // how many pages lie between.
        while (wizard->PageName() != "Page7")
            button("btnNext")->click();
        button("btnCancel")->click(); // "Finish"
    });
    QAction *command = form.Command(CommandId::miFormWizard);
    // trigger() does nothing on a disabled QAction, so the enabled state is refreshed and checked
    // first; otherwise the wizard would not open.
    form.UpdateCommands();
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(seen);

    TCacheClass *cls = form.Explorer().FindLoadedClass("User.PersonForm");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Super, "%Library.TMFormClass");
    EXPECT_TRUE(cls->IsForm());
    for (const char *name : {"LoadObjectData", "SaveObjectData"}) {
        const TCacheMethod *m = cls->GetMethod(name);
        ASSERT_NE(m, nullptr) << name;
        // Both methods take the object to load or save as an argument, typed with the class
        // entered in the wizard.
        EXPECT_EQ(m->FormalSpec, "ObjectRef:Demo.Person");
    }
    // Code is a list of lines, so contains() needs the whole line to match, leading blank
    // included.
    EXPECT_TRUE(cls->GetMethod("LoadObjectData")->Code.contains(" s ..edtName.Text=ObjectRef.Name"));
    EXPECT_TRUE(cls->GetProperty("edtDOB"));
    // Save, Compile and the Design page below name no class, so they depend on the new one being
    // selected.
    EXPECT_EQ(form.Explorer().Selected()->Data.Class, cls);

    // Save stores the design; Compile ends without an error line.
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsClass")));
    form.UpdateCommands();
    form.Command(CommandId::miSave)->trigger();
    EXPECT_FALSE(cls->Modified());
    // Emptied so that the loop below sees only the lines of this compile.
    form.Output()->Messages()->clear();
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    for (int i = 0; i < form.Output()->Messages()->count(); ++i)
        EXPECT_FALSE(form.Output()->Messages()->item(i)->text().contains(QStringLiteral("ERROR")))
            << form.Output()->Messages()->item(i)->text().toStdString();

    // Read back from the server, the Design page shows two labels with two edits.
    TCacheClass loaded;
    // A separate object and not the explorer's cached class, so the checks see what the server
    // stored. The name has to be set first, as it says which class to load.
    loaded.SetName("User.PersonForm");
    ASSERT_TRUE(TClassStore(connection).Load(loaded, false));
    EXPECT_TRUE(loaded.IsForm());
    EXPECT_TRUE(loaded.DesignStream.contains("edtName")) << loaded.DesignStream.left(300).data();
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    TFormDesigner &designer = *form.Design().FormDesigner();
    for (const char *name : {"lblName", "edtName", "lblDOB", "edtDOB"})
        EXPECT_NE(designer.Component(name), nullptr) << name;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(FormWizardWindow, AClassWhoseBuildFailsIsNotLeftBehind)
{
    TMainForm form(connection, vr);
    form.Explorer().LoadClassList();
    TClassOperations &ops = form.ClassOpsArea().ClassOperations();
    // The callback that fills the new class throws, and NewClass must pass the error on to its
    // caller after undoing the creation.
    EXPECT_THROW(ops.NewClass("User.Broken", "%Library.TMFormClass",
                              [](TCacheClass &) { throw ETolvanUserError(QStringLiteral("generation failed")); }),
                 ETolvanUserError);
    EXPECT_EQ(form.Explorer().FindLoadedClass("User.Broken"), nullptr);
    EXPECT_EQ(form.Explorer().Tree().FindCaption("User.Broken"), nullptr);
    // The name is free again.
    ASSERT_NE(ops.NewClass("User.Broken", "%Library.TMFormClass"), nullptr);
    // The second NewClass has no callback that throws, so this time the class stays.
    EXPECT_NE(form.Explorer().FindLoadedClass("User.Broken"), nullptr);
}

} // namespace
