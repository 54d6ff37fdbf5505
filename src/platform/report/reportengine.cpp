/*
 * Turns a report and its data sets into prepared pages whose objects have page coordinates and
 * resolved content. Prepare walks the bands of each page, printing at FY and moving it down, and
 * starts another page when a band does not fit. StartPage, PrintBand and EndPage share FPage,
 * FPages and FY, so a page must be started before a band is printed. Field values are read while
 * printing, from the row the data set stands on.
 */
#include "platform/report/reportengine.h"

#include "platform/report/frdataset.h"

TfrEngine::TfrEngine(const TfrReport &report, TDataSets dataSets) : FReport(report), FDataSets(std::move(dataSets)) {}

namespace {

TfrField *FieldOf(TfrDataset *dataSet, const TfrFieldRef &ref)
{
    if (!dataSet)
        return nullptr;
    // Opening rebuilds the fields, so the field is looked up after it.
    if (!dataSet->IsActive())
        dataSet->Open();
    return dataSet->FindReportField(ref.Field);
}

} // namespace

QString TfrEngine::FieldText(const TfrFieldRef &ref)
{
    TfrField *field = FieldOf(FDataSets(ref.DataSet), ref);
    return field ? field->GetAsString() : QString();
}

QByteArray TfrEngine::FieldBytes(const TfrFieldRef &ref)
{
    TfrField *field = FieldOf(FDataSets(ref.DataSet), ref);
    QByteArray bytes;
    if (field && IsReportBlobType(field->GetFieldTypeOrdinal()))
        field->SaveToStream(bytes);
    return bytes;
}

const TfrBand *TfrEngine::Footer(const TfrPage &page) const
{
    // The first footer band wins; further ones on the page are not printed.
    for (const TfrBand &band : page.Bands)
        if (band.Type == TfrBandType::btPageFooter)
            return &band;
    return nullptr;
}

void TfrEngine::StartPage(const TfrPage &page)
{
    FPage = &page;
    FPages.append({QSize(page.Width, page.Height), {}});
    FY = page.Margin;
    FOpen = true;
}

void TfrEngine::EndPage()
{
    if (!FOpen)
        return;
    FOpen = false;
    // On a default page with a footer 40 high, the footer starts at 1123 - 38 - 40 = 1045.
    if (const TfrBand *footer = Footer(*FPage))
        PrintBand(*footer, FPage->Height - FPage->Margin - footer->Height);
}

void TfrEngine::PrintBand(const TfrBand &band, int top)
{
    TfrPreparedPage &page = FPages.last();
    const QPoint origin(FPage->Margin, top);
    for (const TfrView &view : band.Views) {
        TfrPreparedObject object;
        object.Kind = view.Kind;
        object.Bounds = view.Bounds.translated(origin);
        if (view.Kind == TfrViewKind::vkMemo) {
            // An expression whose data set or field is not found adds no text.
            for (const TfrTextPart &part : SplitMemoText(view.Text))
                object.Text += part.Ref.IsValid() ? FieldText(part.Ref) : part.Text;
        } else if (view.Kind == TfrViewKind::vkPicture) {
            object.Picture = FieldBytes(ParseFieldExpression(view.Text));
        }
        page.Objects.append(object);
    }
}

QList<TfrPreparedPage> TfrEngine::Prepare()
{
    FPages.clear();
    bool first = true;
    for (const TfrPage &page : FReport.Pages) {
        StartPage(page);
        const TfrBand *footer = Footer(page);
        // Without a footer a default page ends at 1085. Rows 40 high start at 38, and after 26 of
        // them FY is 1078, so the 27th goes to a new page.
        const int bottom = page.Height - page.Margin - (footer ? footer->Height : 0);
        // A band that fits on no page prints on its own page rather than never.
        const auto fits = [&](const TfrBand &band) { return FY + band.Height <= bottom || FY == page.Margin; };
        for (const TfrBand &band : page.Bands) {
            if (band.Type == TfrBandType::btReportTitle) {
                // Titles of later report pages are skipped, and a title is printed without testing
                // whether it fits.
                if (first) {
                    PrintBand(band, FY);
                    FY += band.Height;
                }
                continue;
            }
            if (band.Type != TfrBandType::btMasterData)
                continue;
            if (band.DataSet.isEmpty()) {
                if (!fits(band)) {
                    EndPage();
                    StartPage(page);
                }
                PrintBand(band, FY);
                FY += band.Height;
                continue;
            }
            TfrDataset *dataSet = FDataSets(band.DataSet);
            if (!dataSet)
                continue;
            dataSet->Init();
            dataSet->First();
            // The page test lets the list grow past the limit before stopping; the surplus is cut
            // off at the end.
            for (int rows = 0; rows < MaxBandRows && FPages.size() <= MaxPreparedPages && !dataSet->Eof(); ++rows) {
                if (!fits(band)) {
                    // EndPage prints the footer, whose fields may come from this same data set. If
                    // the row changed meanwhile, the bookmark brings it back, so no row is lost or
                    // repeated.
                    const QString kept = dataSet->GetBookmark();
                    EndPage();
                    if (dataSet->CompareBookmarks(kept, dataSet->GetBookmark()) != 0)
                        dataSet->GotoBookmark(kept);
                    dataSet->FreeBookmark(kept);
                    StartPage(page);
                }
                PrintBand(band, FY);
                FY += band.Height;
                dataSet->Next();
            }
            // Also reached when a limit ends the loop before Eof, so Init is matched then too.
            dataSet->Finish();
        }
        EndPage();
        first = false;
    }
    if (FPages.size() > MaxPreparedPages)
        FPages.resize(MaxPreparedPages);
    return FPages;
}
