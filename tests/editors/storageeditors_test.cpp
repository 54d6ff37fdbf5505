// The Storage page and the two storage dialogs on widgets, without a server: the storage list's
// commands and grid edits, the data node page, and the SQL storage editor's items, grids and
// kept values. Every dialog is driven through its controls and closed by OK or Cancel.
#include "classeditor_fixture.h"
#include "storage_fixture.h"

#include "classmodel/cacheclass.h"
#include "editors/storage/gui/sqlstorageform.h"
#include "editors/storage/gui/storageform.h"
#include "editors/storage/gui/storagepage.h"
#include "platform/gui/messageboxes.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Answers every message box with Answer and records its text.
class BoxAnswers
{
public:
    // The responder captures this object, so it must not outlive it; the destructor takes it away
    // again. Two of these must not be nested, because the end of the inner one would leave no
    // responder for the outer.
    explicit BoxAnswers(int answer)
    {
        Answer = answer;
        SetMessageBoxResponder([this](QMessageBox &box) {
            Texts << box.text();
            return Answer;
        });
    }
    ~BoxAnswers() { SetMessageBoxResponder(nullptr); }
    int Answer;
    QStringList Texts;
};

// Shows an in-memory persistent class with two properties in the editor and counts the
// StoragesChanged signals raised for it. Tests set Changes back to 0 after their own preparation,
// so that the counts cover just the step under test.
class StoragePageTest : public ClassEditorTest
{
protected:
    void SetUp() override
    {
        ClassEditorTest::SetUp();
        Class.SetName("Demo.Person");
        Class.ClassType = "persistent";
        // The flags are brought up to date after ClassType is set; the type rules for storages
        // depend on the class being persistent.
        Class.UpdateClassTypeFlags();
        // The class never came from a server, so it is marked as loaded by hand.
        Class.Loaded = true;
        Class.AddProperty("Name");
        Class.AddProperty("Age");
        Page = Editor->StoragePage();
        QObject::connect(Editor.get(), &TClassEditor::StoragesChanged, [this](TCacheClass *c) {
            EXPECT_EQ(c, &Class);
            ++Changes;
        });
        Editor->ShowClass(&Class);
    }
    // Setting the text of a cell makes the table report a changed item at once, as a finished cell
    // edit does, so the page's rules have run when this returns. Column 0 is the name, column 1
    // the type.
    void Type(int row, int column, const QString &text) { Page->Grid()->item(row, column)->setText(text); }

    TCacheClass Class;
    TStoragePage *Page = nullptr;
    int Changes = 0;
};

TEST_F(StoragePageTest, NewStoragesGetDefaultThenFreeNamesAndTheClassGlobals)
{
    Find<QPushButton>(Pages.get(), "sbStorageNew")->click();
    Find<QPushButton>(Pages.get(), "sbStorageNew")->click();
    ASSERT_EQ(Class.Storages.Count(), 2);
    EXPECT_EQ(Class.Storages[0]->Name, "Default");
    // "Default" is taken by the first storage, so the second falls back to a numbered name.
    EXPECT_EQ(Class.Storages[1]->Name, "NewStorage1");
    EXPECT_EQ(Class.Storages[0]->DataLocation, "^Demo.PersonD");
    EXPECT_EQ(Class.Storages[0]->StreamLocation, "^Demo.PersonS");
    EXPECT_EQ(Page->Grid()->rowCount(), 2);
    EXPECT_EQ(Page->Grid()->item(1, 1)->text(), "%Library.CacheStorage");
    auto *current = Control<QComboBox>("cmbStorage");
    EXPECT_EQ(current->count(), 2);
    // Each click reports its own change, two in all.
    EXPECT_EQ(Changes, 2);
    EXPECT_FALSE(Editor->HasUnappliedChanges()) << "a new storage is in the model already";
}

