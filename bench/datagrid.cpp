// Page Down through a client data set in the data grid against the data set's own MoveBy of the
// same rows: what the grid's window of cached rows costs per page.

#include "connection/cachelist.h"
#include "formdesign/components/clientdataset.h"
#include "formdesign/components/view/dbgrid.h"
#include "support/ratioreporter.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

constexpr int RowCount = 100000;
constexpr int WindowRows = 10;
constexpr int Page = WindowRows - 1;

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
        const struct { const char *Name; TFieldType Type; } defs[] = {
            {"Name", ftString}, {"Number", ftInteger}, {"Amount", ftFloat}, {"Stamp", ftDateTime}};
        for (const auto &d : defs) {
            TFFieldDef *def = DataSet.FieldDefs().Add();
            def->FieldName = d.Name;
            def->FieldType = d.Type;
        }
        for (int i = 0; i < RowCount; ++i)
            DataSet.AddRow(TCacheList::Build({QByteArray("Customer ") + QByteArray::number(i), i, double(i) + 0.25,
                                              QByteArray::number(60000 + i % 3000) + ",3600"}));
        Source.SetDataSet(&DataSet);
    }
    TCountingDataSet DataSet;
    TFDataSource Source;
};

void BM_DataSetMoveBy(benchmark::State &state)
{
    TRows rows;
    qint64 pages = 0;
    for (auto _ : state) {
        rows.DataSet.First();
        while (!rows.DataSet.Eof()) {
            rows.DataSet.MoveBy(Page);
            ++pages;
        }
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["loads/page"] = double(rows.DataSet.Loads) / double(std::max<qint64>(1, pages));
}

void BM_GridPageDown(benchmark::State &state)
{
    TRows rows;
    TDBGrid grid;
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.resize(400, WindowRows * grid.DefaultRowHeight() + 2 * grid.frameWidth());
    grid.SetColumns({"Name=Name", "Number=Number", "Amount=Amount", "Stamp=Stamp"});
    grid.show();
    grid.SetDataSource(&rows.Source);
    if (grid.WindowRows() != WindowRows)
        state.SkipWithError("the grid does not show ten rows");
    qint64 pages = 0;
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    for (auto _ : state) {
        rows.DataSet.First();
        while (!rows.DataSet.Eof()) {
            QApplication::sendEvent(&grid, &pageDown);
            ++pages;
        }
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["loads/page"] = double(rows.DataSet.Loads) / double(std::max<qint64>(1, pages));
}

} // namespace

BENCHMARK(BM_DataSetMoveBy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageDown)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return testsupport::RunRatioBenchmarks(
        argc, argv,
        {{"data grid Page Down / data set MoveBy of the same rows (goal: at most 3)", "BM_GridPageDown",
          "BM_DataSetMoveBy"}});
}
