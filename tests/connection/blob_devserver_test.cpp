// Blobs end to end against the development server.
#include "blob_devserver_fixture.h"
#include "connection/blob.h"
#include "connection/literalchunks.h"

#include <zlib.h>

using namespace testsupport;

namespace {

using BlobServer = ConnectedDevServer;

// Every byte value, quotes and line breaks among them, 4097 bytes in all.
QByteArray everyByte()
{
    // 4097 is two blocks of 2048 bytes and one byte more, so the data needs a third block that
    // holds a single byte.
    QByteArray data;
    for (int i = 0; i < 4097; ++i)
        data += char(i % 256);
    // In M code a quote inside a literal has to be doubled. The quotes at 2047 and 2048 sit on
    // either side of the block cut, so each must be doubled within its own piece.
    data[100] = '"';
    data[2047] = '"'; // the last byte of the first block
    data[2048] = '"';
    return data;
}

} // namespace

TEST_F(BlobServer, EveryByteValueRoundTripsThroughABlob)
{
    const QByteArray data = everyByte();
    const qint32 id = conn.CreateBlob("Memo");
    ASSERT_GT(id, 0);
    QBuffer out;
    out.setData(data);
    ASSERT_EQ(conn.WriteBlob(id, out), id);
    // The second "~" piece of the blob's top node is its number of blocks, 3 for 4097 bytes.
    EXPECT_EQ(conn.GetValueRaw("$p(^BLOB(" + QByteArray::number(id) + "),\"~\",2)"), QByteArray("3"));

    QBuffer in;
    ASSERT_EQ(conn.ReadBlob(id, in), id);
    EXPECT_EQ(in.data(), data);

    // Rewriting replaces the blocks; deleting leaves nothing to read.
    out.close();
    // QBuffer ignores setData while it is open, so without the close above the second write would
    // send the old bytes again.
    out.setData("short");
    ASSERT_EQ(conn.WriteBlob(id, out), id);
    ASSERT_EQ(conn.ReadBlob(id, in), id);
    EXPECT_EQ(in.data(), QByteArray("short"));
    ASSERT_EQ(conn.DeleteBlob(id), id);
    EXPECT_EQ(conn.GetValueRaw("$d(^BLOB(" + QByteArray::number(id) + "))"), QByteArray("0"));
    // The notifier collects what the connection reports, and a successful round trip reports
    // nothing.
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(BlobServer, NamedBlobsAreFoundByTheirNameQuotesIncluded)
{
    const QByteArray name = "Demo.\"Form\".TLVReport.Main";
    QBuffer stream;
    // No blob has this name yet. Reading it must leave the stream as it was, neither emptied nor
    // failed.
    stream.setData("untouched");
    ReadNamedBlob(conn, name, stream);
    EXPECT_EQ(stream.data(), QByteArray("untouched"));

    stream.setData("first");
    ASSERT_TRUE(WriteNamedBlob(conn, name, stream));
    const qint32 id = NamedBlobId(conn, name);
    ASSERT_GT(id, 0);
    // The buffer has to be closed before it accepts new data; otherwise "first" would be written
    // twice and the last check would fail.
    stream.close();
    stream.setData("second");
    ASSERT_TRUE(WriteNamedBlob(conn, name, stream));
    EXPECT_EQ(NamedBlobId(conn, name), id) << "a second write must reuse the blob";

    QBuffer in;
    ReadNamedBlob(conn, name, in);
    EXPECT_EQ(in.data(), QByteArray("second"));
}

TEST_F(BlobServer, CompressedBlobReadsBackInflated)
{
    QByteArray payload;
    // The text is a pattern that repeats every 65 bytes (13 letters by 5 offsets), so it packs
    // well and the packed bytes differ plainly from the payload.
    for (int i = 0; i < 30000; ++i)
        payload += char("kestrin blob "[i % 13] + (i % 5));
    // compressBound gives the largest size the result can have. compress2 then puts the real size
    // into the same variable, and the array is cut to it below.
    uLongf size = compressBound(uLong(payload.size()));
    QByteArray packed(qsizetype(size), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                        reinterpret_cast<const Bytef *>(payload.constData()), uLong(payload.size()), 9),
              Z_OK);
    packed.resize(qsizetype(size));

    // Stored the way a compressing writer stores it: the clear marks the blocks compressed.
    const qint32 id = conn.CreateBlob("Blob");
    const QByteArray idText = QByteArray::number(id);
    ASSERT_TRUE(conn.ExecuteRaw("d ClearBLOB(" + idText + ",1)").isEmpty());
    // Each piece carries at most 2048 raw bytes, the size of a block, and its literal may grow to
    // 30000 characters through doubled quotes and $c() parts.
    for (const QByteArray &lit : LiteralChunks(packed, 2048, 30000))
        ASSERT_TRUE(conn.ExecuteRaw("d AddBLOBBlock(" + idText + ',' + lit + ')').isEmpty());
    EXPECT_EQ(conn.GetValueRaw("$$ReadBLOBCompression(" + idText + ')'), QByteArray("1"));

    // The same blob is read both ways into one buffer: ReadBlob inflates what is marked
    // compressed, while ReadRawBlob hands over the stored bytes.
    QBuffer in;
    ASSERT_EQ(conn.ReadBlob(id, in), id);
    EXPECT_EQ(in.data(), payload);
    ASSERT_EQ(conn.ReadRawBlob(id, in), id);
    EXPECT_EQ(in.data(), packed);
}

