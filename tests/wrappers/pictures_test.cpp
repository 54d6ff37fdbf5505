// Picture wrappers: project pictures, named blobs and picture-property data against a
// development server, picture-property data of every class, drawing on a bitmap's canvas.
#include "formdesign/components/wrappers/picturewrappers.h"
#include "support/devserver.h"
#include "support/picturebuilder.h"
#include "support/wrapperdriver.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace testpictures;

namespace {

// Loads pictures into the wrappers by the routes a form uses: picture-property bytes, files, named
// blobs, project names and server streams. The helpers build the property bytes by hand, with
// lengths as four bytes, lowest first, so the reading code is tested against a layout made
// independently of it. Results are checked by image size or by a pixel, which is why the pictures
// differ in size. The tests that need a server share a fixture that starts one and logs on.
QByteArray LittleEndian32(qint64 v)
{
    QByteArray out;
    PutU32(out, quint32(v));
    return out;
}

// Picture-property data: an optional class name (length byte and characters), a length, bytes.
QByteArray PictureData(const QByteArray &className, const QByteArray &bytes)
{
    // "TBitmap" becomes the byte 7 and seven characters. An empty name adds nothing, not even a
    // zero length byte. The length is one byte, so a name must stay below 256 characters.
    const QByteArray name = className.isEmpty() ? QByteArray() : char(className.size()) + className;
    return name + LittleEndian32(bytes.size()) + bytes;
}

TEST(PictureData, EveryClassBecomesABitmap)
{
    const QByteArray bmp = Write(Filled(3, 2, Qt::red), "bmp");
    const QByteArray wmf = TWmfBuilder(1).Brush(Qt::blue).Select(0).Rectangle(0, 0, 20, 10).Placeable(0, 0, 20, 10);
    struct Case
    {
        const char *what;
        QByteArray data;
        QSize size;
    };
    const Case cases[] = {
        {"no class name: bitmap data", PictureData({}, bmp), {3, 2}},
        {"TBitmap", PictureData("TBitmap", bmp), {3, 2}},
        {"JPEG of the same size", PictureData("TJPEGImage", Write(Filled(5, 4, Qt::green), "jpg")), {5, 4}},
        {"TMetaFile", PictureData("TMetaFile", wmf), {20, 10}},
        {"TMetafile, as the class registers", PictureData("TMetafile", wmf), {20, 10}},
    };
    for (const Case &c : cases) {
        const QByteArray bitmap = TMBitmap::BitmapOfPictureData(c.data);
        // The converted bytes are loaded as a TBitmap whatever class they came from, so a JPEG or
        // metafile passed through unconverted would not do.
        TPictureObject picture("TBitmap");
        picture.Load(bitmap);
        EXPECT_EQ(picture.Image.size(), c.size) << c.what;
    }
    // The name takes 8 bytes and the length 4, so 20 bytes leave 8 of the picture while the length
    // still promises all of it.
    EXPECT_THROW(TMBitmap::BitmapOfPictureData(PictureData("TBitmap", bmp).left(20)), EWrapperError)
        << "fewer bytes than the length";
}

TEST(PictureWrappers, CanvasDrawsOnTheBitmapAndChangesForward)
{
    TWrapperDriver driver;
    TMBitmap bitmap;
    bitmap.AfterConstruction();
    driver.Drive(&bitmap, "8");
    bitmap.SetWidth(10);
    bitmap.SetHeight(10);
    // Drops what the set-up and the size changes raised, so that the count below is of the canvas
    // work alone.
    driver.Events.clear();
    bitmap.Canvas()->Brush()->SetColor(0x0000FF);
    // The rectangle arrives as one server list of left, top, right and bottom. Setting the brush
    // colour and filling must together raise a single OnChange.
    driver.Call(bitmap.Canvas(), "FillRect", {TCacheList::Build({0, 0, 5, 5})});
    EXPECT_EQ(bitmap.Picture()->Image.pixel(2, 2), QColor(Qt::red).rgb());
    EXPECT_EQ(driver.Named("OnChange").size(), 1) << "the bitmap tells of what its canvas drew";

    // The canvas of another draws the bitmap by handle.
    TMBitmap target;
    target.SetWidth(10);
    target.SetHeight(10);
    // Drawn at 3,3, pixel 1,1 of the source lands on 4,4, inside its red square.
    driver.Call(target.Canvas(), "Draw", {3, 3, TWrapperDriver::Handle(&bitmap)});
    EXPECT_EQ(target.Picture()->Image.pixel(4, 4), QColor(Qt::red).rgb());

    // Files stay in the application folder.
    QTemporaryDir folder;
    SetApplicationFolder(folder.path());
    driver.Call(&bitmap, "SaveToFile", {"b.bmp"});
    // The first save stays in the folder and succeeds; this one climbs out of it and accounts for
    // the single OnException.
    driver.Call(&bitmap, "SaveToFile", {"../b.bmp"});
    EXPECT_EQ(driver.Named("OnException").size(), 1);
    TMBitmap loaded;
    driver.Call(&loaded, "LoadFromFile", {"b.bmp"});
    EXPECT_EQ(loaded.Picture()->Image.size(), QSize(10, 10));
    // The folder is a setting shared by the whole program, and the temporary one is deleted at the
    // end of this test, so it must not stay set for later tests.
    SetApplicationFolder({});
}

// Gives each test its own server and a logged-on driver. The driver is declared after the server
// and so is destroyed before it, while the server object still exists.
class PictureServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_START_DEVSERVER(server);
        ASSERT_TRUE(driver.LogOn(server.port()));
    }
    DevServer server;
    TWrapperDriver driver;
};

