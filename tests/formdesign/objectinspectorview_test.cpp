// The object inspector's widgets over a design host: tabs, editors, handlers, the component
// list, the collection editor, and end to end with the code designer and the help on the
// development server.
#include "formdesign/view/collectioneditor.h"
#include "formdesign/view/componentlist.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/components/view/masterfieldsedit.h"

#include "classexplorer/members_fixture.h"
#include "formdesign/rowclicks.h"
#include "support/designtesthost.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/membercommands.h"
#include "formdesign/codedesigner.h"
#include "formdesign/palette.h"
#include "formdesign/propertyhelp.h"
#include "platform/gui/messageboxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace testsupport;

namespace {

// Return in an editor: the delegate commits and closes it queued, and deletes it later.
void Commit(QWidget *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the queued commit and close run, so the design holds the new value when the caller
    // looks.
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletes alone, so they are sent explicitly. Otherwise the old
    // editor could linger, and the next search for PropertyEditor could find it instead of the new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList TopNames(QTreeView *tree)
{
    QStringList names;
    // Counts rows below the root only, so a nested property such as Font.Color does not appear.
    for (int r = 0; r < tree->model()->rowCount(); ++r)
        names << tree->model()->index(r, 0).data().toString();
    return names;
}

} // namespace

// Runs one inspector through a chain of edits on Edit1. The steps build on each other: the 4 typed
// first becomes 420, and that is the value the refused entry must leave in place.
TEST(ObjectInspectorView, TabsKeyboardEditingAndReadOnlyDesigns)
{
    DesignTestHost host(SmallDesign);
    TObjectInspectorView view(host, nullptr, nullptr);
    QStringList errors;
    // Refusals are collected here, so the test can count them.
    view.Model().OnError = [&](const QString &m) { errors << m; };
    view.resize(300, 500);
    view.show();
    host.Select({"Edit1"});
    QTreeView *tree = view.Tree();
    EXPECT_FALSE(TopNames(tree).contains("OnChange"));

    // The second tab holds the events and the first the properties; a path is looked up after
    // switching to the tab it belongs to.
    QTest::mouseClick(view.Tabs(), Qt::LeftButton, {}, view.Tabs()->tabRect(1).center());
    const QStringList events = TopNames(tree);
    ASSERT_FALSE(events.isEmpty());
    for (const QString &e : events)
        EXPECT_TRUE(e.startsWith("On")) << e.toStdString();
    QTest::mouseClick(view.Tabs(), Qt::LeftButton, {}, view.Tabs()->tabRect(0).center());

    // Typing on a value starts its editor with that key; F2 edits the value shown.
    const QModelIndex left = view.Model().IndexOfPath("Left", 1);
    tree->setFocus();
    tree->setCurrentIndex(left);
    // The key opens the editor and replaces the old value instead of adding to it, so Left becomes
    // 4.
    QTest::keyClick(tree, Qt::Key_4);
    auto *editor = tree->findChild<QLineEdit *>("PropertyEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->accessibleName(), "Left");
    Commit(editor);
    EXPECT_EQ(host.Component("Edit1")->Property("Left")->Value.Int, 4);
    tree->setCurrentIndex(left);
    QTest::keyClick(tree, Qt::Key_F2);
    editor = tree->findChild<QLineEdit *>("PropertyEditor");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End); // the shown value comes selected
    // End dropped the selection and put the cursor behind the 4, so typing 20 gives 420; with the
    // value still selected it would be 20.
    QTest::keyClicks(editor, "20");
    Commit(editor);
    EXPECT_EQ(host.Component("Edit1")->Property("Left")->Value.Int, 420);

    // A wrong value is refused with a message and the design keeps its value.
    tree->setCurrentIndex(left);
    QTest::keyClick(tree, Qt::Key_F2);
    editor = tree->findChild<QLineEdit *>("PropertyEditor");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The blank inside makes this no integer. Exactly one error is expected, and no partial value
    // such as 4 may be stored.
    QTest::keyClicks(editor, "4 2");
    Commit(editor);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(host.Component("Edit1")->Property("Left")->Value.Int, 420);

    // Enumerations drop down their members.
    const QModelIndex border = view.Model().IndexOfPath("BorderStyle", 1);
    tree->setCurrentIndex(border);
    QTest::keyClick(tree, Qt::Key_F2);
    auto *combo = tree->findChild<QComboBox *>("PropertyEditor");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->accessibleName(), "BorderStyle");
    EXPECT_EQ(combo->findText("bsNone"), 0);
    combo->setCurrentIndex(0);
    Commit(combo);
    // Property() gives null for a property the design does not hold, so it is checked before the
    // value is read.
    ASSERT_NE(host.Component("Edit1")->Property("BorderStyle"), nullptr);
    EXPECT_EQ(host.Component("Edit1")->Property("BorderStyle")->Value.Text, "bsNone");

