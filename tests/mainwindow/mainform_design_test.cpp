// The Design page in the main window against the development server: the design round trip of
// the demo form (insert from the palette, a caption change, leaving the page, Save and Compile,
// the same form after a reload), Undo from the Edit menu, the layout commands through their
// dialogs, the lock of a class another studio holds, and a design the save refuses.
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/palette.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/propertymodel.h"
#include "formdesign/view/layoutdialogs.h"
#include "formdesign/view/objectinspectorview.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formclassregistry.h"
#include "support/recordingnotifier.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

using namespace mainformtest;

namespace {

using DesignPageTest = MainFormWithServer;

struct DesignWindow
{
    TMainForm &form;
    TFormDesigner &designer() const { return *form.FormDesigner(); }
    TDesignDocument &document() const { return *form.FormDesigner()->Document(); }
    TDesignSurface *surface() const { return form.DesignForm()->Surface(); }
    void showPage(const char *name) const
    {
        form.EditorPages()->setCurrentWidget(form.EditorPage(QString::fromLatin1(name)));
    }
    QToolButton *paletteButton(const char *cls) const
    {
        for (QToolButton *b : form.PaletteView()->PaletteButtons())
            if (b->accessibleName() == QLatin1String(cls))
                return b;
        return nullptr;
    }
    // Runs a layout command as the Edit menu does; `work` fills the dialog, which is accepted.
    template <class Dialog> void layoutCommand(const char *command, std::function<void(Dialog &)> work) const
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            work(*dialog);
            dialog->accept();
        });
        QAction *action = form.Command(QString::fromLatin1(command));
        form.UpdateCommands();
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
        EXPECT_TRUE(seen) << command;
    }
};

TClassNode *NodeBelow(TClassNode *parent, const QByteArray &caption)
{
    for (int i = 0; parent && i < parent->ChildCount(); ++i) {
        if (parent->Child(i)->Text == caption)
            return parent->Child(i);
        if (TClassNode *found = NodeBelow(parent->Child(i), caption))
            return found;
    }
    return nullptr;
}

TClassNode *OpenPersonForm(TMainForm &form)
{
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    TClassNode *node = ListAndSelectClass(form, "Demo.PersonForm");
    ShowPage(form, "tsClasses");
    return node;
}

} // namespace

