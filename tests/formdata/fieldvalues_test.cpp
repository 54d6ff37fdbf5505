/*
 * Checks how fields turn stored text into numbers, dates, Booleans and display text, and how blob
 * fields fetch their bytes. The stored form does not follow the locale while GetAsString does, so
 * the fixture sets a default locale with other separators and reopens one set with a single field
 * of the wanted type. In the picture test a value such as 17:JPEG goes to a data set hook, and the
 * format named after the colon decides whether the returned bytes become a bitmap.
 */
#include "formdesign/components/fdataset.h"
#include "platform/graphics/graphic.h"
#include "support/picturebuilder.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A German default locale: ',' decimal separator, '.' grouping.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before setDefault, since QLocale() is the current default. That default is
        // shared by the whole process, so leaving the German one in place would change later
        // tests.
        FSaved = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Without this handler the setters below would store nothing.
        DataSet.OnEdit = [](TFDataSet *, bool &complete) { complete = true; };
        DataSet.OnPost = [](TFDataSet *, bool &complete) { complete = true; };
    }
    void TearDown() override { QLocale::setDefault(FSaved); }

    TFField *FieldOf(TFieldType type)
    {
        // Replaces the definition, so a field from an earlier call must not be used any more. The
        // test is done with f before it asks for i.
        DataSet.FieldDefs().Clear();
        DataSet.FieldDefs().Add()->FieldType = type;
        // The set can still be open, and even in the edit state, from the field before.
        DataSet.Close();
        DataSet.Open();
        EXPECT_EQ(DataSet.FieldCount(), 1);
        return DataSet.Field(0);
    }

    TRDataSet DataSet;

private:
    QLocale FSaved;
};

} // namespace

TEST_F(CommaLocale, StoredTextsAndDisplayTexts)
{
    TFField *f = FieldOf(ftFloat);
    f->SetAsFloat(1.5);
    EXPECT_EQ(f->Value, "1.5");
    EXPECT_DOUBLE_EQ(f->GetAsFloat(), 1.5);
    EXPECT_EQ(f->GetAsString(), "1,5");
    f->SetAsFloat(1234567.25);
    EXPECT_EQ(f->GetAsString(), "1.234.567,25");
    f->SetAsCurrency(2.00005);
    // The fifth decimal is lost and no trailing zeros are written.
    EXPECT_EQ(f->Value, "2");

    f->SetAsDateTime(0);
    // Days and seconds joined by a comma. Day 0 is 31 December 1840, and 21548 days later is 30
    // December 1899, which is date-time 0.
    EXPECT_EQ(f->Value, "21548,0");
    f->SetAsBoolean(false);
    EXPECT_EQ(f->Value, "False");

    // Getters never raise on text from the host.
    const struct { const char *Text; qint64 Integer; double Float; bool Boolean; } reads[] = {
        {"2.5", 0, 2.5, true}, {"", 0, 0, false}, {"0", 0, 0, false}, {"False", 0, 0, false},
        {"1,5", 0, 0, true}, {"abc", 0, 0, true}, {"-12", -12, -12, true}, {"1e400", 0, 0, true}};
    for (const auto &r : reads) {
        // Written directly, past the setters, as text from the host would be. "2.5" reads as
        // integer 0, not 2; "1,5" is no number even in a German locale; "1e400" overflows to 0. As
        // a Boolean, unreadable text still counts as true.
        f->Value = r.Text;
        EXPECT_EQ(f->GetAsInteger(), r.Integer) << r.Text;
        EXPECT_DOUBLE_EQ(f->GetAsFloat(), r.Float) << r.Text;
        EXPECT_EQ(f->GetAsBoolean(), r.Boolean) << r.Text;
    }

    TFField *i = FieldOf(ftInteger);
    i->Value = "2.5";
    EXPECT_EQ(i->GetAsString(), "0");

    TFField *b = FieldOf(ftBoolean);
    // The display text tells null from false; GetAsBoolean does not.
    EXPECT_EQ(b->GetAsString(), "") << "null Boolean";
    EXPECT_FALSE(b->GetAsBoolean());
    b->Value = "1";
    EXPECT_EQ(b->GetAsString(), "True");

    TFField *d = FieldOf(ftDate);
    EXPECT_EQ(d->GetAsString(), "");
    d->Value = "59000";
    EXPECT_EQ(d->GetAsString(), QLocale().toString(QDate(2002, 7, 15), QLocale::ShortFormat));

    TFField *blob = FieldOf(ftBlob);
    blob->Value = "x";
    EXPECT_EQ(blob->GetAsString(), "TFBlobField data request");
}

