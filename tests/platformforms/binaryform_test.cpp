/*
 * Checks the binary form format against bytes laid out by hand, then against the writer's own
 * output. A form goes from bytes to an object tree and back, and also through the text form, so
 * that the two formats vouch for each other. Other tests cover stored integer widths, long
 * strings, extended floats, the resource header and values at the edge of their types. Damaged
 * input has to end in an EFormError and not in a crash or a partly read form.
 */
#include "platform/forms/binaryform.h"
#include "platform/forms/formtext.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A small binary form put together byte by byte, so that the reader is checked against the
// format and not only against our own writer.
QByteArray HandMadeForm()
{
    // Names carry a length byte in front, as in 06 before TForm1. Pieces that contain zero bytes
    // are given an explicit size, because a plain literal would end at the first zero. Numbers
    // stand low byte first, so 2C 01 is 0x012C, or 300.
    QByteArray b("TPF0");
    b += '\x06' + QByteArray("TForm1") + '\x05' + QByteArray("Form1");
    b += '\x04' + QByteArray("Left") + '\x02' + '\x0A';                         // int8 10
    b += '\x03' + QByteArray("Top") + '\x03' + QByteArray("\x2C\x01", 2);        // int16 300
    b += '\x07' + QByteArray("Caption") + '\x06' + '\x02' + QByteArray("Hi");    // short string
    b += '\x07' + QByteArray("Enabled") + '\x08';                               // False
    b += '\x05' + QByteArray("Align") + '\x07' + '\x08' + QByteArray("alClient"); // identifier
    // The set has no count; a name of length zero ends it.
    b += '\x07' + QByteArray("Anchors") + '\x0B' + '\x06' + QByteArray("akLeft") + '\x00'; // set
    b += '\x04' + QByteArray("Data") + '\x0A' + QByteArray("\x02\x00\x00\x00\xAB\xCD", 6); // binary
    b += '\x00';                                                                // end of properties
    // The low half of F2 is the flag for a stored child position. The position follows as an
    // ordinary integer value, tag 02 and then 1.
    b += '\xF2' + QByteArray("\x02\x01", 2);                                    // child position 1
    // The two zero bytes close Edit1's empty property list and its empty child list.
    b += '\x05' + QByteArray("TEdit") + '\x05' + QByteArray("Edit1") + '\x00' + '\x00';
    b += '\x00';                                                                // end of children
    return b;
}

TEST(BinaryForm, ReadsTheFormatAsLaidOut)
{
    const TFormObject o = TBinaryForm::Read(HandMadeForm());
    EXPECT_EQ(o.ClassName, "TForm1");
    EXPECT_EQ(o.Name, "Form1");
    ASSERT_EQ(o.Properties.size(), 7);
    EXPECT_EQ(o.Property("Left")->Value.Int, 10);
    EXPECT_EQ(o.Property("Top")->Value.Int, 300);
    EXPECT_EQ(o.Property("Caption")->Value.StringBytes(), "Hi");
    EXPECT_EQ(o.Property("Enabled")->Value.Type, TFormValueType::fvFalse);
    EXPECT_EQ(o.Property("Align")->Value.Text, "alClient");
    EXPECT_EQ(o.Property("Anchors")->Value.Members, QByteArrayList{"akLeft"});
    EXPECT_EQ(o.Property("Data")->Value.Text, QByteArray("\xAB\xCD"));
    ASSERT_EQ(o.Children.size(), 1);
    EXPECT_EQ(o.Children[0].Flags, TFormObject::ffChildPos);
    EXPECT_EQ(o.Children[0].ChildPos, 1);
    // Written back it is the same bytes.
    EXPECT_EQ(TBinaryForm::Write(o).toHex().toStdString(), HandMadeForm().toHex().toStdString());
    EXPECT_EQ(TFormText::Write(o).toStdString(), "object Form1: TForm1\r\n"
                                                 "  Left = 10\r\n"
                                                 "  Top = 300\r\n"
                                                 "  Caption = 'Hi'\r\n"
                                                 "  Enabled = False\r\n"
                                                 "  Align = alClient\r\n"
                                                 "  Anchors = [akLeft]\r\n"
                                                 "  Data = {ABCD}\r\n"
                                                 "  object Edit1: TEdit [1]\r\n"
                                                 "  end\r\n"
                                                 "end\r\n");
}

