/*
 * Loads the field's integer into a calculator edit and writes the value back; user edits go to
 * UserChange. A null field leaves the shown value alone.
 */
#include "formdesign/components/view/dbnumberedit.h"

#include <cmath>

TDBNumberEdit::TDBNumberEdit(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data number edit"));
    connect(this, &TRxCalcEdit::ValueEdited, this, [this] { UserChange(); });
}

void TDBNumberEdit::ShowValue(TFField *field, TBindState)
{
    if (field)
        SetValue(double(field->GetAsInteger()));
}

void TDBNumberEdit::StoreValue(TFField *field)
{
    field->SetAsInteger(qint64(std::nearbyint(Value())));
}