TEST_F(StoragePageTest, GridEditsRenameAndChangeTypesAsTheRulesAllow)
{
    Page->NewStorage();
    Page->NewStorage();
    // A data definition gives the later change of type something to lose, which is what brings up
    // the question.
    Class.Storages[0]->Data.Add()->Name = "Data";
    Changes = 0;
    {
        BoxAnswers boxes(QMessageBox::Ok);
        // "DEFAULT" differs from the existing "Default" only in case and is still refused as a
        // duplicate.
        Type(1, 0, "DEFAULT");
        EXPECT_EQ(boxes.Texts, QStringList{"Storage with the same name already exists!"});
    }
    EXPECT_EQ(Class.Storages[1]->Name, "NewStorage1");
    // The refused text must also leave the cell, or the grid would show a name the model does not
    // have.
    EXPECT_EQ(Page->Grid()->item(1, 0)->text(), "NewStorage1");
    Type(1, 0, "Second");
    EXPECT_EQ(Class.Storages[1]->Name, "Second");
    EXPECT_EQ(Control<QComboBox>("cmbStorage")->itemText(1), "Second");
    // Only the successful rename counts; the refused duplicate before it raised no signal.
    EXPECT_EQ(Changes, 1);

    // A persistent class takes only persistent storage types; losing definitions is asked.
    Type(0, 1, "%Library.CacheSerialState");
    EXPECT_EQ(Class.Storages[0]->Type, "%Library.CacheStorage");
    {
        // Answering No keeps both the old type and the data definition.
        BoxAnswers boxes(QMessageBox::No);
        Type(0, 1, "%Library.CacheSQLStorage");
        EXPECT_EQ(boxes.Texts.size(), 1);
    }
    EXPECT_EQ(Class.Storages[0]->Type, "%Library.CacheStorage");
    EXPECT_EQ(Class.Storages[0]->Data.Count(), 1);
    {
        BoxAnswers boxes(QMessageBox::Yes);
        Type(0, 1, "%Library.CacheSQLStorage");
    }
    EXPECT_EQ(Class.Storages[0]->Type, "%Library.CacheSQLStorage");
    EXPECT_TRUE(Class.Storages[0]->Data.IsEmpty());
    // The rename made 1 and the confirmed change of type made 2; the serial type and the change
    // answered with No added nothing.
    EXPECT_EQ(Changes, 2);
}

TEST_F(StoragePageTest, DeleteAsksAndMarksThePaneChanged)
{
    Page->NewStorage();
    {
        BoxAnswers boxes(QMessageBox::No);
        Page->DeleteStorage();
    }
    // The count is checked after No as well, so a deletion that ignored the answer would be caught
    // here.
    EXPECT_EQ(Class.Storages.Count(), 1);
    {
        BoxAnswers boxes(QMessageBox::Yes);
        Page->DeleteStorage();
        EXPECT_EQ(boxes.Texts, QStringList{"Delete current storage?"});
    }
    EXPECT_TRUE(Class.Storages.IsEmpty());
    EXPECT_EQ(Page->Grid()->rowCount(), 0);
    // Unlike adding a storage, which leaves no unapplied changes, deleting one marks the pane.
    EXPECT_TRUE(Editor->HasUnappliedChanges());
}

TEST_F(StoragePageTest, EditOpensTheDialogOfTheTypeAndCancelLeavesTheClassAsItWas)
{
    Page->NewStorage();
    // The copy lives in a list of its own, so it is not affected by the working copy that the
    // dialog adds to and removes from the class's list.
    TStorageDefinitions before;
    before.Add()->Assign(*Class.Storages[0]);
    Changes = 0;
    QString opened;
    Page->ExecDialog = [&](QDialog &d) {
        opened = d.objectName();
        EXPECT_EQ(Class.Storages.Count(), 2) << "the working copy sits beside the storage";
        // The cast gives null for the SQL editor, so the same function serves the second call
        // below, where it just records the name and cancels.
        if (auto *form = qobject_cast<TStorageForm *>(&d)) {
            form->Tree()->setCurrentItem(form->DataNodesNode());
            // Nodes are added to both groups before Cancel, so the comparison afterwards shows
            // that these edits stayed in the working copy.
            form->NewNode();
            form->Tree()->setCurrentItem(form->IndexNodesNode());
            form->NewNode();
        }
        d.reject();
        return d.result();
    };
    Page->EditStorage();
    EXPECT_EQ(opened, "StorageForm");
    EXPECT_EQ(Class.Storages.Count(), 1);
    EXPECT_TRUE(*Class.Storages[0] == *before[0]);
    EXPECT_EQ(Changes, 0);

    // The short form of the type, without "Library.", must lead to the SQL editor too.
    Class.Storages[0]->Type = "%CacheSQLStorage";
    Page->EditStorage();
    EXPECT_EQ(opened, "SQLStorageForm");
    Class.Storages[0]->Type = "Other.Storage";
    // The name from the previous dialog is cleared first; otherwise it would still be there and
    // the check could not tell that no dialog opened for the unknown type.
    opened.clear();
    Page->EditStorage();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(StoragePageTest, OkOnTheStorageDialogMarksTheClassUnlessItIsLocked)
{
    Page->NewStorage();
    bool locked = true;
    // The hook reads the local variable by reference, so setting locked to false later changes its
    // answer without installing it again.
    Editor->IsCurrentObjectLocked = [&] { return locked; };
    Page->ExecDialog = [](QDialog &d) {
        d.accept();
        return d.result();
    };
    Changes = 0;
    Page->EditStorage();
    // The dialog was accepted, yet no change is reported while the object is locked.
    EXPECT_EQ(Changes, 0);
    locked = false;
    Page->EditStorage();
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Editor->HasUnappliedChanges());
}

