#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QComboBox>

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// A combo box that selects the item equal to its field's display text and stores the selected
// item's text. In the editable drop-down style a value that is no item empties the text; in the
// drop-down list style the selection is only lost. It starts read-only.
class TDBComboBox : public TDBControl<QComboBox>
{
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TComboBoxStyle style);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    void StoreValue(TFField *field) override;
    // Selects the item at index (none for -1), emptying the text of an editable box then.
    void SelectIndex(int index);
};
