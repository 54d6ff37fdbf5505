#pragma once

#include "formdesign/components/gridcolumns.h"
#include "listcodec/cachelist.h"

#include <QList>

#include <memory>
#include <vector>

// A list of colours; an index at or past the end reads clNone, writing past the end grows the
// list with clNone.
class TColorsArray
{
public:
    int Count() const { return int(FItems.size()); }
    TColor Item(int index) const;
    void SetItem(int index, TColor color);

private:
    QList<TColor> FItems;
};

// A list of integers where Push moves a value to the front.
class TIntegerStack
{
public:
    int Count() const { return int(FItems.size()); }
    int Items(int index) const { return FItems.value(index); }
    // Removes value when present and inserts it at the front.
    void Push(int value);
    void Remove(int value) { FItems.removeAll(value); }
    void Clear() { FItems.clear(); }

private:
    QList<int> FItems;
};

// One row of the cell store: its $LISTBUILD bytes (element C+1 is column C's text), the host's
// key of the row and its colours.
class TCellRow : public TCacheList
{
public:
    using TCacheList::TCacheList;

    QByteArray Key;
    TColor RowBackColor = clNone;
    TColor RowTextColor = clNone;
    TColorsArray CellTextColors;
    TColorsArray CellBackColors;
};

// The rows of a button grid with their colours, and the columns it was sorted by (each key is
// the column number plus one, negative when descending).
class TCells
{
public:
    explicit TCells(int rows = 0);
    TCells(const TCells &) = delete;
    TCells &operator=(const TCells &) = delete;

    int Count() const { return int(FRows.size()); }
    // Null past the end.
    TCellRow *Row(int index) const;
    void Delete(int index);
    void Clear() { FRows.clear(); }
    // A new row whose bytes are text, inserted at index (clamped to the rows there are).
    TCellRow *InsertRow(int index, const QByteArray &text);
    // Element (1-based; 0 the row's key) of row index; empty past the end.
    QByteArray GetCell(int element, int index) const;

    TColor GetCellTextColor(int index, int column) const;
    TColor GetCellBackColor(int index, int column) const;
    TColor GetRowBackColor(int index) const;
    TColor GetRowTextColor(int index) const;

    const TIntegerStack &SortKeys() const { return FSortKeys; }
    // Makes column the first sort key (ascending when new, the opposite direction when it was a
    // key already; the other keys follow in their order) and sorts the rows by the keys. Rows
    // that no key tells apart keep their order.
    void Sort(int column, const TGridColumns &columns);

private:
    std::vector<std::unique_ptr<TCellRow>> FRows;
    TIntegerStack FSortKeys;
};
