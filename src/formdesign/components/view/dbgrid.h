#pragma once

#include "formdesign/components/fdataset.h"
#include "platform/gui/rxdrawgrid.h"

#include <QStringList>

#include <memory>
#include <vector>

// A cached row of the data grid: the value of each column's field and the data set's bookmark
// of the row. The display texts are made from the values when the row is first shown, so paging
// through rows that are never painted costs no formatting.
struct TRowData
{
    QStringList Values;
    QString Bookmark;
    mutable QStringList Texts;
    mutable bool Formatted = false;
};

// The data grid of designed forms: the rows of a data set a window at a time. The data set only
// walks forward and backward, so the grid caches the rows it shows with their bookmarks and
// rebuilds the cache by walking the data set whenever the current row leaves it. Clicks, keys
// and the three-position scroll bar move the data set; Busy is set while the grid moves it.
class TCustomDBGrid : public TRxDrawGrid
{
    Q_OBJECT
public:
    explicit TCustomDBGrid(QWidget *parent = nullptr);
    ~TCustomDBGrid() override;

    // One "field=caption" line per column.
    const QStringList &Columns() const { return FColumns; }
    void SetColumns(const QStringList &lines);
    TFDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TFDataSource *source);
    TFDataLink *Link() const { return FLink.get(); }
    bool ReadOnly = false;
    const std::vector<TRowData> &Rows() const { return FRows; }
    const QString &TopBookmark() const { return FTopBookmark; }
    bool Busy() const { return FBusy; }
    // The grid is on a design form: its rows are not resized.
    bool Designing = false;

    // The rows that fit the window.
    int WindowRows() const;
    // Rebuilds the cache around the data set's current row unless that row is cached below
    // the top, and selects it.
    void Refill();
    // The index of the first cached row with the bookmark; 0 when there is none.
    int FindRowByBookmark(const QString &bookmark) const;

    QString CellText(int col, int row) const override;

protected:
    void DrawCell(QPainter &painter, int col, int row, const QRect &rect, int state) override;
    void CellClick(int col, int row) override;
    void UpdateScrollBars() override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    TFDataSet *ActiveDataSet() const;
    void DataEvent(int event, qintptr info);
    void LinkFreed();
    void ResizeRows();
    void FollowCurrent();
    // Runs a move of the data set with Busy set, then follows its current row.
    template <class F> void Move(F move);
    TRowData CurrentRow(TFDataSet *dataSet) const;
    // The display texts of a cached row, made by fields of the data set's field classes.
    const QStringList &Texts(const TRowData &row) const;
    QString FieldName(int col) const;
    // Index of the cached row with the bookmark, -1 when none.
    int CachedIndex(const QString &bookmark) const;
    void ScrollAction(int action);
    void ThumbReleased();
    int ScrollPosition(TFDataSet *dataSet) const;

    QStringList FColumns;
    QStringList FFieldNames; // the field name of each line of FColumns
    TFDataSource *FDataSource = nullptr;
    std::unique_ptr<TFDataLink> FLink;
    std::vector<TRowData> FRows;
    QString FTopBookmark;
    bool FBusy = false;
    int FRefills = 0; // refills while the grid moves the data set
};

// The data grid as the palette publishes it.
class TDBGrid : public TCustomDBGrid
{
    Q_OBJECT
public:
    using TCustomDBGrid::TCustomDBGrid;
};
