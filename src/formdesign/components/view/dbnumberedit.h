#pragma once

#include "formdesign/components/view/dbcontrol.h"
#include "platform/gui/rxcalcedit.h"

// A number edit of one field: shows the field's integer value and stores the edit's value
// rounded half to even.
class TDBNumberEdit : public TDBControl<TRxCalcEdit>
{
    Q_OBJECT
public:
    explicit TDBNumberEdit(QWidget *parent = nullptr);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;
    bool IsReadOnly() const override { return isReadOnly(); }
};
