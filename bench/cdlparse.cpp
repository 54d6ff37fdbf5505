// Parsing CDL text must grow linearly with the text: the same run parses a text of 1,000 classes
// and one of 2,000 classes and reports the ratio of their times (goal: at most 2.2).

#include "classmodel/cacheclass.h"
#include "classmodel/cdl_fixture.h"
#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// Copies of a class with every member kind and both storage forms, each under its own name.
QByteArray MakeText(int classes)
{
    TFixedCDLVersions versions({5, 0}, 5);
    TCDLWriter writer(versions);
    TCDLLines lines;
    auto cls = MakeCDLFixtureClass();
    for (int i = 0; i < classes; ++i) {
        cls->SetName("Bench.Class" + QByteArray::number(i));
        writer.SaveToCDL(*cls, lines);
    }
    return TCDLWriter::LinesToText(lines);
}

double ParseSeconds(const QByteArray &text, int expected)
{
    const auto start = std::chrono::steady_clock::now();
    TCDLParser parser(text, 5);
    parser.Parse();
    const auto stop = std::chrono::steady_clock::now();
    if (int(parser.Classes().size()) != expected)
        std::fprintf(stderr, "parsed %d classes, expected %d\n", int(parser.Classes().size()), expected);
    return std::chrono::duration<double>(stop - start).count();
}

double LastRatio = 0;

void BM_ParseScaling(benchmark::State &state)
{
    const QByteArray small = MakeText(1000);
    const QByteArray large = MakeText(2000);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += ParseSeconds(small, 1000);
        largeSeconds += ParseSeconds(large, 2000);
    }
    const double n = double(state.iterations());
    state.counters["ms_1000_classes"] = smallSeconds / n * 1000.0;
    state.counters["ms_2000_classes"] = largeSeconds / n * 1000.0;
    state.counters["MB_2000_classes"] = double(large.size()) / 1e6;
    LastRatio = smallSeconds > 0 ? largeSeconds / smallSeconds : 0;
    state.counters["ratio_2000_to_1000"] = LastRatio;
}

} // namespace

BENCHMARK(BM_ParseScaling)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("CDL parse time ratio, 2000 to 1000 classes: %.3f (goal: at most 2.2)\n", LastRatio);
    return 0;
}