    // The chosen property stays chosen on another component, nested ones too.
    tree->setCurrentIndex(view.Model().IndexOfPath("Font.Color"));
    host.Select({"Edit2"});
    // Compared by path and not by row, because the choice has to survive a change of component.
    EXPECT_EQ(tree->currentIndex().data(TPropertyModel::PathRole).toByteArray(), "Font.Color");
    host.Select({"Edit1"});

    host.SetReadOnly(true);
    tree->setCurrentIndex(view.Model().IndexOfPath("Top", 1));
    // On a locked design the key must not open an editor; Top keeps the 8 it has in the design.
    QTest::keyClicks(tree, "5");
    EXPECT_EQ(tree->findChild<QLineEdit *>("PropertyEditor"), nullptr);
    EXPECT_EQ(host.Component("Edit1")->Property("Top")->Value.Int, 8);
}

// No code designer is passed, so the handler's name comes from the inspector and the design alone,
// and ShowHandler records what would be shown.
TEST(ObjectInspectorView, ADoubleClickOnAnEventNamesItsHandlerAndShowsIt)
{
    DesignTestHost host(SmallDesign);
    TObjectInspectorView view(host, nullptr, nullptr);
    QByteArrayList shown;
    view.ShowHandler = [&](const QByteArray &name) { shown << name; };
    view.resize(300, 500);
    view.show();
    host.Select({"Edit1"});
    QTest::mouseClick(view.Tabs(), Qt::LeftButton, {}, view.Tabs()->tabRect(1).center());
    // The event is empty, so a name is made from the component and the event without its On: Edit1
    // and OnChange give Edit1Change.
    DoubleClickRow(view.Tree(), view.Model().IndexOfPath("OnChange", 0));
    EXPECT_EQ(host.Component("Edit1")->Property("OnChange")->Value.Text, "Edit1Change");
    EXPECT_EQ(shown, QByteArrayList{"Edit1Change"});

    // A locked design shows the handler it has and makes no new one.
    host.SetReadOnly(true);
    DoubleClickRow(view.Tree(), view.Model().IndexOfPath("OnChange", 0));
    // OnEnter has no handler, so nothing may be added to the shown names and no property created.
    DoubleClickRow(view.Tree(), view.Model().IndexOfPath("OnEnter", 0));
    EXPECT_EQ(shown, (QByteArrayList{"Edit1Change", "Edit1Change"}));
    EXPECT_EQ(host.Component("Edit1")->Property("OnEnter"), nullptr);
}

// Selection runs both ways here: the host moves the list, and a key in the list moves the host.
TEST(ObjectInspectorView, TheComponentListFollowsAndDrivesTheSelection)
{
    DesignTestHost host(SmallDesign);
    TComponentList list(host);
    EXPECT_EQ(list.Names(), (QByteArrayList{"DesignForm", "Edit1", "Edit2", "ComboBox1", "PopupMenu1"}));
    EXPECT_EQ(list.itemText(1), "Edit1: CEdit");
    host.Select({"ComboBox1"});
    // The form takes index 0, so ComboBox1, the third component, is at 3, and Up leads to Edit2 at
    // 2.
    EXPECT_EQ(list.currentIndex(), 3);
    list.show();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(host.Selection(), QByteArrayList{"Edit2"});
    host.RenameComponent("Edit2", "NameEdit");
    // The renamed entry keeps its place, and the list must not lose its current row while the text
    // changes.
    EXPECT_EQ(list.itemText(2), "NameEdit: CEdit");
    EXPECT_EQ(list.currentIndex(), 2);
    host.Select({"Edit1", "NameEdit"});
    EXPECT_EQ(list.currentIndex(), -1) << "several chosen: none shown";
}

