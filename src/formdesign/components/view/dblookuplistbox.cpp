/*
 * Names the lookup list box; its bases do the rest.
 */
#include "formdesign/components/view/dblookuplistbox.h"

TDBLookupListBox::TDBLookupListBox(QWidget *parent) : TDBLookupControl(parent)
{
    setAccessibleName(tr("Data lookup list"));
}
