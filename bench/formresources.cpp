// Pictures kept as hex text must not make a form class costly to generate: the same run reads a
// form text holding 20 MB of hex data (twenty image lists of 500 KB bitmaps and a JPEG picture)
// and generates a form class from it, and reports the ratio (goal: at most 3).

#include "bigform.h"
#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"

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

void BM_ReadPictureFormText(benchmark::State &state)
{
    for (auto _ : state) {
        const TFormObject form = TFormText::Read(PictureForm());
        benchmark::DoNotOptimize(form.Children.size());
    }
}

void BM_GeneratePictureForm(benchmark::State &state)
{
    for (auto _ : state) {
        TCacheClass cls;
        cls.SetName("Bench.Pictures");
        cls.CacheVersion = 5;
        cls.Loaded = true;
        cls.MethodLoader = nullptr;
        TDFMAnalyzer(PictureForm(), true, true).Generate(cls);
        if (cls.StreamItems.Count() != 21)
            state.SkipWithError("the pictures did not become stream items");
        benchmark::DoNotOptimize(cls.Methods.Count());
    }
}

} // namespace

BENCHMARK(BM_ReadPictureFormText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratePictureForm)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchforms::RunRatio(argc, argv, "form class generated / form text read, 20 MB of hex (goal: at most 3)",
                                "BM_GeneratePictureForm", "BM_ReadPictureFormText", PictureForm);
}