TEST(BinaryForm, IntegerWidthsAndLongStringsAsRead)
{
    // A value stored wider than it needs stays that wide when written back.
    TFormObject o;
    o.ClassName = "TForm1";
    TFormValue wide = TFormValue::Integer(5);
    // 5 would fit in one byte; the width makes the writer use the four-byte tag 04 instead.
    wide.IntWidth = 4;
    o.SetProperty("Tag", wide);
    o.SetProperty("Hint", TFormValue::String(QByteArray(300, 'h')));
    // Lies below the 32-bit minimum of -2147483648, so it needs the 64-bit form.
    o.SetProperty("Extent", TFormValue::Integer(-5000000000LL));
    const QByteArray b = TBinaryForm::Write(o);
    EXPECT_TRUE(b.contains(QByteArray("\x03TagTag", 4).left(4) + '\x04' + QByteArray("\x05\x00\x00\x00", 4)));
    // 300 does not fit the single length byte of a short string, so tag 0C with a four-byte length
    // is used; 300 is 0x12C, stored as 2C 01 00 00.
    EXPECT_TRUE(b.contains('\x0C' + QByteArray("\x2C\x01\x00\x00", 4))); // long string of 300
    const TFormObject back = TBinaryForm::Read(b);
    EXPECT_EQ(back, o);
    EXPECT_EQ(TBinaryForm::Write(back), b);
}

TEST(BinaryForm, ExtendedFloatsSurviveBothWays)
{
    for (const char *text : {"1.5", "-0.125", "3.14159265358979324", "1E-300", "6.02214076E23", "0.1"}) {
        SCOPED_TRACE(text);
        const TFormObject o = TFormText::Read("object A: TB\r\n  V = " + QByteArray(text) + "\r\nend\r\n");
        const TFormObject back = TBinaryForm::Read(TBinaryForm::Write(o));
        EXPECT_EQ(back.Properties[0].Value.Float, o.Properties[0].Value.Float);
        // A value read from binary has no source spelling to fall back on, so the text must be
        // worked out from the number and still come out as it was typed.
        EXPECT_EQ(TFormText::ValueLines(back.Properties[0].Value).first().toStdString(), text);
    }
    // 1.0 as the ten bytes of an extended float.
    const TFormObject o = TFormText::Read("object A: TB\r\n  V = 1.0\r\nend\r\n");
    // After the tag 05 come eight mantissa bytes, lowest first, whose top bit (80) is the explicit
    // leading 1. The exponent 3FFF equals the bias, 16383, and so means a power of zero.
    EXPECT_TRUE(TBinaryForm::Write(o).contains(QByteArray("\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F", 11)));
}

TEST(BinaryForm, ResourceHeaderIsWrittenAndChecked)
{
    const TFormObject o = TBinaryForm::Read(HandMadeForm());
    const QByteArray file = TBinaryForm::WriteResource(o, "TForm1");
    // The name is stored in upper case and ends with a zero byte, although it was passed in as
    // "TForm1".
    EXPECT_TRUE(file.startsWith(QByteArray("\xFF\x0A\x00TFORM1\x00\x30\x10", 12)));
    EXPECT_TRUE(TBinaryForm::HasResourceHeader(file));
    EXPECT_EQ(TBinaryForm::ReadResource(file), o);
    // DesignToText takes all three shapes: binary behind a resource header, bare binary, and text,
    // which it hands back unchanged.
    EXPECT_EQ(TBinaryForm::DesignToText(file), TFormText::Write(o));
    EXPECT_EQ(TBinaryForm::DesignToText(HandMadeForm()), TFormText::Write(o));
    EXPECT_EQ(TBinaryForm::DesignToText("object A: TB\r\nend\r\n"), "object A: TB\r\nend\r\n");
}