// ---- "Storage Properties"

class StorageFormTest : public ::testing::Test
{
protected:
    // Builds a storage with a list node, a single-value node and one index, then hands it to the
    // form together with four properties. The storage stays owned by the list; Storage is just a
    // pointer to its entry.
    void SetUp() override
    {
        Storage = Storages.Add();
        Storage->Name = "Default";
        Storage->Type = "%Library.CacheStorage";
        // The location already has a subscript, so a reference built from it has to add the others
        // inside the existing parentheses.
        Storage->DataLocation = "^G(1)";
        TStorageDataDefinition *d = Storage->Data.Add();
        d->Name = "List";
        d->Structure = "listnode";
        for (const char *v : {"%%CLASSNAME", "Name", "Age"}) {
            auto *value = d->Values.Add();
            // Count is read after Add, so the values are named "1", "2" and "3".
            value->Name = QByteArray::number(d->Values.Count());
            value->Value = v;
        }
        d = Storage->Data.Add();
        d->Name = "One";
        d->Structure = "node";
        d->Attribute = "Name";
        Storage->Indices.Add()->Name = "Item1";
        Form.SetStorage(*Storage, {{"Age", ""}, {"City", ""}, {"Name", ""}, {"Photo", "binarystream"}}, true);
    }
    QTreeWidgetItem *DataNode(const char *name) { return ChildNamed(Form.DataNodesNode(), name); }
    // Turns the check list into strings that can be compared at once, with "+" after a checked
    // entry and "-" after an unchecked one, in the order shown.
    QStringList SeveralShown()
    {
        QStringList out;
        auto *list = Find<QListWidget>(&Form, "clbSeveral");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return out;
    }

    // Members are destroyed in reverse order, so the form goes before the list that holds the
    // storage it was given.
    TStorageDefinitions Storages;
    TStorageDefinition *Storage = nullptr;
    TStorageForm Form;
};

TEST_F(StorageFormTest, AListNodeShowsItsValuesFirstAndOkWritesThemBackUnchanged)
{
    TStorageDefinitions before;
    before.Add()->Assign(*Storage);
    Form.Tree()->setCurrentItem(DataNode("List"));
    // The node's own three values come first, in their stored order and checked. Of the
    // properties, Age and Name are already among them and Photo is a binary stream, which leaves
    // City unchecked at the end.
    EXPECT_EQ(SeveralShown(), (QStringList{"%%CLASSNAME+", "Name+", "Age+", "City-"}));
    EXPECT_TRUE(Find<QRadioButton>(&Form, "rbSeveral")->isChecked());
    Form.accept();
    // A count of 1 shows that the form's working copy has left the list after OK.
    EXPECT_EQ(Storages.Count(), 1);
    EXPECT_TRUE(*Storage == *before[0]);
}

