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
#include "platform/memorypolicy.h"
#include "readgenerate.h"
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
    // Both sizes' turns hold the same megabytes of text.
    readgenerate::InTurns(
        state, SmallPerTurn, PictureForm(), LargePictureForm(), [] { return Generate(PictureForm(), SmallLists); },
        [] { return Generate(LargePictureForm(), LargeLists); }, "the pictures did not become stream items");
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
    readgenerate::PrintMedians(reporter, "BM_ReadAndGeneratePictureForm", std::to_string(SmallLists) + " image lists",
                               std::to_string(LargeLists) + " image lists");
    verdicts.judge("form class generated / form text read, 20 MB of hex", median("generated_per_read"), 2.5);
    verdicts.judge("form text read, per MB at 225 MB / per MB at 22.5 MB", median("read_scaling"), 1.2);
    verdicts.judge("form class generated, per MB at 225 MB / per MB at 22.5 MB", median("generate_scaling"), 1.2);
    verdicts.printSummary();
    return 0;
}