// Covers the two faces of one editor class: a collection with items and properties, built
// directly, and a list of strings, opened from the inspector.
TEST(ObjectInspectorView, CollectionAndStringListEditors)
{
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    const auto columns = registry.FindProperty("CListView", "Columns");
    ASSERT_TRUE(columns);
    TCollectionEditor editor("ListView1.Columns", *columns, TFormValue(), false);
    QStringList errors;
    editor.OnError = [&](const QString &m) { errors << m; };
    editor.AddButton()->click();
    editor.AddButton()->click();
    ASSERT_EQ(editor.Items()->count(), 2);
    QTableWidget *props = editor.ItemProperties();
    // -1 stands for not found, and the assertions after the loop catch it before the rows are
    // used.
    int caption = -1, width = -1;
    for (int r = 0; r < props->rowCount(); ++r) {
        caption = props->item(r, 0)->text() == "Caption" ? r : caption;
        width = props->item(r, 0)->text() == "Width" ? r : width;
    }
    ASSERT_GE(caption, 0);
    ASSERT_GE(width, 0);
    // Goes to the second item, which is current after the two Adds.
    props->item(caption, 1)->setText("Second");
    // Refused with one error and not stored, which is why the item has a single property, its
    // Caption, when the value is read below.
    props->item(width, 1)->setText("12 px");
    EXPECT_EQ(errors.size(), 1);
    editor.UpButton()->click();
    // The number is the item's place and the text its caption, so moving it up changes 1 to 0.
    EXPECT_EQ(editor.Items()->item(0)->text(), "0 - Second");
    TFormValue value = editor.Value();
    ASSERT_EQ(value.CollectionItems.size(), 2);
    EXPECT_EQ(value.CollectionItems[0].Properties.size(), 1);
    editor.Items()->setCurrentRow(1);
    editor.DeleteButton()->click();
    EXPECT_EQ(editor.Value().CollectionItems.size(), 1);

    // The combo box's Items open the string list editor; OK stores the lines.
    DesignTestHost host(SmallDesign);
    TObjectInspectorView view(host, nullptr, nullptr);
    view.resize(300, 500);
    view.show();
    host.Select({"ComboBox1"});
    // Tells whether the timer's function found the dialog; without it a dialog that never opened
    // would pass unnoticed here.
    bool seen = false;
    // Queued before the double-click because that call returns only after the modal dialog closes.
    // The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TCollectionEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        dialog->Lines()->setPlainText("Red\nGreen");
        dialog->accept();
    });
    DoubleClickRow(view.Tree(), view.Model().IndexOfPath("Items", 0));
    EXPECT_TRUE(seen);
    // The row is called Items, but the design stores the lines under Items.Strings.
    const TFormProperty *items = host.Component("ComboBox1")->Property("Items.Strings");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Value.Items.size(), 2);
    EXPECT_EQ(items->Value.Items[1].StringBytes(), "Green");
}

namespace {

// Joins a design host to a class on the development server. Through the bridge, inserting,
// renaming and deleting components in the host must show up as properties of the class.
class InspectorDevServer : public InheritanceDevServer
{
protected:
    void SetUp() override
    {
        // The base comes first, since selecting the class depends on what it sets up.
        InheritanceDevServer::SetUp();
        form = SelectClass("Demo.PersonForm");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use form
        // without checking it.
        ASSERT_NE(form, nullptr);
        bridge.Attach(host);
        palette.ShowPage(0);
        // Lets the host release the palette's pressed button after an insertion.
        host.Palette = &palette;
    }