TEST_F(StorageFormTest, TheGlobalReferenceFollowsTheDataNodePage)
{
    Form.Tree()->setCurrentItem(DataNode("One"));
    Find<QLineEdit>(&Form, "edtSubscript")->setText("2");
    Form.UpdateGlobalReference();
    // The location ^G(1) gives the first subscript, then come the ID and the typed 2, and the
    // node's attribute follows the equals sign.
    EXPECT_EQ(Find<QLabel>(&Form, "lblGlobalReference")->text(), "^G(1,ID,2)=Name");
    EXPECT_EQ(Find<QComboBox>(&Form, "cmbOne")->count(), 3) << "Age, City, Name; not the binary stream";
}

TEST_F(StorageFormTest, NewNodesAreUniqueAndTheIndexGroupSurvivesItsDelete)
{
    Form.Tree()->setCurrentItem(Form.IndexNodesNode());
    Form.NewNode();
    // The fixture's index is already called Item1, so the next free name is Item2.
    EXPECT_EQ(Form.WorkingCopy()->Indices[1]->Name, "Item2");
    Form.Tree()->setCurrentItem(Form.IndexNodesNode());
    // With the group itself selected, the delete removes both indices and not just one.
    Form.DeleteNode();
    EXPECT_TRUE(Form.WorkingCopy()->Indices.IsEmpty());
    // The group node must still be there, since the next line selects it to add a node.
    ASSERT_NE(Form.IndexNodesNode(), nullptr);
    Form.Tree()->setCurrentItem(Form.IndexNodesNode());
    Form.NewNode();
    EXPECT_EQ(Form.WorkingCopy()->Indices.Count(), 1);
    // Names are free again once their nodes are gone, so numbering starts over at Item1.
    EXPECT_EQ(Form.Tree()->currentItem()->text(0), "Item1");
    Find<QLineEdit>(&Form, "edtIndexLocation")->setText("^Idx");
    Form.Tree()->setCurrentItem(Form.DataNodesNode());
    Form.NewNode();
    // Data nodes and index nodes are named separately: Item1 is in use among the indices but still
    // free here.
    EXPECT_EQ(Form.Tree()->currentItem()->text(0), "Item1");
    Form.accept();
    // The stored definition is read only after OK, when the working copy's edits have reached it;
    // the two fixture data nodes and the new one make 3.
    ASSERT_EQ(Storage->Indices.Count(), 1);
    EXPECT_EQ(Storage->Indices[0]->Location, "^Idx");
    EXPECT_EQ(Storage->Data.Count(), 3);
    EXPECT_EQ(Storages.Count(), 1);
}

// ---- "SQL Storage Editor"

class SQLStorageFormTest : public ::testing::Test
{
protected:
    // Fills the storage with two maps, each with one data item and one subscript, and opens the
    // form on it. The major version is reduced to 5 or 4, so 4.1 is passed as 4 along with the
    // full version.
    void Open(TServerVersion version)
    {
        Storage = Storages.Add();
        Storage->Name = "SQLStorage";
        Storage->Type = "%Library.CacheSQLStorage";
        TSQLDefinition *b = Storage->GetSQLDefinition();
        // The second name is in lower case on purpose: the next free name must be Map3, which
        // holds only if case is ignored when names are compared.
        for (const char *name : {"Map1", "map2"}) {
            TSQLMapDefinition *m = b->Maps.Add();
            m->Name = name;
            m->Type = "Data";
            TSQLMapDataDefinition *d = m->Data.Add();
            // No property of that name is given to the form, so the item stands for one whose
            // property does not exist.
            d->Name = "Gone";
            d->Piece = "2";
            m->Subscripts.Add()->Name = "1";
        }
        Form.SetStorage(*Storage, {{"Name", ""}, {"Age", ""}}, {"%Library.CacheSQLStorage"}, version.Major >= 5 ? 5 : 4,
                        version);
    }
    QTreeWidgetItem *Binding() { return Form.Tree()->topLevelItem(0)->child(0); }
    QTreeWidgetItem *Map(const char *name) { return ChildNamed(Form.MapsNode(), name); }
    QTreeWidgetItem *Group(const char *map, const char *group) { return ChildNamed(Map(map), group); }

    TStorageDefinitions Storages;
    TStorageDefinition *Storage = nullptr;
    TSQLStorageForm Form;
};

