// The Design page in the main window against the development server: the design round trip of
// the demo form (insert from the palette, a caption change, leaving the page, Save and Compile,
// the same form after a reload), Undo from the Edit menu, the layout commands through their
// dialogs, the lock of a class another studio holds, a design the save refuses, a newcomer's
// data-aware edit on a data set that saves and compiles, and a chart given two line series
// through the Series List Editor that saves and compiles.
#include "formdesign/view/designarea.h"
#include "mainform_designwindow.h"
#include "mainform_fixture.h"

#include "formdesign/rowclicks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/classstore.h"
#include "formdesign/components/view/chartview.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/palette.h"
#include "formdesign/propertymodel.h"
#include "formdesign/view/collectioneditor.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/layoutdialogs.h"
#include "formdesign/view/menudesigner.h"
#include "formdesign/view/objectexplorer.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/view/serieslisteditor.h"
#include "platform/codepage.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formclassregistry.h"
#include "support/recordingnotifier.h"
#include "support/sentlog.h"

#include "platform/gui/codeeditor.h"
#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

using namespace mainformtest;

namespace {

using DesignPageTest = MainFormWithServer;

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

// The demo form class as the server keeps it, and its design read back.
bool LoadStoredPersonForm(TMConnect &connection, TCacheClass &loaded, TDesignDocument &design)
{
    loaded.SetName("Demo.PersonForm");
    if (!TClassStore(connection).Load(loaded, false))
        return false;
    design.Load(loaded.DesignStream);
    return true;
}

} // namespace