TEST(BlobPictures, NamedFormatsBecomeBitmapsAndBadPicturesKeepTheirBytes)
{
    using namespace testpictures;
    const QByteArray jpeg = Write(Filled(6, 4, Qt::red), "jpeg");
    testpictures::TWmfBuilder wmf(2);
    wmf.Pen(Qt::black).Brush(Qt::red).Select(0).Select(1).Rectangle(0, 0, 8, 8);
    const QByteArray metafile = wmf.Placeable(0, 0, 10, 10);
    const QByteArray png = Write(Filled(3, 3, Qt::blue), "png");
    // Begins like a JPEG but is cut off after 20 bytes, so it cannot be decoded.
    const QByteArray broken = jpeg.left(20);

    TRDataSet ds;
    ds.FieldDefs().Add()->FieldType = ftBlob;
    ds.FieldDefs().Add()->FieldType = ftMemo;
    QByteArray served;
    QStringList asked;
    ds.OnBlobExchange = [&](TFDataSet *, const QString &value, QByteArray &stream) {
        asked << value;
        stream = served;
    };
    ds.OnStreamExchange = [&](TFDataSet *, const QString &value, QByteArray &stream) {
        asked << "stream:" + value;
        stream = served;
    };
    ds.Open();
    auto *field = static_cast<TFBlobField *>(ds.Field(0));

    // The name decides, not the bytes: a JPEG served for plain "17" stays as it came. PNG is not
    // converted, and a picture that fails to decode keeps its bytes.
    const struct { const char *Value; QByteArray Served; bool Bitmap; QSize Size; } cases[] = {
        {"17:JPEG", jpeg, true, {6, 4}}, {"17:jpg", jpeg, true, {6, 4}}, {"17:PNG", png, false, {}},
        {"17", jpeg, false, {}},         {"17:WMF", metafile, true, {}}, {"17:JPEG", broken, false, {}}};
    for (const auto &c : cases) {
        served = c.Served;
        asked.clear();
        SetFieldValue(field, c.Value);
        EXPECT_EQ(asked, QStringList{c.Value}) << c.Value;
        if (!c.Bitmap) {
            EXPECT_EQ(field->Stream, c.Served) << c.Value;
            continue;
        }
        TBitmap bitmap;
        ASSERT_NO_THROW(bitmap.LoadFromStream(field->Stream)) << c.Value;
        // The metafile case gives no size, and a default QSize is invalid, so that check is
        // skipped.
        if (c.Size.isValid()) {
            EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), c.Size) << c.Value;
        }
        QByteArray copy;
        field->SaveToStream(copy);
        EXPECT_EQ(copy, field->Stream);
    }

    // A format name is read to 100 characters; a null value calls nothing and keeps no bytes.
    served = jpeg;
    // Cut to 100 letters the name matches no format, so the bytes are kept.
    SetFieldValue(field, "1:" + QString(200, 'J'));
    EXPECT_EQ(field->Stream, jpeg);
    asked.clear();
    SetFieldValue(field, "");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(field->Stream.isEmpty());

    // A stream field uses the other hook; ExchangeBlob hands a stream over when there is a value.
    SetFieldValue(ds.Field(1), "9");
    EXPECT_EQ(asked, QStringList{"stream:9"});
    QByteArray given;
    static_cast<TFBlobField *>(ds.Field(1))->ExchangeBlob(given);
    EXPECT_EQ(given, jpeg);
}