TEST_F(DesignPageTest, DemoFormRoundTripThroughTheDesignPage)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    w.showPage("tsDesign");
    ASSERT_TRUE(form.DesignPageShown());
    EXPECT_EQ(form.Navigator()->currentWidget()->objectName(), "tsOI");
    ASSERT_NE(w.designer().Component("Button1"), nullptr);
    EXPECT_TRUE(form.DesignForm()->ComponentWidget("Button1")->isVisible());

    // Palette "Standard", CEdit, a click on the form's free area.
    QToolButton *edit = w.paletteButton("CEdit");
    ASSERT_NE(edit, nullptr);
    edit->click();
    EXPECT_EQ(form.Palette()->PendingClass(), "CEdit");
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(100, 130));
    ASSERT_NE(w.designer().Component("Edit2"), nullptr);
    EXPECT_TRUE(form.Palette()->PendingClass().isEmpty());
    // The bridge gave the class a property for it.
    ASSERT_NE(cls->GetProperty("Edit2"), nullptr);
    EXPECT_EQ(cls->GetProperty("Edit2")->Type, "%TMEdit");

    // Undo from the Edit menu takes it out again, with its property; the edit goes back in.
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Undo);
    EXPECT_EQ(w.designer().Component("Edit2"), nullptr);
    EXPECT_EQ(cls->GetProperty("Edit2"), nullptr);
    w.paletteButton("CEdit")->click();
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(100, 130));
    ASSERT_NE(w.designer().Component("Edit2"), nullptr);
    // Copy and Paste of the Edit menu carry it as form text; Undo takes the copy away.
    w.designer().Select({"Edit2"});
    form.UpdateCommands();
    form.Command(QStringLiteral("miCopy"))->trigger();
    form.Command(QStringLiteral("miPaste"))->trigger();
    ASSERT_NE(w.designer().Component("Edit3"), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("object Edit2: CEdit")));
    EXPECT_EQ(w.designer().Selection(), QByteArrayList{"Edit3"});
    QTest::keySequence(&form, QKeySequence::Undo);
    EXPECT_EQ(w.designer().Component("Edit3"), nullptr);
    w.designer().SetProperty({"DesignForm"}, "Caption", TFormValue::String("Person (edited)"));
    const QByteArray designed = w.document().Text();

    // Leaving the page stores the design and marks the class modified.
    w.showPage("tsClass");
    EXPECT_FALSE(form.DesignPageShown());
    EXPECT_TRUE(cls->Modified);
    EXPECT_EQ(cls->DesignStream, designed);

    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(cls->Modified);
    form.Output()->Messages()->clear();
    form.Command(QStringLiteral("miCompile"))->trigger();
    EXPECT_EQ(form.CompileResult(), "0");

    TCacheClass loaded;
    loaded.SetName("Demo.PersonForm");
    loaded.Connection = &connection;
    ASSERT_TRUE(loaded.LoadFromServer(false));
    TDesignDocument reread(TFormClassRegistry::Instance());
    reread.Load(loaded.DesignStream);
    EXPECT_EQ(reread.Text(), designed);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DesignPageTest, LayoutCommandsWorkOnTheSelectionAndUndoRestoresTheText)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenPersonForm(form), nullptr);
    DesignWindow w{form};
    w.showPage("tsDesign");
    const QByteArray original = w.document().Text();
    w.designer().Select({"Edit1", "Button1", "Label1"});

    w.layoutCommand<TAlignDialog>("miAlign", [](TAlignDialog &d) {
        d.SetHorizontal(TDesignDocument::THorzAlign::Lefts);
    });
    EXPECT_EQ(w.document().Bounds("Label1").left(), 64);
    EXPECT_EQ(w.document().Bounds("Button1").left(), 64);

    w.layoutCommand<TSizeDialog>("miSize", [](TSizeDialog &d) { d.SetWidth(TDesignDocument::TSizeMode::Grow); });
    EXPECT_EQ(w.document().Bounds("Button1").width(), 200);

    w.layoutCommand<TScaleDialog>("miScale", [](TScaleDialog &d) { d.Factor()->setValue(200); });
    EXPECT_EQ(w.document().Bounds("Edit1"), QRect(128, 32, 400, 42));

    w.designer().InsertComponent("CTimer", "DesignForm", {200, 8});
    w.layoutCommand<TCreationOrderDialog>("miCreationOrder", [](TCreationOrderDialog &d) {
        ASSERT_EQ(d.Order(), (QByteArrayList{"MainMenu1", "Timer1"}));
        d.List()->setCurrentRow(1);
        d.MoveCurrent(-1);
    });
    const QByteArray text = w.document().Text();
    EXPECT_LT(text.indexOf("object Timer1"), text.indexOf("object MainMenu1"));

    w.designer().Select({"Edit1"});
    w.layoutCommand<TTabOrderDialog>("miEditTabOrder", [](TTabOrderDialog &d) {
        ASSERT_EQ(d.Order(), (QByteArrayList{"Edit1", "Button1"}));
        d.MoveCurrent(1);
    });
    EXPECT_EQ(w.document().TabOrderNames({}), (QByteArrayList{"Button1", "Edit1"}));

    // A double-click on the menu's tile opens the menu designer; leaving the page closes it.
    const QPoint menuAt = form.DesignForm()->ComponentRect("MainMenu1").center();
    QTest::mouseDClick(w.surface(), Qt::LeftButton, {}, menuAt);
    QPointer<QWidget> menuDesigner = form.findChild<QWidget *>(QStringLiteral("MenuDesigner"));
    ASSERT_FALSE(menuDesigner.isNull());
    EXPECT_TRUE(menuDesigner->isVisible());
    for (int i = 0; i < 6; ++i) {
        form.UpdateCommands();
        form.Command(QStringLiteral("miUndo"))->trigger();
    }
    EXPECT_EQ(w.document().Text(), original);
    // The surface's pop-up opens the object explorer; leaving the page closes both editors.
    auto *popup = form.findChild<QMenu *>(QStringLiteral("pmDesign"));
    ASSERT_NE(popup, nullptr);
    QAction *objectExplorer = popup->findChild<QAction *>(QStringLiteral("actObjectExplorer"));
    ASSERT_NE(objectExplorer, nullptr);
    objectExplorer->trigger();
    QPointer<QWidget> explorerWindow = form.findChild<QWidget *>(QStringLiteral("ObjectExplorer"));
    ASSERT_FALSE(explorerWindow.isNull());
    EXPECT_TRUE(explorerWindow->isVisible());
    w.showPage("tsClass");
    EXPECT_TRUE(menuDesigner.isNull() || !menuDesigner->isVisible());
    EXPECT_TRUE(explorerWindow.isNull() || !explorerWindow->isVisible());
}

