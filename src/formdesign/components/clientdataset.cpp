#include "formdesign/components/clientdataset.h"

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
