#pragma once

#include <QAbstractScrollArea>
#include <QList>

class QPainter;

// A grid of cells that draws every cell itself: fixed rows and columns at the top and left,
// one current cell, column widths of their own, rows of one height. Subclasses draw the cells
// (each drawing is clipped to its cell) and give their texts to accessibility tools, which see
// the grid as a table of rows and cells.
class TRxDrawGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TRxDrawGrid(QWidget *parent = nullptr);
    ~TRxDrawGrid() override;

    int ColCount() const { return FColCount; }
    virtual void SetColCount(int value);
    int RowCount() const { return FRowCount; }
    virtual void SetRowCount(int value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    QList<int> AllColWidths() const { return FColWidths; }

    // A click on a fixed cell sorts or acts (the button grid uses it).
    bool FixedButtons() const { return FFixedButtons; }
    void SetFixedButtons(bool value) { FFixedButtons = value; }
    // The grid's editing option: the button grid's row keys work only while it is on.
    bool Editing() const { return FEditing; }
    void SetEditing(bool value) { FEditing = value; }

    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // Makes (col, row) the current cell when it is a cell past the fixed ones; scrolls to it.
    void SelectCell(int col, int row);
    void SetRow(int row) { SelectCell(FCol, row); }
    int TopRow() const { return FTopRow; }
    void SetTopRow(int row);
    // The rows past the fixed ones that fit the window.
    int VisibleRowCount() const;
    // The cell's rectangle in the viewport; empty when it is not shown.
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point; false outside every cell.
    bool MouseToCell(const QPoint &point, int &col, int &row) const;

    // The text accessibility tools read for a cell.
    virtual QString CellText(int col, int row) const;

    // Where a text of the given width starts in a cell: left-aligned 1 pixel in, right-aligned
    // 1 pixel before the right edge, or centred.
    static int TextLeft(const QRect &cell, int textWidth, Qt::Alignment alignment);

signals:
    void CellSelected(int col, int row);
    void FixedCellClicked(int col, int row);
    void ColWidthsChanged();

protected:
    enum TDrawState { gdSelected = 1, gdFocused = 2, gdFixed = 4 };

    // Draws one cell; the painter is clipped to rect. The default fills it.
    virtual void DrawCell(QPainter &painter, int col, int row, const QRect &rect, int state);
    // A click on a fixed cell; the default raises FixedCellClicked.
    virtual void FixedCellClick(int col, int row);
    // A click on a cell past the fixed ones; the default selects it.
    virtual void CellClick(int col, int row);
    // The vertical scroll bar follows the rows; the data grid keeps one of its own.
    virtual void UpdateScrollBars();
    // The user changed a column's width by dragging its border.
    virtual void ColWidthsChangedByUser();
    // Writes text into the cell at the top + 1 pixel, starting where TextLeft says.
    static void WriteText(QPainter &painter, const QRect &cell, const QString &text, Qt::Alignment alignment);
    // The same, but a text wider than width starts 2 pixels in.
    static void WriteText(QPainter &painter, const QRect &cell, const QString &text, Qt::Alignment alignment, int width);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int ColumnLeft(int col) const;
    int TotalWidth() const;
    // The column whose right border lies within a few pixels of x in a fixed row, else -1.
    int BorderAt(const QPoint &point) const;
    void ClampSelection();

    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    QList<int> FColWidths;
    int FCol = 1;
    int FRow = 1;
    int FTopRow = 1;
    bool FFixedButtons = false;
    bool FEditing = false;
    int FSizingCol = -1;
    int FSizingStart = 0;
    int FSizingWidth = 0;
};
