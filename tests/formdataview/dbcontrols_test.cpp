/*
 * Checks that form controls bound to a data source show the current record's field and write a
 * user's edits back to it, that they let go of a source that is destroyed, and that the
 * design-time field helpers list and rename correctly. TBoundData holds a data set with a source
 * on it, and Bound gives a new control first the source, then the field name. Values travel from
 * Row through a record-change event to the controls; an edit travels back once OnEdit allows it,
 * and other controls on the same source then show it.
 */
#include "formdesign/components/clientdataset.h"
#include "formdesign/components/designeditors.h"
#include "formdesign/components/view/dbcheckbox.h"
#include "formdesign/components/view/dbcombobox.h"
#include "formdesign/components/view/dbdateedit.h"
#include "formdesign/components/view/dbedit.h"
#include "formdesign/components/view/dbimage.h"
#include "formdesign/components/view/dblabel.h"
#include "formdesign/components/view/dblistbox.h"
#include "formdesign/components/view/dblookupcombobox.h"
#include "formdesign/components/view/dblookuplistbox.h"
#include "formdesign/components/view/dbmemo.h"
#include "formdesign/components/view/dbnumberedit.h"
#include "formdesign/components/view/dbradiogroup.h"
#include "formdesign/components/view/masterfieldsedit.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/messageboxes.h"
#include "support/picturebuilder.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A client data set with the fields Name, Flag, Count and Picture on a data source; a field
// setter may edit when Editable is set.
struct TBoundData
{
    // The order of the definitions is also the order of the values given to Row: {"", "yes"}
    // leaves Name empty and puts "yes" in Flag. A new field belongs at the end, or the rows in the
    // cases below shift.
    TBoundData()
    {
        const struct { const char *Name; TFieldType Type; } defs[] = {
            {"Name", ftString}, {"Flag", ftString}, {"Count", ftFloat}, {"Picture", ftBlob}};
        for (const auto &d : defs) {
            TFFieldDef *def = DataSet.FieldDefs().Add();
            def->FieldName = d.Name;
            def->FieldType = d.Type;
        }
        // The handler reads Editable when an edit starts, not when it is installed, so a case may
        // clear the flag after the row is loaded and still have the edit refused.
        DataSet.OnEdit = [this](TFDataSet *, bool &complete) { complete = Editable; };
        DataSet.OnPost = [](TFDataSet *, bool &complete) { complete = true; };
        Source.SetDataSet(&DataSet);
    }
    // Replaces whatever rows there were with a single one and makes it current. A case may call it
    // again after binding to see how a control follows a new record.
    void Row(const QList<TListValue> &values)
    {
        DataSet.ClearRows();
        DataSet.AddRow(TCacheList::Build(values));
        DataSet.LoadRow();
        // The rows were swapped directly on the data set, so the controls on the source are told
        // here that the record changed.
        Source.DataEvent(deRecordChange, 0);
    }
    TFField *Field(const char *name) { return DataSet.FindField(name); }

    // Members are destroyed from last to first, so Source goes before the DataSet it points to,
    // and the flag that OnEdit reads outlives both.
    bool Editable = true;
    TClientDataSet DataSet;
    TFDataSource Source;
};

// The source has to come before the field, because the name is looked up in the source's data set.
// A name that is not found there raises from SetDataField, so this works only for existing fields
// of a kind that the control accepts.
template <class T>
std::unique_ptr<T> Bound(TBoundData &data, const char *field)
{
    auto control = std::make_unique<T>();
    control->SetDataSource(&data.Source);
    control->SetDataField(field);
    return control;
}

} // namespace

