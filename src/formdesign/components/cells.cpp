/*
 * Stores a grid's rows with their colours and sorts them by a remembered list of columns. Reads
 * outside the range answer null, empty or clNone, so callers need no bounds check of their own.
 * Deleting, inserting and sorting shift row indexes, but a TCellRow pointer stays valid until its
 * row is removed, because each row is allocated separately.
 */
#include "formdesign/components/cells.h"

#include <algorithm>

TColor TColorsArray::Item(int index) const
{
    return index >= 0 && index < Count() ? FItems[index] : clNone;
}

void TColorsArray::SetItem(int index, TColor color)
{
    if (index < 0)
        return;
    // Writing index 3 into a list of one colour first appends clNone at 1, 2 and 3.
    while (Count() <= index)
        FItems.append(clNone);
    FItems[index] = color;
}

void TIntegerStack::Push(int value)
{
    FItems.removeAll(value);
    FItems.prepend(value);
}

TCells::TCells(int rows)
{
    for (int i = 0; i < rows; ++i)
        FRows.push_back(std::make_unique<TCellRow>());
}

TCellRow *TCells::Row(int index) const
{
    return index >= 0 && index < Count() ? FRows[size_t(index)].get() : nullptr;
}

void TCells::Delete(int index)
{
    if (index >= 0 && index < Count())
        FRows.erase(FRows.begin() + index);
}

TCellRow *TCells::InsertRow(int index, const QByteArray &text)
{
    index = std::clamp(index, 0, Count());
    auto row = std::make_unique<TCellRow>(text);
    TCellRow *added = row.get();
    FRows.insert(FRows.begin() + index, std::move(row));
    return added;
}

QByteArray TCells::GetCell(int element, int index) const
{
    const TCellRow *row = Row(index);
    if (!row)
        return {};
    return element == 0 ? row->Key : row->Item(element);
}

TColor TCells::GetCellTextColor(int index, int column) const
{
    const TCellRow *row = Row(index);
    return row ? row->CellTextColors.Item(column) : clNone;
}

TColor TCells::GetCellBackColor(int index, int column) const
{
    const TCellRow *row = Row(index);
    return row ? row->CellBackColors.Item(column) : clNone;
}

TColor TCells::GetRowBackColor(int index) const
{
    const TCellRow *row = Row(index);
    return row ? row->RowBackColor : clNone;
}

TColor TCells::GetRowTextColor(int index) const
{
    const TCellRow *row = Row(index);
    return row ? row->RowTextColor : clNone;
}

void TCells::Sort(int column, const TGridColumns &columns)
{
    if (column < 0)
        return;
    // The offset of one lets column 0 carry a sign too. With keys 2, -1, sorting column 0 finds
    // -1, turns it into 1 and leaves 1, 2: column 0 ascending, ties broken by column 1.
    const int key = column + 1;
    int pushed = key;
    for (int i = 0; i < FSortKeys.Count(); ++i)
        if (std::abs(FSortKeys.Items(i)) == key) {
            pushed = -FSortKeys.Items(i);
            // Removes the old sign; Push takes out only the value it inserts, so both directions
            // would stay.
            FSortKeys.Remove(FSortKeys.Items(i));
            break;
        }
    FSortKeys.Push(pushed);

    struct TKey
    {
        int Element;
        TColumnType Type;
        bool Descending;
    };
    std::vector<TKey> keys;
    for (int i = 0; i < FSortKeys.Count(); ++i) {
        const int k = FSortKeys.Items(i);
        // A key whose column no longer exists compares as text.
        const TGridColumn *c = columns.Items(std::abs(k) - 1);
        keys.push_back({std::abs(k), c ? c->ColumnType() : ctString, k < 0});
    }
    std::stable_sort(FRows.begin(), FRows.end(), [&](const auto &a, const auto &b) {
        for (const TKey &k : keys) {
            const int r = CompareCellTexts(k.Type, a->Item(k.Element), b->Item(k.Element));
            if (r != 0)
                return k.Descending ? r > 0 : r < 0;
        }
        return false;
    });
}
