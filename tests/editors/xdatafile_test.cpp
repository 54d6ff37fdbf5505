// Loading files into XData blocks: text files in the server's code page, binary files as
// Base64 lines encoded by the server.

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "editors/classpages/xdatafile.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "support/fakelistener.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Checks how files turn into XData content. Text is read as UTF-8 and refused when the code page
// cannot hold it; binary data is cut into blocks of 50 bytes, which the server encodes as Base64
// and which come back as one line each. The binary tests run the real connection against a
// listener that follows a script of expected requests and prepared answers, so a wrong or
// misplaced request shows up among the listener's errors. The remaining tests call the conversion
// functions directly.
QByteArray Bytes101()
{
    QByteArray bytes;
    // The step 37 is odd, so the 101 values all differ modulo 256: they begin 11, 48, 85, and at i
    // = 7 the sum 270 wraps to 14. Swapped or repeated blocks therefore cannot compare equal by
    // chance.
    for (int i = 0; i < 101; ++i)
        bytes.append(char((i * 37 + 11) % 256));
    return bytes;
}

// The file is closed when the function returns, so a reader finds its full content. The path is
// valid only as long as the caller's temporary directory exists, which removes its files at its
// end.
QString WriteFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Encodes the 101 bytes against a listener that follows Script (after the logon); the lines
// made, and whether the encoding raised ECacheObjectError.
QList<QByteArray> EncodeAgainst(const QList<Step> &script, bool &failed)
{
    FakeListener listener({LogonScript() + script + QuitScript()});
    TMConnect connection;
    PointAt(connection, listener.port());
    connection.SetActive(true);
    QList<QByteArray> lines;
    failed = false;
    try {
        EncodeBinaryXData(connection, Bytes101(), [&](const QByteArray &line) { lines << line; });
    } catch (const ECacheObjectError &) {
        failed = true;
    }
    // The script ends with the quit exchange, so the connection is closed before waiting for the
    // listener to finish.
    connection.SetActive(false);
    EXPECT_TRUE(listener.wait());
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
    return lines;
}

} // namespace

TEST(XDataBinary, BlocksOfFiftyAndTheirCommandAndLine)
{
    const QList<QByteArray> blocks = XDataBlocks(Bytes101());
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].size(), 50);
    EXPECT_EQ(blocks[1].size(), 50);
    // 101 bytes make 50 + 50 + 1; the last block is not filled up.
    EXPECT_EQ(blocks[2].size(), 1);
    EXPECT_EQ(blocks.join(), Bytes101());
    EXPECT_TRUE(XDataBlocks(QByteArray()).isEmpty());

    // The length 3 is given because the data begins with a zero byte. The literal is split before
    // the A, which would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(Base64EncodeCommand(QByteArray("\x00\xFF"
                                             "A",
                                             3)),
              QByteArray("  s tmp= $system.Encryption.Base64Encode( $c(0,255,65) ) "));
    // The bytes 0, 255 and 65 of the command above are AP9B in Base64.
    EXPECT_EQ(Base64DecodeLine("AP9B"), QByteArray("#( w $system.Encryption.Base64Decode(\"AP9B\") )#"));
}

TEST(XDataBinary, A101ByteFileGivesThreeLinesFromSixRequests)
{
    const QList<QByteArray> blocks = XDataBlocks(Bytes101());
    QList<Step> script;
    // Each block takes two requests, one that sets tmp and one that reads it. The read has to come
    // before the next block's command, which overwrites tmp.
    for (const QByteArray &block : blocks) {
        script << expect(WireRequest("x", {Base64EncodeCommand(block)})) << send(B("<OK>\0"));
        script << expect(WireRequest("r", {"tmp"})) << send(GoOn(block.toBase64()) + B("<OK>\0"));
    }
    bool failed = false;
    const QList<QByteArray> lines = EncodeAgainst(script, failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], Base64DecodeLine(blocks[0].toBase64()));
    // 50 bytes are 16 groups of three and 2 left over, so 17 groups of four characters make 68.
    // Each block carries its own padding and must be decoded on its own line.
    EXPECT_EQ(blocks[0].toBase64().size(), 68);
    EXPECT_EQ(lines[2], Base64DecodeLine(blocks[2].toBase64()));
}