    DesignTestHost host;
    TMemberCommands members{explorer, inheritance, notes};
    // Members are built in the order they are declared, and bridge takes this one, so it must stay
    // above bridge.
    TTolvanCodeDesigner bridge{explorer, inheritance, members};
    TPropertyHelp help{explorer.Workspace(), inheritance};
    TComponentPalette palette;
    TCacheClass *form = nullptr;
};

} // namespace

TEST_F(InspectorDevServer, AnInsertedEditGetsItsPropertyAndADoubleClickedEventItsHandler)
{
    // Picks a class button on the page shown in SetUp; the pending class it leaves is what gets
    // inserted next.
    palette.ClassButtonClicked(3);
    const QByteArray name = host.InsertComponent(palette.PendingClass(), "DesignForm", {16, 16});
    EXPECT_EQ(name, "Edit1");
    EXPECT_TRUE(palette.PendingClass().isEmpty()) << "the insertion lifts the palette";
    // Attached to the host, the bridge has to give the class a property of the same name, with the
    // server's type for the control.
    ASSERT_NE(form->GetProperty("Edit1"), nullptr);
    EXPECT_EQ(form->GetProperty("Edit1")->Type, "%TMEdit");

    TObjectInspectorView view(host, &bridge, &help);
    TClassNode *shown = nullptr;
    // Records the node the bridge would bring into view once the handler exists.
    bridge.ShowMethodNode = [&](TClassNode *node) { shown = node; };
    view.resize(300, 500);
    view.show();
    host.Select({"Edit1"});

    // Property help: the name in bold and the server's description.
    QTest::mouseClick(view.HelpButton(), Qt::LeftButton);
    EXPECT_TRUE(view.DescriptionPanel()->isVisible());
    // With the panel open, moving to another row is enough to fetch its help.
    view.Tree()->setCurrentIndex(view.Model().IndexOfPath("Color", 0));
    EXPECT_TRUE(view.PropertyHelp()->toHtml().contains("font-weight:700")) << view.PropertyHelp()->toHtml().toStdString();
    EXPECT_TRUE(view.PropertyHelp()->toPlainText().startsWith("Color\nColor of type TColor"))
        << view.PropertyHelp()->toPlainText().toStdString();
    QTest::mouseClick(view.HelpButton(), Qt::LeftButton);
    EXPECT_FALSE(view.DescriptionPanel()->isVisible());

    QTest::mouseClick(view.Tabs(), Qt::LeftButton, {}, view.Tabs()->tabRect(1).center());
    DoubleClickRow(view.Tree(), view.Model().IndexOfPath("OnChange", 0));
    TCacheMethod *handler = form->GetMethod("Edit1Change");
    ASSERT_NE(handler, nullptr);
    // The new method starts with a comment naming its arguments, not with an empty body.
    EXPECT_EQ(handler->Code.first(), " ; Args format: $lb(Sender)");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Text, "Edit1Change");

    // The drop-down of another edit's OnChange offers the handler.
    const QByteArray second = host.InsertComponent("CEdit", "DesignForm", {16, 48});
    host.Select({second});
    // The second edit has no handler of its own; the choice comes from the method just created for
    // Edit1.
    EXPECT_EQ(view.Model().IndexOfPath("OnChange", 1).data(TPropertyModel::ChoicesRole).toStringList(),
              QStringList{"Edit1Change"});

    // A rename the class refuses leaves the component's name; a report keeps its name in Data.
    QStringList errors;
    view.Model().OnError = [&](const QString &m) { errors << m; };
    QTest::mouseClick(view.Tabs(), Qt::LeftButton, {}, view.Tabs()->tabRect(0).center());
    // The class already has a property called Form, so the rename fails there and the component
    // must not end up with a name its property lacks.
    EXPECT_FALSE(view.Model().SetText("Name", "Form"));
    EXPECT_EQ(errors, QStringList{"Property with the same name already exists!"});
    EXPECT_NE(host.Component(second), nullptr);
    const QByteArray report = host.InsertComponent("CFReport", "DesignForm", {0, 0});
    // For a report the rename has three effects: the component's name, its Data value and the
    // property of the class.
    host.RenameComponent(report, "Invoice");
    EXPECT_EQ(host.Component("Invoice")->Property("Data")->Value.StringBytes(), "Invoice");
    EXPECT_NE(form->GetProperty("Invoice"), nullptr);
    // The class must lose the property together with the component.
    host.DeleteComponents({"Invoice"});
    EXPECT_EQ(form->GetProperty("Invoice"), nullptr);
}

