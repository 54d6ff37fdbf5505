/*
 * Binds a date edit to one field; an edited date is stored as the start of that day, without a
 * time.
 */
#include "formdesign/components/view/dbdateedit.h"

TDBDateEdit::TDBDateEdit(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data date edit"));
    connect(this, &TRxDateEdit::DateEdited, this, [this] { UserChange(); });
}

void TDBDateEdit::ShowValue(TFField *field, TBindState)
{
    if (!field)
        return;
    SetDate(field->Value.isEmpty() ? QDate() : DateTimeToQDateTime(field->GetAsDateTime()).date());
}

void TDBDateEdit::StoreValue(TFField *field)
{
    const QDate date = Date();
    // An empty date is not stored, so the field keeps its value.
    if (date.isValid())
        field->SetAsDateTime(QDateTimeToDateTime(date.startOfDay()));
}
