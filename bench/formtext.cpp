// Reading and writing a large form text must cost little more than looking at its lines once:
// in one run, in turns, a form text of about 5 MB (2,000 objects, 1 MB of hex data) is read and
// written back, and the same bytes are split into lines; the median of the rounds' ratios (goal:
// at most 8).

#include "platform/forms/formtext.h"

#include "bigform.h"
#include "interleaved.h"

#include <benchmark/benchmark.h>

namespace {

void SplitLines()
{
    const QList<QByteArray> lines = benchforms::Form().split('\n');
    benchmark::DoNotOptimize(lines.size());
}

bool whole = true;

void ReadWrite()
{
    const QByteArray &text = benchforms::Form();
    const QByteArray written = TFormText::Write(TFormText::Read(text));
    whole = whole && written == text;
    benchmark::DoNotOptimize(written.size());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("form text: %.2f MB\n", double(benchforms::Form().size()) / 1e6);
    return interleaved::JudgeOneRatio("form text read and write / split into lines", ReadWrite, SplitLines, 8,
                                      "the form text came back unchanged", whole);
}
