// The storage editors against the development server: a new storage takes the globals of the
// server's version, and an SQL-mapped storage edited in its dialog is saved and loads back
// equal, while Cancel leaves the class untouched.
#include "classeditor_fixture.h"
#include "storage_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "classmodel/serverops_fixture.h"
#include "connection/mconnect.h"
#include "connection/serverversion.h"
#include "editors/storage/gui/sqlstorageform.h"
#include "editors/storage/gui/storageform.h"
#include "editors/storage/gui/storagepage.h"
#include "support/devserver.h"
#include "support/sampleclass.h"
#include "support/wireclient.h"

#include <QPushButton>
#include <QTableWidget>

namespace {

// Runs the storage page and the SQL storage dialog of the class editor against a real development
// server. The first suite starts one server for each version parameter and checks which globals a
// new storage gets there. The second keeps a session open, saves a small class with an SQL-mapped
// storage and edits the copy it loads back. Both put a function into ExecDialog before they call
// EditStorage; that function drives the dialog's controls, closes it and returns its result, so no
// user is needed.
class NewStorageOnServer : public ClassEditorTest, public ::testing::WithParamInterface<const char *>
{};

TEST_P(NewStorageOnServer, TakesTheGlobalsOfTheServersVersion)
{
    testsupport::DevServer server;
    KESTRIN_START_DEVSERVER(server, {}, {"--server-version", GetParam()});
    TMConnect connection;
    testsupport::PointAt(connection, server.port());
    connection.SetActive(true);
    ASSERT_TRUE(connection.Active());
    // The version is parsed from the server's own answer, not from the test parameter, so the
    // pages are configured from what the connection reports.
    const TServerVersion version = TServerVersion::FromAnswer(connection.GetValueRaw("$$GetVersion^%apiOBJ()"));
    const bool five = version.Major >= 5;
    Editor->ConfigureEditorPages({version.Major, version});

    // Against 4.1 nothing is loaded, and the class enters the editor with just its name.
    TCacheClass person;
    person.SetName("Demo.Person");
    if (five) {
        ASSERT_TRUE(TClassStore(connection).Load(person, false)) << "the demo class is seeded";
    }
    // Storages that came with the loaded class are dropped, so the one made by the button is at
    // index 0 and the count of 1 holds for both versions.
    person.Storages.Clear();
    Editor->ShowClass(&person);
    Find<QPushButton>(Pages.get(), "sbStorageNew")->click();
    ASSERT_EQ(person.Storages.Count(), 1);
    TStorageDefinition &s = *person.Storages[0];
    EXPECT_EQ(s.StreamLocation, five ? "^Demo.PersonS" : "");

    QStringList shown;
    // The texts are read while the dialog is open and kept in a local list, because the comparison
    // comes after EditStorage has returned. The dialog is rejected, as nothing in it was meant to
    // change.
    Editor->StoragePage()->ExecDialog = [&](QDialog &d) {
        for (const char *name : {"edtData", "edtIndex", "edtCounter"})
            shown << Find<QLineEdit>(&d, name)->text();
        d.reject();
        return d.result();
    };
    Editor->StoragePage()->EditStorage();
    // Data and counter share one global, so the first and third entries are equal; before version
    // 5 the names carry the "oo" prefix.
    const QStringList expected = five ? QStringList{"^Demo.PersonD", "^Demo.PersonI", "^Demo.PersonD"}
                                      : QStringList{"^ooDemo.PersonD", "^ooDemo.PersonI", "^ooDemo.PersonD"};
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, NewStorageOnServer, ::testing::Values("5.0", "4.1"));

class SQLStorageOnServer : public ClassEditorTest
{
protected:
    // The session comes first because Connection is a plain pointer into it, and Connection is set
    // before the base SetUp runs. The class is then built, saved and loaded into a second object,
    // so the editor shows what the server has stored.
    void SetUp() override
    {
        KESTRIN_START_SESSION(Session);
        Connection = Session.Connection.get();
        ClassEditorTest::SetUp();
        Editor->ConfigureEditorPages({5, {5, 0}});
        // Each signal calls ResetClean on the class's Undo and raises Changes, so a test can tell
        // both that a change was reported and how often.
        QObject::connect(Editor.get(), &TClassEditor::StoragesChanged, [this](TCacheClass *c) {
            c->Undo.ResetClean();
            ++Changes;
        });
        using namespace testsupport;
        auto created = Session.NewClass("Fix.SQLStore");
        TSampleClass b(*created, {With(&Cls::Super, "%Persistent"), With(&Cls::ClassType, "persistent")});
        created->UpdateClassTypeFlags();
        // The strategy names the storage that is added under the same name a few lines below; the
        // two strings have to agree.
        b.Header({With(&Cls::StorageStrategy, "SQLStorage")});
        b.Property("Name", {With(&Prop::Type, "%String")});
        b.Property("Age", {With(&Prop::Type, "%Integer")});
        b.Storage("SQLStorage",
                  {With(&Stor::Type, "%Library.CacheSQLStorage"), With(&Stor::ClassName, "Fix.SQLStore")});
        ASSERT_TRUE(TClassStore(*Connection).Save(*created));
        Class = Session.NewClass("Fix.SQLStore");
        ASSERT_TRUE(TClassStore(*Connection).Load(*Class, false));
        ASSERT_EQ(Class->Storages.Count(), 1);
        Editor->ShowClass(Class.get());
    }
    // The editor goes first. Class belongs to this derived fixture and would otherwise be
    // destroyed before the base's Editor, which still shows it.
    void TearDown() override
    {
        Editor.reset();
        Session.Stop();
    }
    // A map with two subscripts, a data item and a row id, typed into the dialog.
    static void EditMap(TSQLStorageForm &form)
    {
        QTreeWidget *tree = form.Tree();
        tree->setCurrentItem(form.MapsNode());
        Find<QPushButton>(&form, "sbNewMap")->click();
        // The button makes the new map the current tree item. It is kept here because the
        // selection moves away with each item added below.
        QTreeWidgetItem *map = tree->currentItem();
        Find<QLineEdit>(&form, "MapGlobal")->setText("^Fix.SQLStoreD");
        Find<QComboBox>(&form, "cmbMType")->setCurrentText("data");
        Find<QComboBox>(&form, "cmbMNodeStructure")->setCurrentText("list");
        // NewItem moves the selection to the item it adds, so the Subscripts group is selected
        // again on each pass; the fields then belong to the new subscript.
        for (const char *expression : {"{L1}", "\"D\""}) {
            tree->setCurrentItem(ChildNamed(map, "Subscripts"));
            form.NewItem();
            Find<QLineEdit>(&form, "Expression")->setText(expression);
            Find<QComboBox>(&form, "cmbSAccessType")->setCurrentText("sub");
        }
        // The second subscript, "D", is still current, so the condition is added to that one.
        // Column 0 holds its number and column 1 the expression.
        form.NewCondition();
        Find<QTableWidget>(&form, "grdInvCond")->item(0, 1)->setText("{L1}=\"\"");
        tree->setCurrentItem(ChildNamed(map, "Data"));
        form.NewItem();
        Find<QComboBox>(&form, "cmbDName")->setCurrentText("Name");
        Find<QLineEdit>(&form, "DataNode")->setText("\"D\"");
        Find<QLineEdit>(&form, "Piece")->setText("1");
        tree->setCurrentItem(ChildNamed(map, "RowIDs"));
        form.NewItem();
        Find<QLineEdit>(&form, "Field")->setText("ID");
        Find<QLineEdit>(&form, "RowExpression")->setText("{L1}");
        // Leaving the row id page lets the form handle the page change before the caller accepts
        // or rejects, so Cancel is also tested after edits on pages that were left.
        tree->setCurrentItem(form.MapsNode());
    }

