// The image list wrapper: project pictures by name, calls by name, the stored stream form.
#include "formdesign/components/wrappers/imagelistwrapper.h"
#include "formdesign/components/wrappers/picturewrappers.h"
#include "support/devserver.h"
#include "support/picturebuilder.h"
#include "support/wrapperdriver.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace testpictures;

namespace {

// Drives the image list wrapper the way server code does, through calls by name with handles for
// objects, and looks at the resulting pixels, project picture names and events. The first test
// builds one list step by step, so each index depends on the calls before it, and then copies it
// through its stream form. The second stores pictures as blobs of a project on a development
// server and lets the list load them from a text of names.
TEST(ImageList, CallsByNameSquareAndNameTheirPictures)
{
    TWrapperDriver driver;
    TMImageList list;
    list.AfterConstruction();
    driver.Drive(&list, "6");
    TMBitmap wide;
    // Twice as wide as high, so adding it must cut or fit it to the 16x16 size of the list.
    wide.Picture()->Load(Write(Filled(32, 16, Qt::red), "bmp"));
    TMIcon icon;
    icon.Picture()->Image = Filled(16, 16, Qt::blue).convertToFormat(QImage::Format_ARGB32);
    const QByteArray hWide = TWrapperDriver::Handle(&wide), hIcon = TWrapperDriver::Handle(&icon);

    EXPECT_EQ(driver.Call(&list, "Add", {hWide, 0}), "0");
    EXPECT_EQ(list.List()->Image(0).size(), QSize(16, 16));
    EXPECT_EQ(list.Bitmap(), "") << "a bitmap without a project name adds none";
    wide.SetData("logo.bmp");
    driver.Call(&list, "Add", {hWide, 0});
    EXPECT_EQ(list.Bitmap(), "logo.bmp") << "no separator before the first name";
    icon.SetData("a.ico");
    EXPECT_EQ(driver.Call(&list, "AddIcon", {hIcon}), "2");
    EXPECT_EQ(list.Bitmap(), "logo.bmp,a.ico");
    EXPECT_EQ(driver.Call(&list, "AddIcon", {hWide}), "") << "a bitmap is not an icon";
    // The low byte of a colour is red, so 0x0000FF masks out the whole red bitmap.
    EXPECT_EQ(driver.Call(&list, "AddMasked", {hWide, 0x0000FF}), "3");
    EXPECT_EQ(qAlpha(list.List()->Image(3).pixel(1, 1)), 0) << "red was the mask colour";

    TMImageList other;
    driver.Call(&other, "AddImages", {TWrapperDriver::Handle(&list)});
    // Four images but two names: the picture added before it had a name and the masked one left no
    // name in the text.
    EXPECT_EQ(other.Count(), 4);
    EXPECT_EQ(other.Bitmap(), "logo.bmp,a.ico");

    // The images are red, red, blue, masked red. Moving 2 to 0 gives blue, red, red, masked red,
    // and deleting 3 leaves blue, red, red.
    driver.Call(&list, "Move", {2, 0});
    driver.Call(&list, "Delete", {3});
    EXPECT_EQ(list.Count(), 3);
    TMBitmap out;
    driver.Call(&list, "GetBitmap", {0, TWrapperDriver::Handle(&out)});
    EXPECT_EQ(out.Picture()->Image.pixel(3, 3), QColor(Qt::blue).rgb());

    // Drawing on a canvas by handle.
    TMBitmap target;
    target.SetWidth(20);
    target.SetHeight(20);
    // Image 1 is red by now. Drawn at 2,2 it covers pixel 5,5 of the 20x20 target.
    driver.Call(&list, "Draw", {TWrapperDriver::Handle(target.Canvas()), 2, 2, 1, "True"});
    EXPECT_EQ(target.Picture()->Image.pixel(5, 5), QColor(Qt::red).rgb());

    // With three images index 9 is out of range: the caller gets an empty answer and the error
    // becomes an event. The count of one also shows that AddIcon with a bitmap raised none.
    EXPECT_EQ(driver.Call(&list, "Delete", {9}), "");
    EXPECT_EQ(driver.Named("OnException").size(), 1);
    EXPECT_FALSE(driver.Named("OnChange").isEmpty());

    // The stored form reads back what was written; anything else is refused whole.
    TImageListObject copy;
    copy.ReadStream(list.List()->WriteStream());
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Image(1).pixel(0, 0), list.List()->Image(1).pixel(0, 0));
    QByteArray cut = list.List()->WriteStream();
    cut.chop(10);
    EXPECT_THROW(copy.ReadStream(cut), EWrapperError);
    EXPECT_EQ(copy.Count(), 3);
}

TEST(ImageList, ProjectPicturesFromTheBitmapText)
{
    KESTRIN_REQUIRE_DEVSERVER();
    DevServer server;
    ASSERT_TRUE(server.start());
    TWrapperDriver driver;
    ASSERT_TRUE(driver.LogOn(server.port()));
    // A 4x2 bitmap, an icon and a text of the project besides the demo's own.
    const QByteArray names[] = {"a.bmp", "b.ico", "c.txt"};
    QImage greenWithWhiteCorner = Filled(4, 2, Qt::green);
    // Row 1 is the bottom one, so the white pixel is the bottom left colour that serves as the
    // mask.
    greenWithWhiteCorner.setPixel(0, 1, qRgb(255, 255, 255));
    const QByteArray data[] = {Write(greenWithWhiteCorner, "bmp"), Write(Filled(16, 16, Qt::blue), "ico"), "text"};
    for (int i = 0; i < 3; ++i) {
        // Blobs are stored as project name, dot, picture name; the list is given the project
        // "Demo" below and finds them by the bare name.
        const qint32 id = driver.Connection.CreateBlob("Demo." + names[i]);
        ASSERT_GT(id, 0);
        QByteArray bytes = data[i];
        QBuffer stream(&bytes);
        driver.Connection.WriteBlob(id, stream);
    }
    TMImageList list;
    list.AfterConstruction();
    driver.Drive(&list, "4", QStringLiteral("Demo"));
    list.SetBitmap("a.bmp,b.ico,c.txt");
    ASSERT_EQ(list.Count(), 2);
    // The 2x2 square of the bitmap, masked by its bottom left colour.
    EXPECT_EQ(list.List()->Image(0).pixel(15, 0), QColor(Qt::green).rgb());
    // Stretched from 2x2 to 16x16, each source pixel covers 8x8, so the white one at 0,1 reaches
    // 0,15.
    EXPECT_EQ(qAlpha(list.List()->Image(0).pixel(0, 15)), 0);
    EXPECT_TRUE(driver.Messages.isEmpty()) << "no message for c.txt";
    // A space separates names as a comma does, and quotes around a name are dropped. The two
    // images already loaded stay, so b.ico makes three.
    list.SetBitmap("missing.bmp \"b.ico\"");
    EXPECT_EQ(list.Count(), 3) << "the name after a missing one still loads";
    ASSERT_EQ(driver.Messages.size(), 1);
    EXPECT_EQ(driver.Messages[0], "Cannot load bitmap \"missing.bmp\". Bitmap is absent.");
}

} // namespace