TEST_F(SQLStorageFormTest, MapsAndTheirMembersAreAddedWithFreeNamesAndDeleted)
{
    Open({5, 0});
    Form.Tree()->setCurrentItem(Form.MapsNode());
    Find<QPushButton>(&Form, "sbNewMap")->click();
    EXPECT_EQ(Form.Tree()->currentItem()->text(0), "Map3");
    // A new map starts with its three groups: Subscripts, Data and RowIDs.
    EXPECT_EQ(Form.Tree()->currentItem()->childCount(), 3);
    Form.Tree()->setCurrentItem(Group("Map3", "Subscripts"));
    Form.NewItem();
    // The group has to be selected again, because the first NewItem left the new subscript
    // current.
    Form.Tree()->setCurrentItem(Group("Map3", "Subscripts"));
    Form.NewItem();
    EXPECT_EQ(Form.Tree()->currentItem()->text(0), "2");
    Form.Tree()->setCurrentItem(Group("Map3", "Subscripts"));
    auto *list = Find<QTreeWidget>(&Form, "lstSubscripts");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The first row is subscript "1", so the one that remains after the delete is "2".
    list->setCurrentItem(list->topLevelItem(0));
    {
        BoxAnswers boxes(QMessageBox::Yes);
        Find<QPushButton>(&Form, "sbDeleteSubscript")->click();
        EXPECT_EQ(boxes.Texts, QStringList{"Delete selected subscript item ?"});
    }
    EXPECT_EQ(list->topLevelItemCount(), 1);
    Form.Tree()->setCurrentItem(Group("Map3", "Data"));
    Find<QPushButton>(&Form, "sbNewData")->click();
    Form.Tree()->setCurrentItem(Group("Map3", "RowIDs"));
    Find<QPushButton>(&Form, "sbNewRowID")->click();
    Form.accept();
    ASSERT_EQ(Storage->GetSQLDefinition()->Maps.Count(), 3);
    const TSQLMapDefinition &m = *Storage->GetSQLDefinition()->Maps[2];
    ASSERT_EQ(m.Subscripts.Count(), 1);
    // The remaining subscript keeps its name; subscripts are not renumbered after a delete, unlike
    // invalid conditions.
    EXPECT_EQ(m.Subscripts[0]->Name, "2");
    EXPECT_EQ(m.Data[0]->Name, "DataItem1");
    EXPECT_EQ(m.RowIdSpecs[0]->Name, "1");
    EXPECT_EQ(Storages.Count(), 1);
}

TEST_F(SQLStorageFormTest, ValuesOutsideTheListsAreKeptWhenTheirPagesAreVisited)
{
    Open({5, 0});
    Form.Tree()->setCurrentItem(Map("Map1"));
    EXPECT_EQ(Find<QComboBox>(&Form, "cmbMType")->currentText(), "Data");
    QTreeWidgetItem *item = Group("Map1", "Data")->child(0);
    Form.Tree()->setCurrentItem(item);
    EXPECT_EQ(Find<QComboBox>(&Form, "cmbDName")->currentText(), "Gone");
    // Selecting another node makes the form leave the data page, where a combo box that could not
    // show "Gone" would have written back something else.
    Form.Tree()->setCurrentItem(Form.MapsNode());
    Form.accept();
    const TSQLMapDefinition &m = *Storage->GetSQLDefinition()->Maps[0];
    EXPECT_EQ(m.Type, "Data");
    EXPECT_EQ(m.Data[0]->Name, "Gone");
}

