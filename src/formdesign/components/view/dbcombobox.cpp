/*
 * Ties the combo box's current item to one field: the field's text picks the item, and a change of
 * index is reported as a user change.
 */
#include "formdesign/components/view/dbcombobox.h"

#include <QLineEdit>

TDBComboBox::TDBComboBox(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data combo box"));
    FReadOnly = true;
    SetStyle(csDropDown);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { UserChange(); });
}

void TDBComboBox::SetStyle(TComboBoxStyle style)
{
    setEditable(style != csDropDownList);
    // Only an editable box has a line edit; in the list style lineEdit() is null.
    if (isEditable())
        lineEdit()->setAccessibleName(accessibleName());
}

void TDBComboBox::SelectIndex(int index)
{
    setCurrentIndex(index);
    if (index < 0 && isEditable())
        setEditText(QString());
}

void TDBComboBox::ShowValue(TFField *field, TBindState)
{
    if (field)
        SelectIndex(findText(field->GetAsString(), Qt::MatchExactly));
}

void TDBComboBox::StoreValue(TFField *field)
{
    if (currentIndex() >= 0)
        field->SetAsString(currentText());
}
