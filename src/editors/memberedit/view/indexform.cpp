/*
 * Builds a tabbed dialog over one index record and copies the record into the widgets and back.
 * SetIndex loads the widgets and keeps the caller's pointer; edits then stay in the widgets until
 * Button1Click checks the name and assigns a complete record through that pointer. The radio
 * buttons switch their text fields through ExtentChosen and DataChosen, and parameter rows live in
 * the tree until OK turns them into the record's lines. SetIndex has to run before OK can succeed;
 * without an owner class the name check is skipped.
 */
#include "editors/memberedit/view/indexform.h"

#include "classmodel/cacheclass.h"

#include "editors/memberedit/memberrecords.h"
#include "editors/memberedit/view/dialogparts.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace dialogparts;

TIndexForm::TIndexForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IndexForm"));
    auto *v = new QVBoxLayout(this);
    Tabs = Named(new QTabWidget(this), QStringLiteral("PageControl1"), QStringLiteral("Index"));
    v->addWidget(Tabs);

    auto *basic = new QWidget(Tabs);
    basic->setObjectName(QStringLiteral("tsBasic"));
    auto *form = new QFormLayout(basic);
    IndexNameEdit = Edit(form, QStringLiteral("IndexNameEdit"), QStringLiteral("Index Name:"));
    // The empty first entry lets a record without a type find a match when SetIndex looks its text
    // up.
    cmbIndexType = Combo(form, QStringLiteral("cmbIndexType"), QStringLiteral("Index type:"),
                         {QString(), QStringLiteral("bitmap"), QStringLiteral("index"), QStringLiteral("key")}, false);
    edtSQLName = Edit(form, QStringLiteral("edtSQLName"), QStringLiteral("SQL Name:"));

    auto *forGroup = Named(new QGroupBox(QStringLiteral(" This index is for: "), basic), QStringLiteral("GroupBox1"),
                           QStringLiteral("This index is for"));
    auto *fg = new QFormLayout(forGroup);
    // Qt makes radio buttons exclusive within one parent. This pair sits in forGroup and the data
    // pair in dataGroup, so a choice in one box leaves the other box alone.
    AttributeRB = Named(new QRadioButton(QStringLiteral("Indexing on properties:"), forGroup),
                        QStringLiteral("AttributeRB"), QStringLiteral("Indexing on properties"));
    AttributeEdit =
        Named(new QLineEdit(forGroup), QStringLiteral("AttributeEdit"), QStringLiteral("Indexed properties"));
    fg->addRow(AttributeRB, AttributeEdit);
    ExtentRB = Named(new QRadioButton(QStringLiteral("Maintaining an index of all objects in the subclass"), forGroup),
                     QStringLiteral("ExtentRB"), QStringLiteral("Maintaining an index of all objects in the subclass"));
    fg->addRow(ExtentRB);
    UniqueCB = Named(new QCheckBox(QStringLiteral("Unique Index (Key) - only one object per index entry"), forGroup),
                     QStringLiteral("UniqueCB"), QStringLiteral("Unique Index"));
    IDKeyCB = Named(new QCheckBox(QStringLiteral("This is the IDKEY (implies Uniqueness)"), forGroup),
                    QStringLiteral("IDKeyCB"), QStringLiteral("IDKEY"));
    PrimaryKeyCB = Named(new QCheckBox(QStringLiteral("This is an SQL Primary Key (implies Uniqueness)"), forGroup),
                         QStringLiteral("PrimaryKeyCB"), QStringLiteral("SQL Primary Key"));
    fg->addRow(UniqueCB);
    fg->addRow(IDKeyCB);
    fg->addRow(PrimaryKeyCB);
    form->addRow(forGroup);

    auto *dataGroup = Named(new QGroupBox(QStringLiteral("Maintain a copy of property data with the index?"), basic),
                            QStringLiteral("GroupBox2"), QStringLiteral("Maintain a copy of property data"));
    auto *dg = new QFormLayout(dataGroup);
    DataYesRB = Named(new QRadioButton(QStringLiteral("Yes, properties are:"), dataGroup), QStringLiteral("DataYesRB"),
                      QStringLiteral("Yes, properties are"));
    DataEdit = Named(new QLineEdit(dataGroup), QStringLiteral("DataEdit"), QStringLiteral("Data properties"));
    DataNoRB = Named(new QRadioButton(QStringLiteral("No"), dataGroup), QStringLiteral("DataNoRB"),
                     QStringLiteral("No data copy"));
    dg->addRow(DataYesRB, DataEdit);
    dg->addRow(DataNoRB);
    form->addRow(dataGroup);
    Tabs->addTab(basic, QStringLiteral("Basic"));

    FParametersTab = new QWidget(Tabs);
    FParametersTab->setObjectName(QStringLiteral("tsParameters"));
    auto *pv = new QVBoxLayout(FParametersTab);
    lvParamsView = ReportList(FParametersTab, QStringLiteral("lvParamsView"), QStringLiteral("Parameters"),
                              {QStringLiteral("Parameter"), QStringLiteral("Value")}, {150, 130});
    // Double click is left out of the in-place triggers because it opens the value box through
    // BtnEditParameterClick. The edit key or a click on a selected cell edits in place.
    lvParamsView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    pv->addWidget(new QLabel(QStringLiteral("Parameters:"), FParametersTab));
    pv->addWidget(lvParamsView);
    auto *buttons = new QHBoxLayout;
    auto *newParam = Button(FParametersTab, QStringLiteral("BtnNewParameter"), QStringLiteral("New Parameter"));
    auto *editParam = Button(FParametersTab, QStringLiteral("BtnEditParameter"), QStringLiteral("Edit Parameter"));
    auto *delParam = Button(FParametersTab, QStringLiteral("BtnDelParameter"), QStringLiteral("Delete Parameter"));
    buttons->addWidget(newParam);
    buttons->addWidget(editParam);
    buttons->addWidget(delParam);
    pv->addLayout(buttons);
    Tabs->addTab(FParametersTab, QStringLiteral("Parameters"));

    DescriptionMemo = DescriptionTab(Tabs);
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("&Cancel")));

    AcceptWhen(this, OkButton, [this] { return Button1Click(); });
    // clicked is not emitted by setChecked, so loading a record does not run these four handlers;
    // SetIndex calls ExtentChosen and DataChosen itself.
    connect(ExtentRB, &QRadioButton::clicked, this, [this] { ExtentChosen(true); });
    connect(AttributeRB, &QRadioButton::clicked, this, [this] { ExtentChosen(false); });
    connect(DataYesRB, &QRadioButton::clicked, this, [this] { DataChosen(true); });
    connect(DataNoRB, &QRadioButton::clicked, this, [this] { DataChosen(false); });
    // BtnNewParameterClick returns nothing, so the comma expression supplies the bool result of
    // the guarded call.
    connect(newParam, &QPushButton::clicked, this,
            [this] { Guarded([this] { return BtnNewParameterClick(), true; }); });
    connect(editParam, &QPushButton::clicked, this, &TIndexForm::BtnEditParameterClick);
    connect(delParam, &QPushButton::clicked, this, &TIndexForm::BtnDelParameterClick);
    connect(lvParamsView, &QTreeWidget::itemDoubleClicked, this, [this] { BtnEditParameterClick(); });
    lvParamsView->installEventFilter(this);

    // value is both the starting text and the result. It is overwritten only after OK, so a
    // cancelled box leaves the caller's string as it was.
    AskValue = [this](const QString &caption, QString &value) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, caption, QStringLiteral("New value:"), QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    };
}

