// Walking a client data set row by row against decoding the same rows with the list codec, in
// turns in one run (goal: at most 3 times).

#include "customerrows.h"
#include "interleaved.h"

#include <benchmark/benchmark.h>

namespace {

using benchrows::RowCount;

// Built on the first call and then kept. FillDataSet makes that call in main before the timed
// turns, so building the 100,000 rows counts in neither time.
const QByteArrayList &Rows()
{
    static const QByteArrayList rows = [] {
        QByteArrayList list;
        list.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i)
            list << benchrows::CustomerRow(i);
        return list;
    }();
    return rows;
}

void DecodeRows()
{
    qsizetype bytes = 0;
    for (const QByteArray &row : Rows()) {
        // Items count from 1, so a customer row of four fields is read as items 1 to 4.
        const TCacheList list(row);
        const int count = list.Count();
        for (int i = 1; i <= count; ++i)
            bytes += list.Item(i).size();
    }
    // Gives the sum a use, so the compiler cannot drop the decoding as dead work.
    benchmark::DoNotOptimize(bytes);
}

void FillDataSet(TClientDataSet &dataSet)
{
    benchrows::DefineCustomerFields(dataSet);
    for (const QByteArray &row : Rows())
        dataSet.AddRow(row);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    TClientDataSet dataSet;
    FillDataSet(dataSet);
    bool whole = true;
    const auto walk = [&] {
        int walked = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            ++walked;
        // One walk of 99,999 rows leaves this false for good; a full walk after it cannot set it
        // back to true.
        whole = whole && walked == RowCount;
        benchmark::DoNotOptimize(dataSet.Field(0)->Value.size());
    };
    return interleaved::JudgeOneRatio("client data set walk / list decoding alone", walk, DecodeRows, 3,
                                      "every walk visited every row", whole);
}