TEST(DataAwareControls, ShowAndStoreByKind)
{
    const struct
    {
        // Shown through SCOPED_TRACE in the loop at the end, so a failed expectation tells which
        // case it belongs to.
        const char *Name;
        std::function<void(TBoundData &)> Check;
    } cases[] = {
        {"two edits on one field",
         [](TBoundData &d) {
             d.Row({"ann"});
             auto first = Bound<TDBEdit>(d, "Name");
             // The lower-case name must find the field Name too: field lookup ignores case.
             auto second = Bound<TDBEdit>(d, "name");
             EXPECT_EQ(second->text(), "ann");
             // Position 3 is the end of "ann", so the key appends and gives "anne" with the cursor
             // at 4.
             first->setCursorPosition(3);
             QTest::keyClicks(first.get(), "e");
             EXPECT_EQ(d.Field("Name")->Value, "anne");
             EXPECT_EQ(second->text(), "anne");
             EXPECT_EQ(first->text(), "anne");
             EXPECT_EQ(first->cursorPosition(), 4) << "not reloaded by its own notice";
         }},
        {"edit without an edit handler or a binding drops keys",
         [](TBoundData &d) {
             d.Row({"ann"});
             // From here OnEdit answers false. Both a typed character and a deletion must then
             // leave the text as well as the field at "ann", since the control may not show what
             // it cannot store.
             d.Editable = false;
             auto edit = Bound<TDBEdit>(d, "Name");
             QTest::keyClicks(edit.get(), "xy");
             QTest::keyClick(edit.get(), Qt::Key_Backspace);
             EXPECT_EQ(edit->text(), "ann");
             EXPECT_EQ(d.Field("Name")->Value, "ann");
             // With no source there is no field to edit, so the keys are dropped here as well.
             TDBEdit unbound;
             QTest::keyClicks(&unbound, "xy");
             EXPECT_EQ(unbound.text(), "");
         }},
        {"read-only list box moves back",
         [](TBoundData &d) {
             d.Row({"b"});
             // Made by hand instead of with Bound so that the items are in the list when the field
             // is bound and "b" can be found at row 1.
             auto list = std::make_unique<TDBListBox>();
             list->addItems({"a", "b", "c"});
             list->SetDataSource(&d.Source);
             list->SetDataField("Name");
             EXPECT_EQ(list->currentRow(), 1);
             // The list box has not been made writable yet, so the move to row 2 is undone and the
             // field keeps "b". After SetReadOnly(false) the same kind of move stores the text of
             // the chosen row.
             list->setCurrentRow(2);
             EXPECT_EQ(list->currentRow(), 1);
             EXPECT_EQ(d.Field("Name")->Value, "b");
             list->SetReadOnly(false);
             list->setCurrentRow(0);
             EXPECT_EQ(d.Field("Name")->Value, "a");
         }},
        {"check box with yes and maybe",
         [](TBoundData &d) {
             d.Row({"", "yes"});
             auto box = Bound<TDBCheckBox>(d, "Flag");
             EXPECT_TRUE(box->isChecked());
             // The toggle is not written to the field, which still holds "yes", so the box returns
             // to checked.
             box->setChecked(false);
             EXPECT_TRUE(box->isChecked()) << "a toggle shows the field again";
             d.Row({"", "maybe"});
             EXPECT_FALSE(box->isChecked());
             // An empty checked value is not accepted; the default takes its place. Setting
             // "maybe" afterwards checks the box at once, because the field is compared again
             // without a new record event.
             box->SetValueChecked("");
             EXPECT_EQ(box->ValueChecked(), TDBCheckBox::DefaultValueChecked);
             box->SetValueChecked("maybe");
             EXPECT_TRUE(box->isChecked());
             // The check box cannot be made writable: the setter is called and ReadOnly still
             // answers true.
             box->SetReadOnly(false);
             EXPECT_TRUE(box->ReadOnly());
         }},
        {"both combo styles",
         [](TBoundData &d) {
             d.Row({"b"});
             for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
                 // The pass before leaves "zzz" in the field, so it is put back before the next
                 // combo is bound.
                 d.Field("Name")->Value = "b";
                 auto combo = std::make_unique<TDBComboBox>();
                 combo->SetStyle(style);
                 combo->addItems({"a", "b"});
                 combo->SetDataSource(&d.Source);
                 combo->SetDataField("Name");
                 EXPECT_EQ(combo->currentIndex(), 1);
                 // A value missing from the items selects nothing. The text must be empty for
                 // csDropDown too, although an editable combo could have shown "zzz".
                 d.Field("Name")->Value = "zzz";
                 d.Source.DataEvent(deRecordChange, 0);
                 EXPECT_EQ(combo->currentIndex(), -1);
                 EXPECT_EQ(combo->currentText(), "") << style;
             }
         }},
        {"number edit rounds half to even",
         [](TBoundData &d) {
             d.Row({"", "", "7"});
             auto number = Bound<TDBNumberEdit>(d, "Count");
             EXPECT_EQ(number->text(), "7");
             // A stored fraction is not rounded for display: 2.5 shows as 0. Rounding applies to
             // typed text, as the loop below checks.
             d.Row({"", "", "2.5"});
             EXPECT_EQ(number->text(), "0");
             // Both halves go to the even neighbour: 3.5 lies between 3 and 4 and becomes 4, while
             // 2.5 lies between 2 and 3 and becomes 2. Rounding halves up would store 3 for the
             // second.
             for (const auto &[typed, stored] : {std::pair{"3.5", "4"}, {"2.5", "2"}}) {
                 number->clear();
                 QTest::keyClicks(number.get(), typed);
                 EXPECT_EQ(d.Field("Count")->Value, stored) << typed;
             }
         }},
        {"JPEG image shows its bitmap once",
         [](TBoundData &d) {
             const QByteArray jpeg = testpictures::Write(testpictures::Filled(5, 3, Qt::green), "jpeg");
             // The handler supplies the picture's bytes, so the expected 5 by 3 size comes from
             // the JPEG made here and not from the text in the row.
             d.DataSet.OnBlobExchange = [&](TFDataSet *, const QString &, QByteArray &stream) { stream = jpeg; };
             d.Row({"", "", "", "4:JPEG"});
             auto image = Bound<TDBImage>(d, "Picture");
             EXPECT_EQ(image->Picture().size(), QSize(5, 3));
             // A second notice for the same record must give the same picture again.
             d.Source.DataEvent(deRecordChange, 0);
             EXPECT_EQ(image->Picture().size(), QSize(5, 3));
             // Built without Bound so that only SetDataField stands inside the expectation; Name
             // is an ftString field.
             auto wrong = std::make_unique<TDBImage>();
             wrong->SetDataSource(&d.Source);
             EXPECT_THROW(wrong->SetDataField("Name"), ETolvanUserError) << "not a blob field";
         }},
        {"a nil data source clears the field name",
         [](TBoundData &d) {
             d.Row({"ann"});
             auto edit = Bound<TDBEdit>(d, "Name");
             // Dropping the source also unlinks the control. It was the only one bound here, so
             // the link count falls to 0.
             edit->SetDataSource(nullptr);
             EXPECT_EQ(edit->DataField(), "");
             EXPECT_EQ(edit->text(), "");
             EXPECT_EQ(d.Source.LinkCount(), 0);
         }},
        {"a missing field raises from writers but not from Loaded",
         [](TBoundData &d) {
             d.Row({"ann"});
             auto edit = Bound<TDBEdit>(d, "Name");
             // The exception is caught by hand because its message is checked, and it must quote
             // the name as given. Reaching FAIL ends the case.
             try {
                 edit->SetDataField("Amount");
                 FAIL() << "no exception";
             } catch (const ETolvanUserError &e) {
                 EXPECT_EQ(e.message(), "Field \"Amount\" not found.");
             }
             // The unknown name must not stop a form from loading: Loaded stays quiet and the edit
             // shows nothing instead of the old "ann".
             EXPECT_NO_THROW(edit->Loaded());
             EXPECT_EQ(edit->text(), "");
         }},
        {"label, memo, radio group and date edit",
         [](TBoundData &d) {
             // The values fill Name, Flag and Count in that order; the label and the memo share
             // Name.
             d.Row({"a&b", "2", "59000"});
             auto label = Bound<TDBLabel>(d, "Name");
             EXPECT_EQ(label->text(), "a&b");
             auto memo = Bound<TDBMemo>(d, "Name");
             EXPECT_EQ(memo->toPlainText(), "a&b");
             // Text set by code is stored in the field just as typed text is.
             memo->setPlainText("memo");
             EXPECT_EQ(d.Field("Name")->Value, "memo");
             EXPECT_EQ(label->text(), "memo") << "the label hears every edit";
             auto group = std::make_unique<TDBRadioGroup>();
             group->SetItems({"one", "two", "three"});
             group->SetDataSource(&d.Source);
             group->SetDataField("Flag");
             // The values arrive after the binding, so the group has to match the field again: "2"
             // is the second value, giving index 1. The button clicked below is the third, which
             // stores "3" and not its caption.
             group->SetValues({"1", "2", "3"});
             EXPECT_EQ(group->ItemIndex(), 1);
             group->SetReadOnly(false);
             group->Button(2)->click();
             EXPECT_EQ(d.Field("Flag")->Value, "3");
             auto date = Bound<TDBDateEdit>(d, "Count");
             // The field holds a day count in which 1 is 1 January 1841, so 59000 is 15 July 2002.
             EXPECT_EQ(date->Date(), QDate(2002, 7, 15));
             // An empty field must give an invalid date, not the day numbered 0. Changing Value
             // directly needs the event after it for the control to notice.
             d.Field("Count")->Value.clear();
             d.Source.DataEvent(deRecordChange, 0);
             EXPECT_FALSE(date->Date().isValid());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // New for each case, so a cleared Editable or a blob handler from one case cannot affect
        // the next.
        TBoundData data;
        c.Check(data);
    }
}

TEST(DataAwareControls, DestroyedDataSourceUnbindsEveryControl)
{
    // Held by pointer so that the source can be destroyed while the controls on it are still
    // alive.
    auto data = std::make_unique<TBoundData>();
    data->Row({"ann"});
    auto edit = Bound<TDBEdit>(*data, "Name");
    auto box = Bound<TDBCheckBox>(*data, "Flag");
    auto lookup = std::make_unique<TDBLookupComboBox>();
    // The lookup combo is linked through its list source instead of its data source, which is a
    // separate link that must be cleared as well.
    lookup->SetListSource(&data->Source);
    lookup->SetListField("Name");
    data.reset();
    EXPECT_EQ(edit->DataSource(), nullptr);
    EXPECT_EQ(edit->DataField(), "");
    EXPECT_EQ(box->DataSource(), nullptr);
    EXPECT_EQ(box->DataField(), "");
    EXPECT_EQ(lookup->ListSource(), nullptr);
    EXPECT_EQ(lookup->ListField(), "");
}

TEST(DataAwareControls, LookupListsFillWhenTheListDataSetOpens)
{
    TBoundData data;
    // A list data set driven through its events, as a designed form's handlers drive it.
    TRDataSet list;
    for (const char *name : {"Code", "Title"})
        list.FieldDefs().Add()->FieldName = name;
    const QList<QStringList> rows = {{"k1", "First"}, {"k2", "Second"}};
    // The position of the list's cursor, shared by the handlers below; load copies the row at it
    // into the two fields. QList::value gives an empty result past the end, so loading at position
    // 2 blanks the fields instead of reading outside the list.
    int at = 0;
    const auto load = [&](TFDataSet *ds) {
        for (int i = 0; i < 2; ++i)
            SetFieldValue(ds->Field(i), rows.value(at).value(i));
    };
    list.OnFirst = [&](TFDataSet *ds) { at = 0; load(ds); };
    list.OnNext = [&](TFDataSet *ds) { ++at; load(ds); };
    // OnFirst sets 0 and OnNext counts 1, then 2, where the end is reported: two rows are read.
    list.OnCheckEOF = [&](TFDataSet *, bool &eof) { eof = at >= rows.size(); };
    TFDataSource listSource;
    listSource.SetDataSet(&list);

    TDBLookupComboBox combo;
    // The controls are set up completely while the list data set is still closed, and the record
    // with key "k2" is loaded too. Opening the list must then be enough to fill them and select
    // the matching row.
    combo.SetListSource(&listSource);
    combo.SetListField("Title");
    combo.SetKeyField("Code");
    combo.SetDataSource(&data.Source);
    combo.SetDataField("Name");
    TDBLookupListBox box;
    box.SetListSource(&listSource);
    box.SetListField("Title");
    box.SetKeyField("Code");
    box.SetDataSource(&data.Source);
    box.SetDataField("Name");
    data.Row({"k2"});

    // The lists show Title and remember Code beside it. Name holds "k2", which is the second key,
    // so "Second" and row 1 are selected.
    list.Open();
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.Keys(), (QStringList{"k1", "k2"}));
    EXPECT_EQ(combo.currentText(), "Second");
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.Keys(), (QStringList{"k1", "k2"}));
    EXPECT_EQ(box.currentRow(), 1);

    // Choosing a row writes its key, not its title: row 0 stores "k1" in Name. The combo is bound
    // to the same field and moves along.
    box.SetReadOnly(false);
    box.setCurrentRow(0);
    EXPECT_EQ(data.Field("Name")->Value, "k1");
    EXPECT_EQ(combo.currentText(), "First") << "the combo heard the list box's edit";

    // A list field the list data set lacks is named.
    try {
        // The try block covers the setter and the reopening, so the test accepts the error from
        // whichever of them finds that the field is missing.
        combo.SetListField("Label");
        list.Close();
        list.Open();
        FAIL() << "no exception";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), "Field \"Label\" not found.");
    }
}

