/*
 * Checks the byte form of a $LIST-style value in both directions. Build turns values into
 * elements, Item reads an element back as text, and SetItem replaces or appends one in the stored
 * bytes. An element carries its own length and a type byte, so the tests compare exact hex as well
 * as the texts read back. Elements are numbered from 1, and broken data or a number outside the
 * list reads as empty.
 */
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

} // namespace

TEST(CacheList, WorkedExampleBothWays)
{
    // The length byte counts itself and the type byte, so "ab" takes 4. Integers are stored low
    // byte first and shortened: 300 is 2C01, and 0 and -1 need no value bytes, their type (04 or
    // 05) being enough. A decimal has an exponent byte before its mantissa: 1.5 is 150000000 with
    // exponent -8.
    const QByteArray expected = hex("04016162"
                                    "030405"
                                    "0305FE"
                                    "0204"
                                    "0205"
                                    "04042C01"
                                    "0706F880D1F008"
                                    "0707F8802E0FF7");
    const QByteArray built = TCacheList::Build({"ab", 5, -2, 0, -1, 300, 1.5, -1.5});
    EXPECT_EQ(built.toHex(' '), expected.toHex(' '));

    TCacheList list(expected);
    ASSERT_EQ(list.Count(), 8);
    const QList<QByteArray> texts = {"ab", "5", "-2", "0", "-1", "300", "1.5", "-1.5"};
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(list.Item(i + 1), texts[i]) << i + 1;
}

TEST(CacheList, LongAndShortStringForms)
{
    const QByteArray s300(300, 'x'), s253(253, 'y');
    // The long form is a zero byte, a two-byte length and the type byte, then the text: 1+2+1+300
    // = 304. Its length counts type and text, here 301 or 012D, stored low byte first.
    const QByteArray l300 = TCacheList::Build({s300});
    EXPECT_EQ(l300.size(), 304);
    EXPECT_EQ(l300.left(4), hex("002D0101"));
    // 253 bytes are the longest text for the short form, because with the length and type bytes
    // the total is 255.
    const QByteArray l253 = TCacheList::Build({s253});
    EXPECT_EQ(l253.size(), 255);
    EXPECT_EQ(l253.left(2), hex("FF01"));
    // Joining the bytes of two lists gives a list with the elements of both.
    EXPECT_EQ(TCacheList(l300 + l253).Item(1), s300);
    EXPECT_EQ(TCacheList(l300 + l253).Item(2), s253);
}

TEST(CacheList, MaxLength)
{
    // 32764 bytes of text make a long element of exactly 32768 bytes: allowed.
    EXPECT_EQ(TCacheList::Build({QByteArray(32764, 'a')}).size(), 32768);
    // The integer 1 adds three bytes to a list that is already at the limit.
    try {
        TCacheList::Build({QByteArray(32764, 'a'), 1});
        FAIL() << "no exception";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
    }
}

