#include "formdesign/components/clientdataset.h"

#include <cstdlib>

void TClientDataSet::Open()
{
    TFDataSet::Open();
    if (!FRows.isEmpty())
        First();
    FRowBookmark.clear();
}

void TClientDataSet::Close()
{
    TFDataSet::Close();
    FRows.clear();
    FRowIndex = -1;
    LoadRow();
    FRowBookmark.clear();
}

void TClientDataSet::First()
{
    if (!FActive)
        Open();
    FRowIndex = 0;
    LoadRow();
    SendEvent(deRecordChange);
    FRowBookmark.clear();
}

void TClientDataSet::Next()
{
    // The bookmark counts the steps actually made: none while already past the end.
    const bool wasPastEnd = Eof();
    ++FRowIndex;
    if (Eof()) {
        FRowIndex = int(FRows.size()) + 1;
    } else {
        LoadRow();
        SendEvent(deRecordChange);
    }
    if (!wasPastEnd)
        FRowBookmark = QString::number(BookmarkNumber(FRowBookmark) + 1);
}

void TClientDataSet::Prior()
{
    if (FRowIndex <= 0)
        return;
    if (Eof())
        --FRowIndex;
    --FRowIndex;
    LoadRow();
    SendEvent(deRecordChange);
    FRowBookmark = QString::number(BookmarkNumber(FRowBookmark) - 1);
}

void TClientDataSet::Last()
{
    if (FRows.size() == FRowIndex + 1)
        return;
    FRowIndex = int(FRows.size()) - 1;
    LoadRow();
    SendEvent(deRecordChange);
    // The last row lies Rows.Count - 1 steps from the first.
    FRowBookmark = FRowIndex > 0 ? QString::number(FRowIndex) : QString();
}

void TClientDataSet::GotoBookmark(const QString &bookmark)
{
    // The rows are in memory and the bookmark counts the steps from the first row, so the row
    // it names is reached at once and loaded once, where the inherited walk loads every row on
    // the way. The row, the bookmark text, the fields and the one scroll notice are those the
    // walk ends with: forward it stops on the row whose bookmark text matches, else past the
    // end; backward also on the first row (bookmark "0"). From a counter out of step with the
    // row, or where no step would be made, the walk itself runs.
    const int count = int(FRows.size());
    const int here = Eof() ? count : FRowIndex;
    const bool inStep = FActive && count > 0 && FRowIndex >= 0 && (FRowIndex < count || FRowIndex == count + 1) &&
                        BookmarkNumber(FRowBookmark) == here;
    const int there = BookmarkNumber(bookmark);
    const bool namesRow = bookmark == QString::number(there);
    int target = -1;
    if (inStep && there > here && here < count)
        target = there < count && namesRow ? there : count;
    else if (inStep && there < here && here > 0)
        target = there > 0 && namesRow ? there : 0;
    if (target < 0) {
        TFDataSet::GotoBookmark(bookmark);
        return;
    }
    FRowIndex = target == count ? count + 1 : target;
    FRowBookmark = QString::number(target);
    LoadRow();
    // As in the walk, the step that arrives is not counted.
    const int steps = std::abs(target - here) - 1;
    SendEvent(deScroll, target > here ? steps : -steps);
}

bool TClientDataSet::Eof()
{
    return FRows.isEmpty() || FRowIndex >= FRows.size();
}

void TClientDataSet::LoadRow()
{
    if (FActive && FRowIndex >= 0 && !FRows.isEmpty())
        StoreRow(Eof() ? FRows.last() : FRows.at(FRowIndex));
    else
        ClearFieldValues();
}

void TClientDataSet::AddRow(const QByteArray &row)
{
    FRows.append(row);
    if (FRowIndex < 0)
        First();
}

void TClientDataSet::ClearRows()
{
    FRows.clear();
    FRowIndex = -1;
    LoadRow();
    SendEvent(deRecordChange);
}
