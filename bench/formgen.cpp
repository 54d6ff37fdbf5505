// The studio's conversion of a form text into a form class's members must cost little more than
// reading the form text: the same run reads a form text of about 5 MB (2,000 objects) and
// generates a form class from it, and reports the ratio (goal: at most 5).
// The server route of a form class of 2,000 lines of form text, against the development server
// directly and through the 5 ms delaying proxy: at most 40 requests, and within 1.5 times their
// round trips.

#include "bigform.h"
#include "roundtripbench.h"

#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"

#include <benchmark/benchmark.h>


namespace {

void BM_ReadFormText(benchmark::State &state)
{
    const QByteArray &text = benchforms::Form();
    for (auto _ : state) {
        const TFormObject form = TFormText::Read(text);
        benchmark::DoNotOptimize(form.Children.size());
    }
}

// A loaded version-5 class of that name, with no server behind it unless connection is given
// (then the server flags it as a form).
void PrepareClass(TCacheClass &cls, const QByteArray &name, TMConnect *connection = nullptr)
{
    cls.SetName(name);
    cls.CacheVersion = 5;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    cls.HoldsForm = connection != nullptr;
    cls.Connection = connection;
}

void BM_Generate(benchmark::State &state)
{
    const QByteArray &text = benchforms::Form();
    for (auto _ : state) {
        TCacheClass cls;
        PrepareClass(cls, "Bench.Form");
        TDFMAnalyzer(text, true, true).Generate(cls);
        if (!cls.GetProperty("Edit1"))
            state.SkipWithError("the form's controls were not generated");
        benchmark::DoNotOptimize(cls.Methods.Count());
    }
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
    TMConnect *connection = roundtrip::ConnectionFor(state);
    qint64 requests = 0;
    for (auto _ : state) {
        TCacheClass cls;
        PrepareClass(cls, "Bench.RoutedForm", connection);
        roundtrip::RequestCounter counter(*connection);
        TDFMAnalyzer(RoutedForm(), true, true).Generate(cls);
        requests += counter.count;
        const TCacheMethod *init = cls.GetMethod("Initialization");
        if (!init || !init->Code.contains(" s ..Edit666=##class(%TMEdit).%New($lb(..Form.Address,0))")) {
            state.SkipWithError("the server's conversion did not come back whole");
            break;
        }
    }
    roundtrip::CountRequests(state, requests);
}

} // namespace

BENCHMARK(BM_ReadFormText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerRoute)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    std::printf("form text: %.2f MB\n", double(benchforms::Form().size()) / 1e6);
    return roundtrip::Main(
        argc, argv, [](TMConnect &) {}, {{"BM_ServerRoute", ServerRouteBudget}},
        [](const testsupport::RatioReporter &reporter) {
            reporter.printRatio("form class generated / form text read (goal: at most 5)", "BM_Generate",
                                "BM_ReadFormText");
        });
}