TEST(CacheList, MalformedAndOutOfRange)
{
    // One bad element makes the whole list count as empty, even behind a good one: 020405 starts
    // with a valid 0, but its last byte announces five bytes that are not there.
    for (const QByteArray &data :
         {QByteArray(), hex("01"), hex("0401"), hex("00"), hex("0005"), hex("020405"), hex("0010000141")})
        EXPECT_EQ(TCacheList(data).Count(), 0) << data.toHex().constData();
    TCacheList list(hex("0401616203040500"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Item(1), QByteArray());

    // A lone length byte of 01 is an element without a value. It is counted and reads as empty,
    // and the elements behind it keep their numbers.
    TCacheList undefinedInMiddle(hex("0204"
                                     "01"
                                     "030405"));
    EXPECT_EQ(undefinedInMiddle.Count(), 3);
    EXPECT_EQ(undefinedInMiddle.Item(2), QByteArray());
    EXPECT_EQ(undefinedInMiddle.Item(3), "5");
    for (int i : {0, -1, 4})
        EXPECT_EQ(undefinedInMiddle.Item(i), QByteArray()) << i;
}

TEST(CacheList, SetItemEncodings)
{
    struct Case
    {
        QByteArray text;
        QByteArray element;
    };
    // A text becomes a number element just when the number reads back as the very same text. 007
    // and 1.50 would come back as 7 and 1.5, so they stay text.
    const Case cases[] = {
        {"007", hex("0501303037")},    {"7", hex("030407")},          {"1.5", hex("0706F880D1F008")},
        {"1.50", hex("0601312E3530")}, {"1E15", hex("060131453135")}, {"abc", hex("0501616263")},
    };
    for (const Case &c : cases) {
        TCacheList list;
        list.SetItem(1, c.text);
        EXPECT_EQ(list.Data().toHex(' '), c.element.toHex(' ')) << c.text.constData();
        EXPECT_EQ(list.Item(1), c.text);
    }
}

TEST(CacheList, SetItemPadsReplacesAndIgnoresZero)
{
    TCacheList list(TCacheList::Build({"a", "b"}));
    // The list has two elements, so element 3 is filled in without a value to make the new one
    // number 4.
    list.SetItem(4, "x");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Item(3), QByteArray());
    EXPECT_EQ(list.Item(4), "x");
    list.SetItem(1, "longer text");
    EXPECT_EQ(list.Item(1), "longer text");
    EXPECT_EQ(list.Item(2), "b");
    const QByteArray before = list.Data();
    // Number 0 names no element, so the call must leave the bytes untouched.
    list.SetItem(0, "z");
    EXPECT_EQ(list.Data(), before);
}

TEST(CacheList, DecimalsRoundToEvenAndZero)
{
    // 0.000000001 times 10^8 is 0.1, which rounds to 0; the mantissa then has no bytes and the
    // element is just three long.
    EXPECT_EQ(TCacheList::Build({0.000000001}), hex("0306F8"));
    EXPECT_EQ(TCacheList(hex("0306F8")).Item(1), "0");
    // 0.000000025 * 10^8 = 2.5 rounds to 2; 0.000000035 to 4.
    EXPECT_EQ(TCacheList(TCacheList::Build({0.25, 1e-5, 123456.789})).Item(3), "123456.789");
    EXPECT_EQ(TCacheList(TCacheList::Build({1e-5})).Item(1), "0.00001");
}

TEST(CacheList, SetItemOnAListWithoutElements)
{
    // A list that counts no elements is started afresh, so the new element is element i.
    struct Case
    {
        QByteArray data;
        int index;
        QByteArray expected;
    };
    // The old bytes are dropped and one 01 is written for each missing element before the new one:
    // index 3 gives 01 01 and then the text element.
    const Case cases[] = {
        {hex("01"), 1, hex("030161")},     {hex("01"), 2, hex("01030161")},
        {hex("0401"), 1, hex("030161")}, // runs past the end
        {hex("00"), 3, hex("0101030161")}, // long form without its length
        {QByteArray(), 1, hex("030161")},
    };
    for (const Case &c : cases) {
        TCacheList list(c.data);
        list.SetItem(c.index, "a");
        EXPECT_EQ(list.Data().toHex(' '), c.expected.toHex(' ')) << c.data.toHex().constData();
        EXPECT_EQ(list.Count(), c.index);
        EXPECT_EQ(list.Item(c.index), "a");
    }
}

