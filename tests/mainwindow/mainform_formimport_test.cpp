// Designed forms in the main window against the development server. File > Import > External...:
// the form file becomes a modified form class in the class explorer, and Ctrl+S stores its design
// and the code generated from it. Saving the demo form generates its code; it compiles clean. A
// form with a panel of the wrapper layer shows it on the Design page as it looks.
#include "formdesign/view/designarea.h"
#include "mainform_fixture.h"

#include "formdesign/rowclicks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/classstore.h"
#include "formdesign/components/wrappers/widgets/glwrappers.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/propertymodel.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/objectinspectorview.h"
#include "mainwindow/menutexts.h"
#include "platform/forms/formclassregistry.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace mainformtest;

namespace {

using FormImportWindowTest = MainFormWithServer;

TEST_F(FormImportWindowTest, ImportExternalMakesAModifiedFormClassThatSaveStores)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.Explorer().LoadClassList();
    QAction *import = form.Command(CommandId::miImportDFM);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->text(), QStringLiteral("&External..."));
    EXPECT_EQ(TMenuTexts::Hint(CommandId::miImportDFM), QStringLiteral("| Import From External File"));

    // Cancelling the file dialog does nothing.
    TModalScript cancel({TModalScript::Reject()});
    import->trigger();
    EXPECT_EQ(cancel.Seen(), 1);
    EXPECT_EQ(form.Explorer().FindLoadedClass("User.TForm1"), nullptr);

    TModalScript choose({TModalScript::ChooseFile(QStringLiteral(KESTRIN_FIXTURES "/forms/Form1.txt"))});
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    TCacheClass *cls = form.Explorer().FindLoadedClass("User.TForm1");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_TRUE(cls->IsForm());
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    EXPECT_EQ(form.Explorer().Selected()->Data.Class, cls);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    EXPECT_EQ(form.Explorer().CurrentClassName(), "User.TForm1");

    // Ctrl+S saves it as the user would: the form's code is generated on the way, and the design
    // goes to the server as comment lines of DesignDefinition, as form text.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*cls));
    TCacheClass loaded;
    loaded.SetName("User.TForm1");
    ASSERT_TRUE(TClassStore(connection).Load(loaded, false));
    const TCacheMethod *design = loaded.GetMethod("DesignDefinition");
    ASSERT_NE(design, nullptr);
    ASSERT_GE(design->Code.size(), 3);
    EXPECT_EQ(design->Code[0], "#if 0");
    EXPECT_EQ(design->Code[1], " ;object DesignForm: TDesignForm");
    EXPECT_EQ(design->Code[2], " ;  Left = 192");
    for (const char *generated : {"Initialization", "%OnNew", "Button1Click"})
        EXPECT_NE(loaded.GetMethod(generated), nullptr) << generated;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// After the import the Design page designs the form itself: the inspector offers the form's own
