// Reading and writing a large form text must cost little more than looking at its lines once:
// the same run reads and writes back a form text of about 5 MB (2,000 objects, 1 MB of hex
// data) and splits the same bytes into lines, and reports the ratio (goal: at most 8).

#include "platform/forms/formtext.h"

#include "support/ratioreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

TFormValue Text(const QByteArray &s) { return TFormValue::String(s); }

QByteArray MakeForm()
{
    TFormObject form;
    form.ClassName = "TForm1";
    form.Name = "Form1";
    form.SetProperty("Caption", Text("A form of many controls"));
    const QByteArray hex(5000, '\x5A');
    TFormObject *panel = nullptr;
    for (int i = 0; i < 2000; ++i) {
        TFormObject o;
        o.ClassName = i % 20 == 0 ? "CPanel" : "CEdit";
        o.Name = o.ClassName.mid(1) + QByteArray::number(i);
        for (const char *p : {"Left", "Top", "Width", "Height", "TabOrder", "MaxLength"})
            o.SetProperty(p, TFormValue::Integer(i % 500 + qstrlen(p)));
        for (const char *p : {"Color", "Align", "BorderStyle", "CharCase"})
            o.SetProperty(p, TFormValue::Ident(QByteArray("cl") + p + "Value"));
        TFormValue anchors;
        anchors.Type = TFormValueType::fvSet;
        anchors.Members = {"akLeft", "akTop", "akRight"};
        o.SetProperty("Anchors", anchors);
        o.SetProperty("Font.Name", Text("MS Sans Serif"));
        o.SetProperty("Font.Style", anchors);
        o.SetProperty("Hint", Text("Line one of the hint of control " + QByteArray::number(i) + "\r\nand its second line"));
        o.SetProperty("Text", Text(QByteArray(300, 't') + "'quoted'"));
        TFormValue items;
        items.Type = TFormValueType::fvList;
        for (int k = 0; k < 22; ++k)
            items.Items.append(Text("Item number " + QByteArray::number(k) + " of the list box"));
        o.SetProperty("Items.Strings", items);
        o.SetProperty("ControlClass", Text("Demo.Control" + QByteArray::number(i)));
        o.SetProperty("Static", TFormValue::Boolean(i % 3 == 0));
        if (i % 20 == 10)
            o.SetProperty("Glyph.Data", TFormValue::Binary(hex));
        if (o.ClassName == "CPanel") {
            form.Children.append(o);
            panel = &form.Children.last();
        } else if (panel) {
            panel->Children.append(o);
        }
    }
    return TFormText::Write(form);
}

const QByteArray &Form()
{
    static const QByteArray text = MakeForm();
    return text;
}

void BM_SplitLines(benchmark::State &state)
{
    const QByteArray &text = Form();
    for (auto _ : state) {
        const QList<QByteArray> lines = text.split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}

void BM_ReadWrite(benchmark::State &state)
{
    const QByteArray &text = Form();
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("form text: %.2f MB\n", double(Form().size()) / 1e6);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio("form text read and write / split into lines (goal: at most 8)", "BM_ReadWrite", "BM_SplitLines");
    return 0;
}