// Hides widgets but drops no data: SetIndex still fills the hidden ones and Button1Click still
// reads them, so their values survive an OK on an older server. For example, 4.1 hides the tab and
// both rows, 4.2 shows them.
void TIndexForm::SetServerVersion(const TServerVersion &Version)
{
    const bool newer = Version.AtLeast(4, 2);
    Tabs->setTabVisible(Tabs->indexOf(FParametersTab), newer);
    // The form layout is not kept in a field but reached through the parent of IndexNameEdit, so
    // that edit has to stay directly on the page that owns the form. Hiding a row hides its label
    // too.
    auto *form = qobject_cast<QFormLayout *>(IndexNameEdit->parentWidget()->layout());
    form->setRowVisible(cmbIndexType, newer);
    form->setRowVisible(edtSQLName, newer);
}

// Index must not be null, as it is read at once. The pointer is kept and written through on OK, so
// the record has to stay alive and in place until then.
void TIndexForm::SetIndex(TCacheIndex *Index)
{
    FIndex = Index;
    const TCacheIndex &i = *Index;
    setWindowTitle(QStringLiteral("Index '%1'").arg(U(i.Name)));
    IndexNameEdit->setText(U(i.Name));
    // The memo works with bare line feeds and the record with CR LF. "a\r\nb" is shown as "a\nb",
    // and Button1Click turns it back.
    DescriptionMemo->setPlainText(U(i.Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    AttributeEdit->setText(U(i.Properties));
    UniqueCB->setChecked(i.Unique);
    IDKeyCB->setChecked(i.IdKey);
    PrimaryKeyCB->setChecked(i.PrimaryKey);
    edtSQLName->setText(U(i.SqlName));
    cmbIndexType->setCurrentIndex(cmbIndexType->findText(U(i.Type), Qt::MatchExactly | Qt::MatchCaseSensitive));
    (i.Extent ? ExtentRB : AttributeRB)->setChecked(true);
    ExtentChosen(i.Extent);
    (i.Data.isEmpty() ? DataNoRB : DataYesRB)->setChecked(true);
    // An empty Data text means that no copy is kept; the record has no separate flag for it here,
    // so the choice is derived from the text.
    DataChosen(!i.Data.isEmpty());
    DataEdit->setText(U(i.Data));
    lvParamsView->clear();
    for (const TParamRow &row : ParamRowsOf(i.Parameters))
        AddParamRow(row.Name, row.Value);
    Tabs->setCurrentIndex(0);
}

// The text is disabled but not cleared, so switching to the extent and back shows the same
// properties again.
void TIndexForm::ExtentChosen(bool Extent)
{
    AttributeEdit->setEnabled(!Extent);
    ShowReadOnly(AttributeEdit, Extent);
}

// Unlike ExtentChosen this clears the field, so going to No and back to Yes starts with an empty
// list of properties.
void TIndexForm::DataChosen(bool Yes)
{
    DataEdit->setEnabled(Yes);
    ShowReadOnly(DataEdit, !Yes);
    if (!Yes)
        DataEdit->clear();
}

// Constructing the item with the list as parent appends it and gives the list ownership. Tree
// items are not editable by default, and without the added flag editItem could not open an editor
// on the row.
QTreeWidgetItem *TIndexForm::AddParamRow(const QByteArray &Name, const QByteArray &Value)
{
    auto *item = new QTreeWidgetItem(lvParamsView, {U(Name), U(Value)});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

namespace {

// Reads the rows in their order on screen. Names lose surrounding blanks while values are kept
// exactly: " A " with " 1 " gives "A" with " 1 ".
QList<TParamRow> RowsOf(const QTreeWidget *list)
{
    QList<TParamRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.append({S(list->topLevelItem(i)->text(0).trimmed()), S(list->topLevelItem(i)->text(1))});
    return rows;
}

} // namespace

// The name is worked out from the rows already present, before the new one joins them. The row
// starts with an empty value and opens in place on column 0, so the user can type over the name.
void TIndexForm::BtnNewParameterClick()
{
    QTreeWidgetItem *item = AddParamRow(NewParamRowName(RowsOf(lvParamsView)), {});
    lvParamsView->setCurrentItem(item);
    lvParamsView->setFocus();
    lvParamsView->editItem(item, 0);
}

// Serves the button and the double click. It changes the value column; the name can be changed by
// in-place editing. With no current row it does nothing.
void TIndexForm::BtnEditParameterClick()
{
    QTreeWidgetItem *item = lvParamsView->currentItem();
    if (!item || !AskValue)
        return;
    QString value = item->text(1);
    if (AskValue(QStringLiteral("Parameter ") + item->text(0), value))
        item->setText(1, value);
}

// Deleting an item takes it out of its tree, and deleting a null pointer is harmless when no row
// is current.
void TIndexForm::BtnDelParameterClick() { delete lvParamsView->currentItem(); }

// Sees events sent to the list itself; an open in-place editor is a separate widget and gets its
// own keys. Returning true swallows the key, so Esc on the list does not close the dialog. Focus
// events are passed on after the default button is switched.
bool TIndexForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvParamsView) {
        // Enter and Esc in the list belong to the list (in-place editing), not to the dialog.
        if (event->type() == QEvent::FocusIn)
            OkButton->setDefault(false);
        else if (event->type() == QEvent::FocusOut)
            OkButton->setDefault(true);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The order of the checks matters: a read-only dialog closes before its name is checked, and a
// name clash returns before anything is written, leaving the user's entries in the widgets.
bool TIndexForm::Button1Click()
{
    if (!FIndex)
        return false;
    if (FReadOnly)
        return true; // a read-only class: closes, writes nothing
    const QByteArray name = S(IndexNameEdit->text().trimmed());
    if (FOwnerClass) {
        // The index's present name goes in beside the new one, so that keeping the name is not
        // taken for a clash with itself.
        const QString clash = IndexNameClash(*FOwnerClass, FIndex->Name, name, FindClass);
        if (!clash.isEmpty()) {
            ShowMessageDialog(clash, QMessageBox::Ok, TMsgDlgType::mtError);
            return false;
        }
    }
    // Every text is converted before the first field is written.
    TCacheIndex v = *FIndex;
    // v began as a copy of the whole record, so fields without a widget keep their values through
    // the final assignment.
    v.Name = name;
    v.Description = S(DescriptionMemo->toPlainText().replace('\n', QStringLiteral("\r\n")));
    v.Properties = S(AttributeEdit->text().trimmed());
    v.Unique = UniqueCB->isChecked();
    v.IdKey = IDKeyCB->isChecked();
    v.PrimaryKey = PrimaryKeyCB->isChecked();
    v.Extent = ExtentRB->isChecked();
    v.SqlName = S(edtSQLName->text().trimmed());
    v.Type = S(cmbIndexType->currentText());
    // Yes with a blank field also stores an empty text, so such an index opens with No the next
    // time.
    v.Data = DataYesRB->isChecked() ? S(DataEdit->text().trimmed()) : QByteArray();
    v.Parameters = ParamLinesOf(RowsOf(lvParamsView));
    *FIndex = v;
    return true;
}
