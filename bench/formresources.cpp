// Pictures kept as hex text must not make a form class costly to generate: the same run reads a
// form text holding 20 MB of hex data (twenty image lists of 500 KB bitmaps and a JPEG picture)
// and generates a form class from it, in turns, and reports the ratio of their medians (goal: at
// most 3).

#include "bigform.h"
#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "interleaved.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>


namespace {

QByteArray MakePictureForm()
{
    TFormObject form;
    form.ClassName = "TForm1";
    form.Name = "Form1";
    QByteArray bitmap(500 * 1000, '\0');
    for (qsizetype i = 0; i < bitmap.size(); ++i)
        bitmap[i] = char(i * 31 % 253);
    for (int i = 0; i < 20; ++i) {
        TFormObject list;
        list.ClassName = "CImageList";
        list.Name = "ImageList" + QByteArray::number(i + 1);
        list.SetProperty("Bitmap", TFormValue::Binary(bitmap));
        form.Children.append(list);
    }
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    QByteArray picture = QByteArray(1, char(10)) + "TJPEGImage" + QByteArray(4, '\0');
    qToLittleEndian<quint32>(quint32(jpeg.size()), picture.data() + 11);
    TFormObject image1;
    image1.ClassName = "CImage";
    image1.Name = "Image1";
    image1.SetProperty("Picture.Data", TFormValue::Binary(picture + jpeg));
    form.Children.append(image1);
    return TFormText::Write(form);
}

const QByteArray &PictureForm()
{
    static const QByteArray text = MakePictureForm();
    return text;
}

void Read()
{
    const TFormObject form = TFormText::Read(PictureForm());
    benchmark::DoNotOptimize(form.Children.size());
}

bool Generate()
{
    TCacheClass cls;
    cls.SetName("Bench.Pictures");
    cls.CacheVersion = 5;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    TDFMAnalyzer(PictureForm(), true, true).Generate(cls);
    benchmark::DoNotOptimize(cls.Methods.Count());
    return cls.StreamItems.Count() == 21;
}

void BM_ReadAndGeneratePictureForm(benchmark::State &state)
{
    bool pictures = true;
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::Run({Read, [&] { pictures = Generate() && pictures; }});
    if (!pictures)
        state.SkipWithError("the pictures did not become stream items");
    state.counters["read"] = result.medians[0];
    state.counters["generate"] = result.medians[1];
    state.counters["rounds"] = result.rounds;
    state.counters["ratio"] = interleaved::MedianRatio(result, 1, 0);
}

} // namespace

BENCHMARK(BM_ReadAndGeneratePictureForm)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("form text: %.2f MB\n", double(PictureForm().size()) / 1e6);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto median = [&](const char *key) { return reporter.counter("BM_ReadAndGeneratePictureForm", key); };
    if (median("read") <= 0 || median("generate") <= 0)
        return 1;
    std::printf("medians of %.0f rounds in turns: read %.1f ms, generated %.1f ms\n", median("rounds"),
                median("read") * 1e3, median("generate") * 1e3);
    interleaved::PrintGoal("form class generated / form text read, 20 MB of hex", median("ratio"), 3);
    return 0;
}
