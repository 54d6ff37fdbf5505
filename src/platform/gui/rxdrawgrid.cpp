/*
 * Draws a scrolling grid of cells with fixed rows and columns, lets keys and mouse pick a cell or
 * drag a column border, and exposes the cells to accessibility tools. CellRect turns cell
 * positions into pixels for painting, hit testing and accessibility alike. The top row is held
 * both in FTopRow and in the vertical scroll bar, which SetTopRow, UpdateScrollBars and
 * scrollContentsBy keep in step. A change of the row or column count first clamps the selection
 * and then refreshes the bars, which read the clamped values.
 */
#include "platform/gui/rxdrawgrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

class TGridAccessible;

// One cell of the grid as accessibility tools see it.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    TGridCellAccessible(TRxDrawGrid *grid, int row, int col) : FGrid(grid), FRow(row), FCol(col) {}

    // The pointer to the grid clears itself when the grid is destroyed, and the grid may shrink
    // after a cell was handed out, so both are checked here.
    bool isValid() const override { return FGrid && FRow < FGrid->RowCount() && FCol < FGrid->ColCount(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FGrid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && (t == QAccessible::Name || t == QAccessible::Value) ? FGrid->CellText(FCol, FRow) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = FGrid->CellRect(FCol, FRow);
        return r.isEmpty() ? QRect() : QRect(FGrid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        if (FGrid && FRow < FGrid->FixedRows())
            return QAccessible::ColumnHeader;
        if (FGrid && FCol < FGrid->FixedCols())
            return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isSelected();
        s.invisible = !isValid() || FGrid->CellRect(FCol, FRow).isEmpty();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    int columnIndex() const override { return FCol; }
    int rowIndex() const override { return FRow; }
    bool isSelected() const override { return FGrid && FGrid->Row() == FRow && FRow >= FGrid->FixedRows(); }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<TRxDrawGrid> FGrid;
    int FRow, FCol;
};

// The grid as a table: its rows and cells, with the fixed rows as column headers.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TGridAccessible(TRxDrawGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~TGridAccessible() override
    {
        // The cells are registered with QAccessible under ids, and are released through those ids
        // rather than with delete.
        for (QAccessible::Id id : std::as_const(FCells))
            QAccessible::deleteAccessibleInterface(id);
    }

    TRxDrawGrid *Grid() const { return static_cast<TRxDrawGrid *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return Grid()->RowCount() * Grid()->ColCount(); }
    QAccessibleInterface *child(int index) const override
    {
        // Children are numbered row by row: with 4 columns, index 9 is row 2, column 1, and
        // indexOfChild turns that back into 2 * 4 + 1 = 9.
        const int cols = Grid()->ColCount();
        return index >= 0 && cols > 0 && index < childCount() ? cellAt(index / cols, index % cols) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface())
            return cell->rowIndex() * Grid()->ColCount() + cell->columnIndex();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        int col = 0, row = 0;
        const QPoint at = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
        return Grid()->MouseToCell(at, col, row) ? cellAt(row, col) : nullptr;
    }

    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= Grid()->RowCount() || column >= Grid()->ColCount())
            return nullptr;
        // Row and column share one key, the row in the upper 32 bits, so no two cells collide.
        const quint64 key = (quint64(row) << 32) | quint64(column);
        // An id whose interface is already gone from QAccessible's cache yields null, and a fresh
        // cell then replaces it under the same key.
        if (const auto found = FCells.constFind(key); found != FCells.constEnd())
            if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*found))
                return cell;
        auto *cell = new TGridCellAccessible(Grid(), row, column);
        FCells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        return Grid()->FixedRows() > 0 ? Grid()->CellText(column, 0) : QString();
    }
    QString rowDescription(int row) const override
    {
        return Grid()->FixedCols() > 0 ? Grid()->CellText(0, row) : QString();
    }
    int columnCount() const override { return Grid()->ColCount(); }
    int rowCount() const override { return Grid()->RowCount(); }
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return Grid()->Row() >= Grid()->FixedRows() ? 1 : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        if (selectedRowCount())
            for (int c = 0; c < columnCount(); ++c)
                cells << cellAt(Grid()->Row(), c);
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return selectedRowCount() ? QList<int>{Grid()->Row()} : QList<int>{}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRowCount() && row == Grid()->Row(); }
    bool selectRow(int row) override
    {
        Grid()->SetRow(row);
        return Grid()->Row() == row;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override
    {
        // Cells are known by position, which a model change can make stale, so all are dropped and
        // cellAt makes new ones on demand.
        for (QAccessible::Id id : std::as_const(FCells))
            QAccessible::deleteAccessibleInterface(id);
        FCells.clear();
    }

private:
    mutable QHash<quint64, QAccessible::Id> FCells;
};

