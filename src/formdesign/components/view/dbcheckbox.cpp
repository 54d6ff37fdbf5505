/*
 * Shows a field as a check box by comparing its text with a list of entries; toggles go to
 * UserChange.
 */
#include "formdesign/components/view/dbcheckbox.h"

TDBCheckBox::TDBCheckBox(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data check box"));
    connect(this, &QCheckBox::toggled, this, [this] { UserChange(); });
}

void TDBCheckBox::SetValueChecked(const QString &value)
{
    if (value.isEmpty())
        return;
    FValueChecked = value;
    FBinding.ShowField();
}

void TDBCheckBox::SetValueUnchecked(const QString &value)
{
    if (value.isEmpty())
        return;
    FValueUnchecked = value;
    FBinding.ShowField();
}

void TDBCheckBox::ShowValue(TFField *field, TBindState)
{
    // Without a field the box is unchecked. With "True;Yes;On;1" a field text of "yes" matches the
    // second entry and checks it.
    bool checked = false;
    if (field) {
        const QString value = field->GetAsString();
        for (const QString &entry : FValueChecked.split(QLatin1Char(';')))
            if (entry.compare(value, Qt::CaseInsensitive) == 0)
                checked = true;
    }
    setChecked(checked);
}
