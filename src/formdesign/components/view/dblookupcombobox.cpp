/*
 * Sets up the lookup combo box, passing its new accessible name on to the line edit.
 */
#include "formdesign/components/view/dblookupcombobox.h"

#include <QLineEdit>

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : TDBLookupControl(parent)
{
    FShowOnKeyField = false;
    setAccessibleName(tr("Data lookup combo box"));
    if (lineEdit())
        lineEdit()->setAccessibleName(accessibleName());
}