TEST_F(DesignPageTest, DemoFormRoundTripThroughTheDesignPage)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenPersonDesign(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    EXPECT_EQ(Navigator(form)->currentWidget()->objectName(), "tsOI");
    ASSERT_NE(w.designer().Component("Button1"), nullptr);
    EXPECT_TRUE(form.Design().DesignForm()->ComponentWidget("Button1")->isVisible());
    // The form's main menu shows above its client area with its items' captions.
    auto *menuStrip = form.findChild<TDesignMenuStrip *>(QStringLiteral("DesignMenuStrip"));
    ASSERT_NE(menuStrip, nullptr);
    EXPECT_TRUE(menuStrip->isVisible());
    EXPECT_EQ(menuStrip->Captions(), (QStringList{"File", "Help"}));
    EXPECT_LE(menuStrip->geometry().bottom(), form.Design().DesignForm()->geometry().top());

    // Palette "Standard", CEdit, a click on the form's free area.
    QToolButton *edit = w.paletteButton("CEdit");
    ASSERT_NE(edit, nullptr);
    edit->click();
    EXPECT_EQ(form.Design().Palette()->PendingClass(), "CEdit");
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(100, 130));
    ASSERT_NE(w.designer().Component("Edit2"), nullptr);
    EXPECT_TRUE(form.Design().Palette()->PendingClass().isEmpty());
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
    form.Command(CommandId::miCopy)->trigger();
    form.Command(CommandId::miPaste)->trigger();
    ASSERT_NE(w.designer().Component("Edit3"), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("object Edit2: CEdit")));
    EXPECT_EQ(w.designer().Selection(), QByteArrayList{"Edit3"});
    QTest::keySequence(&form, QKeySequence::Undo);
    EXPECT_EQ(w.designer().Component("Edit3"), nullptr);
    w.designer().SetProperty({"DesignForm"}, "Caption", TFormValue::String("Person (edited)"));
    const QByteArray designed = w.document().Text();

    // Leaving the page stores the design and marks the class modified.
    w.showPage("tsClass");
    EXPECT_FALSE(form.Design().DesignPageShown());
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_EQ(cls->DesignStream, designed);

    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*cls));
    form.Output()->Messages()->clear();
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");

    TCacheClass loaded;
    TDesignDocument reread(TFormClassRegistry::Instance());
    ASSERT_TRUE(LoadStoredPersonForm(connection, loaded, reread));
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
    // The Edit menu's layout items, in order with their captions.
    QStringList captions;
    for (QAction *action : form.menuBar()->findChild<QMenu *>(QStringLiteral("Edit1"))->actions())
        if (action->text().endsWith(QLatin1String("...")))
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Align...", "Size...", "Scale...", "Creation Order...", "Tab O&rder..."}));

    w.layoutCommand<TAlignDialog>(CommandId::miAlign,
                                  [](TAlignDialog &d) { d.SetHorizontal(TDesignDocument::THorzAlign::Lefts); });
    EXPECT_EQ(w.document().Bounds("Label1").left(), 64);
    EXPECT_EQ(w.document().Bounds("Button1").left(), 64);

    w.layoutCommand<TSizeDialog>(CommandId::miSize,
                                 [](TSizeDialog &d) { d.SetWidth(TDesignDocument::TSizeMode::Grow); });
    EXPECT_EQ(w.document().Bounds("Button1").width(), 200);

    w.layoutCommand<TScaleDialog>(CommandId::miScale, [](TScaleDialog &d) { d.Factor()->setValue(200); });
    EXPECT_EQ(w.document().Bounds("Edit1"), QRect(128, 32, 400, 42));

    w.designer().InsertComponent("CTimer", "DesignForm", {200, 8});
    w.layoutCommand<TCreationOrderDialog>(CommandId::miCreationOrder, [](TCreationOrderDialog &d) {
        ASSERT_EQ(d.Order(), (QByteArrayList{"MainMenu1", "Timer1"}));
        d.List()->setCurrentRow(1);
        d.MoveCurrent(-1);
    });
    const QByteArray text = w.document().Text();
    EXPECT_LT(text.indexOf("object Timer1"), text.indexOf("object MainMenu1"));

    w.designer().Select({"Edit1"});
    w.layoutCommand<TTabOrderDialog>(CommandId::miEditTabOrder, [](TTabOrderDialog &d) {
        ASSERT_EQ(d.Order(), (QByteArrayList{"Edit1", "Button1"}));
        d.MoveCurrent(1);
    });
    EXPECT_EQ(w.document().TabOrderNames({}), (QByteArrayList{"Button1", "Edit1"}));

    // A double-click on the menu's tile opens the menu designer; leaving the page closes it.
    const QPoint menuAt = form.Design().DesignForm()->ComponentRect("MainMenu1").center();
    QTest::mouseDClick(w.surface(), Qt::LeftButton, {}, menuAt);
    QPointer<QWidget> menuDesigner = form.findChild<QWidget *>(QStringLiteral("MenuDesigner"));
    ASSERT_FALSE(menuDesigner.isNull());
    EXPECT_TRUE(menuDesigner->isVisible());
    for (int i = 0; i < 6; ++i) {
        form.UpdateCommands();
        form.Command(CommandId::miUndo)->trigger();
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

TEST_F(DesignPageTest, TheMenuDesignerOpensFromTheFormAndFromTheObjectExplorer)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenPersonForm(form), nullptr);
    DesignWindow w{form};
    w.showPage("tsDesign");

    // The surface's pop-up, opened with the right button, offers the object explorer (the
    // offscreen platform sends no context menu event of its own for a click).
    const QPoint at(200, 150);
    QTest::mouseClick(w.surface(), Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, w.surface()->mapToGlobal(at));
    QApplication::sendEvent(w.surface(), &menuEvent);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), "pmDesign");
    QAction *objectExplorer = popup->findChild<QAction *>(QStringLiteral("actObjectExplorer"));
    ASSERT_NE(objectExplorer, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(objectExplorer).center());
    auto *explorer = form.findChild<TObjectExplorer *>(QStringLiteral("ObjectExplorer"));
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(explorer->isVisible());

    // A double-click on a menu item there opens the menu's designer with that item chosen, on a
    // menu the designer of that menu; on an edit nothing opens.
    const struct
    {
        const char *item;
        const char *chosen; // empty: no menu designer
    } cases[] = {{"N2: CMenuItem", "N2"}, {"MainMenu1: CMainMenu", ""}, {"Edit1: CEdit", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        if (auto *open = form.findChild<TMenuDesigner *>(QStringLiteral("MenuDesigner"))) {
            open->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const QList<QTreeWidgetItem *> found =
            explorer->Tree()->findItems(QString::fromLatin1(c.item), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        DoubleClickRow(explorer->Tree(), explorer->Tree()->indexFromItem(found.first()));
        auto *designer = form.findChild<TMenuDesigner *>(QStringLiteral("MenuDesigner"));
        if (!c.chosen) {
            EXPECT_EQ(designer, nullptr);
            continue;
        }
        ASSERT_NE(designer, nullptr);
        EXPECT_TRUE(designer->isVisible());
        EXPECT_EQ(designer->MenuName(), "MainMenu1");
        EXPECT_EQ(designer->Current(), QByteArray(c.chosen));
        EXPECT_EQ(designer->Items()->topLevelItemCount(), 2);
    }
}

TEST_F(DesignPageTest, TurningTheEditorPageAsksAboutEditsOnTheClassPagesFirst)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    w.showPage("tsClass");
    auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    ASSERT_NE(description, nullptr);
    const QString stored = description->toPlainText();
    QTabBar *tabs = form.EditorPages()->tabBar();
    const QPoint designTab = tabs->tabRect(form.EditorPages()->indexOf(form.EditorPage("tsDesign"))).center();
    const QString question = QStringLiteral("Save changes you made?");

    // Cancel keeps the page and the edit; No drops the edit; Yes applies it to the class.
    const struct
    {
        QMessageBox::StandardButton answer;
        bool leaves;
        bool applied;
    } cases[] = {{QMessageBox::Cancel, false, false}, {QMessageBox::No, true, false}, {QMessageBox::Yes, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        w.showPage("tsClass");
        description->setFocus();
        QTest::keyClicks(description, " typed");
        ASSERT_TRUE(form.Explorer().PaneChanged());
        answer = c.answer;
        messages.clear();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, designTab);
        EXPECT_EQ(messages, QStringList{question});
        EXPECT_EQ(form.Design().DesignPageShown(), c.leaves);
        EXPECT_EQ(form.Explorer().PaneChanged(), !c.leaves);
        EXPECT_EQ(ClassModified(*cls), c.applied);
        EXPECT_EQ(ToUnicode(cls->Description).contains(QStringLiteral(" typed")), c.applied);
        if (!c.leaves) {
            EXPECT_TRUE(description->toPlainText().contains(QStringLiteral(" typed")));
        } else if (!c.applied) {
            EXPECT_EQ(description->toPlainText(), stored);
        }
        if (!c.leaves) {
            // The edit is still there to be dropped before the next case.
            answer = QMessageBox::No;
            QTest::mouseClick(tabs, Qt::LeftButton, {}, designTab);
        }
    }
    // Nothing pending: no question.
    messages.clear();
    w.showPage("tsClass");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, designTab);
    EXPECT_TRUE(form.Design().DesignPageShown());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DesignPageTest, AClassLockedByAnotherStudioTakesNoDesignChange)
{
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    second.Execute("Lock +^oddDEF(\"Demo.PersonForm\"):0");
    RecordingNotifier notes{connection};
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
    EXPECT_FALSE(form.Command(CommandId::miAlign)->isEnabled());
    w.showPage("tsClass");
    EXPECT_FALSE(ClassModified(*node->Data.Class));
    second.Execute("Lock -^oddDEF(\"Demo.PersonForm\")");
}