namespace {

// A data set with no definitions yet, its source, an edit on the source and one without, and
// detail data sets whose masters are the source, nothing, and a source without a data set.
const QByteArray DataDesign = "object DesignForm: TDesignForm\r\n"
                              "  Left = 0\r\n"
                              "  object DataSet1: CDataSet\r\n  end\r\n"
                              "  object DataSource1: CDataSource\r\n    DataSet = DataSet1\r\n  end\r\n"
                              "  object DBEdit1: CDBEdit\r\n    Left = 8\r\n    DataSource = DataSource1\r\n  end\r\n"
                              "  object DBEdit2: CDBEdit\r\n    Left = 8\r\n  end\r\n"
                              "  object Orders: CDataSet\r\n    MasterSource = DataSource1\r\n"
                              "    MasterFields = 'Field3,Gone,Field1'\r\n  end\r\n"
                              "  object Lonely: CClientDataSet\r\n  end\r\n"
                              "  object DataSource2: CDataSource\r\n  end\r\n"
                              "  object Stranded: CDataSet\r\n    MasterSource = DataSource2\r\n  end\r\n"
                              "end\r\n";

// Runs work on the modal dialog a double-click on the row opens; false when none opened.
template <class Dialog>
bool OnDialogOf(TObjectInspectorView &view, const QByteArray &path, std::function<void(Dialog &)> work)
{
    // Stays false when no modal widget of the wanted type is active, so the caller can tell a
    // refused opening from a dialog that was handled.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        // The work has to accept, reject or click the dialog shut; otherwise the double-click
        // below would not return.
        work(*dialog);
    });
    DoubleClickRow(view.Tree(), view.Model().IndexOfPath(path, 0));
    return seen;
}

} // namespace

