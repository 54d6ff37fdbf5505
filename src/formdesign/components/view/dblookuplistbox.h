#pragma once

#include "formdesign/components/view/dblistbox.h"
#include "formdesign/components/view/dblookupcontrol.h"

// A list box whose items come from a list data set.
class TDBLookupListBox : public TDBLookupControl<TDBListBox>
{
    Q_OBJECT
public:
    explicit TDBLookupListBox(QWidget *parent = nullptr);

protected:
    void SelectPosition(int position) override { setCurrentRow(position); }
    int SelectedPosition() const override { return currentRow(); }
};