TEST(XDataBinary, AServerErrorStopsBeforeAnyLineIsHandedOut)
{
    const QList<QByteArray> blocks = XDataBlocks(Bytes101());
    QList<Step> script;
    script << expect(WireRequest("x", {Base64EncodeCommand(blocks[0])})) << send(B("<OK>\0"));
    script << expect(WireRequest("r", {"tmp"})) << send(GoOn(blocks[0].toBase64()) + B("<OK>\0"));
    // The first block has been encoded and read by now. The error on the second must still leave
    // the list empty, so lines are handed out only after every block has succeeded.
    script << expect(WireRequest("x", {Base64EncodeCommand(blocks[1])})) << send(B("<SYNTAX>\0"));
    bool failed = false;
    const QList<QByteArray> lines = EncodeAgainst(script, failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(lines.isEmpty()) << "a part of the file went into the editor";
}

TEST(XDataText, UTF8FilesInTheCodePageAndWhatItCannotHold)
{
    QTemporaryDir dir;
    const QString cyrillic = QString::fromUtf8("<t>Съешь же ещё этих булок</t>\n");
    // The byte order mark at the start of the file must not appear in the text.
    EXPECT_EQ(ReadXDataTextFile(WriteFile(dir, "ok.xml", "\xEF\xBB\xBF" + cyrillic.toUtf8())), cyrillic);

    // Gives the message of the refusal, or an empty string if the file was read, so a message that
    // is not empty means the file was refused.
    auto messageOf = [](const QString &path) {
        try {
            ReadXDataTextFile(path);
        } catch (const ETolvanUserError &e) {
            return e.message();
        }
        return QString();
    };
    const QString refused = messageOf(WriteFile(dir, "snow.txt", QString::fromUtf8("a ☃ b ☃ ✓").toUtf8()));
    // The snowman occurs twice in the file but is named once, and the characters are listed in the
    // order they first appear.
    EXPECT_TRUE(refused.contains(QString::fromUtf8("☃✓"))) << refused.toStdString();
    // A lone E9 byte opens a longer UTF-8 sequence that never follows, so the file is not valid
    // UTF-8.
    EXPECT_FALSE(messageOf(WriteFile(dir, "latin1.txt", "caf\xE9")).isEmpty());
    EXPECT_FALSE(messageOf(dir.filePath("missing.txt")).isEmpty());

    EXPECT_TRUE(UnmappableCharacters(cyrillic).isEmpty());
    // The euro sign is in the code page and is not reported.
    EXPECT_EQ(UnmappableCharacters(QString::fromUtf8("x€y中z中")), QString::fromUtf8("中"));
    EXPECT_THROW(ServerTextOf(QString::fromUtf8("中"), "The description"), ETolvanUserError);
    EXPECT_EQ(ServerTextOf(cyrillic, "x"), FromUnicode(cyrillic));
}

TEST(XDataText, TheMimeTypeBoxChoosesTheHighlighter)
{
    EXPECT_EQ(XDataSyntaxOf("Cache"), TXDataSyntax::ObjectScript);
    EXPECT_EQ(XDataSyntaxOf("FastReport"), TXDataSyntax::Xml);
    EXPECT_EQ(XDataSyntaxOf("XML"), TXDataSyntax::Xml);
    EXPECT_EQ(XDataSyntaxOf("MSDOS *.bat"), TXDataSyntax::Batch);
    // The names are matched exactly, case included: "XML" is known above, while "xml" and
    // "text/xml" get no highlighter.
    for (const char *none : {"", "TXT", "text/xml", "xml", "cache"})
        EXPECT_EQ(XDataSyntaxOf(QString::fromLatin1(none)), TXDataSyntax::None) << none;
    EXPECT_EQ(XDataMimeTypes().size(), 15);
}
