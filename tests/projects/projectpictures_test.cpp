// Pictures a user adds to a project: what each kind of file becomes, what an item of the other
// collection gets when it is overwritten, and the files refused.

#include "listcodec/tolvanerror.h"
#include "platform/graphics/graphic.h"
#include "projects/projectpictures.h"
#include "support/picturebuilder.h"

#include <gtest/gtest.h>

using namespace testpictures;

namespace {

QImage Read(const QByteArray &data, const char *format)
{
    QImage image;
    image.loadFromData(data, format);
    return image;
}

TEST(ProjectPictures, FilesBecomeBitmapsForImagesAndIconsForIcons)
{
    const QByteArray jpeg = Write(Filled(9, 7, Qt::green), "jpeg");
    const QByteArray png = Write(Filled(5, 3, Qt::blue), "png");
    const QByteArray bmp = Write(Filled(4, 4, Qt::red), "bmp");
    const QByteArray ico = Write(Filled(16, 16, Qt::yellow), "ico");
    const struct
    {
        QByteArray File;
        bool Icon;
        QSize Size;
    } cases[] = {{jpeg, false, {9, 7}}, {png, false, {5, 3}}, {Gif(3, 2, {0, 1, 0, 1, 1, 0}), false, {3, 2}},
                 {bmp, false, {4, 4}}, {ico, true, {16, 16}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.left(4).toHex().constData());
        const std::unique_ptr<TGraphic> picture = ReadProjectPicture(c.File);
        ASSERT_EQ(IsIconPicture(*picture), c.Icon);
        const QByteArray kept = ProjectPictureData(*picture, c.Icon);
        EXPECT_EQ(kept.startsWith("BM"), !c.Icon);
        const QImage back = ProjectPictureImage(kept, c.Icon);
        EXPECT_EQ(back.size(), c.Size);
    }
    // Bitmaps and icons are kept as they are.
    EXPECT_EQ(ProjectPictureData(*ReadProjectPicture(bmp), false), bmp);
    EXPECT_EQ(ProjectPictureData(*ReadProjectPicture(ico), true), ico);
    EXPECT_EQ(ProjectPictureImage(ProjectPictureData(*ReadProjectPicture(png), false), false).pixelColor(4, 2),
              QColor(Qt::blue));
}

TEST(ProjectPictures, AnItemOfTheOtherCollectionKeepsItsOwnFormat)
{
    // An icon file overwriting an item of Images is drawn into a bitmap; a picture overwriting an
    // item of Icons is written as an icon.
    const QByteArray asBitmap = ProjectPictureData(*ReadProjectPicture(Write(Filled(16, 16, Qt::red), "ico")), false);
    ASSERT_TRUE(asBitmap.startsWith("BM"));
    EXPECT_EQ(Read(asBitmap, "BMP").pixelColor(3, 3), QColor(Qt::red));
    const QByteArray asIcon = ProjectPictureData(*ReadProjectPicture(Write(Filled(8, 6, Qt::blue), "jpeg")), true);
    const QImage icon = ProjectPictureImage(asIcon, true);
    EXPECT_EQ(icon.size(), QSize(8, 6));
    EXPECT_TRUE(ProjectPictureImage(asIcon, false).isNull());
}

TEST(ProjectPictures, UnknownAndOversizedFilesAreRefused)
{
    for (const QByteArray &file : {QByteArray("not a picture"), PngHeader(64000, 64000), QByteArray()}) {
        try {
            ReadProjectPicture(file);
            ADD_FAILURE() << file.left(16).toHex().constData();
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unknown image format"));
        }
    }
    // A kept picture declaring a size past the limit is not read either.
    QByteArray huge = Write(Filled(2, 2, Qt::red), "bmp");
    qToLittleEndian<qint32>(64000, huge.data() + 18);
    qToLittleEndian<qint32>(64000, huge.data() + 22);
    EXPECT_TRUE(ProjectPictureImage(huge, false).isNull());
}

} // namespace