TEST_F(DesignPageTest, AnInspectorEditOfALockedClassIsRefusedWithOneMessage)
{
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    second.Execute("Lock +^oddDEF(\"Demo.PersonForm\"):0");
    const QString lockMessage =
        QStringLiteral("Can not edit class \"Demo.PersonForm\" - it is being edited by another user.");
    const struct
    {
        const char *edit;
        std::function<void(TObjectInspectorView &)> run;
    } edits[] = {
        {"a text typed",
         [](TObjectInspectorView &inspector) {
             QTreeView *tree = inspector.Tree();
             tree->setFocus();
             tree->setCurrentIndex(inspector.Model().IndexOfPath("Text", 1));
             QTest::keyClick(tree, Qt::Key_F2);
             auto *editor = tree->findChild<QLineEdit *>(QStringLiteral("PropertyEditor"));
             ASSERT_NE(editor, nullptr);
             editor->selectAll();
             QTest::keyClicks(editor, "Locked");
             QTest::keyClick(editor, Qt::Key_Return);
             QCoreApplication::processEvents();
         }},
        {"a handler made from Events",
         [](TObjectInspectorView &inspector) {
             QTest::mouseClick(inspector.Tabs(), Qt::LeftButton, {}, inspector.Tabs()->tabRect(1).center());
             const QModelIndex onChange = inspector.Model().IndexOfPath("OnChange", 0);
             ASSERT_TRUE(onChange.isValid());
             DoubleClickRow(inspector.Tree(), onChange);
         }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.edit);
        RecordingNotifier notes{connection};
        messages.clear();
        TMainForm form(connection, vr);
        TClassNode *node = OpenPersonForm(form);
        ASSERT_NE(node, nullptr);
        DesignWindow w{form};
        w.showPage("tsDesign");
        w.designer().Select({"Edit1"});
        const QByteArray before = w.document().Text();
        e.run(*form.Design().InspectorView());
        EXPECT_EQ(notes.messages + messages, QStringList{lockMessage});
        EXPECT_EQ(w.document().Text(), before);
        EXPECT_TRUE(w.designer().ReadOnly());
        EXPECT_EQ(node->Data.Class->GetMethod("Edit1Change"), nullptr);
        EXPECT_FALSE(ClassModified(*node->Data.Class));
    }
    second.Execute("Lock -^oddDEF(\"Demo.PersonForm\")");
}

// A design edit and the members it makes are one entry of the class's undo stack: one Undo
// brings two deleted components back with the property of each, and the next takes the dropped
// control away with its property; the form shows each at once.
TEST_F(DesignPageTest, OneUndoTakesBackAWholeDesignEditWithItsMembers)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonDesign(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    const QByteArray original = w.document().Text();
    const int properties = cls->Properties.Count();
    w.drop("Standard", "CEdit", QPoint(100, 130), "Edit2");
    ASSERT_NE(cls->GetProperty("Edit2"), nullptr);
    const QByteArray dropped = w.document().Text();
    w.designer().Select({"Edit2", "Button1"});
    w.surface()->setFocus();
    QTest::keyClick(w.surface(), Qt::Key_Delete);
    ASSERT_EQ(w.designer().Component("Edit2"), nullptr);
    ASSERT_EQ(w.designer().Component("Button1"), nullptr);
    ASSERT_EQ(cls->GetProperty("Edit2"), nullptr);
    EXPECT_EQ(cls->Undo->Count(), 2) << "the drop and the delete, each with its members";

    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Undo);
    EXPECT_EQ(w.document().Text(), dropped);
    EXPECT_NE(form.Design().DesignForm()->ComponentWidget("Button1"), nullptr);
    EXPECT_NE(form.Design().DesignForm()->ComponentWidget("Edit2"), nullptr);
    ASSERT_NE(cls->GetProperty("Edit2"), nullptr);
    EXPECT_EQ(cls->GetProperty("Edit2")->Type, "%TMEdit");
    EXPECT_NE(MemberNode(node, ckProperty, "Edit2"), nullptr) << "the tree follows";

    QTest::keySequence(&form, QKeySequence::Undo);
    EXPECT_EQ(w.document().Text(), original);
    EXPECT_EQ(form.Design().DesignForm()->ComponentWidget("Edit2"), nullptr);
    EXPECT_EQ(cls->GetProperty("Edit2"), nullptr);
    EXPECT_EQ(MemberNode(node, ckProperty, "Edit2"), nullptr);
    EXPECT_EQ(cls->Properties.Count(), properties);
    EXPECT_FALSE(ClassModified(*cls));
}