TEST(DataAwareControls, EveryControlHasAnAccessibleName)
{
    // The controls are left as constructed and no name is given here, so the constructors have to
    // supply one. The class name in the failure message tells which control lacks it.
    std::vector<std::unique_ptr<QWidget>> controls;
    controls.push_back(std::make_unique<TDBEdit>());
    controls.push_back(std::make_unique<TDBLabel>());
    controls.push_back(std::make_unique<TDBMemo>());
    controls.push_back(std::make_unique<TDBListBox>());
    controls.push_back(std::make_unique<TDBComboBox>());
    controls.push_back(std::make_unique<TDBCheckBox>());
    controls.push_back(std::make_unique<TDBImage>());
    controls.push_back(std::make_unique<TDBLookupListBox>());
    controls.push_back(std::make_unique<TDBLookupComboBox>());
    controls.push_back(std::make_unique<TDBRadioGroup>());
    controls.push_back(std::make_unique<TDBNumberEdit>());
    controls.push_back(std::make_unique<TDBDateEdit>());
    controls.push_back(std::make_unique<TMasterFieldsEdit>());
    for (const auto &c : controls)
        EXPECT_FALSE(c->accessibleName().isEmpty()) << c->metaObject()->className();
}

TEST(MasterFieldsEditor, ErrorsAndCheckedNamesInListOrder)
{
    TRDataSet detail, master;
    TFDataSource masterSource;
    for (const char *name : {"Id", "Kind", "Owner"})
        master.FieldDefs().Add()->FieldName = name;
    // Deliberately in another order than the master's fields and with one name, Gone, that the
    // master does not have.
    detail.MasterFields = "Owner,Gone,Id";

    QStringList shown;
    // Answers the message boxes in place of a user and collects their texts. It refers to a local
    // list and is taken out again once the two error cases are done.
    SetMessageBoxResponder([&](QMessageBox &box) {
        shown << box.text();
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        return int(QMessageBox::Ok);
    });
    // The first call finds no master source; the second finds a source without a data set. Both
    // report an error, return false and leave MasterFields as it was.
    EXPECT_FALSE(EditMasterFields(detail));
    detail.SetMasterSource(&masterSource);
    EXPECT_FALSE(EditMasterFields(detail));
    SetMessageBoxResponder(nullptr);
    EXPECT_EQ(shown, (QStringList{"MasterSource property is empty.",
                                  "MasterSource property should point to dataset object."}));
    EXPECT_EQ(detail.MasterFields, "Owner,Gone,Id");

    masterSource.SetDataSet(&master);
    // Names follow the master's field order, and Checked runs parallel to it: Id and Owner are in
    // MasterFields, Kind is not. Gone gets no entry.
    const TMasterFieldsChoice choice = MasterFieldsChoice(detail);
    EXPECT_EQ(choice.Names, (QStringList{"Id", "Kind", "Owner"}));
    EXPECT_EQ(choice.Checked, (QList<bool>{true, false, true}));

    // The dialog: check Kind too and confirm; Cancel changes nothing.
    for (const bool confirm : {false, true}) {
        // EditMasterFields does not return while its dialog is open, so the clicks are queued
        // beforehand and run inside the dialog's event loop. Cancel is tried first because
        // confirming changes the property that both passes start from.
        QTimer::singleShot(0, [confirm] {
            auto *dialog = qobject_cast<TMasterFieldsEdit *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "MasterFields editor");
            dialog->CheckListBox1->item(1)->setCheckState(Qt::Checked);
            (confirm ? dialog->Button1 : dialog->Button2)->click();
        });
        EXPECT_EQ(EditMasterFields(detail), confirm);
        // Confirming rebuilds the property from the checked names in list order, which also drops
        // Gone.
        EXPECT_EQ(detail.MasterFields, confirm ? "Id,Kind,Owner" : "Owner,Gone,Id");
    }
}

