// Cutting the listener's stream into frames, wherever TCP splits it.
#include "connection/framereader.h"
#include "support/fakelistener.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace {

// Feeds the stream in pieces ending at the given offsets and collects what the reader hands out.
QList<QByteArray> Frames(const QByteArray &stream, const QList<int> &cuts, bool terminal, qsizetype *held = nullptr)
{
    TFrameReader reader;
    reader.SetTerminal(terminal);
    QList<QByteArray> frames;
    QByteArray frame;
    int from = 0;
    // The stream's size goes on as a last cut, so the tail is delivered too and an empty list
    // means a single receive. Two equal offsets give a receive of zero bytes, which must change
    // nothing.
    for (int to : cuts + QList<int>{int(stream.size())}) {
        qsizetype space = 0;
        char *into = reader.ReceiveSpace(space);
        std::memcpy(into, stream.constData() + from, size_t(to - from));
        reader.Received(to - from);
        from = to;
        // One receive can complete several frames or none, so the reader is drained before the
        // next bytes go in.
        while (reader.Next(frame))
            frames.append(frame);
    }
    if (held)
        *held = reader.Held();
    return frames;
}

} // namespace

TEST(FrameReader, EveryCutGivesTheSameFrames)
{
    // Payloads holding NULs, '<', '>' and ':' must not be read as headers.
    const QByteArray stream = GoOn(B("a\0<OK>\0:9")) + B("\0") + PayloadFrame("<CALLBACK>", "cmd", "12")
        + B("<UNDEFINED> x:3\0") + GoOn("") + B("<OK>:77\0")
        + PayloadFrame("<ONMSGCALLBACK>", WireList({"E", "p"}), "0");
    // Joined together these give back the stream byte for byte: a frame keeps its header, NUL and
    // payload. A lone NUL is a frame with an empty header, and the <UNDEFINED> and <OK> headers
    // are complete at their NUL although they end in a number.
    const QList<QByteArray> expected = {GoOn(B("a\0<OK>\0:9")),
                                        B("\0"),
                                        PayloadFrame("<CALLBACK>", "cmd", "12"),
                                        B("<UNDEFINED> x:3\0"),
                                        GoOn(""),
                                        B("<OK>:77\0"),
                                        PayloadFrame("<ONMSGCALLBACK>", WireList({"E", "p"}), "0")};
    EXPECT_EQ(Frames(stream, {}, false), expected);
    // Two cuts make three receives. The second cut starts at the first, which covers the zero-byte
    // receive, and moves by 7 to limit the number of runs.
    for (int i = 1; i < stream.size(); ++i)
        for (int j = i; j < stream.size(); j += 7)
            ASSERT_EQ(Frames(stream, {i, j}, false), expected) << "cut at " << i << " and " << j;
}

TEST(FrameReader, IncompleteFrameIsHeldNotHandedOut)
{
    struct Case
    {
        QByteArray stream;
        qsizetype held;
    };
    // The held count takes in header, NUL and the payload so far: "<GO ON>:5" is 9 bytes, its NUL
    // and "abc" bring it to 13.
    const QList<Case> cases = {
        {"<OK>", 4}, // no NUL yet
        {B("<GO ON>:5\0abc"), 13}, // payload short by two
        {B("<CALLBACK>1:2\0"), 14}, // payload not begun
        {B("<OK>\0<GO ON>:2\0x"), 11}, // one frame out, the next held
    };
    for (const Case &c : cases) {
        qsizetype held = -1;
        const QList<QByteArray> frames = Frames(c.stream, {}, false, &held);
        EXPECT_EQ(held, c.held) << escaped(c.stream).constData();
        EXPECT_EQ(frames.size(), c.stream.startsWith(B("<OK>\0")) ? 1 : 0);
    }
}

