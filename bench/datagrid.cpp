// Page Down through a client data set in the data grid against the data set's own MoveBy of the
// same rows: what the grid's window of cached rows costs per page.
//
// Both walks run in every round, one right after the other and in alternating order, each over
// its own data set of 100,000 rows, so that whatever else the machine is doing weighs on both
// alike; the ratio printed is the median of the rounds' ratios. Each walk also counts the rows
// its data set loads into its fields, the bulk of the cost of either: a Page Down moves nine rows
// like MoveBy and, every other page, caches the ten rows of a new window.

#include "customerrows.h"
#include "formdesign/components/view/dbgrid.h"
#include "interleaved.h"
#include "support/ratioreporter.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using benchrows::RowCount;
constexpr int WindowRows = 10;
constexpr int Page = WindowRows - 1;
constexpr int Rounds = 11;

// A client data set that counts the rows it loads into its fields.
class TCountingDataSet : public TClientDataSet
{
public:
    using TClientDataSet::TClientDataSet;
    void LoadRow() override
    {
        ++Loads;
        TClientDataSet::LoadRow();
    }
    qint64 Loads = 0;
};

// A client data set of 100,000 rows of four fields on a data source.
struct TRows
{
    TRows()
    {
        benchrows::DefineCustomerFields(DataSet);
        for (int i = 0; i < RowCount; ++i)
            DataSet.AddRow(benchrows::CustomerRow(i));
        Source.SetDataSet(&DataSet);
    }
    TCountingDataSet DataSet;
    TFDataSource Source;
};

// The CPU time of this thread in seconds: time spent waiting for a core does not count.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One walk from the first row to the end, a page at a time; answers the pages and the seconds.
template <class F>
std::pair<qint64, double> Walk(TCountingDataSet &dataSet, F page)
{
    qint64 pages = 0;
    const double start = ThreadSeconds();
    dataSet.First();
    while (!dataSet.Eof()) {
        page();
        ++pages;
    }
    return {pages, ThreadSeconds() - start};
}

void BM_PageDownAgainstMoveBy(benchmark::State &state)
{
    TRows plain;
    TRows shown;
    TDBGrid grid;
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.resize(400, WindowRows * grid.DefaultRowHeight() + 2 * grid.frameWidth());
    grid.SetColumns({"Name=Name", "Number=Number", "Amount=Amount", "Stamp=Stamp"});
    grid.show();
    grid.SetDataSource(&shown.Source);
    if (grid.WindowRows() != WindowRows) {
        state.SkipWithError("the grid does not show ten rows");
        return;
    }
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    const auto moveBy = [&] { return Walk(plain.DataSet, [&] { plain.DataSet.MoveBy(Page); }); };
    const auto gridPageDown = [&] { return Walk(shown.DataSet, [&] { QApplication::sendEvent(&grid, &pageDown); }); };
    // One walk of each first, untimed, so that every round finds the rows in memory.
    moveBy();
    gridPageDown();
    plain.DataSet.Loads = shown.DataSet.Loads = 0;

    std::vector<double> moveBySeconds, gridSeconds, ratios;
    qint64 plainPages = 0, gridPages = 0;
    for (auto _ : state) {
        const bool gridFirst = ratios.size() % 2 == 1;
        const auto first = gridFirst ? gridPageDown() : moveBy();
        const auto second = gridFirst ? moveBy() : gridPageDown();
        const auto &[pagesM, secondsM] = gridFirst ? second : first;
        const auto &[pagesG, secondsG] = gridFirst ? first : second;
        plainPages += pagesM;
        gridPages += pagesG;
        moveBySeconds.push_back(secondsM);
        gridSeconds.push_back(secondsG);
        ratios.push_back(secondsM > 0 ? secondsG / secondsM : 0);
    }
    state.counters["MoveBy ms"] = interleaved::Median(moveBySeconds) * 1e3;
    state.counters["grid ms"] = interleaved::Median(gridSeconds) * 1e3;
    state.counters["ratio"] = interleaved::Median(ratios);
    state.counters["lowest"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["highest"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    state.counters["MoveBy loads/page"] = double(plain.DataSet.Loads) / double(std::max<qint64>(1, plainPages));
    state.counters["grid loads/page"] = double(shown.DataSet.Loads) / double(std::max<qint64>(1, gridPages));
}

} // namespace

BENCHMARK(BM_PageDownAgainstMoveBy)->Unit(benchmark::kMillisecond)->Iterations(Rounds);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto counter = [&](const char *key) { return reporter.counter("BM_PageDownAgainstMoveBy", key); };
    std::printf("median of %d rounds, %.3f to %.3f; %.2f ms vs %.2f ms CPU per walk; rows loaded per page %.2f vs "
                "%.2f\n",
                Rounds, counter("lowest"), counter("highest"), counter("grid ms"), counter("MoveBy ms"),
                counter("grid loads/page"), counter("MoveBy loads/page"));
    testsupport::Verdicts verdicts;
    verdicts.judge("data grid Page Down / data set MoveBy of the same rows", counter("ratio"), 3);
    verdicts.printSummary();
    return 0;
}
