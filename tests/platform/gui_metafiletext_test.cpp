// Metafile text needs the application's fonts: with a GUI application the player draws it where
// the record places it, in the text colour, over an opaque background when the mode says so.
#include "platform/graphics/metafileplayer.h"
#include "support/picturebuilder.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace testpictures;

namespace {

// The bounding box of the pixels of one colour; empty when there are none.
QRect PixelsOf(const QImage &image, QColor color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(MetafileText, TextLandsWhereItsRecordPlacesIt)
{
    const QByteArray text = QByteArray("H\0i\0", 4);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "enhanced" : "windows");
        QByteArray data;
        if (wide) {
            TEmfBuilder emf;
            emf.Record(82, {1, -20, 0, 0, 0, 700, 0, 0, 0, 0}) // a 20-pixel bold font
                .Select(1)
                .Record(24, {qint32(ColorRef(Qt::red))})
                .Record(18, {1}) // transparent background
                .Record(84, {0, 0, 0, 0, 1, 0, 0, 40, 10, 2, 76, 0, 0, 0, 0, 0, 0}, text);
            data = emf.Build(0, 0, 119, 59);
        } else {
            TWmfBuilder wmf(1);
            wmf.Record(0x02FB, {-20, 0, 0, 0, 700, 0, 0, 0, 0}).Select(0);
            const auto [lo, hi] = TWmfBuilder::Color(Qt::red);
            wmf.Record(0x0209, {lo, hi}).Record(0x0102, {1});
            wmf.Record(0x0521, {2, 'H' | 'i' << 8, 10, 40});
            data = wmf.Placeable(0, 0, 120, 60);
        }
        const QImage image = TMetafilePlayer::Play(data);
        const QRect red = PixelsOf(image, Qt::red);
        ASSERT_FALSE(red.isEmpty());
        // Top-left alignment: the glyphs start at the reference point and stay within the font's height.
        EXPECT_GE(red.left(), 40);
        EXPECT_LT(red.left(), 46);
        EXPECT_GE(red.top(), 10);
        EXPECT_LE(red.bottom(), 30);
    }
}