// The class holds each design edit at once: a control dropped and a property typed in the
// inspector each modify it, and Ctrl+Z and then Edit > Undo, as the user gives them on the
// Design page, take them back one by one with the form showing it, the class clean after both.
TEST_F(DesignPageTest, ADropAndAnInspectorChangeAreUndoneOneByOneBackToACleanClass)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonDesign(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    ASSERT_FALSE(ClassModified(*cls));
    const QByteArray stored = cls->DesignStream;
    const QByteArray shown = w.document().Text();
    const int properties = cls->Properties.Count();

    w.drop("Standard", "CEdit", QPoint(100, 130), "Edit2");
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_EQ(node->ImageIndex, ModifiedClassImage);
    EXPECT_EQ(cls->DesignStream, w.document().Text()) << "no page change is needed to store it";
    const QByteArray dropped = w.document().Text();

    w.type("Text", "Typed");
    ASSERT_TRUE(w.document().Text().contains("Text = 'Typed'"));
    EXPECT_EQ(cls->DesignStream, w.document().Text());
    EXPECT_EQ(cls->Undo->Count(), 2);

    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miUndo)->isEnabled());
    QTest::keySequence(&form, QKeySequence::Undo);
    EXPECT_EQ(w.document().Text(), dropped);
    EXPECT_EQ(cls->DesignStream, dropped);
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_EQ(form.Design().InspectorView()->Model().IndexOfPath("Text", 1).data().toString(), "Edit2")
        << "the inspector shows it too";
    EXPECT_TRUE(form.Design().DesignPageShown()) << "Undo leaves the page where it is";

    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miUndo)->isEnabled());
    RunEditMenuItem(form, CommandId::miUndo);
    EXPECT_EQ(w.designer().Component("Edit2"), nullptr);
    EXPECT_EQ(form.Design().DesignForm()->ComponentWidget("Edit2"), nullptr);
    EXPECT_EQ(w.document().Text(), shown);
    EXPECT_EQ(cls->DesignStream, stored);
    EXPECT_EQ(cls->Properties.Count(), properties);
    EXPECT_FALSE(ClassModified(*cls));
    EXPECT_EQ(node->ImageIndex, ClassImage);
    form.UpdateCommands();
    EXPECT_FALSE(form.Command(CommandId::miUndo)->isEnabled());
}

// Ctrl+S on the Design page after a drop stores the design with the control and its property:
// read back from the server, the design is the one the designer shows.
TEST_F(DesignPageTest, CtrlSAfterADropStoresTheDesign)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonDesign(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    w.drop("Standard", "CEdit", QPoint(100, 130), "Edit2");
    ASSERT_TRUE(ClassModified(*cls));
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*cls));
    EXPECT_TRUE(form.Design().DesignPageShown());

    TCacheClass loaded;
    TDesignDocument reread(TFormClassRegistry::Instance());
    ASSERT_TRUE(LoadStoredPersonForm(connection, loaded, reread));
    EXPECT_NE(reread.Find("Edit2"), nullptr);
    EXPECT_EQ(reread.Text(), w.document().Text());
    ASSERT_NE(loaded.GetProperty("Edit2"), nullptr);
    EXPECT_EQ(loaded.GetProperty("Edit2")->Type, "%TMEdit");
}