QList<QAccessibleInterface *> TGridCellAccessible::columnHeaderCells() const
{
    QList<QAccessibleInterface *> headers;
    // Only cells below the fixed rows have a header, and of several fixed rows the first serves.
    if (FGrid && FGrid->FixedRows() > 0 && FRow >= FGrid->FixedRows())
        if (QAccessibleInterface *table = parent(); table && table->tableInterface())
            headers << table->tableInterface()->cellAt(0, FCol);
    return headers;
}

QAccessibleInterface *GridAccessibleFactory(const QString &, QObject *object)
{
    if (auto *grid = qobject_cast<TRxDrawGrid *>(object))
        return new TGridAccessible(grid);
    return nullptr;
}

constexpr int BorderGrip = 3;

} // namespace

TRxDrawGrid::TRxDrawGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(GridAccessibleFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a column border.
    viewport()->setMouseTracking(true);
    FColWidths = QList<int>(FColCount, FDefaultColWidth);
    UpdateScrollBars();
}

TRxDrawGrid::~TRxDrawGrid() = default;

void TRxDrawGrid::SetColCount(int value)
{
    value = std::max(0, value);
    if (value == FColCount)
        return;
    FColCount = value;
    // Remaining columns keep their widths; added ones get the default.
    FColWidths.resize(value, FDefaultColWidth);
    // One column is left unfixed where there is one: going to 3 columns with 3 fixed leaves 2
    // fixed. This precedes ClampSelection, which uses the fixed count as its lower bound.
    FFixedCols = std::min(FFixedCols, std::max(0, value - 1));
    ClampSelection();
    UpdateScrollBars();
    viewport()->update();
}

void TRxDrawGrid::SetRowCount(int value)
{
    value = std::max(0, value);
    if (value == FRowCount)
        return;
    FRowCount = value;
    FFixedRows = std::min(FFixedRows, std::max(0, value - 1));
    ClampSelection();
    UpdateScrollBars();
    viewport()->update();
}

void TRxDrawGrid::SetFixedCols(int value)
{
    FFixedCols = std::clamp(value, 0, std::max(0, FColCount - 1));
    ClampSelection();
    viewport()->update();
}

void TRxDrawGrid::SetFixedRows(int value)
{
    FFixedRows = std::clamp(value, 0, std::max(0, FRowCount - 1));
    ClampSelection();
    UpdateScrollBars();
    viewport()->update();
}

void TRxDrawGrid::SetDefaultColWidth(int value)
{
    FDefaultColWidth = std::max(0, value);
    // Widths set for single columns are lost here.
    FColWidths.fill(FDefaultColWidth);
    UpdateScrollBars();
    viewport()->update();
}

void TRxDrawGrid::SetDefaultRowHeight(int value)
{
    // At least 1, because VisibleRowCount divides by it.
    FDefaultRowHeight = std::max(1, value);
    UpdateScrollBars();
    viewport()->update();
}

int TRxDrawGrid::ColWidths(int col) const { return FColWidths.value(col, 0); }

void TRxDrawGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= FColCount || FColWidths[col] == std::max(0, width))
        return;
    FColWidths[col] = std::max(0, width);
    UpdateScrollBars();
    viewport()->update();
}

void TRxDrawGrid::ClampSelection()
{
    // The upper bounds never fall below the fixed counts, since std::clamp needs its bounds in
    // order, even for an empty grid. With 10 rows and 1 fixed, a current row of 12 becomes 9. No
    // signal tells of the move.
    const int lastRow = std::max(FFixedRows, FRowCount - 1);
    const int lastCol = std::max(FFixedCols, FColCount - 1);
    FRow = std::clamp(FRow, FFixedRows, lastRow);
    FCol = std::clamp(FCol, FFixedCols, lastCol);
    FTopRow = std::clamp(FTopRow, FFixedRows, lastRow);
}

int TRxDrawGrid::VisibleRowCount() const
{
    // Counts whole rows only: 110 pixels with one fixed row of 20 leave 90, so 4 rows. Fixed rows
    // taller than the viewport make this negative, hence the floor of 0.
    const int free = viewport()->height() - FFixedRows * FDefaultRowHeight;
    return std::max(0, free / FDefaultRowHeight);
}

void TRxDrawGrid::SelectCell(int col, int row)
{
    // Fixed or out-of-range cells are ignored, not clamped; keyPressEvent clamps before it calls.
    if (col < FFixedCols || col >= FColCount || row < FFixedRows || row >= FRowCount)
        return;
    const bool changed = col != FCol || row != FRow;
    FCol = col;
    FRow = row;
    // Scrolls just far enough to show the row. With top row 1 and 4 visible, row 5 gives top row 5
    // - 4 + 1 = 2, so rows 2 to 5 show.
    if (row < FTopRow)
        SetTopRow(row);
    else if (const int visible = std::max(1, VisibleRowCount()); row >= FTopRow + visible)
        SetTopRow(row - visible + 1);
    viewport()->update();
    if (changed) {
        QAccessibleEvent focus(this, QAccessible::Selection);
        if (QAccessible::isActive())
            QAccessible::updateAccessibility(&focus);
        // Emitted after position and scrolling are settled, so a handler sees the new state;
        // selecting the current cell again emits nothing.
        emit CellSelected(col, row);
    }
}

