// Fuzz target of the cell texts a host puts into a button grid: the bytes are split into cells,
// every cell is formatted by every column type and the rows are sorted by every column, twice;
// nothing raises, and a sort keeps every row.

#include "formdesign/components/cells.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayList parts = bytes.split('\n');
    TGridColumns columns;
    for (TColumnType type : {ctString, ctInteger, ctDouble, ctDate, ctCurrency})
        columns.Add()->SetColumnType(type);
    TCells cells;
    for (const QByteArray &part : parts) {
        // Each row's list stays within what the codec builds.
        QList<TListValue> values;
        for (int c = 0; c < columns.Count(); ++c)
            values << TListValue(part.left(4000));
        cells.InsertRow(cells.Count(), TCacheList::Build(values));
        for (int c = 0; c < columns.Count(); ++c)
            (void)FormatCellText(columns.Items(c)->ColumnType(), part);
    }
    for (int round = 0; round < 2; ++round)
        for (int c = 0; c < columns.Count(); ++c)
            cells.Sort(c, columns);
    if (cells.Count() != parts.size())
        std::abort();
    return 0;
}