// The parts depend on each other: the three field definitions added first supply the drop-down of
// DBEdit1 and the check list of Orders later on.
TEST(ObjectInspectorView, DataSetsSourcesAndDataAwareControls)
{
    DesignTestHost host(DataDesign);
    TObjectInspectorView view(host, nullptr, nullptr);
    view.resize(300, 600);
    view.show();
    QTreeView *tree = view.Tree();

    // FieldDefs in the collection editor: each Add names its definition after the others.
    host.Select({"DataSet1"});
    ASSERT_TRUE(OnDialogOf<TCollectionEditor>(view, "FieldDefs", [](TCollectionEditor &editor) {
        // Positions count from 0 and names from 1, so the third item reads 2 - Field3.
        for (int i = 0; i < 3; ++i)
            editor.AddButton()->click();
        EXPECT_EQ(editor.Items()->item(2)->text(), "2 - Field3");
        editor.accept();
    }));
    const TFormProperty *defs = host.Component("DataSet1")->Property("FieldDefs");
    ASSERT_NE(defs, nullptr);
    ASSERT_EQ(defs->Value.CollectionItems.size(), 3);
    // A collection item is a bare list of properties; putting it in a form object lends it the
    // lookup by name.
    TFormObject item;
    item.Properties = defs->Value.CollectionItems[1].Properties;
    ASSERT_NE(item.Property("FieldName"), nullptr);
    EXPECT_EQ(item.Property("FieldName")->Value.StringBytes(), "Field2");
    ASSERT_NE(item.Property("Size"), nullptr);
    // Nobody set a size or type, so 50 and ftString are the values a newly added definition starts
    // with.
    EXPECT_EQ(item.Property("Size")->Value.Int, 50);
    ASSERT_NE(item.Property("FieldType"), nullptr);
    EXPECT_EQ(item.Property("FieldType")->Value.Text, "ftString");

    // LogicalName shows the component's name and takes no typing.
    const QModelIndex logical = view.Model().IndexOfPath("LogicalName", 1);
    EXPECT_EQ(logical.data().toString(), "DataSet1");
    tree->setCurrentIndex(logical);
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(tree->findChild<QLineEdit *>("PropertyEditor"), nullptr);
    // The name shown is worked out for display, and nothing may be written into the design for it.
    EXPECT_EQ(host.Component("DataSet1")->Property("LogicalName"), nullptr);

    // The edit's DataField drops down the definitions of its source's data set; typed text stays.
    host.Select({"DBEdit1"});
    tree->setCurrentIndex(view.Model().IndexOfPath("DataField", 1));
    QTest::keyClick(tree, Qt::Key_F2);
    auto *combo = tree->findChild<QComboBox *>("PropertyEditor");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->accessibleName(), "DataField");
    EXPECT_TRUE(combo->isEditable());
    // Reached through DataSource1, whose DataSet is DataSet1 with its three definitions.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Field1");
    combo->setCurrentIndex(1);
    Commit(combo);
    ASSERT_NE(host.Component("DBEdit1")->Property("DataField"), nullptr);
    EXPECT_EQ(host.Component("DBEdit1")->Property("DataField")->Value.StringBytes(), "Field2");
    host.Select({"DBEdit2"});
    // DBEdit2 names no DataSource, so there is no data set to take names from.
    EXPECT_TRUE(view.Model().IndexOfPath("DataField", 1).data(TPropertyModel::ChoicesRole).toStringList().isEmpty());

    // MasterFields: the names of the master's definitions, checked as stored (an unknown name
    // dropped); OK writes the checked names in list order, Cancel nothing.
    host.Select({"Orders"});
    EXPECT_EQ(view.Model().IndexOfPath("MasterFields", 1).data().toString(), "(MasterFields)");
    // Cancel goes first because it must leave the stored text alone; the second pass then starts
    // from the same checks.
    for (const bool confirm : {false, true}) {
        ASSERT_TRUE(OnDialogOf<TMasterFieldsEdit>(view, "MasterFields", [confirm](TMasterFieldsEdit &dialog) {
            ASSERT_EQ(dialog.CheckListBox1->count(), 3);
            // The stored text is Field3,Gone,Field1. Field1 and Field3 are found and checked,
            // Field2 is not, and Gone has no row.
            EXPECT_EQ(dialog.Checked(), (QList<bool>{true, false, true}));
            dialog.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
            // The checks are now false, true, true, so OK writes Field2,Field3. Cancel keeps even
            // Gone and the old order.
            dialog.CheckListBox1->item(1)->setCheckState(Qt::Checked);
            (confirm ? dialog.Button1 : dialog.Button2)->click();
        }));
        EXPECT_EQ(host.Component("Orders")->Property("MasterFields")->Value.StringBytes(),
                  confirm ? "Field2,Field3" : "Field3,Gone,Field1");
    }

    // Without a master source, or with one that has no data set: the message, no dialog.
    QStringList shown;
    SetMessageBoxResponder([&](QMessageBox &box) {
        shown << box.text();
        return int(QMessageBox::Ok);
    });
    // Taken before the refused openings, so the last check can show that neither of them touched
    // the design.
    const int changes = host.Changes;
    for (const QByteArray name : {"Lonely", "Stranded"}) {
        host.Select({name});
        // reject() is there only in case a dialog does open: it closes it, so the test fails
        // instead of hanging.
        EXPECT_FALSE(OnDialogOf<TMasterFieldsEdit>(view, "MasterFields", [](TMasterFieldsEdit &d) { d.reject(); }));
    }
    // The responder refers to the local list shown, so it is removed before that list goes out of
    // scope.
    SetMessageBoxResponder(nullptr);
    EXPECT_EQ(shown, (QStringList{"MasterSource property is empty.",
                                  "MasterSource property should point to dataset object."}));
    EXPECT_EQ(host.Changes, changes);
}
