// Blob requests against a scripted listener: the exact lock protocol and blocks, and what a lock
// that is not obtained or a create that fails leaves unsent.
#include "connection/blob.h"
#include "connection/cacheobjecterror.h"
#include "connection/literalchunks.h"
#include "connection/mconnect.h"
#include "support/fakelistener.h"
#include "support/recordingnotifier.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

using namespace testsupport;

namespace {

// The server variable that carries the outcome of the lock: 0 when it was obtained, -1 when the
// wait ran out.
const QByteArray LockVar = "LockResult(\"77\")";

// The steps of taking a lock, in their order: set the variable to 0, try the lock for 10 seconds,
// read the variable back. The "e" part runs only when the timed lock failed and turns the 0 into
// -1. A delete sets the 0 by executing a command, the other calls by a variable write, and the
// script has to tell them apart because it checks the exact requests.
QList<Step> lockSteps(int id, const QByteArray &lockAnswer, bool deleting = false)
{
    const QByteArray lock = "^BLOB(" + QByteArray::number(id) + ')';
    return (deleting ? OkStep("x", {"s " + LockVar + "=0"}) : OkStep("w", {LockVar, "0"}))
        + OkStep("x", {"l +" + lock + ":10 e  s " + LockVar + "=-1"}) + ValueStep(LockVar, lockAnswer);
}

// The variable is killed before the lock is released. The "-" takes back just this one lock and
// leaves others of the job alone.
QList<Step> unlockSteps(int id)
{
    return OkStep("k", {LockVar}) + OkStep("x", {"l -^BLOB(" + QByteArray::number(id) + ')'});
}

// A literal spelled out here rather than by the code under test: no line breaks in these texts.
QByteArray literal(const QByteArray &text)
{
    // A quote is doubled and the whole put in quotes: a"b becomes "a""b".
    QByteArray doubled = text;
    doubled.replace("\"", "\"\"");
    return '"' + doubled + '"';
}

// ASSERT_TRUE returns from this helper only, so after a failed logon the calling test still runs
// on.
void Connect(TMConnect &c, const FakeListener &listener)
{
    PointAt(c, listener.port());
    c.SetActive(true);
    ASSERT_TRUE(c.Active());
}

QByteArray zlibCompress(const QByteArray &data)
{
    // The size goes in as the room available and comes back as the length used, so the array is
    // cut to it at the end.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

} // namespace

TEST(BlobRequests, WriteSendsTheStreamInBlocksOf2048UnderTheLock)
{
    struct Case
    {
        int size;
        int blocks;
    };
    // The sizes lie at the edges of a block: an empty stream still clears the blob but adds no
    // block, exact multiples add no empty block at the end, and 4097 adds a third block of one
    // byte.
    for (const Case &c : QList<Case>{{0, 0}, {2048, 1}, {4096, 2}, {4097, 3}}) {
        SCOPED_TRACE(c.size);
        QByteArray data;
        // Every seventh byte is a quote, and 2047 % 7 is 3, so the first block ends in one. That
        // block has 293 quotes and its literal is 2048 + 293 + 2 = 2343 characters long: blocks
        // are counted in raw bytes, not in literal length.
        for (int i = 0; i < c.size; ++i)
            data += (i % 7 == 3) ? '"' : char('a' + i % 26);
        // The clear comes after the lock and before the first block, with 0 for not compressed.
        QList<Step> script = LogonScript() + lockSteps(5, "0") + OkStep("x", {"d ClearBLOB(5,0)"});
        for (int b = 0; b < c.blocks; ++b)
            script += OkStep("x", {"d AddBLOBBlock(5," + literal(data.mid(b * 2048, 2048)) + ')'});
        FakeListener listener({script + unlockSteps(5) + QuitScript()});
        TMConnect conn;
        RecordingNotifier notes{conn};
        Connect(conn, listener);
        QBuffer stream;
        stream.setData(data);
        EXPECT_EQ(conn.WriteBlob(5, stream), 5);
        // The caller gets the stream back at its start, also after the whole of it was sent.
        EXPECT_EQ(stream.pos(), 0);
        // Closing sends the logoff that the script ends with, so the script can be checked only
        // after it.
        conn.SetActive(false);
        ExpectScriptKept(listener);
        EXPECT_TRUE(notes.messages.isEmpty());
    }
}

TEST(BlobRequests, LockNotObtainedGivesMinusOneReportsAndMovesNothing)
{
    // The calls differ in their arguments, so each case wraps its own in a function; deleting
    // picks the matching first lock step.
    struct Case
    {
        const char *name;
        bool deleting;
        std::function<qint32(TMConnect &, QBuffer &)> run;
    };
    const QList<Case> cases = {
        {"read", false, [](TMConnect &c, QBuffer &s) { return c.ReadRawBlob(9, s); }},
        {"write", false, [](TMConnect &c, QBuffer &s) { return c.WriteRawBlob(9, s); }},
        {"delete", true, [](TMConnect &c, QBuffer &) { return c.DeleteBlob(9); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // After the answer -1 the variable is still killed and the release still sent, but no
        // clear, read or delete comes between. A request there would not match the script.
        FakeListener listener({LogonScript() + lockSteps(9, "-1", c.deleting) + unlockSteps(9) + QuitScript()});
        TMConnect conn;
        RecordingNotifier notes{conn};
        Connect(conn, listener);
        QBuffer stream;
        stream.setData("kept as it was");
        EXPECT_EQ(c.run(conn, stream), -1);
        // This counts for the read: a caller that overlooks the -1 still has its earlier content,
        // not an emptied stream.
        EXPECT_EQ(stream.data(), QByteArray("kept as it was"));
        conn.SetActive(false);
        ExpectScriptKept(listener);
        ASSERT_EQ(notes.messages.size(), 1);
        EXPECT_TRUE(notes.messages[0].contains("Blob 9 is in use")) << notes.messages[0].toStdString();
    }
}

TEST(BlobRequests, AFailedCreateWritesNothing)
{
    // No blob of the name, and the create answers an error instead of a number.
    FakeListener listener(
        {LogonScript() + ValueStep("$o(^BLOB(\"pic\"\"1\",\"\"))", "")
         + QList<Step>{expect(WireRequest("r", {"$$CreateBLOB(\"pic\"\"1\")"})), send(B("<NOROUTINE>CreateBLOB\0"))}
         + QuitScript()});
    // The script goes from the refused create straight to the logoff, so neither a clear nor a
    // block can be sent unnoticed.
    TMConnect conn;
    RecordingNotifier notes{conn};
    Connect(conn, listener);
    QBuffer stream;
    stream.setData("picture");
    // The server's refusal reaches the caller with its text; nothing is written.
    try {
        // The quote in the name is doubled in both requests, the lookup and the create. The lookup
        // answers an empty string, which stands for no such blob and leads to the create.
        WriteNamedBlob(conn, "pic\"1", stream);
        ADD_FAILURE() << "a refused create raises";
    } catch (const ECacheObjectError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("<NOROUTINE>CreateBLOB"));
    }
    // Blob 0 is never written either.
    EXPECT_EQ(conn.WriteRawBlob(0, stream), -1);
    conn.SetActive(false);
    ExpectScriptKept(listener);
    EXPECT_EQ(notes.messages.size(), 1);
}

TEST(BlobRequests, CompressedReadInflatesAndACorruptBlobKeepsTheRawBytes)
{
    // Bytes that do not pack, so that the stored blocks are more than one request reads.
    QByteArray payload;
    // A fixed seed gives the same bytes in each run. The 32-bit product wraps by design, and the
    // top byte is taken because the low bits of such a generator repeat after a few steps.
    quint32 seed = 1;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1103515245u + 12345u;
        payload += char(seed >> 24);
    }
    const QByteArray packed = zlibCompress(payload);
    const QByteArray corrupt = "not a zlib stream";
    // The compression mark is asked for before the lock is taken; the header and the blocks are
    // read under it. The second piece of the header is the number of blocks, which decides how
    // many requests follow.
    const auto readScript = [](int id, const QList<QByteArray> &blocks) {
        QList<Step> s = ValueStep("$$ReadBLOBCompression(" + QByteArray::number(id) + ')', "1") + lockSteps(id, "0")
            + ValueStep("^BLOB(" + QByteArray::number(id) + ')', "66000,1~" + QByteArray::number(blocks.size()) + "~1");
        // Fourteen blocks to a request.
        for (int first = 0; first < blocks.size(); first += 14) {
            // With 20 blocks the first request lists blocks 1 to 14 and the second 15 to 20. Block
            // numbers start at 1, the list index at 0, hence n + 1.
            QByteArray expression = "$lb(";
            for (int n = first; n < std::min<int>(blocks.size(), first + 14); ++n)
                expression += (n == first ? "^BLOB(" : ",^BLOB(") + QByteArray::number(id) + ','
                    + QByteArray::number(n + 1) + ')';
            s += ValueStep(expression + ')', WireList(blocks.mid(first, 14)));
        }
        return s + unlockSteps(id);
    };
    QList<QByteArray> blocks3;
    for (qsizetype at = 0; at < packed.size(); at += 2048)
        blocks3.append(packed.mid(at, 2048));
    // With 14 blocks or fewer a single request would do, and the step from one request to the next
    // would go untested.
    ASSERT_GT(blocks3.size(), 14);
    FakeListener listener({LogonScript() + readScript(3, blocks3) + readScript(4, {corrupt}) + QuitScript()});
    TMConnect conn;
    RecordingNotifier notes{conn};
    Connect(conn, listener);
    QBuffer stream;
    EXPECT_EQ(conn.ReadBlob(3, stream), 3);
    EXPECT_EQ(stream.data(), payload);
    // The blob is marked compressed but does not inflate, so the read raises. The lock is released
    // all the same, as the script demands, and the stored bytes stay in the stream.
    EXPECT_THROW(conn.ReadBlob(4, stream), ETolvanUserError);
    EXPECT_EQ(stream.data(), corrupt);
    conn.SetActive(false);
    ExpectScriptKept(listener);
}

TEST(BlobLiterals, PiecesKeepTheirLimitsAndJoinBackToTheText)
{
    // maxRaw limits the bytes of text in a piece, maxLiteral the characters of the literal made
    // from it; whichever is reached first ends the piece.
    struct Case
    {
        const char *name;
        QByteArray text;
        int maxRaw;
        int maxLiteral;
        QList<QByteArray> expected;
    };
    // In the CR LF case a cut at 4 bytes would fall between the two, so the piece ends at "abc"
    // and the next one begins with an empty literal before $c(13,10). In the last case two quotes
    // already make 2 * 2 + 2 = 6 characters, so four quotes need two pieces although 10 raw bytes
    // were allowed.
    const QList<Case> cases = {
        {"empty", "", 4, 100, {}},
        {"plain cut by raw size", "abcdefghij", 4, 100, {"\"abcd\"", "\"efgh\"", "\"ij\""}},
        {"quote at a boundary doubled inside its piece", "abc\"def", 4, 100, {"\"abc\"\"\"", "\"def\""}},
        {"line breaks leave the literal", "a\r\nb\nc", 10, 100, {"\"a\"_$c(13,10)_\"b\"_$c(10)_\"c\""}},
        {"CR LF never split", "abc\r\nd", 4, 100, {"\"abc\"", "\"\"_$c(13,10)_\"d\""}},
        {"literal limit cuts earlier", "\"\"\"\"", 10, 6, {"\"\"\"\"\"\"", "\"\"\"\"\"\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiteralChunks(c.text, c.maxRaw, c.maxLiteral), c.expected);
    }
}