// properties, a caption typed there is an edit of the class, and Ctrl+S stores the design the
// designer shows (read back from the server).
TEST_F(FormImportWindowTest, AnImportedFormShowsItsOwnPropertiesAndSaveStoresTheDesignShown)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.Explorer().LoadClassList();
    TModalScript choose({TModalScript::ChooseFile(QStringLiteral(KESTRIN_FIXTURES "/forms/Form1.txt"))});
    form.Command(CommandId::miImportDFM)->trigger();
    TCacheClass *cls = form.Explorer().FindLoadedClass("User.TForm1");
    ASSERT_NE(cls, nullptr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());

    TFormDesigner &designer = *form.Design().FormDesigner();
    ASSERT_EQ(designer.Selection(), QByteArrayList{designer.Form().Name});
    TObjectInspectorView *inspector = form.Design().InspectorView();
    for (const char *path : {"Caption", "Color", "ClientWidth"})
        EXPECT_TRUE(inspector->Model().IndexOfPath(path, 1).isValid()) << path;
    const QModelIndex caption = inspector->Model().IndexOfPath("Caption", 1);
    ASSERT_TRUE(caption.isValid());
    EXPECT_EQ(caption.data().toString(), QStringLiteral("Person"));

    ASSERT_TRUE(TypeIntoRow(inspector->Tree(), caption, QStringLiteral("Imported")));
    EXPECT_TRUE(cls->DesignStream.contains("Caption = 'Imported'")) << cls->DesignStream.constData();

    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*cls)) << messages.join('\n').toStdString();
    TCacheClass loaded;
    loaded.SetName("User.TForm1");
    ASSERT_TRUE(TClassStore(connection).Load(loaded, false));
    TDesignDocument stored(TFormClassRegistry::Instance());
    stored.Load(loaded.DesignStream);
    EXPECT_EQ(designer.Document()->Text(), stored.Text());
    EXPECT_TRUE(stored.Text().contains("Caption = 'Imported'"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace

namespace {

// The node below `parent` (at any depth) whose caption is `caption`; null when there is none.
TClassNode *FindBelow(TClassNode *parent, const QByteArray &caption)
{
    for (int i = 0; i < parent->ChildCount(); ++i) {
        TClassNode *child = parent->Child(i);
        if (child->Text == caption)
            return child;
        if (TClassNode *found = FindBelow(child, caption))
            return found;
    }
    return nullptr;
}

TEST_F(FormImportWindowTest, SavingTheDemoFormGeneratesItsCodeAndItCompilesClean)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenClassInWindow(form, "Demo.PersonForm");
    ASSERT_NE(node, nullptr);
    auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    ASSERT_NE(description, nullptr);
    description->setPlainText(QStringLiteral("The demo form, saved from the studio."));
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    TCacheClass *cls = node->Data.Class;
    ASSERT_NE(cls, nullptr);
    EXPECT_FALSE(ClassModified(*cls));

    form.Output()->Messages()->clear();
    ASSERT_TRUE(form.Command(CommandId::miCompile)->isEnabled());
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0") << "no compile errors";
    for (int i = 0; i < form.Output()->Messages()->count(); ++i)
        EXPECT_FALSE(form.Output()->Messages()->item(i)->text().contains(QStringLiteral("ERROR")))
            << form.Output()->Messages()->item(i)->text().toStdString();

    // The handler is in the explorer, its user code between the generator's markers.
    TClassNode *handler = FindBelow(node, "Button1Click");
    ASSERT_NE(handler, nullptr);
    const TCacheMethod *method = cls->GetMethod("Button1Click");
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(method->Code.contains(" ;Beginning of user code"));
    EXPECT_TRUE(method->Code.contains(" ;End of user code"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace

namespace {

TEST_F(FormImportWindowTest, AnImportedFormWithPicturesSavesAndCompilesWithItsResourceLoader)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    form.ReadServerMajorVersion();
    form.Explorer().LoadClassList();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TModalScript choose({TModalScript::ChooseFile(QStringLiteral(KESTRIN_FIXTURES "/forms/Picture.txt"))});
    form.Command(CommandId::miImportDFM)->trigger();
    TCacheClass *cls = form.Explorer().FindLoadedClass("User.TPictureForm");
    ASSERT_NE(cls, nullptr);
    // The window is active again once the file dialog has gone.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*cls));
    EXPECT_EQ(cls->StreamItems.Count(), 3);

    form.Output()->Messages()->clear();
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miCompile)->isEnabled());
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0") << "no compile errors";
    for (int i = 0; i < form.Output()->Messages()->count(); ++i)
        EXPECT_FALSE(form.Output()->Messages()->item(i)->text().contains(QStringLiteral("ERROR")))
            << form.Output()->Messages()->item(i)->text().toStdString();

    TCacheClass loaded;
    loaded.SetName("User.TPictureForm");
    ASSERT_TRUE(TClassStore(connection).Load(loaded, false));
    const TCacheMethod *load = loaded.GetMethod("LoadResources");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Code.value(0), " ; Method is generated by Tolvan. Do not modify the code.");
    EXPECT_TRUE(std::any_of(load->Code.begin(), load->Code.end(), [](const QByteArray &line) {
        return line.startsWith(" d method.Implementation.MoveTo(");
    }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace

namespace {

// A newcomer imports a form holding a panel of the wrapper layer: its Design page shows the panel
// with its bevels, and no palette category offers the wrapper classes.
TEST_F(FormImportWindowTest, AnImportedWrapperPanelShowsItsBevelsAndThePaletteLacksItsClasses)
{
    TMainForm form(connection, vr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.TimerFirstRunTimer();
    TModalScript choose({TModalScript::ChooseFile(QStringLiteral(KESTRIN_FIXTURES "/forms/GLPanel.txt"))});
    form.Command(CommandId::miImportDFM)->trigger();
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    TCacheClass *cls = form.Explorer().Selected()->Data.Class;
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->IsForm());

    ShowPage(form, "tsClasses");
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    auto *panel = qobject_cast<TPanelObject *>(form.Design().DesignForm()->ComponentWidget("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    QImage image(panel->size(), QImage::Format_RGB32);
    panel->render(&image);
    // The raised outer bevel's light edge, the lowered inner bevel's shadow inside the border.
    EXPECT_EQ(image.pixel(0, 0), TPanelObject::Highlight().rgb());
    EXPECT_EQ(image.pixel(4, 4), TPanelObject::Shadow().rgb());

    TComponentPaletteView *palette = form.Design().PaletteView();
    ASSERT_EQ(palette->CategoriesMenu()->actions().size(), 6);
    QStringList classes;
    for (QAction *category : palette->CategoriesMenu()->actions()) {
        category->trigger();
        for (QToolButton *button : palette->PaletteButtons())
            classes << button->accessibleName();
    }
    EXPECT_TRUE(classes.contains("CPanel"));
    EXPECT_FALSE(classes.contains("CGL"));
    EXPECT_FALSE(classes.contains("CGLPanel"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
