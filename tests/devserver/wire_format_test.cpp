// Frame building and request parsing of the listener protocol.

#include "devserver/wire/wireformat.h"

#include "listcodec/cachelist.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

using namespace devserver::wire;

using testsupport::B;

namespace {

TEST(WireFormat, Frames)
{
    // The NUL that ends a header is added by headerFrame, so callers pass the text without it.
    EXPECT_EQ(headerFrame("<OK>:5"), B("<OK>:5\0"));
    // A NUL inside the text is dropped, since the reader would take it for the end of the header
    // and read the rest as the next frame.
    EXPECT_EQ(headerFrame(B("<UNDEFINED>\0 *x")), B("<UNDEFINED> *x\0"));
    // The expected literal is split after \0 because "\012345" would be read as the octal escape
    // \012 followed by "345".
    EXPECT_EQ(chunkFrame("12345"),
              B("<GO ON>:5\0"
                "12345"));
    EXPECT_EQ(chunkFrame(""), B("<GO ON>:0\0"));
    EXPECT_EQ(callbackFrame(TagCallback, 5, "abc"), B("<CALLBACK>5:3\0abc"));
    EXPECT_EQ(callbackFrame(TagServerEvent, 0, ""), B("<ONMSGCALLBACK>0:0\0"));
}

TEST(WireFormat, ChunkLimitIsTheStudiosBuffer)
{
    // Header plus payload must fit 32768 bytes; the header grows with the length's digits.
    const struct
    {
        // "<GO ON>:" is 8 bytes, five digits and the NUL make 14, so 32754 + 14 = 32768 just fits
        // and 32755 is one byte over.
        qsizetype payload;
        bool fits;
    } cases[] = {{0, true}, {9, true}, {32754, true}, {32755, false}, {40000, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(chunkFits(c.payload), c.fits) << c.payload;
        const QByteArray frame = chunkFrame(QByteArray(c.payload, 'x'));
        // An empty result can only mean "too large": an empty payload still yields a header, "<GO
        // ON>:0" and its NUL.
        EXPECT_EQ(frame.isEmpty(), !c.fits) << c.payload;
        if (c.fits) {
            EXPECT_LE(frame.size(), MaxFrameSize);
        }
    }
}

TEST(WireFormat, RequestHeaders)
{
    const struct
    {
        QByteArray header;
        bool ok;
        QByteArray command;
        // Compared only for accepted headers, so the zeros in the rejected rows are fillers. The
        // 13-digit length would fit a qint64 and is refused all the same.
        qint64 length;
    } cases[] = {
        {"r:4", true, "r", 4},  {"fl:0", true, "fl", 0}, {"si:12", true, "si", 12},
        {"r:", false, {}, 0},   {":4", false, {}, 0},    {"r:-4", false, {}, 0},
        {"r:4x", false, {}, 0}, {"r", false, {}, 0},     {"r:1234567890123", false, {}, 0},
    };
    for (const auto &c : cases) {
        QByteArray command;
        qint64 length = -1;
        EXPECT_EQ(parseRequestHeader(c.header, command, length), c.ok) << c.header.constData();
        if (c.ok) {
            EXPECT_EQ(command, c.command);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(WireFormat, CallbackAnswerHeaders)
{
    const struct
    {
        QByteArray header;
        bool ok;
        // Id 0 with length 0 must parse, because server events carry id 0 and may be answered with
        // an empty payload.
        int id;
        qint64 length;
    } cases[] = {
        {"<CALLBACK>5:3", true, 5, 3}, {"<CALLBACK>0:0", true, 0, 0}, {"<CALLBACK>:3", false, 0, 0},
        {"<CALLBACK>5", false, 0, 0},  {"CALLBACK>5:3", false, 0, 0}, {"<CALLBACK>x:3", false, 0, 0},
    };
    for (const auto &c : cases) {
        int id = -1;
        qint64 length = -1;
        EXPECT_EQ(parseCallbackHeader(c.header, id, length), c.ok) << c.header.constData();
        if (c.ok) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(WireFormat, ArgumentLists)
{
    QList<QByteArray> arguments;
    ASSERT_TRUE(decodeArguments(TCacheList::Build({TListValue("$H")}), arguments));
    EXPECT_EQ(arguments, QList<QByteArray>{"$H"});
    // The studio's own example: GetValue of $H.
    ASSERT_TRUE(decodeArguments(B("\x04\x01$H"), arguments));
    EXPECT_EQ(arguments, QList<QByteArray>{"$H"});
    ASSERT_TRUE(decodeArguments(TCacheList::Build({TListValue("MVAR"), TListValue(B("a\0b"))}), arguments));
    EXPECT_EQ(arguments, (QList<QByteArray>{"MVAR", B("a\0b")}));
    // The list still holds two elements from the call before, so this also shows that decoding
    // clears old results.
    ASSERT_TRUE(decodeArguments({}, arguments));
    EXPECT_TRUE(arguments.isEmpty());
    // The length byte claims 9 bytes where only 4 exist. The literal is split so that "ab" is not
    // taken as more hex digits of \x01.
    EXPECT_FALSE(decodeArguments(B("\x09\x01"
                                   "ab"),
                                 arguments)); // element runs past the end
}

TEST(WireFormat, PrintableLogText)
{
    EXPECT_EQ(printable(B("<OK>\0")), "<OK>\\0");
    // Backslashes are doubled so that a literal "\x0D" in the data cannot be mistaken for an
    // escaped carriage return.
    EXPECT_EQ(printable(B("a\\b\r\n\xff")), "a\\\\b\\x0D\\x0A\\xFF");
    // The limit keeps the first 3 bytes, and the suffix gives the full size, 6, not the number
    // left out.
    EXPECT_EQ(printable("abcdef", 3), "abc...(6 bytes)");
}

} // namespace