// A design edit marks its class modified; the Design page's Undo of it, as the user gives it,
// takes the mark back (the member the edit made goes too), so closing asks nothing about it.
TEST_F(DesignPageTest, ADesignEditUndoneOnTheDesignPageLeavesTheClassUnmodified)
{
    const struct
    {
        const char *what;
        std::function<void(const DesignWindow &)> edit;
        bool addsMember;
    } cases[] = {
        {"a control placed from the palette",
         [](const DesignWindow &w) {
             w.paletteButton("CEdit")->click();
             QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(100, 130));
         },
         true},
        {"the form's caption changed",
         [](const DesignWindow &w) {
             w.designer().SetProperty({"DesignForm"}, "Caption", TFormValue::String("Other"));
         },
         false},
        // The handler and the name the design gives it are one edit.
        {"a handler named on the inspector's Events page",
         [](const DesignWindow &w) {
             w.designer().Select({"Edit1"});
             QTabBar *tabs = w.form.Design().InspectorView()->Tabs();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
             w.type("OnChange", "Edit1Change");
             EXPECT_NE(w.form.Explorer().FindLoadedClass("Demo.PersonForm")->GetMethod("Edit1Change"), nullptr);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMainForm form(connection, vr);
        TClassNode *node = OpenPersonDesign(form);
        ASSERT_NE(node, nullptr);
        TCacheClass *cls = node->Data.Class;
        DesignWindow w{form};
        ASSERT_FALSE(ClassModified(*cls));
        const QByteArray design = cls->DesignStream;
        const int properties = cls->Properties.Count();

        c.edit(w);
        ASSERT_TRUE(ClassModified(*cls));
        EXPECT_EQ(cls->Properties.Count(), properties + (c.addsMember ? 1 : 0));

        form.UpdateCommands();
        ASSERT_TRUE(form.Command(CommandId::miUndo)->isEnabled());
        QTest::keySequence(&form, QKeySequence::Undo);
        EXPECT_FALSE(ClassModified(*cls));
        EXPECT_EQ(cls->Properties.Count(), properties);
        EXPECT_EQ(cls->GetMethod("Edit1Change"), nullptr);
        EXPECT_EQ(cls->DesignStream, design);
        EXPECT_EQ(node->ImageIndex, ClassImage) << "the tree shows it unmodified";

        // Leaving the page stores nothing new, and closing asks no question about the class.
        w.showPage("tsClass");
        EXPECT_FALSE(ClassModified(*cls));
        messages.clear();
        answer = QMessageBox::Cancel;
        EXPECT_TRUE(form.close());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

TEST_F(DesignPageTest, ASaveRefusedByTheDesignCheckSaysWhichClassAndWhy)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    const QByteArray stored = connection.GetValue("$g(^oddDEF(\"Demo.PersonForm\",\"d\"))");
    cls->DesignStream = "object DesignForm: TDesignForm\r\n  object Edit_1: CEdit\r\n  end\r\nend\r\n";
    {
        TClassNode *edited = node;
        edited->Data.Class->Undo->ResetClean();
        form.Explorer().ClassEdited(edited);
    }
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_TRUE(ClassModified(*cls));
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
    // A first start shows the palette with the Design page, and only there.
    EXPECT_TRUE(form.Command(CommandId::miComponentPaletteToolbar)->isChecked());
    EXPECT_FALSE(PaletteToolbar(form)->isVisible());
    w.showPage("tsDesign");
    EXPECT_TRUE(PaletteToolbar(form)->isVisible());
    w.paletteButton("CEdit")->click();
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(120, 140));
    ASSERT_NE(form.Design().DesignForm()->ComponentWidget("Edit2"), nullptr);
    EXPECT_TRUE(form.Design().DesignForm()->ComponentWidget("Edit2")->isVisible());
    EXPECT_NE(NodeBelow(node, "Edit2"), nullptr);

    // The inspector shows the new edit; on Events a double-click on OnChange makes its handler
    // and shows its code on the class pages.
    TObjectInspectorView *inspector = form.Design().InspectorView();
    ASSERT_NE(inspector, nullptr);
    QTabBar *tabs = inspector->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const QModelIndex onChange = inspector->Model().IndexOfPath("OnChange", 0);
    ASSERT_TRUE(onChange.isValid());
    DoubleClickRow(inspector->Tree(), onChange);
    EXPECT_NE(node->Data.Class->GetMethod("Edit2Change"), nullptr);
    EXPECT_FALSE(form.Design().DesignPageShown());
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    EXPECT_EQ(form.Explorer().Selected()->Text, "Edit2Change");
    // Its code is in front, not its Basic page.
    ASSERT_NE(form.EditorPages()->currentWidget(), nullptr);
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), QStringLiteral("tsMethodCode"));
    auto *code = form.EditorPages()->findChild<TCodeEditor *>(QStringLiteral("CodeEditor"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    EXPECT_TRUE(code->text().contains(QStringLiteral("Args format"))) << code->text().toStdString();
    // Leaving the page stored the design with the handler named.
    EXPECT_TRUE(node->Data.Class->DesignStream.contains("OnChange = Edit2Change"));
}

// The first control dropped on a form takes the class's lock for the edit once: one Lock +, and
// no Lock - until the class is saved.
TEST_F(DesignPageTest, OneDropTakesTheClassLockOnce)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenPersonForm(form), nullptr);
    DesignWindow w{form};
    w.showPage("tsDesign");
    testsupport::SentLog log;
    w.paletteButton("CEdit")->click();
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(120, 140));
    ASSERT_NE(form.Design().DesignForm()->ComponentWidget("Edit2"), nullptr);
    const QByteArray sent = log.Take().join('\n');
    EXPECT_EQ(sent.count("Lock +^oddDEF(\"Demo.PersonForm\")"), 1) << sent.constData();
    EXPECT_EQ(sent.count("Lock -^oddDEF("), 0) << sent.constData();
}

