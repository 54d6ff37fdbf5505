/*
 * Keeps the stored rows, the column definitions and the base grid's own row count and widths in
 * step. FRowCount counts data rows alone, and HeaderRows is added or taken off wherever a data row
 * meets a grid row. FEmpty marks the blank row shown while nothing is stored; the first appended
 * or inserted row takes it over instead of adding another. BeginUpdate holds back repaints until
 * EndUpdate, which also fits the row count to the stored rows.
 */
#include "formdesign/components/view/buttongrid.h"

#include "platform/codepage.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// The red byte is the lowest, so 0x0000FF gives QColor(255, 0, 0). An invalid colour means "none
// set", and DrawCell then tries its next source.
QColor ToQColor(TColor color)
{
    // System colours and clNone have no colour of their own here.
    if (color == clNone || (quint32(color) >> 24) != 0)
        return {};
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

Qt::Alignment ToAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

TButtonGrid::TButtonGrid(QWidget *parent) : TRxDrawGrid(parent)
{
    SetFixedCols(0);
    TRxDrawGrid::SetColCount(1);
    // Two grid rows are the header plus one blank data row, matching the initial FRowCount of 1
    // and FEmpty of true.
    TRxDrawGrid::SetRowCount(2);
    SetFixedRows(1);
    SetFixedButtons(true);
    FColumns.OnUpdate = [this](TGridColumn *column) { ColumnUpdated(column); };
}

void TButtonGrid::Repaint()
{
    if (!FUpdating)
        viewport()->update();
}

void TButtonGrid::SetColCount(int value)
{
    if (value == ColCount())
        return;
    TRxDrawGrid::SetColCount(value);
    Repaint();
}

// Takes data rows and adds the header for the base class: 5 with the header shown gives 6 grid
// rows. Because 0 is ignored, a grid whose last row is deleted still shows one row.
void TButtonGrid::SetRowCount(int value)
{
    if (value <= 0)
        return;
    FRowCount = value;
    TRxDrawGrid::SetRowCount(value + HeaderRows());
    Repaint();
}

void TButtonGrid::SetShowHeader(bool value)
{
    if (value == FShowHeader)
        return;
    FShowHeader = value;
    // The two branches run in opposite order so that, while a row is fixed, the grid has a data
    // row besides it, even when FRowCount is 1.
    if (value) {
        TRxDrawGrid::SetRowCount(FRowCount + 1);
        SetFixedRows(1);
    } else {
        SetFixedRows(0);
        TRxDrawGrid::SetRowCount(FRowCount);
    }
    Repaint();
}

void TButtonGrid::SetColumns(const TGridColumns &columns)
{
    if (&columns == &FColumns)
        return;
    SetColCount(columns.Count());
    FColumns.Assign(columns);
}

// A null column means that all of them changed. The changed column gets its AppliedWidth and the
// others their plain Width; the widths the grid ends up with are then read back into the columns.
void TButtonGrid::ColumnUpdated(TGridColumn *column)
{
    // TakeGridWidths sets column widths itself, and an update raised by that must not start this
    // method again.
    if (FTakingWidths)
        return;
    SetColCount(std::max(1, FColumns.Count()));
    for (int i = 0; i < FColumns.Count(); ++i)
        if (FColumns.Items(i) != column)
            SetColWidths(i, FColumns.Items(i)->Width());
    if (column)
        SetColWidths(column->Index(), column->AppliedWidth());
    else
        for (int i = 0; i < FColumns.Count(); ++i)
            SetColWidths(i, FColumns.Items(i)->AppliedWidth());
    TakeGridWidths();
    Repaint();
}

void TButtonGrid::TakeGridWidths()
{
    FTakingWidths = true;
    for (int i = 0; i < FColumns.Count() && i < ColCount(); ++i)
        FColumns.Items(i)->SetWidth(ColWidths(i));
    FTakingWidths = false;
}

void TButtonGrid::ColWidthsChangedByUser()
{
    TakeGridWidths();
    TRxDrawGrid::ColWidthsChangedByUser();
}

void TButtonGrid::AppendRow()
{
    if (!FEmpty)
        SetRowCount(FRowCount + 1);
    // Three columns give "~~~" with the default delimiter: three delimiters part four elements,
    // the key and three cells.
    FCells.InsertRow(FCells.Count(), QByteArray(ColCount(), Delimiter));
    SetRow(FCells.Count() - 1 + HeaderRows());
    FEmpty = false;
    Repaint();
}

// Takes a grid row, so with the header shown row 3 inserts at data row 2. Unlike AppendRow it
// leaves the selection to the base grid.
void TButtonGrid::InsertRowAt(int row)
{
    if (!FEmpty)
        SetRowCount(FRowCount + 1);
    FCells.InsertRow(row - HeaderRows(), QByteArray(ColCount(), Delimiter));
    FEmpty = false;
    Repaint();
}

void TButtonGrid::DeleteRow(int row)
{
    // Deleting the last stored row turns its grid row into the placeholder: SetRowCount ignores
    // the 0 that follows, so FRowCount stays 1.
    if (FRowCount == 1)
        FEmpty = true;
    FCells.Delete(row - HeaderRows());
    SetRowCount(FCells.Count());
    Repaint();
}

void TButtonGrid::EndUpdate()
{
    // Cleared first, since Repaint does nothing while the flag is set.
    FUpdating = false;
    SetRowCount(FCells.Count());
    Repaint();
}

QByteArray TButtonGrid::GetCellText(int element, int row) const
{
    // The header row is clamped to data row 0.
    return FCells.GetCell(element, std::max(0, row - HeaderRows()));
}

void TButtonGrid::LocateText(int element, const QString &text)
{
    // An empty text matches the first row; with no match the selection stays where it was.
    for (int i = 0; i < FCells.Count(); ++i)
        if (ToUnicode(FCells.GetCell(element, i)).left(text.size()).compare(text, Qt::CaseInsensitive) == 0) {
            SetRow(i + HeaderRows());
            return;
        }
}

// The result is a data row; add HeaderRows before passing it to SetRow.
int TButtonGrid::FindRowByKey(const QByteArray &key) const
{
    for (int i = 0; i < FCells.Count(); ++i)
        if (FCells.Row(i)->Key == key)
            return i;
    return 0;
}

void TButtonGrid::SortByColumn(int column)
{
    if (column == -1)
        return;
    FSortColumn = column;
    if (FRowCount <= 1)
        return;
    // A caller's own update stays open: EndUpdate runs here just when this method began the
    // update.
    const bool wasUpdating = FUpdating;
    BeginUpdate();
    // The selected row itself is selected again: rows without keys all share the empty key.
    const TCellRow *selected = nullptr;
    if (FCells.Count() > 0) {
        selected = FCells.Row(Row() - HeaderRows());
        FCells.Sort(column, FColumns);
    }
    if (!wasUpdating)
        EndUpdate();
    if (selected)
        for (int i = 0; i < FCells.Count(); ++i)
            if (FCells.Row(i) == selected)
                SetRow(i + HeaderRows());
}

QString TButtonGrid::CellText(int col, int row) const
{
    const TGridColumn *column = FColumns.Items(col);
    if (row < HeaderRows())
        return column ? column->Caption() : QString();
    // Element 0 of a stored row is its key, so grid column 0 shows element 1.
    return FormatCellText(column ? column->ColumnType() : ctString, FCells.GetCell(col + 1, row - HeaderRows()));
}

void TButtonGrid::DrawCell(QPainter &painter, int col, int row, const QRect &rect, int state)
{
    if (ColCount() == 0 || FRowCount == 0)
        return;
    const QPalette &p = palette();
    const TGridColumn *column = FColumns.Items(col);
    if (row < HeaderRows()) {
        painter.fillRect(rect, p.button());
        if (!column)
            return;
        painter.setPen(p.buttonText().color());
        WriteText(painter, rect, column->Caption(), Qt::AlignHCenter, column->Width());
        return;
    }
    const int index = row - HeaderRows();
    const bool selected = state & gdSelected;
    QColor back = selected ? p.highlight().color() : QColor();
    QColor text = selected ? p.highlightedText().color() : QColor();
    // The first valid colour wins: selection, then cell, row and column, with the palette as the
    // last resort. The text colour below follows the same order.
    for (TColor c : {FCells.GetCellBackColor(index, col), FCells.GetRowBackColor(index), column ? column->BackColor : clNone})
        if (!back.isValid())
            back = ToQColor(c);
    for (TColor c : {FCells.GetCellTextColor(index, col), FCells.GetRowTextColor(index), column ? column->TextColor : clNone})
        if (!text.isValid())
            text = ToQColor(c);
    painter.fillRect(rect, back.isValid() ? back : p.base().color());
    // The placeholder row gets its background but no text.
    if (FCells.Count() == 0)
        return;
    painter.setPen(text.isValid() ? text : p.text().color());
    WriteText(painter, rect, CellText(col, row), ToAlignment(column ? column->Alignment() : taLeftJustify));
}

void TButtonGrid::FixedCellClick(int col, int row)
{
    // Sorting comes first, so OnHeaderClick already sees the new order and SortColumn.
    if (FixedButtons())
        SortByColumn(col);
    TRxDrawGrid::FixedCellClick(col, row);
    if (OnHeaderClick)
        OnHeaderClick(this, col, row);
}

void TButtonGrid::keyPressEvent(QKeyEvent *event)
{
    if (Editing()) {
        if (event->key() == Qt::Key_Down && Row() - HeaderRows() == FRowCount - 1) {
            AppendRow();
            return;
        }
        if (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete) {
            // Held as one update, so inserting or deleting repaints once, at EndUpdate.
            BeginUpdate();
            if (event->key() == Qt::Key_Insert)
                InsertRowAt(Row());
            else
                DeleteRow(Row());
            EndUpdate();
            return;
        }
    }
    TRxDrawGrid::keyPressEvent(event);
}

void TButtonGrid::resizeEvent(QResizeEvent *event)
{
    TRxDrawGrid::resizeEvent(event);
    if (OnResize)
        OnResize(this);
}
