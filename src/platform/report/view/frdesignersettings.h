#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class TfrDataset;
class TfrReport;

// What the report designer may not do, as bits of TfrDesigner::Restrictions (in this order).
enum TfrDesignerRestriction : quint32 {
    frdrDontEditObj = 1u << 0,
    frdrDontModifyObj = 1u << 1,
    frdrDontSizeObj = 1u << 2,
    frdrDontMoveObj = 1u << 3,
    frdrDontDeleteObj = 1u << 4,
    frdrDontCreateObj = 1u << 5,
    frdrDontDeletePage = 1u << 6,
    frdrDontCreatePage = 1u << 7,
    frdrDontEditPage = 1u << 8,
    frdrDontCreateReport = 1u << 9,
    frdrDontLoadReport = 1u << 10,
    frdrDontSaveReport = 1u << 11,
    frdrDontPreviewReport = 1u << 12,
    frdrDontEditVariables = 1u << 13,
    frdrDontChangeReportOptions = 1u << 14,
};

// The data sets a report of a form may name: component name and data set, in form order.
using TfrDataSetList = QList<QPair<QString, TfrDataset *>>;

// What the report designer's dialog takes from its TfrDesigner: the restrictions and the two
// events through which the owner names the report opened or saved.
struct TfrDesignerSettings
{
    quint32 Restrictions = 0;
    bool Restricted(TfrDesignerRestriction r) const { return (Restrictions & r) != 0; }

    // Open: sets ReportName and Opened (and loads the report) when a report was chosen.
    std::function<void(TfrReport &Report, QString &ReportName, bool &Opened)> OnLoadReport;
    // Save (SaveAs false) and Save as (true): Saved when the report was kept under ReportName.
    std::function<void(TfrReport &Report, QString &ReportName, bool SaveAs, bool &Saved)> OnSaveReport;
};