TEST_F(DesignPageTest, ANewcomerBindsAnEditToAFieldOfADataSetAndTheFormCompiles)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenPersonForm(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    w.showPage("tsDesign");
    TObjectInspectorView *inspector = form.Design().InspectorView();
    ASSERT_NE(inspector, nullptr);
    QTreeView *tree = inspector->Tree();
    const auto drop = [&w](const char *category, const char *palette, QPoint at, const QByteArray &name) {
        w.drop(category, palette, at, name);
    };
    const auto choose = [&w](const QByteArray &path, const QString &value) { return w.choose(path, value); };
    // A data set with three field definitions from the collection editor.
    drop("Report", "CDataSet", QPoint(200, 20), "DataSet1");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TCollectionEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        seen = true;
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(editor->AddButton(), Qt::LeftButton);
        editor->accept();
    });
    DoubleClickRow(tree, inspector->Model().IndexOfPath("FieldDefs", 0));
    ASSERT_TRUE(seen);
    EXPECT_EQ(inspector->Model().IndexOfPath("LogicalName", 1).data().toString(), "DataSet1");

    // Its source, and an edit on the source: DataField offers the three names.
    drop("Report", "CDataSource", QPoint(240, 20), "DataSource1");
    EXPECT_TRUE(choose("DataSet", "DataSet1").contains("DataSet1"));
    drop("Data Controls", "CDBEdit", QPoint(100, 130), "DBEdit1");
    EXPECT_TRUE(choose("DataSource", "DataSource1").contains("DataSource1"));
    EXPECT_EQ(choose("DataField", "Field2"), (QStringList{"Field1", "Field2", "Field3"}));
    EXPECT_TRUE(form.Design().DesignForm()->ComponentWidget("DBEdit1")->isVisible());

    // Saved, the form's code creates the definitions and the class compiles on the server.
    w.showPage("tsClass");
    EXPECT_TRUE(cls->DesignStream.contains("DataField = 'Field2'"));
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    form.Command(CommandId::miSave)->trigger();
    EXPECT_FALSE(ClassModified(*cls)) << messages.join('\n').toStdString();
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    // The server's copy of the design holds the bound field; its code is the generator's, checked
    // against a text written by hand in the next test.
    const std::unique_ptr<TCacheClass> stored = StoredClass(connection, "Demo.PersonForm");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->DesignStream.contains("DataField = 'Field2'"));
}

