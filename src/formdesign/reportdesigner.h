#pragma once

#include "platform/report/view/frdesigner.h"

#include <QByteArray>

#include <memory>
#include <vector>

class TDesignerHost;
struct TDesignDataSet;
class TFormClassRegistry;
struct TFormObject;

// The report designer of designed reports, created once by the main window with its close query
// on; the main window answers its report load and save events with the reports of the form class.
//
// A report component (CFReport, CCompositeReport) keeps its report in the form as its binary
// "ReportForm" value and the name the report is kept under as its "Data" value.
class TReportDesigner : public TfrDesigner
{
    Q_OBJECT
public:
    explicit TReportDesigner(QObject *parent = nullptr);
    bool CloseQuery = true;

    // The component being designed and its design while the designer is open (the save event
    // stores the report into it); null otherwise.
    TDesignerHost *Host = nullptr;
    QByteArray Component;
    // Writes the report into the component's ReportForm value (one undoable change).
    void StoreReport(const TfrReport &report);

    // Designs the report of a report component with the designer's own restrictions (the
    // component's editor, a double-click on it). On OK the component's ReportForm holds the
    // report and Data its name; on Cancel both are as they were.
    bool DesignComponent(TDesignerHost &host, const QByteArray &component, QWidget *parent = nullptr);
    // The Data property's dialog: as DesignComponent, with the restrictions replaced by "no new
    // report, no load, no preview" for the while.
    bool EditDataProperty(TDesignerHost &host, const QByteArray &component, QWidget *parent = nullptr);

    // Whether a class is a report component, whose Data the designer edits.
    static bool IsReportClass(const QByteArray &className);
};

// The data sets of a designed form as the report designer lists them: one data set per data
// set component (CDataSet, CClientDataSet and their kind) as the design gives it (DesignDataSet:
// named by the component, with its field definitions and master), holding no rows.
class TReportDataSets
{
public:
    TReportDataSets(const TFormObject &form, const TFormClassRegistry &registry);
    ~TReportDataSets();
    const TfrDataSetList &List() const { return FList; }

private:
    std::vector<TDesignDataSet> FDataSets;
    TfrDataSetList FList;
};