TEST_F(SQLStorageFormTest, ConditionsAreNumberedAndTypedGridCellsAreKept)
{
    Open({5, 0});
    Form.Tree()->setCurrentItem(Group("Map1", "Subscripts")->child(0));
    auto *cond = Find<QTableWidget>(&Form, "grdInvCond");
    Form.NewCondition();
    Form.NewCondition();
    ASSERT_EQ(cond->rowCount(), 2);
    EXPECT_EQ(cond->item(1, 0)->text(), "2");
    cond->item(1, 1)->setText("x=\"\"");
    // The number column follows the row, so a typed 9 is put back to 2.
    cond->item(1, 0)->setText("9");
    EXPECT_EQ(cond->item(1, 0)->text(), "2");
    cond->setCurrentCell(0, 0);
    {
        BoxAnswers boxes(QMessageBox::Yes);
        Form.DeleteCondition();
    }
    ASSERT_EQ(cond->rowCount(), 1);
    // Deleting the first row moves the second one up: its number turns from 2 into 1 while its
    // expression stays with it.
    EXPECT_EQ(cond->item(0, 0)->text(), "1");
    EXPECT_EQ(cond->item(0, 1)->text(), "x=\"\"");

    auto *vars = Find<QTableWidget>(&Form, "grdAccessvars");
    Form.NewAccessvar();
    // Column 1 holds the code and column 2 the variable; column 0 is left alone and its number
    // ends up as the name "1".
    vars->item(0, 1)->setText("s x=1");
    vars->item(0, 2)->setText("{x}");
    // OK is pressed with the subscript page still open, so its grids must be taken over without a
    // change of page first.
    Form.accept();
    const TSQLMapSubscriptDefinition &s = *Storage->GetSQLDefinition()->Maps[0]->Subscripts[0];
    ASSERT_EQ(s.InvalidConditions.Count(), 1);
    EXPECT_EQ(s.InvalidConditions[0]->Expression, "x=\"\"");
    ASSERT_EQ(s.Accessvars.Count(), 1);
    EXPECT_EQ(s.Accessvars[0]->Name, "1");
    EXPECT_EQ(s.Accessvars[0]->Code, "s x=1");
    EXPECT_EQ(s.Accessvars[0]->Variable, "{x}");
}

TEST_F(SQLStorageFormTest, TheDataListIsOrderedByPieceAndOpensItsItems)
{
    Open({5, 0});
    // The reference goes into the working copy, not the stored definition, so the new item can be
    // counted before the dialog is closed.
    TSQLMapDefinition &m = *Form.WorkingCopy()->GetSQLDefinition()->Maps[0];
    Form.Tree()->setCurrentItem(Group("Map1", "Data"));
    Form.NewItem();
    Find<QLineEdit>(&Form, "Piece")->setText("1");
    Form.Tree()->setCurrentItem(Group("Map1", "Data"));
    auto *list = Find<QTreeWidget>(&Form, "lstData");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // In the model "Gone" with piece 2 comes first and the new item second; the list sorts by
    // piece, so the new item with piece 1 is on top.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "DataItem1");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Gone");
    // The signal is raised directly, so no mouse event on a form that was never shown is needed.
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    // Row 1 of the list has to open child 0 of the tree, so the row must be mapped to its item and
    // not used as an index.
    EXPECT_EQ(Form.Tree()->currentItem(), Group("Map1", "Data")->child(0));
    EXPECT_EQ(m.Data.Count(), 2);
}

TEST_F(SQLStorageFormTest, OldServersKeepTheBindingsStorageTypeAndCancelChangesNothing)
{
    Open({4, 1});
    TStorageDefinitions before;
    before.Add()->Assign(*Storage);
    Form.Tree()->setCurrentItem(Binding());
    // The form is never shown, so isVisible would be false for any panel; isHidden tells whether
    // this one was hidden explicitly.
    EXPECT_TRUE(Find<QWidget>(&Form, "Panel6")->isHidden());
    Find<QComboBox>(&Form, "cmbStorageType")->setCurrentText("Custom");
    // The page is left before Cancel, so the choice has been through the form's change of page and
    // must still not reach the stored definition.
    Form.Tree()->setCurrentItem(Form.MapsNode());
    Form.reject();
    EXPECT_TRUE(*Storage == *before[0]);

    // The same form is opened again on the same storage after Cancel, so it must start from the
    // stored values and not from the rejected ones.
    Form.SetStorage(*Storage, {}, {}, 4, {4, 1});
    Form.Tree()->setCurrentItem(Binding());
    Find<QComboBox>(&Form, "cmbStorageType")->setCurrentText("Custom");
    Form.accept();
    EXPECT_EQ(Storage->GetSQLDefinition()->StorageType, "Custom");
    // The choice goes into the binding's StorageType; the type of the storage itself stays as it
    // was.
    EXPECT_EQ(Storage->Type, "%Library.CacheSQLStorage");
}

} // namespace
