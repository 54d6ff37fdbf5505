// Walking a client data set row by row against decoding the same rows with the list codec.

#include "formdesign/components/clientdataset.h"
#include "listcodec/cachelist.h"
#include "support/ratioreporter.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int RowCount = 100000;

const QByteArrayList &Rows()
{
    static const QByteArrayList rows = [] {
        QByteArrayList list;
        list.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i)
            list << TCacheList::Build({QByteArray("Customer ") + QByteArray::number(i), i, double(i) + 0.25,
                                       QByteArray::number(60000 + i % 3000) + ",3600"});
        return list;
    }();
    return rows;
}

void BM_DecodeRows(benchmark::State &state)
{
    const QByteArrayList &rows = Rows();
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (const QByteArray &row : rows) {
            const TCacheList list(row);
            const int count = list.Count();
            for (int i = 1; i <= count; ++i)
                bytes += list.Item(i).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = RowCount;
}

void BM_WalkClientRows(benchmark::State &state)
{
    TClientDataSet dataSet;
    const struct { const char *Name; TFieldType Type; } defs[] = {
        {"Name", ftString}, {"Number", ftInteger}, {"Amount", ftFloat}, {"Stamp", ftDateTime}};
    for (const auto &d : defs) {
        TFFieldDef *def = dataSet.FieldDefs().Add();
        def->FieldName = d.Name;
        def->FieldType = d.Type;
    }
    for (const QByteArray &row : Rows())
        dataSet.AddRow(row);
    for (auto _ : state) {
        int walked = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            ++walked;
        if (walked != RowCount)
            state.SkipWithError("the walk did not visit every row");
        benchmark::DoNotOptimize(dataSet.Field(0)->Value.size());
    }
    state.counters["rows"] = RowCount;
}

} // namespace

BENCHMARK(BM_DecodeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkClientRows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return testsupport::RunRatioBenchmarks(
        argc, argv,
        {{"client data set walk / list decoding alone (goal: at most 3)", "BM_WalkClientRows", "BM_DecodeRows"}});
}