void TRxDrawGrid::SetTopRow(int row)
{
    const int visible = std::max(1, VisibleRowCount());
    // The last page stays full: 10 rows with 4 visible stop at top row 6, showing 6 to 9.
    row = std::clamp(row, FFixedRows, std::max(FFixedRows, FRowCount - visible));
    if (row == FTopRow)
        return;
    FTopRow = row;
    UpdateScrollBars();
    viewport()->update();
}

int TRxDrawGrid::ColumnLeft(int col) const
{
    int x = 0;
    for (int c = 0; c < col && c < FColCount; ++c)
        x += FColWidths[c];
    // Fixed columns ignore horizontal scrolling. With widths 50, 60 and 70, one fixed column and a
    // scroll of 20, column 2 starts at 110 - 20 = 90.
    return x - (col >= FFixedCols ? horizontalScrollBar()->value() : 0);
}

int TRxDrawGrid::TotalWidth() const
{
    int width = 0;
    for (int w : FColWidths)
        width += w;
    return width;
}

QRect TRxDrawGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount)
        return {};
    // Fixed rows sit at the top and scrolling rows follow from FTopRow: with 1 fixed row, top row
    // 3 and height 20, row 4 lies at (1 + 4 - 3) * 20 = 40. Rows scrolled away give an empty
    // rectangle.
    int top;
    if (row < FFixedRows)
        top = row * FDefaultRowHeight;
    else if (row >= FTopRow)
        top = (FFixedRows + row - FTopRow) * FDefaultRowHeight;
    else
        return {};
    if (top >= viewport()->height())
        return {};
    const QRect rect(ColumnLeft(col), top, FColWidths[col], FDefaultRowHeight);
    return rect.intersects(viewport()->rect()) ? rect : QRect();
}

bool TRxDrawGrid::MouseToCell(const QPoint &point, int &col, int &row) const
{
    for (int r = 0; r < FRowCount; ++r) {
        // Skips the rows scrolled away under the fixed ones.
        if (r == FFixedRows)
            r = std::max(r, FTopRow);
        for (int c = 0; c < FColCount; ++c) {
            const QRect rect = CellRect(c, r);
            // Columns are tried from the first, so a fixed column wins over a scrolled one lying
            // beneath it.
            if (rect.contains(point)) {
                col = c;
                row = r;
                return true;
            }
        }
        if (r >= FTopRow && (FFixedRows + r - FTopRow) * FDefaultRowHeight > viewport()->height())
            break;
    }
    return false;
}

QString TRxDrawGrid::CellText(int, int) const { return {}; }

int TRxDrawGrid::TextLeft(const QRect &cell, int textWidth, Qt::Alignment alignment)
{
    // QRect::right() is the last pixel inside, so adding 1 gives the edge and taking 1 leaves a
    // margin: a cell at 0, 50 wide, puts a 20-wide text at 29.
    if (alignment & Qt::AlignRight)
        return cell.right() + 1 - 1 - textWidth;
    if (alignment & Qt::AlignHCenter)
        return cell.left() + int(std::lround(cell.width() / 2.0)) - int(std::lround(textWidth / 2.0));
    return cell.left() + 1;
}

void TRxDrawGrid::WriteText(QPainter &painter, const QRect &cell, const QString &text, Qt::Alignment alignment)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int x = TextLeft(cell, metrics.horizontalAdvance(text), alignment);
    painter.drawText(QPoint(x, cell.top() + 1 + metrics.ascent()), text);
}

void TRxDrawGrid::WriteText(QPainter &painter, const QRect &cell, const QString &text, Qt::Alignment alignment,
                            int width)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // A text too wide for the given width drops its alignment and starts at the left, so its
    // beginning is what stays in view.
    if (metrics.horizontalAdvance(text) > width)
        painter.drawText(QPoint(cell.left() + 2, cell.top() + 1 + metrics.ascent()), text);
    else
        WriteText(painter, cell, text, alignment);
}

void TRxDrawGrid::DrawCell(QPainter &painter, int, int, const QRect &rect, int state)
{
    const QPalette &p = palette();
    painter.fillRect(rect, (state & gdFixed) ? p.button() : (state & gdSelected) ? p.highlight() : p.base());
}

void TRxDrawGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().window());
    // One row more than fits whole, for the partly visible one at the bottom.
    const int lastRow = std::min(FRowCount, FTopRow + VisibleRowCount() + 1);
    QList<int> rows;
    for (int r = 0; r < FFixedRows && r < FRowCount; ++r)
        rows << r;
    for (int r = FTopRow; r < lastRow; ++r)
        rows << r;
    for (int r : std::as_const(rows))
        for (int c = 0; c < FColCount; ++c) {
            const QRect rect = CellRect(c, r);
            if (rect.isEmpty())
                continue;
            // The whole current row is marked selected, but just the current column can be
            // focused, and only while the grid has the focus. Fixed cells get neither mark.
            int state = 0;
            if (r < FFixedRows || c < FFixedCols)
                state |= gdFixed;
            else if (r == FRow)
                state |= gdSelected | (c == FCol && hasFocus() ? gdFocused : 0);
            // Keeps the clip and whatever DrawCell sets on the painter from reaching the grid
            // lines and the next cell.
            painter.save();
            painter.setClipRect(rect);
            DrawCell(painter, c, r, rect, state);
            painter.restore();
            // Grid lines on the right and bottom edges.
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(rect.topRight(), rect.bottomRight());
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
}

void TRxDrawGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TRxDrawGrid::UpdateScrollBars()
{
    const int visible = std::max(1, VisibleRowCount());
    QScrollBar *v = verticalScrollBar();
    // Counted in rows from the first one below the fixed part: 10 rows, 1 fixed and 4 visible give
    // 0 to 5, and 5 stands for top row 6, the limit SetTopRow uses. The horizontal bar counts
    // pixels.
    v->setRange(0, std::max(0, FRowCount - FFixedRows - visible));
    v->setPageStep(visible);
    v->setValue(FTopRow - FFixedRows);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, TotalWidth() - viewport()->width()));
    h->setPageStep(viewport()->width());
}

void TRxDrawGrid::scrollContentsBy(int, int)
{
    const int top = FFixedRows + verticalScrollBar()->value();
    if (top != FTopRow && top < FRowCount)
        FTopRow = top;
    // Everything is redrawn, as the fixed cells must stay put while the rest moves.
    viewport()->update();
}

void TRxDrawGrid::keyPressEvent(QKeyEvent *event)
{
    const int page = std::max(1, VisibleRowCount());
    int row = FRow, col = FCol;
    switch (event->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home: row = FFixedRows; break;
    case Qt::Key_End: row = FRowCount - 1; break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Clamped first because SelectCell drops a cell outside the grid: Page Down from row 8 of 10
    // with a page of 4 asks for 12 and lands on 9.
    SelectCell(std::clamp(col, FFixedCols, std::max(FFixedCols, FColCount - 1)),
               std::clamp(row, FFixedRows, std::max(FFixedRows, FRowCount - 1)));
    event->accept();
}

int TRxDrawGrid::BorderAt(const QPoint &point) const
{
    // Borders can be gripped only in the fixed rows; without any, no column can be sized by mouse.
    if (point.y() >= FFixedRows * FDefaultRowHeight)
        return -1;
    for (int c = 0; c < FColCount; ++c) {
        const int right = ColumnLeft(c) + FColWidths[c];
        // With a grip of 3, a border at x = 50 answers for 47 to 53; if two borders are in reach,
        // the lower column is taken.
        if (std::abs(point.x() - right) <= BorderGrip)
            return c;
    }
    return -1;
}

void TRxDrawGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (const int border = BorderAt(at); border >= 0) {
        FSizingCol = border;
        FSizingStart = at.x();
        FSizingWidth = FColWidths[border];
        return;
    }
    int col = 0, row = 0;
    if (!MouseToCell(at, col, row))
        return;
    if (row < FFixedRows || col < FFixedCols)
        FixedCellClick(col, row);
    else
        CellClick(col, row);
}

void TRxDrawGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (FSizingCol >= 0) {
        // Measured from the press, not from the last move, so clamping does not build up: width 50
        // pressed at 52 and dragged to 70 gives 68. SetColWidths stops at 0.
        SetColWidths(FSizingCol, FSizingWidth + at.x() - FSizingStart);
        return;
    }
    viewport()->setCursor(BorderAt(at) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TRxDrawGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (FSizingCol >= 0) {
        FSizingCol = -1;
        // Reported once at the end of the drag; SetColWidths itself emits nothing during it.
        ColWidthsChangedByUser();
    }
    event->accept();
}

void TRxDrawGrid::FixedCellClick(int col, int row) { emit FixedCellClicked(col, row); }

void TRxDrawGrid::CellClick(int col, int row) { SelectCell(col, row); }

void TRxDrawGrid::ColWidthsChangedByUser() { emit ColWidthsChanged(); }
