#pragma once

#include "platform/report/report.h"
#include "platform/report/view/frdesignersettings.h"

#include <QObject>

class QWidget;

// The report designer: edits a report in a modal dialog (TfrDesignerForm) within its
// restrictions. The designer asks its owner for the name a report is opened or saved under
// through two events; without them Open does nothing and Save keeps the report in memory.
class TfrDesigner : public QObject, public TfrDesignerSettings
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the designer modally on the report, listing the form's data sets. True when it was
    // closed with OK (the report holds the edits, its Name the document name); false when
    // cancelled (the report is as it was).
    bool Design(TfrReport &report, const TfrDataSetList &dataSets, QWidget *parent = nullptr);
};
