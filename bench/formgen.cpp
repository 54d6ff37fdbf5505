// The studio's conversion of a form text into a form class's members must cost little more than
// reading the form text, and both must grow linearly with the objects of the form: in one run,
// in turns, a form text of about 5 MB (2,000 objects) and one of ten times that are read and a
// form class is generated from each; a turn of the small form does it ten times, so that both
// sizes' turns do the same work and last as long under the machine's changing load. Then the same
// again with 20,000 objects against 200,000 (about 500 MB). Goals: generated / read at 2,000
// objects at most 3.5; per object, at ten times the objects at most 1.2 times the figure at the
// smaller size, for reading and generating, at both steps.
// The server route of a form class of 2,000 lines of form text, against the development server
// directly and through the 5 ms delaying proxy, in turns with the bare round trip: at most 40
// requests, and within 1.5 times their round trips.

#include "bigform.h"
#include "roundtripbench.h"
#include "verdicts.h"

#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "platform/memorypolicy.h"

#include <benchmark/benchmark.h>

namespace {

// A loaded version-5 class of that name, flagged by the server as a form when it is generated
// with a connection.
void PrepareClass(TCacheClass &cls, const QByteArray &name, bool routed = false)
{
    cls.SetName(name);
    cls.CacheVersion = 5;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    cls.HoldsForm = routed;
}

void Read(const QByteArray &text)
{
    const TFormObject form = TFormText::Read(text);
    benchmark::DoNotOptimize(form.Children.size());
}

bool Generate(const QByteArray &text)
{
    TCacheClass cls;
    PrepareClass(cls, "Bench.Form");
    TDFMAnalyzer(text, true, true).Generate(cls);
    benchmark::DoNotOptimize(cls.Methods.Count());
    return cls.GetProperty("Edit1") != nullptr;
}

constexpr int SmallPerTurn = benchforms::LargeFormObjects / benchforms::FormObjects;
constexpr int HugeFormObjects = 10 * benchforms::LargeFormObjects;

const QByteArray &HugeForm()
{
    static const QByteArray text = benchforms::MakeForm(HugeFormObjects);
    return text;
}

// A form text and ten times it read and generated in turns; the counters hold the medians in
// seconds, per form, and the ratios per round (see interleaved.h).
void ReadAndGenerate(benchmark::State &state, const QByteArray &small, const QByteArray &large,
                     int minRounds = interleaved::MinRounds)
{
    bool generated = true;
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::Run({[&] {
                                       for (int i = 0; i < SmallPerTurn; ++i)
                                           Read(small);
                                   },
                                   [&] {
                                       for (int i = 0; i < SmallPerTurn; ++i)
                                           generated = Generate(small) && generated;
                                   },
                                   [&] { Read(large); }, [&] { generated = Generate(large) && generated; }},
                                  interleaved::MinSeconds, minRounds);
    if (!generated)
        state.SkipWithError("the form's controls were not generated");
    state.counters["read"] = result.medians[0] / SmallPerTurn;
    state.counters["generate"] = result.medians[1] / SmallPerTurn;
    state.counters["read_large"] = result.medians[2];
    state.counters["generate_large"] = result.medians[3];
    // The small turns hold SmallPerTurn forms: both sides of a ratio did the same objects.
    state.counters["generated_per_read"] = interleaved::MedianRatio(result, 1, 0);
    state.counters["read_scaling"] = interleaved::MedianRatio(result, 2, 0);
    state.counters["generate_scaling"] = interleaved::MedianRatio(result, 3, 1);
    state.counters["rounds"] = result.rounds;
}

void BM_ReadAndGenerate(benchmark::State &state)
{
    ReadAndGenerate(state, benchforms::Form(), benchforms::LargeForm());
}

// A round of the 200,000 objects' step lasts minutes: three rounds.
void BM_ReadAndGenerateHuge(benchmark::State &state) { ReadAndGenerate(state, benchforms::LargeForm(), HugeForm(), 3); }

// A form text of 2,000 lines: 666 edits with a position each.
const QByteArray &RoutedForm()
{
    static const QByteArray text = [] {
        QByteArray t = "object DesignForm: TDesignForm\r\n";
        for (int i = 1; i <= 666; ++i)
            t += "  object Edit" + QByteArray::number(i) + ": CEdit\r\n    Left = " + QByteArray::number(i)
                + "\r\n  end\r\n";
        return t + "end\r\n";
    }();
    return text;
}

constexpr double ServerRouteBudget = 40;

void BM_ServerRoute(benchmark::State &state)
{
    bool whole = true;
    roundtrip::MeasureInTurns(state, [&](TMConnect &connection) {
        TCacheClass cls;
        PrepareClass(cls, "Bench.RoutedForm", true);
        TDFMAnalyzer(RoutedForm(), true, true).Generate(cls, &connection);
        const TCacheMethod *init = cls.GetMethod("Initialization");
        whole = whole && init && init->Code.contains(" s ..Edit666=##class(%TMEdit).%New($lb(..Form.Address,0))");
    });
    if (!whole)
        state.SkipWithError("the server's conversion did not come back whole");
}

} // namespace

BENCHMARK(BM_ReadAndGenerate)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndGenerateHuge)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerRoute)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The studio's: how freed memory is kept decides what a large form costs.
    ApplyMemoryPolicy();
    // The form of 200,000 objects is made when its step runs, after the smaller forms' step.
    std::printf("form texts: %.2f MB (%d objects), %.2f MB (%d objects)\n", double(benchforms::Form().size()) / 1e6,
                benchforms::FormObjects, double(benchforms::LargeForm().size()) / 1e6, benchforms::LargeFormObjects);
    testsupport::Verdicts verdicts;
    const int exit = roundtrip::Main(
        argc, argv, [](TMConnect &) {}, {},
        [&](const testsupport::RatioReporter &reporter) {
            const auto scaling = [&](const char *name, int small, int large, bool withRatio) {
                const auto median = [&](const char *key) { return reporter.counter(name, key); };
                std::printf("%s, medians of %.0f rounds in turns: read %.1f ms, generated %.1f ms (%d objects); "
                            "read %.1f ms, generated %.1f ms (%d objects)\n",
                            name, median("rounds"), median("read") * 1e3, median("generate") * 1e3, small,
                            median("read_large") * 1e3, median("generate_large") * 1e3, large);
                if (large == HugeFormObjects)
                    std::printf("form text of %d objects: %.2f MB\n", large, double(HugeForm().size()) / 1e6);
                if (withRatio)
                    verdicts.judge("form class generated / form text read", median("generated_per_read"), 3.5);
                const std::string step = " per object at " + std::to_string(large) + " / at " + std::to_string(small);
                verdicts.judge("form text read," + step, median("read_scaling"), 1.2);
                verdicts.judge("form class generated," + step, median("generate_scaling"), 1.2);
            };
            scaling("BM_ReadAndGenerate", benchforms::FormObjects, benchforms::LargeFormObjects, true);
            scaling("BM_ReadAndGenerateHuge", benchforms::LargeFormObjects, HugeFormObjects, false);
            roundtrip::JudgeGoals(reporter, verdicts, {{"BM_ServerRoute", ServerRouteBudget, 1.5}});
        });
    verdicts.printSummary();
    return exit;
}