TEST(DesignerLists, DataFieldNamesAndReadOnlyLogicalName)
{
    TRDataSet dataSet;
    dataSet.setObjectName("Orders");
    // The definitions are added without names and receive Field1 to Field3.
    for (int i = 0; i < 3; ++i)
        dataSet.FieldDefs().Add();
    TFDataSource source;
    // A missing source and a source without a data set both give an empty list instead of an
    // error.
    EXPECT_TRUE(DataFieldNames(nullptr).isEmpty());
    EXPECT_TRUE(DataFieldNames(&source).isEmpty());
    source.SetDataSet(&dataSet);
    EXPECT_EQ(DataFieldNames(&source), (QStringList{"Field1", "Field2", "Field3"}));
    EXPECT_EQ(dataSet.LogicalName(), "Orders");
    EXPECT_TRUE(IsReadOnlyInInspector("LogicalName", &dataSet));
    EXPECT_FALSE(IsReadOnlyInInspector("MasterFields", &dataSet));
    EXPECT_EQ(MasterFieldsDisplayText(), "(MasterFields)");

    // LogicalName renames unless the owner has that name or the name is invalid.
    QObject owner;
    // Both data sets are children of the owner, which deletes them and is also where a clash of
    // names is looked for.
    auto *a = new TRDataSet(&owner);
    a->setObjectName("A");
    auto *b = new TRDataSet(&owner);
    b->setObjectName("B");
    // The first name belongs to the sibling, the second starts with a digit and the third contains
    // a space. Each is refused silently and the old name stays.
    for (const char *name : {"A", "1bad", "with space"}) {
        b->SetLogicalName(name);
        EXPECT_EQ(b->LogicalName(), "B") << name;
    }
    b->SetLogicalName("Customers");
    EXPECT_EQ(b->LogicalName(), "Customers");
}
