#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QLineEdit>

// An edit of one field: shows its display text and stores the typed text. A key that would
// change the text is dropped unless the edit is bound to an active data set that enters edit
// state and the edit is not read-only.
class TDBEdit : public TDBControl<QLineEdit>
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;
    bool IsReadOnly() const override { return isReadOnly(); }
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool CanModify();
};
