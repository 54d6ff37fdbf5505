// The Design page on its own, against the development server, with the class pages, the member
// commands and the class operations stood in for: entering the page loads the active class's
// design (the Object Inspector page follows), a component dropped from the palette becomes a
// property of the class and is edited in the object inspector, leaving the page stores the
// design into the class; View > Toggle Design Window, the designer's clipboard keys, the layout
// commands of the Edit menu and their read-only state; Tools > Wizards > Form Wizard; and what
// the user is told when there is no class to design or a design the save must refuse.
#include "formdesign/view/designarea.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classtree.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/palette.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/formwizardform.h"
#include "formdesign/view/layoutdialogs.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/propertymodel.h"
#include "support/areasuite.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class DesignArea : public TAreaSuite<TDesignArea>
{
protected:
    std::unique_ptr<TDesignArea> MakeArea() override
    {
        TClassExplorer &explorer = pages->ClassTree();
        members = std::make_unique<TFakeMembers>(explorer);
        classOps = std::make_unique<TFakeClassOps>(explorer);
        auto *paletteBar = new QToolBar(&shell->Widget());
        paletteBar->setObjectName(QStringLiteral("PaletteBar"));
        shell->Widget().layout()->addWidget(paletteBar);
        shell->Widget().resize(1000, 800);
        shell->Widget().show();
        return std::make_unique<TDesignArea>(*shell, *pages, *pages, *members, *classOps, paletteBar);
    }
    void TearDown() override
    {
        area.reset();
        classOps.reset();
        members.reset();
        TAreaSuite::TearDown();
    }
    // The class of that caption chosen in the explorer, as the Classes page chooses it.
    TCacheClass *Choose(const QByteArray &caption)
    {
        TClassExplorer &explorer = pages->ClassTree();
        TClassNode *node = explorer.Tree().FindCaption(caption);
        return node && explorer.Select(node) ? node->Data.Class : nullptr;
    }
    void ShowPage(const char *name)
    {
        shell->EditorPages()->setCurrentWidget(shell->EditorPage(QString::fromLatin1(name)));
    }
    TFormDesigner &Designer() { return *area->FormDesigner(); }
    TDesignDocument &Document() { return *area->FormDesigner()->Document(); }

    std::unique_ptr<TFakeMembers> members;
    std::unique_ptr<TFakeClassOps> classOps;
};

} // namespace

// The design round trip on the page: entering shows the demo form and the Object Inspector page,
// a component dropped from the palette gets its property in the class and is edited in the
// inspector, leaving stores the design into the class and marks it modified, and the inspector's
// page goes away with the Design page.
TEST_F(DesignArea, EnteringLoadsTheDesignAndLeavingStoresIt)
{
    ShowPage("tsClass");
    TCacheClass *cls = Choose("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);
    ShowPage("tsDesign");
    ASSERT_TRUE(area->DesignPageShown());
    EXPECT_EQ(shell->CurrentPage(), TNavigatorPage::ObjectInspector);
    ASSERT_NE(Designer().Component("Button1"), nullptr);
    EXPECT_EQ(Designer().Selection(), QByteArrayList{"DesignForm"});
    EXPECT_FALSE(cls->Modified());

    QToolButton *edit = nullptr;
    for (QToolButton *button : area->PaletteView()->PaletteButtons())
        if (button->accessibleName() == QLatin1String("CEdit"))
            edit = button;
    ASSERT_NE(edit, nullptr);
    edit->click();
    QTest::mouseClick(area->DesignForm()->Surface(), Qt::LeftButton, {}, QPoint(100, 130));
    ASSERT_NE(Designer().Component("Edit2"), nullptr);
    ASSERT_NE(cls->GetProperty("Edit2"), nullptr) << "the code designer gave the class its property";
    EXPECT_EQ(cls->GetProperty("Edit2")->Type, "%TMEdit");
    // The inspector on the Object Inspector page edits the new component: F2, a value, Enter.
    ASSERT_EQ(Designer().Selection(), QByteArrayList{"Edit2"});
    QTreeView *inspector = area->InspectorView()->Tree();
    inspector->setFocus();
    inspector->setCurrentIndex(area->InspectorView()->Model().IndexOfPath("Left", 1));
    QTest::keyClick(inspector, Qt::Key_F2);
    auto *value = inspector->findChild<QLineEdit *>(QStringLiteral("PropertyEditor"));
    ASSERT_NE(value, nullptr);
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("40"));
    QTest::keyClick(value, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Designer().Component("Edit2")->Property("Left")->Value.Int, 40);
    const QByteArray designed = Document().Text();

    ShowPage("tsClass");
    EXPECT_FALSE(area->DesignPageShown());
    EXPECT_TRUE(cls->Modified());
    EXPECT_EQ(cls->DesignStream, designed);
    EXPECT_EQ(shell->CurrentPage(), TNavigatorPage::Classes);
    EXPECT_FALSE(shell->NavigatorTab(TNavigatorPage::ObjectInspector)->isVisibleTo(&shell->Widget()));

    // Back on the page, the stored design is the one shown.
    ShowPage("tsDesign");
    EXPECT_EQ(Document().Text(), designed);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
}

