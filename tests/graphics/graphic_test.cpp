/*
 * Checks how stored pictures are loaded, drawn and turned into bitmaps, and how damaged ones are
 * refused. Most pictures are built in memory, loaded into a graphic by class name or by content,
 * written as a bitmap and read back through Qt, so the pixel checks cover the whole path. One
 * small drawing exists as a Windows and as an enhanced metafile, and a single helper checks both.
 * The metafile player is also called directly for mapping, shapes and malformed records. The tests
 * share no state and can run in any order.
 */
#include "platform/graphics/graphic.h"
#include "platform/graphics/metafileplayer.h"
#include "support/picturebuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

using namespace testpictures;

namespace {

QImage ReadBmp(const QByteArray &bmp)
{
    // The format is named so that Qt doesn't guess. Bytes that are no bitmap leave the image null,
    // which the callers notice by its size or pixels.
    QImage image;
    image.loadFromData(bmp, "BMP");
    return image;
}

std::unique_ptr<TGraphic> Load(const QByteArray &className, const QByteArray &data)
{
    // The class must be one CreateGraphic knows, since it returns null for others and the result
    // is used unchecked. Unreadable data makes LoadFromStream throw.
    std::unique_ptr<TGraphic> graphic = CreateGraphic(className);
    graphic->LoadFromStream(data);
    return graphic;
}

// A 40 x 30 picture: a rectangle from (5,5) to (15,12) with a black pen and a red brush, a blue
// line from (20,25) to (35,25), and a record no player knows between them.
TWmfBuilder WmfDrawing()
{
    // The 3 is the size of the object table. Objects take slots in the order they are created:
    // black pen 0, red brush 1, blue pen 2, and Select names the slot.
    TWmfBuilder wmf(3);
    wmf.Pen(Qt::black).Brush(Qt::red).Select(0).Select(1).Rectangle(5, 5, 15, 12);
    wmf.Record(0x7777, {1, 2, 3});
    wmf.Pen(Qt::blue).Select(2).MoveTo(20, 25).LineTo(35, 25);
    return wmf;
}

TEmfBuilder EmfDrawing()
{
    // Unlike in the other format, each object is created under a number given in its record.
    // Numbers start at 1 because 0 is reserved for the metafile itself.
    TEmfBuilder emf;
    emf.Pen(1, Qt::black).Brush(2, Qt::red).Select(1).Select(2).Rectangle(5, 5, 15, 12);
    emf.Record(9999, {1, 2, 3});
    emf.Pen(3, Qt::blue).Select(3).MoveTo(20, 25).LineTo(35, 25);
    return emf;
}

// The pixels the drawing names: the outline on the rectangle's first and last column and row
// (right and bottom edges excluded), the fill inside, the line on its row.
void ExpectDrawing(const QImage &image, int dx = 0, int dy = 0)
{
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_FALSE(image.isNull());
    const auto at = [&](int x, int y) { return image.pixelColor(x + dx, y + dy); };
    // The rectangle from 5 to 15 and 5 to 12 covers columns 5 to 14 and rows 5 to 11. Black is
    // therefore expected at column 14 and row 11, white at column 15 and row 12.
    EXPECT_EQ(at(5, 5), QColor(Qt::black));
    EXPECT_EQ(at(14, 8), QColor(Qt::black));
    EXPECT_EQ(at(10, 11), QColor(Qt::black));
    EXPECT_EQ(at(10, 8), QColor(Qt::red));
    EXPECT_EQ(at(15, 8), QColor(Qt::white));
    EXPECT_EQ(at(10, 12), QColor(Qt::white));
    EXPECT_EQ(at(4, 4), QColor(Qt::white));
    // Taken from the middle of the line, so the check doesn't depend on how its ends are drawn.
    // The rows above and below prove it is one pixel thick.
    EXPECT_EQ(at(27, 25), QColor(Qt::blue));
    EXPECT_EQ(at(27, 24), QColor(Qt::white));
    EXPECT_EQ(at(27, 26), QColor(Qt::white));
}

} // namespace