TEST_F(PictureServer, NamedBlobsAreCreatedOnceAndReused)
{
    TMBitmap bitmap;
    bitmap.AfterConstruction();
    driver.Drive(&bitmap, "1");
    bitmap.Picture()->Load(Write(Filled(4, 4, Qt::blue), "bmp"));
    EXPECT_EQ(driver.Call(&bitmap, "SaveToBlob", {"logo.bmp"}), "");
    // The global keeps the id under the blob's name; $g with 0 as default turns a missing entry
    // into 0, which the next check refuses.
    const QByteArray id = driver.Connection.GetValue("$g(^BLOB(\"NAMES\",\"logo.bmp\"),0)");
    ASSERT_GT(id.toInt(), 0);
    // A picture of another size, so that the 6x6 loaded later proves the second save replaced the
    // bytes under the same id.
    bitmap.Picture()->Load(Write(Filled(6, 6, Qt::blue), "bmp"));
    driver.Call(&bitmap, "SaveToBlob", {"logo.bmp"});
    EXPECT_EQ(driver.Connection.GetValue("$g(^BLOB(\"NAMES\",\"logo.bmp\"),0)"), id) << "the second save reuses the id";

    TMBitmap copy;
    driver.Drive(&copy, "2");
    driver.Call(&copy, "LoadFromBlob", {"logo.bmp"});
    EXPECT_EQ(copy.Picture()->Image.size(), QSize(6, 6));
    // The quotes in the name must reach the server as part of the name and not end a string there;
    // an error would show as OnException.
    driver.Call(&copy, "LoadFromBlob", {"no \"such\" blob"});
    EXPECT_EQ(copy.Picture()->Image.size(), QSize(6, 6)) << "a name without a blob leaves the picture";
    EXPECT_TRUE(driver.Named("OnException").isEmpty());
}

TEST_F(PictureServer, ProjectPicturesThroughTheOwner)
{
    // The owner's project and connection serve a bitmap that has none of its own.
    TMBitmap owner;
    driver.Drive(&owner, "1", QStringLiteral("Demo"));
    auto *bitmap = new TMBitmap(&owner);
    bitmap->SetData("logo.bmp");
    EXPECT_EQ(bitmap->Picture()->Image.size(), QSize(2, 2));
    auto *icon = new TMIcon(&owner);
    icon->SetData("logo.ico");
    EXPECT_EQ(icon->Picture()->Image.size(), QSize(2, 2));

    // A picture the project does not have reads no blob at all.
    auto *missing = new TMBitmap(&owner);
    // The name is kept although nothing loads, so the property still reads back as it was set.
    missing->SetData("missing.bmp");
    EXPECT_TRUE(missing->Picture()->Empty());
    EXPECT_EQ(missing->Data(), "missing.bmp");
}

TEST_F(PictureServer, StreamDataOfAPictureProperty)
{
    const QByteArray data = PictureData("TBitmap", Write(Filled(7, 3, Qt::green), "bmp"));
    driver.Connection.Execute(" s st=##class(%Library.GlobalCharacterStream).%New()");
    // The picture bytes go over as a variable, since binary data could not be written into the
    // command text as it is.
    driver.Connection.SetVar("pd", data);
    driver.Connection.Execute(" d st.Write(pd)");
    const QByteArray reference = driver.Connection.GetValue("st");
    TMBitmap bitmap;
    driver.Drive(&bitmap, "3");
    bitmap.SetStreamData(reference);
    // Set after the stream, this name must be stored without replacing the picture the stream
    // gave.
    bitmap.SetData("other");
    EXPECT_EQ(bitmap.Picture()->Image.size(), QSize(7, 3));
    EXPECT_EQ(bitmap.StreamData(), reference);
    EXPECT_EQ(bitmap.Data(), "other");
}

} // namespace
