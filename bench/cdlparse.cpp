// Parsing CDL text must grow linearly with the text: in one run, in turns, a text of 1,000
// classes is parsed ten times and one of 10,000 classes once (both turns the same work, lasting
// as long under the machine's changing load), and the time per class of the large one is set
// against that of the small one (goal: at most 1.2).

#include "classmodel/cacheclass.h"
#include "classmodel/cdl_fixture.h"
#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"
#include "interleaved.h"
#include "support/ratioreporter.h"
#include "verdicts.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int SmallClasses = 1000;
constexpr int LargeClasses = 10000;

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

bool Parse(const QByteArray &text, int expected)
{
    TCDLParser parser(text, 5);
    parser.Parse();
    return int(parser.Classes().size()) == expected;
}

void BM_ParseScaling(benchmark::State &state)
{
    const QByteArray small = MakeText(SmallClasses);
    const QByteArray large = MakeText(LargeClasses);
    bool whole = true;
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::Run({[&] {
                                       for (int i = 0; i < LargeClasses / SmallClasses; ++i)
                                           whole = Parse(small, SmallClasses) && whole;
                                   },
                                   [&] { whole = Parse(large, LargeClasses) && whole; }});
    if (!whole)
        state.SkipWithError("a text did not give all its classes");
    state.counters["small"] = result.medians[0] / (LargeClasses / SmallClasses);
    state.counters["large"] = result.medians[1];
    state.counters["MB_large"] = double(large.size()) / 1e6;
    state.counters["rounds"] = result.rounds;
    // Per round (see interleaved.h): both turns parse 10,000 classes.
    state.counters["scaling"] = interleaved::MedianRatio(result, 1, 0);
}

} // namespace

BENCHMARK(BM_ParseScaling)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double small = reporter.counter("BM_ParseScaling", "small");
    const double large = reporter.counter("BM_ParseScaling", "large");
    if (small <= 0 || large <= 0)
        return 1;
    std::printf("medians of %.0f rounds in turns: %.1f ms for %d classes, %.1f ms for %d classes (%.1f MB)\n",
                reporter.counter("BM_ParseScaling", "rounds"), small * 1e3, SmallClasses, large * 1e3, LargeClasses,
                reporter.counter("BM_ParseScaling", "MB_large"));
    testsupport::Verdicts verdicts;
    verdicts.judge("CDL parse time per class, 10,000 classes / 1,000 classes",
                   reporter.counter("BM_ParseScaling", "scaling"), 1.2);
    verdicts.printSummary();
    return 0;
}
