#pragma once

#include "platform/report/report.h"

#include <QByteArray>
#include <QList>
#include <QSize>

#include <functional>

class TfrDataset;

// One object of a prepared page, placed in page units (report units from the page's corner).
struct TfrPreparedObject
{
    TfrViewKind Kind = TfrViewKind::vkMemo;
    QRect Bounds;
    QString Text;       // a memo's text with its expressions replaced by field values
    QByteArray Picture; // a picture's bytes as its field saved them
};

struct TfrPreparedPage
{
    QSize Size;
    QList<TfrPreparedObject> Objects;
};

// The report engine: runs a report over the data sets of its form and lays out the pages.
//
// For each Master Data band it takes the data set it names (through DataSets; a name the form
// does not have prints the band never), calls Init, First, then prints the band and calls Next
// until Eof answers True, and Finish at the end. A value is read by opening the data set when it
// is not active, finding the field (FindReportField) and taking its text (GetAsString); a field
// of a picture or blob type (IsReportBlobType) gives its bytes through SaveToStream. Before a
// band that does not fit on the page the engine keeps the data set's position (GetBookmark),
// prints the page footer, and goes back to the kept row if the footer moved the data set
// (CompareBookmarks not 0 means another row; GotoBookmark), then frees the bookmark.
class TfrEngine
{
public:
    // The form's data set of a component name; null when the form has none of that name.
    using TDataSets = std::function<TfrDataset *(const QString &name)>;

    // A run stops after this many pages, and a band after this many rows (a data set that never
    // reaches its end, bands of no height).
    static constexpr int MaxPreparedPages = 1000;
    static constexpr int MaxBandRows = 100000;

    TfrEngine(const TfrReport &report, TDataSets dataSets);
    QList<TfrPreparedPage> Prepare();

    // The value text of one expression; empty for a data set or field the form does not have.
    QString FieldText(const TfrFieldRef &ref);
    QByteArray FieldBytes(const TfrFieldRef &ref);

private:
    void StartPage(const TfrPage &page);
    void EndPage();
    void PrintBand(const TfrBand &band, int top);
    const TfrBand *Footer(const TfrPage &page) const;

    const TfrReport FReport;
    TDataSets FDataSets;
    QList<TfrPreparedPage> FPages;
    const TfrPage *FPage = nullptr;
    int FY = 0;
    bool FOpen = false;
};