// A newcomer's form, saved and compiled from the Design page itself with the keys: the label made
// static, a popup menu given to the edit, a picture pasted in beside the menu with its two items;
// the stored Initialization loads the resources, creates the label as a static control, adds the
// menu items and assigns the popup menu as a reference.
TEST_F(DesignPageTest, ANewcomerSavesAndCompilesOnTheDesignPageWithTheKeys)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenPersonDesign(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};
    form.UpdateCommands();
    EXPECT_FALSE(ClassModified(*cls));

    w.designer().Select({"Label1"});
    EXPECT_EQ(w.choose("Static", QStringLiteral("True")), (QStringList{"False", "True"}));
    // The first change of the design is a change of the class: Save works on this page.
    EXPECT_TRUE(ClassModified(*cls));
    form.UpdateCommands();
    for (const TCommandId command : {CommandId::miSave, CommandId::tbSave, CommandId::miSaveAll, CommandId::miCompile})
        EXPECT_TRUE(form.Command(command)->isEnabled()) << command;
    w.drop("Standard", "CPopupMenu", QPoint(300, 120), "PopupMenu1");
    w.designer().Select({"Edit1"});
    EXPECT_TRUE(w.choose("PopupMenu", QStringLiteral("PopupMenu1")).contains(QStringLiteral("PopupMenu1")));
    // A picture comes in from the clipboard as form text, as Copy put it there.
    QFile picture(QStringLiteral(KESTRIN_FIXTURES "/forms/Picture.txt"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray pictureText = picture.readAll();
    const qsizetype image = pictureText.indexOf("  object Image1: CImage");
    const qsizetype imageEnd = pictureText.indexOf("\r\n  end\r\n", image) + 9;
    QApplication::clipboard()->setText(QString::fromLatin1(pictureText.mid(image, imageEnd - image)));
    w.designer().Select({"DesignForm"});
    form.UpdateCommands();
    form.Command(CommandId::miPaste)->trigger();
    ASSERT_NE(w.designer().Component("Image1"), nullptr);

    // Ctrl+S without leaving the page: the server holds the design and its code.
    ASSERT_TRUE(form.Design().DesignPageShown());
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*cls)) << messages.join('\n').toStdString();
    EXPECT_TRUE(form.Design().DesignPageShown());
    const std::unique_ptr<TCacheClass> stored = StoredClass(connection, "Demo.PersonForm");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->DesignStream.contains("Static = True"));
    EXPECT_TRUE(stored->DesignStream.contains("PopupMenu = PopupMenu1"));
    const TCacheMethod *init = stored->GetMethod("Initialization");
    ASSERT_NE(init, nullptr);
    // The form's code, as written out by hand from the design above: the static label, the
    // menu's items, the popup menu bound to the edit and the pasted picture from the resources.
    const TByteLines expected = {
        " s MApplication.ClientState=\"Loading\", %MApplication=MApplication ",
        " d ..LoadResources()",
        " s ..Form=##class(%Library.TMForm).%New(initvalue)",
        " s ..StaticControl(\"Label1\")=##class(%TMLabel).%New($lb(..Form.Address,0))",
        " s ..Edit1=##class(%TMEdit).%New($lb(..Form.Address,0))",
        " s ..Button1=##class(%TMButton).%New($lb(..Form.Address,0))",
        " s ..MainMenu1=##class(%TMMainMenu).%New($lb(..Form.Address,0))",
        " s ..N1=##class(%TMMenuItem).%New($lb(..Form.Address,0))",
        " s ..N2=##class(%TMMenuItem).%New($lb(..Form.Address,0))",
        " s ..PopupMenu1=##class(%TMPopupMenu).%New($lb(..Form.Address,0))",
        " s ..Image1=##class(%TMImage).%New($lb(..Form.Address,0))",
        " s MApplication.ClientState=\"NoWait\"",
        " d ..MainMenu1.Items.Add(..N1)",
        " d ..MainMenu1.Items.Add(..N2)",
        " d ..Form.SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\",\"Caption\",\"Menu\"),"
        "$lb(0,0,360,200,\"Person\",+..MainMenu1),$lb(0,0,0,0,0,1))",
        " d ..StaticControl(\"Label1\").SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\",\"Caption\"),"
        "$lb(16,20,31,13,\"Name:\"),$lb(0,0,0,0,0))",
        " d ..Edit1.SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\",\"TabOrder\",\"PopupMenu\"),"
        "$lb(64,16,200,21,0,+..PopupMenu1),$lb(0,0,0,0,0,1))",
        " d ..Button1.SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\",\"Caption\",\"TabOrder\",\"OnClick\"),"
        "$lb(64,52,75,25,\"Greet\",1,$lb(##this,\"Button1Click\")),$lb(0,0,0,0,0,0,0))",
        " d ..N1.SetMultiProperty($lb(\"Caption\"),$lb(\"&File\"),$lb(0))",
        " d ..N2.SetMultiProperty($lb(\"Caption\"),$lb(\"&Help\"),$lb(0))",
        " d ..Image1.SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\"),$lb(16,16,64,48),$lb(0,0,0,0))",
        " d ..Image1.Picture.SetMultiProperty($lb(\"StreamData\"),"
        "$lb(..Resources.GetAt(\"Demo.PersonForm.Image1.Picture.Data\")))",
        " s MApplication.ClientState=\"Wait\"",
        " q",
    };
    EXPECT_EQ(init->Code, expected) << init->Code.join('\n').constData();
    EXPECT_NE(stored->GetMethod("LoadResources")
                  ->Code.indexOf(" d ..Resources.SetAt(stream,\"Demo.PersonForm.Image1.Picture.Data\")"),
              -1);

    // Ctrl+F7 compiles it there, without an error.
    form.Output()->Messages()->clear();
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+F7")));
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // What the compiler said is in sight, on the Design page too.
    EXPECT_TRUE(form.Output()->OutputShown());
    EXPECT_GT(form.Output()->Messages()->count(), 0);
}

