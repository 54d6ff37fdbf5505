/*
 * Runs the modal form on its own copy of the report, copied back only on OK.
 */
#include "platform/report/view/frdesigner.h"

#include "platform/report/view/frdesignerform.h"

bool TfrDesigner::Design(TfrReport &report, const TfrDataSetList &dataSets, QWidget *parent)
{
    TfrDesignerForm form(*this, report, dataSets, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    report = form.Report();
    return true;
}
