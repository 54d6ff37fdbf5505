// Pictures kept as hex text must not make a form class costly to generate, nor grow faster than
// the form: in one run, in turns, a form text holding 20 MB of hex data (twenty image lists of
// 500 KB bitmaps and a JPEG picture, 22.5 MB of text) and one holding ten times the image lists
// (225 MB) are read and a form class is generated from each; a turn of the small form does it ten
// times, so that both sizes' turns do the same work and last as long under the machine's changing
// load. Goals: generated / read at the small size at most 2.5; per MB, at the large size at most
// 1.2 times the figure at the small size, for reading and for generating.

#include "bigform.h"
#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "interleaved.h"
#include "platform/memorypolicy.h"
#include "verdicts.h"

#include <QBuffer>

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

constexpr int SmallLists = 20;
constexpr int LargeLists = 200;
constexpr int SmallPerTurn = LargeLists / SmallLists;

QByteArray MakePictureForm(int lists)
{
    TFormObject form;
    form.ClassName = "TForm1";
    form.Name = "Form1";
    QByteArray bitmap(500 * 1000, '\0');
    for (qsizetype i = 0; i < bitmap.size(); ++i)
        bitmap[i] = char(i * 31 % 253);
    for (int i = 0; i < lists; ++i) {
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
    static const QByteArray text = MakePictureForm(SmallLists);
    return text;
}

const QByteArray &LargePictureForm()
{
    static const QByteArray text = MakePictureForm(LargeLists);
    return text;
}

void Read(const QByteArray &text)
{
    const TFormObject form = TFormText::Read(text);
    benchmark::DoNotOptimize(form.Children.size());
}

// Whether every image list and the picture became a stream item.
bool Generate(const QByteArray &text, int lists)
{
    TCacheClass cls;
    cls.SetName("Bench.Pictures");
    cls.CacheVersion = 5;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    TDFMAnalyzer(text, true, true).Generate(cls);
    benchmark::DoNotOptimize(cls.Methods.Count());
    return cls.StreamItems.Count() == lists + 1;
}

void BM_ReadAndGeneratePictureForm(benchmark::State &state)
{
    const QByteArray &small = PictureForm(), &large = LargePictureForm();
    bool pictures = true;
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::Run({[&] {
                                       for (int i = 0; i < SmallPerTurn; ++i)
                                           Read(small);
                                   },
                                   [&] {
                                       for (int i = 0; i < SmallPerTurn; ++i)
                                           pictures = Generate(small, SmallLists) && pictures;
                                   },
                                   [&] { Read(large); }, [&] { pictures = Generate(large, LargeLists) && pictures; }});
    if (!pictures)
        state.SkipWithError("the pictures did not become stream items");
    state.counters["read"] = result.medians[0] / SmallPerTurn;
    state.counters["generate"] = result.medians[1] / SmallPerTurn;
    state.counters["read_large"] = result.medians[2];
    state.counters["generate_large"] = result.medians[3];
    state.counters["rounds"] = result.rounds;
    // Per round (see interleaved.h); both sizes' turns hold the same megabytes of text.
    state.counters["ratio"] = interleaved::MedianRatio(result, 1, 0);
    state.counters["read_scaling"] = interleaved::MedianRatio(result, 2, 0);
    state.counters["generate_scaling"] = interleaved::MedianRatio(result, 3, 1);
}

} // namespace

BENCHMARK(BM_ReadAndGeneratePictureForm)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The studio's: how freed memory is kept decides what a large form costs.
    ApplyMemoryPolicy();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("form texts: %.2f MB (%d image lists), %.2f MB (%d image lists)\n", double(PictureForm().size()) / 1e6,
                SmallLists, double(LargePictureForm().size()) / 1e6, LargeLists);
    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto median = [&](const char *key) { return reporter.counter("BM_ReadAndGeneratePictureForm", key); };
    testsupport::Verdicts verdicts;
    std::printf("medians of %.0f rounds in turns: read %.1f ms, generated %.1f ms (%d image lists); read %.1f ms, "
                "generated %.1f ms (%d image lists)\n",
                median("rounds"), median("read") * 1e3, median("generate") * 1e3, SmallLists,
                median("read_large") * 1e3, median("generate_large") * 1e3, LargeLists);
    verdicts.judge("form class generated / form text read, 20 MB of hex", median("ratio"), 2.5);
    verdicts.judge("form text read, per MB at 225 MB / per MB at 22.5 MB", median("read_scaling"), 1.2);
    verdicts.judge("form class generated, per MB at 225 MB / per MB at 22.5 MB", median("generate_scaling"), 1.2);
    verdicts.printSummary();
    return 0;
}
