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
#include "readgenerate.h"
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

// A form text and ten times it read and generated in turns (see readgenerate.h).
void ReadAndGenerate(benchmark::State &state, const QByteArray &small, const QByteArray &large,
                     int minRounds = interleaved::MinRounds)
{
    readgenerate::InTurns(
        state, SmallPerTurn, small, large, [&] { return Generate(small); }, [&] { return Generate(large); },
        "the form's controls were not generated", minRounds);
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
                readgenerate::PrintMedians(reporter, name, std::to_string(small) + " objects",
                                           std::to_string(large) + " objects");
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
