#pragma once

#include "formdesign/components/view/dbcombobox.h"
#include "formdesign/components/view/dblookupcontrol.h"

// A combo box whose items come from a list data set; a key that is no item empties the text.
// Writing KeyField does not show the field again.
class TDBLookupComboBox : public TDBLookupControl<TDBComboBox>
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

protected:
    void SelectPosition(int position) override { SelectIndex(position); }
    int SelectedPosition() const override { return currentIndex(); }
};
