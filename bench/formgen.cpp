// The studio's conversion of a form text into a form class's members must cost little more than
// reading the form text, and both must grow linearly with the objects of the form: in one run,
// in turns, a form text of about 5 MB (2,000 objects) and one of ten times that are read and a
// form class is generated from each; a turn of the small form does it ten times, so that both
// sizes' turns do the same work and last as long under the machine's changing load. Goals: generated / read at 2,000 objects at most 4; per
// object, at 20,000 objects at most 1.2 times the figure at 2,000, for reading and generating.
// The server route of a form class of 2,000 lines of form text, against the development server
// directly and through the 5 ms delaying proxy, in turns with the bare round trip: at most 40
// requests, and within 1.5 times their round trips.

#include "bigform.h"
#include "roundtripbench.h"

#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"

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

// Both sizes read and generated in turns; the counters hold the medians in seconds, per form.
void BM_ReadAndGenerate(benchmark::State &state)
{
    const QByteArray &small = benchforms::Form(), &large = benchforms::LargeForm();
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
                                   [&] { Read(large); }, [&] { generated = Generate(large) && generated; }});
    if (!generated)
        state.SkipWithError("the form's controls were not generated");
    state.counters["read"] = result.medians[0] / SmallPerTurn;
    state.counters["generate"] = result.medians[1] / SmallPerTurn;
    state.counters["read_large"] = result.medians[2];
    state.counters["generate_large"] = result.medians[3];
    // The goals' ratios, per round (see interleaved.h); the small turns hold SmallPerTurn forms.
    state.counters["generated_per_read"] = interleaved::MedianRatio(result, 1, 0);
    state.counters["read_scaling"] = interleaved::MedianRatio(result, 2, 0);
    state.counters["generate_scaling"] = interleaved::MedianRatio(result, 3, 1);
    state.counters["rounds"] = result.rounds;
}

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
BENCHMARK(BM_ServerRoute)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    std::printf("form texts: %.2f MB (%d objects), %.2f MB (%d objects)\n", double(benchforms::Form().size()) / 1e6,
                benchforms::FormObjects, double(benchforms::LargeForm().size()) / 1e6, benchforms::LargeFormObjects);
    return roundtrip::Main(
        argc, argv, [](TMConnect &) {}, {}, [](const testsupport::RatioReporter &reporter) {
            const auto median = [&](const char *key) { return reporter.counter("BM_ReadAndGenerate", key); };
            const double read = median("read"), generate = median("generate");
            const double readLarge = median("read_large"), generateLarge = median("generate_large");
            if (read > 0 && generate > 0 && readLarge > 0 && generateLarge > 0) {
                std::printf("medians of %.0f rounds in turns: read %.1f ms, generated %.1f ms (2,000 objects); "
                            "read %.1f ms, generated %.1f ms (20,000 objects)\n",
                            median("rounds"), read * 1e3, generate * 1e3, readLarge * 1e3, generateLarge * 1e3);
                interleaved::PrintGoal("form class generated / form text read", median("generated_per_read"), 4);
                interleaved::PrintGoal("form text read, per object at 20,000 / per object at 2,000",
                                       median("read_scaling"), 1.2);
                interleaved::PrintGoal("form class generated, per object at 20,000 / per object at 2,000",
                                       median("generate_scaling"), 1.2);
            }
            roundtrip::PrintGoals(reporter, {{"BM_ServerRoute", ServerRouteBudget, 1.5}});
        });
}