// View > Toggle Design Window goes to the Design page and back to the visible page before it;
// with the Design page hidden (a class without a form) it does nothing.
TEST_F(DesignArea, ToggleDesignWindowGoesThereAndBack)
{
    ASSERT_NE(Choose("Demo.PersonForm"), nullptr);
    ShowPage("tsClass");
    Trigger(TNavigatorPage::Classes, CommandId::miDesignWindow);
    EXPECT_TRUE(area->DesignPageShown());
    Trigger(TNavigatorPage::ObjectInspector, CommandId::miDesignWindow);
    EXPECT_EQ(shell->EditorPages()->currentWidget(), shell->EditorPage(QStringLiteral("tsClass")));

    QTabWidget *editorPages = shell->EditorPages();
    editorPages->setTabVisible(editorPages->indexOf(shell->EditorPage(QStringLiteral("tsDesign"))), false);
    Trigger(TNavigatorPage::Classes, CommandId::miDesignWindow);
    EXPECT_EQ(editorPages->currentWidget(), shell->EditorPage(QStringLiteral("tsClass")));
}

// Cut, Copy and Paste of the Edit menu go to the designer while the Design page is in front, by
// their keys: the components travel as form text; off the page the designer takes none of them.
TEST_F(DesignArea, TheClipboardKeysCarryComponentsAsFormText)
{
    ASSERT_NE(Choose("Demo.PersonForm"), nullptr);
    ShowPage("tsDesign");
    shell->Widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell->Widget()));
    QApplication::clipboard()->clear();
    Designer().Select({"Edit1"});
    shell->UpdateCommands();
    QTest::keySequence(&shell->Widget(), QKeySequence::Copy);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("object Edit1: CEdit")))
        << QApplication::clipboard()->text().toStdString();
    shell->UpdateCommands();
    QTest::keySequence(&shell->Widget(), QKeySequence::Paste);
    ASSERT_NE(Designer().Component("Edit2"), nullptr);
    EXPECT_EQ(Designer().Selection(), QByteArrayList{"Edit2"});
    shell->UpdateCommands();
    QTest::keySequence(&shell->Widget(), QKeySequence::Cut);
    EXPECT_EQ(Designer().Component("Edit2"), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("object Edit2: CEdit")));

    ShowPage("tsClass");
    for (const TCommandId id : {CommandId::miCut, CommandId::miCopy, CommandId::miPaste})
        EXPECT_FALSE(Enabled(TNavigatorPage::Classes, id)) << id.Name().toStdString();
}

// The layout commands open their dialogs over the designer and apply what was chosen; Cancel
// changes nothing; a design held read-only turns them all off.
TEST_F(DesignArea, LayoutCommandsApplyTheirDialogsAndAreOffWhileReadOnly)
{
    ASSERT_NE(Choose("Demo.PersonForm"), nullptr);
    ShowPage("tsDesign");
    const QByteArray original = Document().Text();
    Designer().Select({"Edit1", "Button1", "Label1"});
    Trigger(TNavigatorPage::ObjectInspector, CommandId::miAlign, {TModalScript::Reject()});
    EXPECT_EQ(Document().Text(), original);
    Trigger(TNavigatorPage::ObjectInspector, CommandId::miAlign, {[](QWidget *modal) {
                auto *dialog = qobject_cast<TAlignDialog *>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->SetHorizontal(TDesignDocument::THorzAlign::Lefts);
                dialog->accept();
            }});
    EXPECT_EQ(Document().Bounds("Label1").left(), 64);
    EXPECT_EQ(Document().Bounds("Button1").left(), 64);
    Trigger(TNavigatorPage::ObjectInspector, CommandId::miScale, {[](QWidget *modal) {
                auto *dialog = qobject_cast<TScaleDialog *>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->Factor()->setValue(200);
                dialog->accept();
            }});
    EXPECT_EQ(Document().Bounds("Edit1").width(), 400);

    const TCommandId layout[] = {CommandId::miAlign, CommandId::miSize, CommandId::miScale, CommandId::miCreationOrder,
                                 CommandId::miEditTabOrder};
    static_cast<TDesignService &>(*area).SetDesignReadOnly(true);
    for (const TCommandId id : layout)
        EXPECT_FALSE(Enabled(TNavigatorPage::ObjectInspector, id)) << id.Name().toStdString();
    static_cast<TDesignService &>(*area).SetDesignReadOnly(false);
    for (const TCommandId id : layout)
        EXPECT_TRUE(Enabled(TNavigatorPage::ObjectInspector, id)) << id.Name().toStdString();
}

