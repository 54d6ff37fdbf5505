#pragma once

#include "formdesign/components/view/dbcontrol.h"
#include "platform/gui/radiogroup.h"

// A radio group whose buttons stand for Values, one value per button: it selects the button
// whose value is the field's display text and stores the selected button's value. It starts
// read-only.
class TDBRadioGroup : public TDBControl<TRadioGroup>
{
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    QStringList Values() const { return FValues; }
    void SetValues(const QStringList &values);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;

private:
    QStringList FValues;
};