TEST(BinaryForm, BrokenDataIsAnInvalidStreamFormat)
{
    const QByteArray good = HandMadeForm();
    QByteArray badLength = good;
    // Turns the length of Data from 2 into 0x7FFFFFFF, far beyond the bytes that remain.
    badLength.replace(QByteArray("\x0A\x02\x00\x00\x00", 5), QByteArray("\x0A\xFF\xFF\xFF\x7F", 5));
    QByteArray badTag = good;
    // Skips the four letters of the name to reach the tag of its value, and puts a tag there that
    // the reader does not know.
    badTag[good.indexOf("Left") + 4] = '\x63';
    QByteArray deep("TPF0");
    // Each round adds an object TA named a with no properties and leaves its child list open, so
    // the next one nests inside it. The literal is split because the hex escape would otherwise
    // take in the letter a.
    for (int i = 0; i < FormMaxDepth + 2; ++i)
        deep += QByteArray("\x02TA\x01" "a\x00", 6);
    QByteArray deepList("TPF0\x02TA\x01" "a\x01V", 10);
    deepList += QByteArray(FormMaxDepth + 2, '\x01');
    const QByteArray header = TBinaryForm::WriteResource(TBinaryForm::Read(good), "F");
    QByteArray shortHeader = header;
    // With the one-letter name F the header is FF 0A 00, F, 00, 30 10, which fills bytes 0 to 6.
    // The four-byte size follows in bytes 7 to 10, so byte 10 is its highest.
    shortHeader[10] = '\x7F'; // a size past the end

    const QList<QByteArray> cases = {
        QByteArray(),
        QByteArray("TPF"),
        QByteArray("TPF1") + good.mid(4),
        good.left(good.size() - 1),  // the last end marker missing
        good.left(20),
        badLength,
        badTag,
        deep,
        deepList,
        QByteArray("TPF0\x00\x01" "a\x00\x00", 9), // no class name
    };
    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.toHex().left(60).toStdString());
        try {
            TBinaryForm::Read(data);
            ADD_FAILURE() << "read";
        } catch (const EFormError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid stream format"));
        }
    }
    // In turn: text, binary without a header, a header whose size runs past the data, and one cut
    // off inside its size field.
    for (const QByteArray &data : {QByteArray("object Form1: TForm1"), good, shortHeader, header.left(8)}) {
        SCOPED_TRACE(data.toHex().left(60).toStdString());
        EXPECT_THROW(TBinaryForm::ReadResource(data), EFormError);
    }
}

} // namespace

namespace {

TEST(BinaryForm, ExtremeValuesWriteAsTextThatReadsBack)
{
    TFormObject o;
    o.ClassName = "TForm1";
    TFormValue currency;
    currency.Type = TFormValueType::fvCurrency;
    // The lowest 64-bit value has no positive counterpart, so a writer that made its digits by
    // negating it would overflow.
    currency.Int = INT64_MIN;
    o.SetProperty("Lowest", currency);
    currency.Int = INT64_MAX;
    o.SetProperty("Highest", currency);
    TFormValue tiny;
    tiny.Type = TFormValueType::fvExtended;
    // The smallest positive long double; its text needs the full exponent, or reading it back
    // would give zero.
    tiny.Float = std::numeric_limits<long double>::denorm_min();
    o.SetProperty("Tiny", tiny);
    const TFormObject back = TFormText::Read(TFormText::Write(TBinaryForm::Read(TBinaryForm::Write(o))));
    EXPECT_EQ(back, o);

    // A class name whose length byte would read as the flags byte is refused when written.
    TFormObject named;
    named.ClassName = QByteArray(0xF0, 'T');
    EXPECT_THROW(TBinaryForm::Write(named), EFormError);
    // 239 letters give the length byte EF, the last one below the range F0 to FF that marks flags.
    named.ClassName.chop(1);
    EXPECT_EQ(TBinaryForm::Read(TBinaryForm::Write(named)), named);
}

} // namespace
