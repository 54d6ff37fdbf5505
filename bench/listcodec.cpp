// The list codec on typical lists: a 20-element row as the server sends for one dictionary
// entry, and a list near the 32 KB limit. Each decode is set against a plain copy and scan of
// the same bytes in the same run; the ratios are printed after the table.
#include "listcodec/cachelist.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

namespace {

QList<TListValue> rowValues()
{
    QList<TListValue> values;
    for (int i = 0; i < 4; ++i) {
        values.append("Sample.Person");
        values.append(QByteArray("Property") + QByteArray::number(i));
        values.append(i * 1000 + 7);
        values.append(-i - 2);
        values.append(1.25 * (i + 1));
    }
    return values;
}

QList<TListValue> bigValues()
{
    QList<TListValue> values;
    const QByteArray text(100, 'x');
    while (TCacheList::Build(values).size() + 102 <= TCacheList::MaxListLength)
        values.append(text);
    return values;
}

void buildList(benchmark::State &state, const QList<TListValue> &values)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray list = TCacheList::Build(values);
        benchmark::DoNotOptimize(list.constData());
        bytes += list.size();
    }
    state.SetBytesProcessed(bytes);
}

// Count and every element as text, as a caller reading a row does.
void decodeList(benchmark::State &state, const QByteArray &data)
{
    for (auto _ : state) {
        TCacheList list(data);
        const int n = list.Count();
        qsizetype total = 0;
        for (int i = 1; i <= n; ++i)
            total += list.Item(i).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// The floor for touching the same bytes: copy them and add them up.
void copyAndScan(benchmark::State &state, const QByteArray &data)
{
    QByteArray copy(data.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), data.constData(), size_t(data.size()));
        unsigned sum = 0;
        for (const char c : copy)
            sum += uchar(c);
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

const QList<TListValue> row = rowValues();
const QList<TListValue> big = bigValues();
const QByteArray rowData = TCacheList::Build(row);
const QByteArray bigData = TCacheList::Build(big);

void BM_BuildRow(benchmark::State &state) { buildList(state, row); }
void BM_DecodeRow(benchmark::State &state) { decodeList(state, rowData); }
void BM_ScanRow(benchmark::State &state) { copyAndScan(state, rowData); }
void BM_Build32K(benchmark::State &state) { buildList(state, big); }
void BM_Decode32K(benchmark::State &state) { decodeList(state, bigData); }
void BM_Scan32K(benchmark::State &state) { copyAndScan(state, bigData); }

BENCHMARK(BM_BuildRow);
BENCHMARK(BM_DecodeRow);
BENCHMARK(BM_ScanRow);
BENCHMARK(BM_Build32K);
BENCHMARK(BM_Decode32K);
BENCHMARK(BM_Scan32K);

// Keeps the time per iteration of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nList sizes: row %lld bytes (%lld elements), big list %lld bytes (%lld elements)\n",
                qlonglong(rowData.size()), qlonglong(row.size()), qlonglong(bigData.size()), qlonglong(big.size()));
    const std::pair<const char *, const char *> ratios[] = {
        {"BM_DecodeRow", "BM_ScanRow"},
        {"BM_BuildRow", "BM_ScanRow"},
        {"BM_Decode32K", "BM_Scan32K"},
        {"BM_Build32K", "BM_Scan32K"},
    };
    for (const auto &[codec, scan] : ratios) {
        const auto a = reporter.times.find(codec), b = reporter.times.find(scan);
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("%-13s / %-11s = %8.1f\n", codec, scan, a->second / b->second);
    }
    return 0;
}
