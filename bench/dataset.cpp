// Walking a client data set row by row against decoding the same rows with the list codec, in
// turns in one run (goal: at most 3 times).

#include "formdesign/components/clientdataset.h"
#include "interleaved.h"
#include "listcodec/cachelist.h"
#include "verdicts.h"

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

void DecodeRows()
{
    qsizetype bytes = 0;
    for (const QByteArray &row : Rows()) {
        const TCacheList list(row);
        const int count = list.Count();
        for (int i = 1; i <= count; ++i)
            bytes += list.Item(i).size();
    }
    benchmark::DoNotOptimize(bytes);
}

void FillDataSet(TClientDataSet &dataSet)
{
    const struct { const char *Name; TFieldType Type; } defs[] = {
        {"Name", ftString}, {"Number", ftInteger}, {"Amount", ftFloat}, {"Stamp", ftDateTime}};
    for (const auto &d : defs) {
        TFFieldDef *def = dataSet.FieldDefs().Add();
        def->FieldName = d.Name;
        def->FieldType = d.Type;
    }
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
        whole = whole && walked == RowCount;
        benchmark::DoNotOptimize(dataSet.Field(0)->Value.size());
    };
    testsupport::Verdicts verdicts;
    interleaved::JudgeRatio(verdicts, "client data set walk / list decoding alone", interleaved::Timed(walk),
                            interleaved::Timed(DecodeRows), 3);
    verdicts.require("every walk visited every row", whole);
    verdicts.printSummary();
    return 0;
}
