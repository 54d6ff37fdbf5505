// Reading and writing a large form text must cost little more than looking at its lines once:
// the same run reads and writes back a form text of about 5 MB (2,000 objects, 1 MB of hex
// data) and splits the same bytes into lines, and reports the ratio (goal: at most 8).

#include "platform/forms/formtext.h"

#include "bigform.h"

#include <benchmark/benchmark.h>


namespace {

void BM_SplitLines(benchmark::State &state)
{
    const QByteArray &text = benchforms::Form();
    for (auto _ : state) {
        const QList<QByteArray> lines = text.split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}

void BM_ReadWrite(benchmark::State &state)
{
    const QByteArray &text = benchforms::Form();
    for (auto _ : state) {
        const QByteArray written = TFormText::Write(TFormText::Read(text));
        if (written.size() != text.size())
            state.SkipWithError("the form text did not come back unchanged");
        benchmark::DoNotOptimize(written.size());
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchforms::RunRatio(argc, argv, "form text read and write / split into lines (goal: at most 8)", "BM_ReadWrite", "BM_SplitLines");
}