    serverops::DevServerSession Session;
    std::unique_ptr<TCacheClass> Class;
    int Changes = 0;
};

TEST_F(SQLStorageOnServer, AMapEditedInTheDialogIsSavedAndLoadsBackEqual)
{
    Editor->StoragePage()->ExecDialog = [](QDialog &d) {
        // The cast is unchecked; it relies on the fixture's storage type opening the SQL editor.
        EditMap(static_cast<TSQLStorageForm &>(d));
        d.accept();
        return d.result();
    };
    Editor->StoragePage()->EditStorage();
    // One OK counts as one change, however many controls were edited.
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(Class->Storages.Count(), 1);
    const TSQLDefinition &binding = *Class->Storages[0]->GetSQLDefinition();
    ASSERT_EQ(binding.Maps.Count(), 1);
    const TSQLMapDefinition &map = *binding.Maps[0];
    EXPECT_EQ(map.Name, "Map1");
    ASSERT_EQ(map.Subscripts.Count(), 2);
    // The quotes are part of the expression, so the subscript is the literal "D" and not a
    // variable.
    EXPECT_EQ(map.Subscripts[1]->Expression, "\"D\"");
    EXPECT_EQ(map.Data[0]->Name, "Name");
    EXPECT_EQ(map.RowIdSpecs[0]->Field, "ID");

    ASSERT_TRUE(TClassStore(*Connection).Save(*Class));
    // A fresh object takes the reload, so nothing left over in the edited one can hide a value the
    // server did not keep.
    auto reloaded = Session.NewClass("Fix.SQLStore");
    ASSERT_TRUE(TClassStore(*Connection).Load(*reloaded, false));
    serverops::ExpectSameClass(*Class, *reloaded, "the edited SQL storage after save and load");
}

TEST_F(SQLStorageOnServer, CancelAfterEditsLeavesTheClassUnmodified)
{
    // The description is taken before the dialog opens and compared by value afterwards, which
    // also catches a change that raised no signal.
    const QByteArrayList before = serverops::Describe(*Class);
    Editor->StoragePage()->ExecDialog = [](QDialog &d) {
        EditMap(static_cast<TSQLStorageForm &>(d));
        d.reject();
        return d.result();
    };
    Editor->StoragePage()->EditStorage();
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(Class->Modified());
    EXPECT_EQ(serverops::Describe(*Class), before);
}

} // namespace