TEST_F(DesignPageTest, AClassLockedByAnotherStudioTakesNoDesignChange)
{
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    second.Execute("Lock +^oddDEF(\"Demo.PersonForm\"):0");
    RecordingNotifier notes;
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    DesignWindow w{form};
    w.showPage("tsDesign");
    const QByteArray before = w.document().Text();
    w.designer().Select({"Button1"});
    w.surface()->setFocus();
    QTest::keyClick(w.surface(), Qt::Key_Right);
    EXPECT_EQ(notes.messages,
              QStringList{"Can not edit class \"Demo.PersonForm\" - it is being edited by another user."});
    EXPECT_EQ(w.document().Text(), before);
    EXPECT_TRUE(w.designer().ReadOnly());
    // Read-only from now on: no insertion, no layout command, nothing stored when leaving.
    w.paletteButton("CEdit")->click();
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(100, 130));
    EXPECT_EQ(w.designer().Component("Edit2"), nullptr);
    form.UpdateCommands();
    EXPECT_FALSE(form.Command(QStringLiteral("miAlign"))->isEnabled());
    w.showPage("tsClass");
    EXPECT_FALSE(node->Data.Class->Modified);
    second.Execute("Lock -^oddDEF(\"Demo.PersonForm\")");
}

TEST_F(DesignPageTest, ASaveRefusedByTheDesignCheckSaysWhichClassAndWhy)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    const QByteArray stored = connection.GetValue("$g(^oddDEF(\"Demo.PersonForm\",\"d\"))");
    cls->DesignStream = "object DesignForm: TDesignForm\r\n  object Edit_1: CEdit\r\n  end\r\nend\r\n";
    form.Explorer().MarkClassModified(node, true);
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_TRUE(cls->Modified);
    const QListWidget *list = form.Output()->Messages();
    ASSERT_GT(list->count(), 0);
    const QString said = list->item(list->count() - 1)->text();
    EXPECT_TRUE(said.contains(QStringLiteral("Demo.PersonForm")) && said.contains(QStringLiteral("Edit_1")))
        << said.toStdString();
    EXPECT_EQ(connection.GetValue("$g(^oddDEF(\"Demo.PersonForm\",\"d\"))"), stored);
}

TEST_F(DesignPageTest, ANewcomerAddsAnEditAndItsChangeHandler)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    DesignWindow w{form};
    w.showPage("tsDesign");
    w.paletteButton("CEdit")->click();
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(120, 140));
    ASSERT_NE(form.DesignForm()->ComponentWidget("Edit2"), nullptr);
    EXPECT_TRUE(form.DesignForm()->ComponentWidget("Edit2")->isVisible());
    EXPECT_NE(NodeBelow(node, "Edit2"), nullptr);

    // The inspector shows the new edit; on Events a double-click on OnChange makes its handler
    // and shows its code on the class pages.
    TObjectInspectorView *inspector = form.InspectorView();
    ASSERT_NE(inspector, nullptr);
    QTabBar *tabs = inspector->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const QModelIndex onChange = inspector->Model().IndexOfPath("OnChange", 0);
    ASSERT_TRUE(onChange.isValid());
    inspector->Tree()->scrollTo(onChange);
    const QPoint at = inspector->Tree()->visualRect(onChange).center();
    QTest::mouseClick(inspector->Tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(inspector->Tree()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_NE(node->Data.Class->GetMethod("Edit2Change"), nullptr);
    EXPECT_FALSE(form.DesignPageShown());
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    EXPECT_EQ(form.Explorer().Selected()->Text, "Edit2Change");
    // Leaving the page stored the design with the handler named.
    EXPECT_TRUE(node->Data.Class->DesignStream.contains("OnChange = Edit2Change"));
}
