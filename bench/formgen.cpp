// The studio's conversion of a form text into a form class's members must cost little more than
// reading the form text: the same run reads a form text of about 5 MB (2,000 objects) and
// generates a form class from it, and reports the ratio (goal: at most 5).

#include "bigform.h"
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

void BM_Generate(benchmark::State &state)
{
    const QByteArray &text = benchforms::Form();
    for (auto _ : state) {
        TCacheClass cls;
        cls.SetName("Bench.Form");
        cls.CacheVersion = 5;
        cls.Loaded = true;
        cls.MethodLoader = nullptr;
        TDFMAnalyzer(text, true, true).Generate(cls);
        if (!cls.GetProperty("Edit1"))
            state.SkipWithError("the form's controls were not generated");
        benchmark::DoNotOptimize(cls.Methods.Count());
    }
}

} // namespace

BENCHMARK(BM_ReadFormText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchforms::RunRatio(argc, argv, "form class generated / form text read (goal: at most 5)", "BM_Generate", "BM_ReadFormText");
}
