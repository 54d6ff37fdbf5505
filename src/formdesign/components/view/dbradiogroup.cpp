/*
 * Translates between a field's text and a button index by position in FValues. Text that is not
 * listed gives index -1, and an index outside FValues stores nothing, so the field keeps its
 * value.
 */
#include "formdesign/components/view/dbradiogroup.h"

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : TDBControl(QString(), QStringList(), parent)
{
    setAccessibleName(tr("Data radio group"));
    FReadOnly = true;
    connect(this, &TRadioGroup::ItemIndexChanged, this, [this] { UserChange(); });
}

void TDBRadioGroup::SetValues(const QStringList &values)
{
    FValues = values;
    FBinding.ShowField();
}

void TDBRadioGroup::ShowValue(TFField *field, TBindState)
{
    if (field)
        SetItemIndex(int(FValues.indexOf(field->GetAsString())));
}

void TDBRadioGroup::StoreValue(TFField *field)
{
    const int index = ItemIndex();
    if (index >= 0 && index < FValues.size())
        field->SetAsString(FValues.at(index));
}