TEST_F(BlobServer, ASecondJobHoldingTheLockGivesMinusOneAndAMessage)
{
    const qint32 id = conn.CreateBlob("Blob");
    QBuffer original;
    original.setData("original");
    ASSERT_EQ(conn.WriteBlob(id, original), id);

    // M locks belong to a job, and the job that holds one can take it again. Only a second
    // connection can therefore keep the first one out.
    TMConnect other;
    Open(other);
    other.ExecuteRaw("l +^BLOB(" + QByteArray::number(id) + ')');

    // A timeout of one second keeps the two refused calls below short.
    conn.SetBlobLockTimeOut(1);
    QBuffer changed;
    changed.setData("changed");
    EXPECT_EQ(conn.WriteBlob(id, changed), -1);
    EXPECT_EQ(conn.DeleteBlob(id), -1);
    ASSERT_EQ(notes.messages.size(), 2);
    EXPECT_TRUE(notes.messages[0].contains("in use by another process")) << notes.messages[0].toStdString();

    // Reading takes the lock as well, so the other job must let go before the content can be
    // checked.
    other.ExecuteRaw("l -^BLOB(" + QByteArray::number(id) + ')');
    QBuffer in;
    ASSERT_EQ(conn.ReadBlob(id, in), id);
    EXPECT_EQ(in.data(), QByteArray("original"));
}

TEST_F(BlobServer, ServerStreamObjectIsReadWhole)
{
    // Longer than one read of the server, with every byte value.
    QByteArray text;
    // 7 and 256 have no common factor, so every run of 256 bytes holds each value once, in a
    // scrambled order.
    for (int i = 0; i < 70000; ++i)
        text += char((i * 7) % 256);
    ASSERT_TRUE(conn.ExecuteRaw("s KS=##class(%GlobalCharacterStream).%New()").isEmpty());
    // The text goes over in three writes of 30000, 30000 and 10000 bytes, through a server
    // variable, so no literal has to be built from it.
    for (qsizetype at = 0; at < text.size(); at += 30000) {
        conn.SetVarRaw("KText", text.mid(at, 30000));
        ASSERT_TRUE(conn.ExecuteRaw("d KS.Write(KText)").isEmpty());
    }
    // The value of an object variable is its reference, a number and a class name joined by "@".
    // Its presence shows that the stream object was made.
    const QByteArray oref = conn.GetValueRaw("KS");
    ASSERT_TRUE(oref.contains('@')) << oref.constData();

    QBuffer in;
    // The old content must be replaced, not added to, and the position must be back at the start
    // for the caller to read.
    in.setData("old");
    conn.ReadObjectStream(oref, in);
    EXPECT_EQ(in.pos(), 0);
    EXPECT_EQ(in.data().size(), text.size());
    EXPECT_EQ(in.data(), text);
}