TEST(FrameReader, TerminalTextThenFrames)
{
    // The text has no header of its own. Its NUL ends terminal mode, and what follows is framed
    // without another SetTerminal() call.
    const QByteArray stream = B("text one\r\ntwo\0") + GoOn("r") + B("<OK>\0");
    const QByteArray terminal = B("<TERMINAL>\0");
    // Whatever the cuts, the text comes out in order, then the frames.
    for (int i = 1; i < stream.size(); ++i) {
        const QList<QByteArray> frames = Frames(stream, {i}, true);
        QByteArray text;
        qsizetype k = 0;
        // A cut inside the text gives more than one <TERMINAL> frame, so the parts are joined
        // without their tags before comparing.
        while (k < frames.size() && frames[k].startsWith(terminal))
            text += frames[k++].mid(terminal.size());
        EXPECT_EQ(text, QByteArray("text one\r\ntwo")) << "cut at " << i;
        EXPECT_EQ(frames.mid(k), (QList<QByteArray>{GoOn("r"), B("<OK>\0")})) << "cut at " << i;
    }
}

TEST(FrameReader, HeaderFields)
{
    struct Case
    {
        QByteArray header;
        QByteArray tag;
        qsizetype length;
        int id;
    };
    // The id stands between tag and colon and counts 0 when it is not a number. A missing or
    // unclosed tag gives an empty tag and zeros. The length is read for <OK> too, although the
    // reader takes no payload after that tag.
    const QList<Case> cases = {
        {"<GO ON>:12", "<GO ON>", 12, 0},
        {"<CALLBACK>5:3", "<CALLBACK>", 3, 5},
        {"<CALLBACK>x:3", "<CALLBACK>", 3, 0},
        {"<ONMSGCALLBACK>:4", "<ONMSGCALLBACK>", 4, 0},
        {"junk<OK>:77", "<OK>", 77, 0},
        {"<GO ON>", "<GO ON>", 0, 0},
        {"no tag", "", 0, 0},
        {"<open", "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header.constData());
        EXPECT_EQ(FrameTag(c.header), c.tag);
        EXPECT_EQ(FramePayloadLength(c.header), c.length);
        EXPECT_EQ(FrameCallbackId(c.header), c.id);
    }
}

TEST(FrameReader, FramesLongerThanTheProtocolAllowsAreRefused)
{
    // The 5 below is the digit count of the length itself, so it must change if MaxFrameSize ever
    // gives a length with more or fewer digits.
    const QByteArray header = "<GO ON>:";
    // A frame of exactly the largest size: header, NUL and payload.
    const qsizetype largest = TFrameReader::MaxFrameSize - (header.size() + 5 + 1);
    // The twenty-digit length does not fit in 64 bits and must be refused, not wrapped to a small
    // number. The last stream already has the full size without a NUL, so no legal frame can come
    // of it.
    const struct
    {
        const char *name;
        QByteArray stream;
        bool failed;
    } cases[] = {
        {"largest frame", header + QByteArray::number(largest) + '\0' + QByteArray(largest, 'p'), false},
        {"one byte more", header + QByteArray::number(largest + 1) + '\0' + QByteArray(largest + 1, 'p'), true},
        {"absurd length", header + "99999999999999999999" + '\0', true},
        {"header without its NUL", QByteArray(TFrameReader::MaxFrameSize, 'h'), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFrameReader reader;
        // In many small receives, as a slow server sends.
        QByteArray frame;
        bool got = false;
        for (qsizetype at = 0; at < c.stream.size(); at += 1000) {
            qsizetype space = 0;
            char *into = reader.ReceiveSpace(space);
            const qsizetype n = std::min<qsizetype>(1000, c.stream.size() - at);
            std::memcpy(into, c.stream.constData() + at, size_t(n));
            reader.Received(n);
            // Once a frame is out, the short circuit stops further Next() calls, so `frame` still
            // holds it for the comparison below.
            got = got || reader.Next(frame);
        }
        EXPECT_EQ(reader.Failed(), c.failed);
        EXPECT_EQ(got, !c.failed);
        if (!c.failed) {
            EXPECT_EQ(frame, c.stream);
        }
        // Held bytes stay bounded by what the protocol allows plus one receive.
        EXPECT_LE(reader.Held(), TFrameReader::MaxFrameSize + TFrameReader::BufferSize);
        // Clear() drops both the failed state and the held bytes; a leftover would otherwise stand
        // in front of the next frame.
        reader.Clear();
        EXPECT_FALSE(reader.Failed());
        // The explicit size keeps the NUL. Built from the bare literal, the array would end at '>'
        // and no frame would be complete.
        reader.Append(QByteArray("<OK>\0", 5));
        EXPECT_TRUE(reader.Next(frame));
    }
}
