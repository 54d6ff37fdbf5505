#pragma once

#include "formdesign/components/cells.h"
#include "formdesign/components/gridcolumns.h"
#include "platform/gui/rxdrawgrid.h"

#include <functional>

// The list grid of designed forms: rows of typed columns from the cell store, a header row whose
// clicks sort by the clicked column (ascending and descending in turn, earlier sort columns kept
// as further keys), and rows the host appends, inserts and deletes. RowCount counts data rows;
// with the header shown, grid row R shows data row R - 1.
class TButtonGrid : public TRxDrawGrid
{
    Q_OBJECT
public:
    explicit TButtonGrid(QWidget *parent = nullptr);

    char Delimiter = '~';
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool value);
    void SetColCount(int value) override;
    // The number of data rows; values of 0 and below are ignored.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int value) override;
    TGridColumns &Columns() { return FColumns; }
    const TGridColumns &Columns() const { return FColumns; }
    // Copies the given columns and applies their widths.
    void SetColumns(const TGridColumns &columns);
    TCells &Cells() { return FCells; }
    const TCells &Cells() const { return FCells; }
    bool Updating() const { return FUpdating; }
    // The one data row shown is a placeholder with no stored row behind it.
    bool Empty() const { return FEmpty; }
    int SortColumn() const { return FSortColumn; }
    // The header row's height: 1 with the header shown, else 0.
    int HeaderRows() const { return FShowHeader ? 1 : 0; }

    void AppendRow();
    void InsertRowAt(int row);
    void DeleteRow(int row);
    void BeginUpdate() { FUpdating = true; }
    void EndUpdate();
    // Element (1-based; 0 the row's key) of the data row at grid row; empty past the last.
    QByteArray GetCellText(int element, int row) const;
    // Selects the first data row whose cell starts with text, ignoring case.
    void LocateText(int element, const QString &text);
    // The first data row whose key equals key, 0 when none.
    int FindRowByKey(const QByteArray &key) const;
    void SortByColumn(int column);

    // Called after every click on a fixed cell (Sender, column, row); the locator uses it.
    std::function<void(TButtonGrid *sender, int col, int row)> OnHeaderClick;
    std::function<void(TButtonGrid *sender)> OnClearGrid;
    std::function<void(TButtonGrid *sender)> OnResize;

    QString CellText(int col, int row) const override;

protected:
    void DrawCell(QPainter &painter, int col, int row, const QRect &rect, int state) override;
    void FixedCellClick(int col, int row) override;
    void ColWidthsChangedByUser() override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ColumnUpdated(TGridColumn *column);
    // Every column that exists in both takes the grid's width of it.
    void TakeGridWidths();
    void Repaint();

    bool FShowHeader = true;
    int FRowCount = 1;
    TGridColumns FColumns;
    TCells FCells;
    bool FUpdating = false;
    bool FEmpty = true;
    int FSortColumn = -1;
    bool FTakingWidths = false;
};
