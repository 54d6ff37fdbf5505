#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QListWidget>

// A list box that selects the item equal to its field's display text and stores the selected
// item's text. It starts read-only: a click on another item moves the selection back.
class TDBListBox : public TDBControl<QListWidget>
{
    Q_OBJECT
public:
    explicit TDBListBox(QWidget *parent = nullptr);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;
    // Selects the item whose text is text; none when no item is.
    void SelectText(const QString &text);
};
