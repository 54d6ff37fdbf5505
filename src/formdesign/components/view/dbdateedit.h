#pragma once

#include "formdesign/components/view/dbcontrol.h"
#include "platform/gui/rxdateedit.h"

// A date edit of one field: the field's date, or the empty date for the null value; stores the
// edit's date.
class TDBDateEdit : public TDBControl<TRxDateEdit>
{
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget *parent = nullptr);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;
    bool IsReadOnly() const override { return isReadOnly(); }
};