// What reaches the user: the Design page shown with no class chosen says so; a design the save
// must refuse names the class and the fault in Messages and the status bar, and leaves the class
// as it was.
TEST_F(DesignArea, NoClassAndAnInvalidDesignAreSaid)
{
    ShowPage("tsDesign");
    EXPECT_EQ(boxes.Texts, QStringList{"Cannnot load design because of null active class!"});

    TCacheClass *cls = Choose("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);
    const QByteArray invalid = "object DesignForm: TDesignForm\r\n  object Edit_1: CEdit\r\n  end\r\nend\r\n";
    cls->DesignStream = invalid;
    EXPECT_FALSE(area->CheckFormDesign(*cls));
    ASSERT_EQ(shell->Messages.size(), 1);
    const QString said = shell->Messages.first();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Class \"Demo.PersonForm\" was not saved: its form design is not valid (")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Edit_1"))) << said.toStdString();
    EXPECT_EQ(shell->Status.last(), said);
    EXPECT_EQ(cls->DesignStream, invalid);
}

// Tools > Wizards > Form Wizard builds a form class over a persistent class through the class
// operations: its design, the two methods that move an object's values, the class chosen in the
// explorer; a wizard cancelled makes nothing.
TEST_F(DesignArea, TheFormWizardBuildsAFormClass)
{
    boxes.Answer = QMessageBox::Yes;
    Trigger(TNavigatorPage::Classes, CommandId::miFormWizard, {TModalScript::Reject()});
    EXPECT_EQ(boxes.Texts, QStringList{"Are you sure you want to exit Form Wizard?"});
    EXPECT_EQ(pages->ClassTree().FindLoadedClass("User.PersonForm"), nullptr);
    boxes.Texts.clear();
    boxes.Answer = QMessageBox::Ok;

    const TModalScript::TStep walk = [](QWidget *modal) {
        auto *wizard = qobject_cast<TWizardForm *>(modal);
        ASSERT_NE(wizard, nullptr);
        const auto button = [&](const char *name) { return wizard->findChild<QPushButton *>(QString::fromLatin1(name)); };
        wizard->findChild<QComboBox *>(QStringLiteral("cmbClassname"))->setEditText(QStringLiteral("Demo.Person"));
        wizard->findChild<QLineEdit *>(QStringLiteral("edtFormClassName"))->setText(QStringLiteral("User.PersonForm"));
        button("btnNext")->click();
        ASSERT_EQ(wizard->PageName(), "Page3");
        for (const char *path : {"Name", "DOB"}) {
            ASSERT_NE(wizard->ItemOf(path), nullptr) << path;
            wizard->ItemOf(path)->setCheckState(0, Qt::Checked);
        }
        while (wizard->PageName() != "Page7")
            button("btnNext")->click();
        button("btnCancel")->click(); // "Finish"
    };
    Trigger(TNavigatorPage::Classes, CommandId::miFormWizard, {walk});
    TCacheClass *cls = pages->ClassTree().FindLoadedClass("User.PersonForm");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Super, "%Library.TMFormClass");
    EXPECT_TRUE(cls->IsForm());
    for (const char *name : {"LoadObjectData", "SaveObjectData"}) {
        const TCacheMethod *method = cls->GetMethod(name);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(method->FormalSpec, "ObjectRef:Demo.Person");
    }
    EXPECT_TRUE(cls->GetMethod("LoadObjectData")->Code.contains(" s ..edtName.Text=ObjectRef.Name"));
    EXPECT_TRUE(cls->DesignStream.contains("edtDOB")) << cls->DesignStream.left(300).constData();
    ASSERT_NE(pages->ClassTree().Selected(), nullptr);
    EXPECT_EQ(pages->ClassTree().Selected()->Data.Class, cls);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();

    // Its Design page shows the controls the wizard laid out.
    ShowPage("tsDesign");
    for (const char *name : {"lblName", "edtName", "lblDOB", "edtDOB"})
        EXPECT_NE(Designer().Component(name), nullptr) << name;
}