TEST_F(DesignPageTest, ANewcomerDropsAChartAndGivesItTwoLineSeriesThatSaveAndCompile)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenPersonDesign(form);
    ASSERT_NE(node, nullptr);
    TCacheClass *cls = node->Data.Class;
    DesignWindow w{form};

    // The chart is on the palette's "Additional" page.
    for (QAction *category : form.Design().PaletteView()->CategoriesMenu()->actions())
        if (category->text() == QLatin1String("Additional"))
            category->trigger();
    QToolButton *chartButton = w.paletteButton("CChart");
    ASSERT_NE(chartButton, nullptr);
    chartButton->click();
    QTest::mouseClick(w.surface(), Qt::LeftButton, {}, QPoint(100, 130));
    ASSERT_NE(w.designer().Component("Chart1"), nullptr);
    auto *chart = qobject_cast<TChartView *>(form.Design().DesignForm()->ComponentWidget("Chart1"));
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());

    // The inspector shows the new chart: its SeriesList row offers "…", which opens the editor.
    TObjectInspectorView *inspector = form.Design().InspectorView();
    QTreeView *tree = inspector->Tree();
    const QModelIndex row = inspector->Model().IndexOfPath("SeriesList", 0);
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), "(TMChartSeriesList)");
    QToolButton *dots = ChooseRowForItsDialog(tree, row);
    ASSERT_NE(dots, nullptr);
    QStringList listed;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TSeriesListEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        opened = true;
        for (QAction *entry : editor->AddMenu()->actions())
            if (entry->text() == QLatin1String("Line Series")) {
                entry->trigger();
                entry->trigger();
            }
        for (int i = 0; i < editor->ListView()->topLevelItemCount(); ++i)
            listed << editor->ListView()->topLevelItem(i)->text(1);
        editor->CloseButton()->click();
    });
    dots->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(listed, (QStringList{"LineSeries1", "LineSeries2"}));

    // The chart on the form draws two lines of 12 values.
    ASSERT_EQ(chart->Shown().size(), 2);
    for (const TChartView::TShownSeries &s : chart->Shown()) {
        auto *line = qobject_cast<QLineSeries *>(s.Series);
        ASSERT_NE(line, nullptr) << s.Name.constData();
        EXPECT_EQ(line->count(), 12);
    }
    // Each series got its property on the form class, as the generated code needs.
    ASSERT_NE(cls->GetProperty("LineSeries1"), nullptr);
    EXPECT_EQ(cls->GetProperty("LineSeries1")->Type, "%TMLineSeries");

    // Leaving the page, Save and Compile: the form with its chart generates and compiles.
    const QByteArray designed = w.document().Text();
    w.showPage("tsClass");
    EXPECT_EQ(cls->DesignStream, designed);
    form.UpdateCommands();
    EXPECT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    form.Command(CommandId::miSave)->trigger();
    const QListWidget *said = form.Output()->Messages();
    EXPECT_FALSE(ClassModified(*cls)) << (said->count() ? said->item(said->count() - 1)->text().toStdString()
                                                        : std::string())
                                      << messages.join('\n').toStdString();
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    TCacheClass loaded;
    TDesignDocument reread(TFormClassRegistry::Instance());
    ASSERT_TRUE(LoadStoredPersonForm(connection, loaded, reread));
    EXPECT_EQ(reread.ParentOf("LineSeries2"), "Chart1");
    ASSERT_NE(loaded.GetMethod("Initialization"), nullptr);
    EXPECT_TRUE(loaded.GetMethod("Initialization")
                    ->Code.join('\n')
                    .contains("##class(%TMLineSeries).%New($lb(..Chart1.Address"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DesignPageTest, ToggleDesignWindowGoesToTheDesignPageAndBack)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenPersonForm(form), nullptr);
    DesignWindow w{form};
    w.showPage("tsClass");
    QAction *toggle = form.Command(CommandId::miDesignWindow);
    form.UpdateCommands();
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    EXPECT_TRUE(form.Design().DesignPageShown());
    // Back to the visible page before the Design page.
    toggle->trigger();
    EXPECT_FALSE(form.Design().DesignPageShown());
    const int design = form.EditorPages()->indexOf(form.EditorPage(QStringLiteral("tsDesign")));
    int previous = design - 1;
    while (previous >= 0 && !form.EditorPages()->isTabVisible(previous))
        --previous;
    EXPECT_EQ(form.EditorPages()->currentIndex(), previous);

    // A class that holds no form has no Design page: the command is off.
    ListAndSelectClass(form, "Demo.Person");
    form.UpdateCommands();
    EXPECT_FALSE(toggle->isEnabled());
}

TEST_F(DesignPageTest, TheClipboardKeysCutCopyAndPasteComponentsAndTheEditMenuShowsThem)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenPersonForm(form), nullptr);
    DesignWindow w{form};
    w.showPage("tsDesign");
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const auto &[name, key] :
         {std::pair{CommandId::miCut, QKeySequence::Cut}, std::pair{CommandId::miCopy, QKeySequence::Copy},
          std::pair{CommandId::miPaste, QKeySequence::Paste}})
        EXPECT_EQ(form.Command(name)->shortcut(), QKeySequence(key)) << name;

    w.surface()->setFocus();
    w.designer().Select({"Edit1"});
    QApplication::clipboard()->clear();
    QTest::keySequence(w.surface(), QKeySequence::Copy);
    EXPECT_TRUE(QApplication::clipboard()->text().trimmed().startsWith("object Edit1"))
        << QApplication::clipboard()->text().toStdString();

    const QByteArray copied = w.document().Text();
    QTest::keySequence(w.surface(), QKeySequence::Paste);
    EXPECT_TRUE(w.document().Text().contains("object Edit2")) << w.document().Text().constData();

    w.designer().Select({"Button1"});
    QTest::keySequence(w.surface(), QKeySequence::Cut);
    EXPECT_FALSE(w.document().Text().contains("object Button1"));
    EXPECT_TRUE(QApplication::clipboard()->text().trimmed().startsWith("object Button1"));
    EXPECT_NE(w.document().Text(), copied);

    // With nothing chosen there is nothing to copy or cut: the commands are off.
    w.designer().Select({});
    form.UpdateCommands();
    EXPECT_FALSE(form.Command(CommandId::miCopy)->isEnabled());
    EXPECT_FALSE(form.Command(CommandId::miCut)->isEnabled());
    EXPECT_TRUE(form.Command(CommandId::miPaste)->isEnabled());
}