TEST(GraphicToBitmapStream, DrawnPicturesBecomeBitmapsOfTheirSize)
{
    const QByteArray jpeg = Write(Filled(5, 4, Qt::green), "jpeg");
    // The list holds palette indices row by row, 0 being red and 1 blue. Pixel (2,1) is the last
    // entry, 0, so red.
    const QByteArray gif = Gif(3, 2, {0, 1, 0, 1, 1, 0});
    const QByteArray wmf = WmfDrawing().Placeable(0, 0, 40, 30);
    // Enhanced bounds include their last pixel, so 0 to 39 is 40 wide. The placeable bounds above
    // exclude it and say 40.
    const QByteArray emf = EmfDrawing().Build(0, 0, 39, 29);
    struct Case
    {
        QByteArray Class, Data;
        QSize Size;
    } cases[] = {
        {"TJPEGImage", jpeg, {5, 4}}, {"TGIFImage", gif, {3, 2}}, {"TMetafile", wmf, {40, 30}}, {"TMetafile", emf, {40, 30}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Class.constData());
        const QByteArray bmp = GraphicToBitmapStream(*Load(c.Class, c.Data));
        ASSERT_TRUE(bmp.startsWith("BM"));
        EXPECT_EQ(ReadBmp(bmp).size(), c.Size);
    }
    const QImage fromGif = ReadBmp(GraphicToBitmapStream(*Load("TGIFImage", gif)));
    EXPECT_EQ(fromGif.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(fromGif.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(fromGif.pixelColor(2, 1), QColor(Qt::red));
    ExpectDrawing(ReadBmp(GraphicToBitmapStream(*Load("TMetafile", wmf))));
    ExpectDrawing(ReadBmp(GraphicToBitmapStream(*Load("TMetafile", emf))));
}

TEST(GraphicToBitmapStream, BitmapsAndIconsComeOutAsTheyWentIn)
{
    QImage pattern = Filled(16, 16, Qt::yellow);
    // One odd pixel off the diagonal, so a flipped picture or swapped axes would show.
    pattern.setPixelColor(3, 4, Qt::blue);
    for (const auto &[cls, format] : {std::pair{"TBitmap", "bmp"}, std::pair{"TIcon", "ico"}}) {
        SCOPED_TRACE(cls);
        const QByteArray data = Write(pattern, format);
        ASSERT_FALSE(data.isEmpty());
        const std::unique_ptr<TGraphic> graphic = Load(cls, data);
        EXPECT_EQ(graphic->Width(), 16);
        // Compared byte for byte: these classes hand back the data they were given instead of
        // encoding it again.
        EXPECT_EQ(graphic->SaveToStream(), data);
        EXPECT_EQ(GraphicToBitmapStream(*graphic), data);
        QImage back;
        // The icon's stream is still an icon, so it has to be read in its own format and not as a
        // bitmap.
        ASSERT_TRUE(back.loadFromData(GraphicToBitmapStream(*graphic), format));
        EXPECT_EQ(back.size(), QSize(16, 16));
        EXPECT_EQ(back.pixelColor(3, 4), QColor(Qt::blue));
    }
    // A GIF keeps its own bytes: Qt cannot write one.
    const QByteArray gif = Gif(2, 1, {1, 0});
    EXPECT_EQ(Load("TGIFImage", gif)->SaveToStream(), gif);
}

TEST(GraphicToBitmapStream, NothingForAnEmptyPicture)
{
    // A graphic that never loaded anything gives an empty stream and doesn't throw; an unknown
    // class name gives a null pointer.
    TJPEGImage empty;
    EXPECT_TRUE(GraphicToBitmapStream(empty).isEmpty());
    EXPECT_FALSE(CreateGraphic("TPicture"));
}

TEST(LoadGraphicFile, TellsThePictureByItsContent)
{
    // Fully transparent except for one blue pixel, so the colour behind it becomes visible once it
    // is drawn.
    QImage translucent(4, 2, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    translucent.setPixelColor(1, 1, Qt::blue);
    const struct
    {
        QByteArray Data, Class;
        QSize Size;
    } cases[] = {
        {Write(Filled(6, 5, Qt::red), "bmp"), "TBitmap", {6, 5}},
        {Write(Filled(16, 16, Qt::red), "ico"), "TIcon", {16, 16}},
        {Write(Filled(7, 3, Qt::red), "jpeg"), "TJPEGImage", {7, 3}},
        {Gif(3, 2, {0, 1, 0, 1, 1, 0}), "TGIFImage", {3, 2}},
        {Write(translucent, "png"), "TPNGImage", {4, 2}},
        {WmfDrawing().Placeable(0, 0, 40, 30), "TMetafile", {40, 30}},
        {EmfDrawing().Build(0, 0, 39, 29), "TMetafile", {40, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Class.constData());
        // No class name is passed: the reader is picked from the bytes alone, and null means that
        // none accepted them.
        const std::unique_ptr<TGraphic> graphic = LoadGraphicFile(c.Data);
        ASSERT_TRUE(graphic);
        EXPECT_EQ(graphic->ClassName(), c.Class);
        EXPECT_EQ(QSize(graphic->Width(), graphic->Height()), c.Size);
    }
    // A PNG is drawn onto white like the other drawn pictures; an icon can be drawn too.
    const QImage fromPng = ReadBmp(GraphicToBitmapStream(*LoadGraphicFile(Write(translucent, "png"))));
    EXPECT_EQ(fromPng.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(fromPng.pixelColor(1, 1), QColor(Qt::blue));
    // The ordinary conversion would return the icon's own bytes; this call forces a drawn bitmap.
    const QByteArray drawnIcon = DrawnBitmapStream(*LoadGraphicFile(Write(Filled(16, 16, Qt::red), "ico")));
    ASSERT_TRUE(drawnIcon.startsWith("BM"));
    EXPECT_EQ(ReadBmp(drawnIcon).pixelColor(8, 8), QColor(Qt::red));
}

TEST(LoadGraphicFile, RefusesWhatNoReaderTakesAndPicturesPastTheLimit)
{
    // The header is sound: the reader sees the size it declares.
    QBuffer header;
    // Qt's own reader is asked first. If it could not read the header, the refusal below would
    // prove nothing about the size.
    header.setData(PngHeader(64000, 64000));
    header.open(QIODevice::ReadOnly);
    EXPECT_EQ(QImageReader(&header, "png").size(), QSize(64000, 64000));

    QByteArray hugeBmp = Write(Filled(2, 2, Qt::red), "bmp");
    // The width follows the 14-byte file header and the 4-byte size field of the next one, hence
    // offset 18. The file declares 20000 columns but holds pixels for two.
    qToLittleEndian<qint32>(20000, hugeBmp.data() + 18);
    // The last entry contains zero bytes and needs its length spelled out, or the array would end
    // at the first of them.
    for (const QByteArray &data : {PngHeader(64000, 64000), PngHeader(5000, 5000), hugeBmp, QByteArray("plain text"),
                                   QByteArray(), QByteArray("\x01\x00\x09\x00", 4)})
        EXPECT_FALSE(LoadGraphicFile(data)) << data.left(16).toHex().constData();
}

TEST(Graphic, DataAPictureCannotReadIsRefusedWithItsClassMessage)
{
    QByteArray hugeBmp = Write(Filled(2, 2, Qt::red), "bmp");
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 18); // width declared past the cap
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 22);
    const struct
    {
        QByteArray Class, Data, Message;
    } cases[] = {
        {"TJPEGImage", "not a jpeg", "JPEG image is not valid"},
        {"TGIFImage", "GIF89a", "GIF image is not valid"},
        {"TBitmap", hugeBmp, "Bitmap image is not valid"},
        {"TIcon", QByteArray(6, '\0'), "Icon image is not valid"},
        {"TMetafile", "\x01\x00\x09\x00", "Invalid metafile"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Class.constData());
        std::unique_ptr<TGraphic> graphic = CreateGraphic(c.Class);
        // Caught by hand because the message is checked too; a load that doesn't throw is reported
        // as a failure of its own.
        try {
            graphic->LoadFromStream(c.Data);
            ADD_FAILURE() << "loaded";
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.Message));
        }
        // A refused load must not leave half a picture behind.
        EXPECT_TRUE(graphic->Empty());
    }
}

TEST(MetafilePlayer, WindowAndViewportMapLogicalUnitsOntoPixels)
{
    // A plain metafile takes its size from its window; logical (100,200) is the top-left pixel.
    TWmfBuilder plain(3);
    // Parameters of this format run backwards, y before x: origin (100,200), then an extent 40
    // wide and 30 high. Logical (105,205) lands on pixel (5,5), so the shared pixel check fits
    // without an offset.
    plain.Record(0x020B, {200, 100}).Record(0x020C, {30, 40});
    plain.Pen(Qt::black).Brush(Qt::red).Select(0).Select(1).Rectangle(105, 205, 115, 212);
    plain.Pen(Qt::blue).Select(2).MoveTo(120, 225).LineTo(135, 225);
    ExpectDrawing(TMetafilePlayer::Play(plain.Plain()));

    // Placeable bounds in units of 1/48 inch: every logical unit is two pixels.
    TWmfBuilder doubled(2);
    doubled.Pen(Qt::black).Brush(Qt::red).Select(0).Select(1).Rectangle(2, 2, 6, 6);
    // 20 units at 48 to the inch make 40 pixels at 96 to the inch. The rectangle from 2 to 6
    // covers pixels 4 to 11, so (8,8) is inside it and (13,8) outside.
    const QImage big = TMetafilePlayer::Play(doubled.Placeable(0, 0, 20, 15, 48));
    ASSERT_EQ(big.size(), QSize(40, 30));
    EXPECT_EQ(big.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(13, 8), QColor(Qt::white));

    // An enhanced metafile: its bounds' origin is the image's, and an anisotropic mapping of a
    // 20 x 15 window onto a 40 x 30 viewport doubles every unit.
    const QImage offset = TMetafilePlayer::Play(EmfDrawing().Build(100, 50, 139, 79));
    ASSERT_EQ(offset.size(), QSize(40, 30));
    // With the origin at (100,50) the whole drawing, which ends at x 35, lies left of the image
    // and nothing of it may appear.
    EXPECT_EQ(offset.pixelColor(0, 0), QColor(Qt::white));
    TEmfBuilder scaled;
    // Map mode, window extent and viewport extent, here with x before y. 40 over 20 and 30 over 15
    // both give a factor of 2, so the expected pixels match those of the doubled picture above.
    scaled.Record(17, {8}).Record(9, {20, 15}).Record(11, {40, 30});
    scaled.Brush(1, Qt::red).Select(1).Rectangle(2, 2, 6, 6);
    const QImage scaledImage = TMetafilePlayer::Play(scaled.Build(0, 0, 39, 29));
    EXPECT_EQ(scaledImage.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(scaledImage.pixelColor(13, 8), QColor(Qt::white));
}

TEST(MetafilePlayer, DrawsShapesAndBitmaps)
{
    const QByteArray dib = PackedDib(Filled(2, 2, Qt::green));
    TWmfBuilder wmf(2);
    wmf.Brush(Qt::blue).Select(0);
    wmf.Record(0x0418, {20, 20, 0, 0});                  // ellipse
    // A count of 3, then the points in x, y order: (30,0), (39,0), (30,9). Pixel (33,2) lies
    // inside the slanted side.
    wmf.Record(0x0324, {3, 30, 0, 39, 0, 30, 9});        // polygon
    // The first two words are the copy operation, low word first. Then come the source's height
    // and width, its origin, and the target's height, width, y and x. The 2 x 2 source fills
    // pixels 24 to 27, so (27,27) is green and (29,29) stays white.
    wmf.Record(0x0F43, {0x20, 0xCC, 0, 2, 2, 0, 0, 4, 4, 24, 24}, dib); // stretched bitmap
    wmf.Record(0x01F0, {0});                             // deleted: the selection stays
    // Drawn after its brush was deleted; blue at (38,38) proves the selected brush outlives its
    // table entry.
    wmf.Record(0x041B, {40, 40, 36, 36});
    const QImage image = TMetafilePlayer::Play(wmf.Placeable(0, 0, 40, 40));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(33, 2), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(27, 27), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(29, 29), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(38, 38), QColor(Qt::blue));
}

TEST(MetafilePlayer, RefusesHostileData)
{
    QByteArray pastEnd = WmfDrawing().Placeable(0, 0, 40, 30);
    // The 22-byte placeable header and the 18-byte file header come first. The length counts
    // 16-bit words, and a record needs at least 3 for its length and function, so the 2 written
    // below is too short.
    qToLittleEndian<quint32>(100000, pastEnd.data() + 22 + 18); // first record's length
    QByteArray tooShort = WmfDrawing().Placeable(0, 0, 40, 30);
    qToLittleEndian<quint32>(2, tooShort.data() + 22 + 18);
    QByteArray emfPastEnd = EmfDrawing().Build(0, 0, 39, 29);
    // The header record takes 88 bytes and the next record's type another 4. Lengths count bytes
    // here and must be multiples of 4, which the 26 below is not.
    qToLittleEndian<quint32>(4000, emfPastEnd.data() + 88 + 4);
    QByteArray emfUneven = EmfDrawing().Build(0, 0, 39, 29);
    qToLittleEndian<quint32>(26, emfUneven.data() + 88 + 4);
    // The table cases go one past the limit. 30000 units at 1 to the inch would make 2,880,000
    // pixels a side. Bounds from 10 down to 0 give a negative width. A plain metafile has no size
    // without a window.
    const struct
    {
        const char *What;
        QByteArray Data;
    } cases[] = {
        {"empty", {}},
        {"no metafile", "hello world, this is no picture"},
        {"record past the end", pastEnd},
        {"record shorter than its header", tooShort},
        {"object table too large", TWmfBuilder(TMetafilePlayer::MaxObjects + 1).Placeable(0, 0, 10, 10)},
        {"picture too large", TWmfBuilder().Placeable(0, 0, 30000, 30000, 1)},
        {"plain metafile without a window", TWmfBuilder().Rectangle(0, 0, 5, 5).Plain()},
        {"enhanced record past the end", emfPastEnd},
        {"enhanced record of uneven length", emfUneven},
        {"enhanced object table too large", TEmfBuilder().Build(0, 0, 9, 9, TMetafilePlayer::MaxObjects + 1)},
        {"enhanced picture too large", TEmfBuilder().Build(0, 0, 20000, 20000)},
        {"enhanced bounds upside down", TEmfBuilder().Build(10, 10, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(TMetafilePlayer::Play(c.Data), EMetafileError);
    }
    // A caller's own cap holds as well.
    EXPECT_THROW(TMetafilePlayer::Play(EmfDrawing().Build(0, 0, 39, 29), QSize(20, 20)), EMetafileError);
    // Objects out of the table's range and counts past their record are skipped.
    TEmfBuilder odd;
    // A wrong record length ends the playing, as above, but a wrong value inside a well-formed
    // record only loses that record. Selecting 5000, creating 9999 and deleting 77 all miss the
    // table.
    odd.Select(5000).Record(39, {9999, 0, 0, 0}).Record(40, {77});
    // One polygon claims a million points and carries one, the other claims -5. Neither may draw
    // or throw.
    odd.Record(3, {0, 0, 0, 0, 1000000, 1, 1}).Record(86, {0, 0, 0, 0, -5});
    EXPECT_EQ(TMetafilePlayer::Play(odd.Build(0, 0, 9, 9)).pixelColor(5, 5), QColor(Qt::white));
}

TEST(PictureData, ClassNameSizeAndBytes)
{
    QByteArray picture;
    // The name is preceded by its length in one byte: 10 for TJPEGImage. The data's size follows
    // in four bytes, then the data.
    picture += char(10);
    picture += "TJPEGImage";
    PutU32(picture, 3);
    picture += "abc";
    TPictureData read = ReadPictureData(picture, true);
    EXPECT_TRUE(read.Valid);
    EXPECT_EQ(read.ClassName, "TJPEGImage");
    EXPECT_EQ(read.Size, 3);
    EXPECT_EQ(read.Data, "abc");
    EXPECT_FALSE(read.Truncated);

    QByteArray glyph;
    // Without a name the data is taken as a bitmap. Ten bytes are declared and three present:
    // those three are kept and the result is marked as truncated.
    PutU32(glyph, 10);
    glyph += "abc";
    read = ReadPictureData(glyph, false);
    EXPECT_EQ(read.ClassName, "TBitmap");
    EXPECT_TRUE(read.Truncated);
    EXPECT_EQ(read.Data, "abc");

    // A name shorter than its length byte says, then a complete name without a complete size
    // field.
    EXPECT_FALSE(ReadPictureData(QByteArray("\x05TBit"), true).Valid);
    EXPECT_FALSE(ReadPictureData(QByteArray("\x01X\x01\x00"), true).Valid);
}

TEST(MetafilePlayer, FuzzSeedsPlay)
{
    const QDir seeds(QStringLiteral(KESTRIN_FIXTURES "/../fuzz/corpus/metafile"));
    const QStringList names = seeds.entryList(QDir::Files);
    // A missing folder lists nothing; without this check the loop would pass without having played
    // a file.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const QImage image = TMetafilePlayer::Play(data);
        // The size read from the headers alone must agree with the image actually drawn.
        EXPECT_EQ(image.size(), TMetafilePlayer::PictureSize(data));
        // Every seed draws something.
        EXPECT_NE(image, Filled(image.width(), image.height(), Qt::white).convertToFormat(image.format()));
    }
}