TEST(CacheList, DecimalsADecimalElementCannotHoldStayText)
{
    // A decimal element keeps 8 places, and at 8 places its 64-bit mantissa ends near 9.2e10:
    // more places, larger decimals, infinities and NaN cannot be decimal elements, so SetItem
    // keeps the text and Build sends the number's text.
    struct Case
    {
        QByteArray text;
        char type;
    };
    // 100000000000.5 times 10^8 is about 1e19, above the 9.2e18 a signed 64-bit mantissa can hold,
    // so it stays text. 0.123456789 has nine places, one too many.
    const Case cases[] = {
        {"123456789.5", 6},    {"0.12345678", 6},      {"0.123456789", 1}, {"1.23456789012", 1}, {"-123456789.5", 7},
        {"100000000000.5", 1}, {"-100000000000.5", 1}, {"-inf", 1},        {"nan", 1},
    };
    for (const Case &c : cases) {
        TCacheList list;
        list.SetItem(1, c.text);
        // In the short form the type is the second byte, so there must be two bytes before it is
        // read.
        ASSERT_GE(list.Data().size(), 2);
        EXPECT_EQ(list.Data()[1], c.type) << c.text.constData();
        EXPECT_EQ(list.Item(1), c.text);
    }
    EXPECT_EQ(TCacheList::Build({1e300}), hex("0701") + "1E300");
    EXPECT_EQ(TCacheList::Build({-2e11}), hex("0F01") + "-200000000000");
    EXPECT_EQ(TCacheList(TCacheList::Build({std::numeric_limits<double>::infinity()})).Item(1), "inf");
}

TEST(CacheList, ElementTooLongForItsLengthField)
{
    TCacheList list(TCacheList::Build({"a"}));
    try {
        // Type byte and text make 70001, more than the 65535 a two-byte length can hold. The
        // exception must come before the list is changed, as the check after it shows.
        list.SetItem(1, QByteArray(70000, 'x'));
        FAIL() << "no exception";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
    }
    EXPECT_EQ(list.Item(1), "a");
    list.SetItem(1, QByteArray(65534, 'x')); // type byte and text: the largest long element
    EXPECT_EQ(list.Item(1).size(), 65534);
}

TEST(CacheList, NumbersUseAPointWhateverTheLocale)
{
    const char *const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "ru_RU.utf8",
                                        "fr_FR.UTF-8", "fr_FR.utf8", "de_DE",       "ru_RU"};
    // The returned name is copied at once, because a later setlocale call may overwrite the buffer
    // it points to.
    const QByteArray saved = std::setlocale(LC_NUMERIC, nullptr);
    const char *found = nullptr;
    for (const char *name : commaLocales)
        if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
            found = name;
            break;
        }
    // Without an installed one, compile a German locale into a temporary folder when the
    // system has the locale sources.
    QTemporaryDir localeDir;
    if (!found && localeDir.isValid()) {
        QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", localeDir.filePath("de_DE.UTF-8")});
        // LOCPATH tells the C library to look in the temporary folder. It is needed just while the
        // locale is loaded, so it is removed again afterwards.
        qputenv("LOCPATH", localeDir.path().toLocal8Bit());
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && *std::localeconv()->decimal_point == ',')
            found = "de_DE.UTF-8";
        qunsetenv("LOCPATH");
    }
    if (!found) {
        // Restored before the skip, which leaves the test at once.
        std::setlocale(LC_NUMERIC, saved.constData());
        GTEST_SKIP() << "no locale with a decimal comma is available";
    }
    // All conversions run while the comma locale is set, and it is put back before the first
    // check, so a failure cannot leave it on for other tests.
    const QByteArray built = TCacheList::Build({1.5, -1.5});
    TCacheList list(built);
    list.SetItem(3, "2.25");
    const QByteArray item1 = list.Item(1), item2 = list.Item(2), item3 = list.Item(3);
    const QByteArray huge = TCacheList::Build({1e300});
    std::setlocale(LC_NUMERIC, saved.constData());

    EXPECT_EQ(built,
              hex("0706F880D1F008"
                  "0707F8802E0FF7"))
        << found;
    EXPECT_EQ(item1, "1.5");
    EXPECT_EQ(item2, "-1.5");
    EXPECT_EQ(item3, "2.25");
    // The third element starts where the built bytes end. As a decimal, 2.25 takes seven bytes; as
    // text it would take six.
    EXPECT_EQ(list.Data().mid(built.size(), 1), hex("07")); // a decimal element, not text
    EXPECT_EQ(huge, hex("0701") + "1E300");
}
