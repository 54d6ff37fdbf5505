#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QPlainTextEdit>

// A memo of one field: a blob field's whole stream as text, else the display text. Storing
// hands a blob field a stream with the memo text through its exchange hook.
class TDBMemo : public TDBControl<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;
    bool IsReadOnly() const override { return isReadOnly(); }
};
