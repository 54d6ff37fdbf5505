// The kpf file layout: records written byte for byte, read back, and damaged files refused.
#include "listcodec/tolvanerror.h"
#include "projects/kpffile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Each int is narrowed to one byte, so character literals and values above 127 such as 0xff can
// stand in the same list without narrowing errors.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}

// Returns the message of the ETolvanUserError thrown by the reader, or a null string when the file
// is accepted. An exception of another type passes through and fails the test.
QString ReadError(const QByteArray &file)
{
    try {
        ReadKpfFile(file);
    } catch (const ETolvanUserError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(KpfFile, RecordsAreWrittenFieldByField)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    file.write(KpfSignature, 4);
    WriteRecord(file, kpfProject, "blob", "", "P");
    WriteRecord(file, kpfClass, "Class A.B\r\n{\r\n}\r\n", "The description", "A.B");
    // 22 bytes: signature 4, kind 1, name length 4 and "P", extra length 4 with no text, data
    // length 4 and "blob". Lengths are little-endian, and the name comes first in the file
    // although WriteRecord takes it last.
    EXPECT_EQ(file.data().left(22), Bytes({0x54, 0x4C, 0x56, 0x50, 0x00, 0x01, 0, 0, 0, 0x50, 0, 0, 0, 0, 4, 0, 0, 0,
                                           'b', 'l', 'o', 'b'}));
    // The second record follows without padding. The 15 is the low byte of the length of "The
    // description".
    EXPECT_EQ(file.data().mid(22, 9), Bytes({4, 3, 0, 0, 0, 'A', '.', 'B', 15}));
}

TEST(KpfFile, WhatIsWrittenReadsBackInOrder)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    file.write(KpfSignature, 4);
    // Chosen to break text-minded code: a quote in a name, zero and 0xff bytes in data, empty
    // data, and 70000 bytes, whose length does not fit in 16 bits.
    const QList<TFileItem> records = {
        {kpfProject, "P\"q", "", QByteArray("\0\1\xff", 3)},
        {kpfPicture, "empty.bmp", "", ""},
        {kpfClass, "A.B", "desc", "Class A.B\r\n"},
        {kpfClassOld2, "Old", "second column", ""},
        {kpfPicture, "logo.jpg", "", QByteArray(70000, 'x')},
    };
    for (const TFileItem &r : records)
        WriteRecord(file, r.Kind, r.Data, r.Extra, r.Name);
    const QList<TFileItem> read = ReadKpfFile(file.data());
    // Fatal on a mismatch, because the loop indexes both lists with the same k.
    ASSERT_EQ(read.size(), records.size());
    for (qsizetype k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].Kind, records[k].Kind) << k;
        EXPECT_EQ(read[k].Name, records[k].Name) << k;
        EXPECT_EQ(read[k].Extra, records[k].Extra) << k;
        EXPECT_EQ(read[k].Data, records[k].Data) << k;
    }
    EXPECT_TRUE(read[3].IsClass());
    EXPECT_FALSE(read[1].IsClass());
    EXPECT_TRUE(ReadKpfFile(QByteArray("TLVP")).isEmpty()) << "the signature alone holds no records";
}

TEST(KpfFile, DamagedFilesAreRefused)
{
    const QByteArray project = Bytes({0, 1, 0, 0, 0, 'P', 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'});
    // Read as a signed 32-bit number, four 0xff bytes are -1, and ff ff ff 7f is 2147483647. The
    // last three cases start with a whole record, so a good beginning must not get a damaged file
    // accepted.
    const QList<std::pair<QByteArray, const char *>> files = {
        {"", "an empty file"},
        {"TLV", "a short signature"},
        {"tlvp" + project, "a signature in other letters"},
        {"TLVQ" + project, "another signature"},
        {"TLVP" + Bytes({0, 0xff, 0xff, 0xff, 0xff}), "a negative length"},
        {"TLVP" + Bytes({0, 0xff, 0xff, 0xff, 0x7f, 'a', 'b', 'c', 'd'}), "2 GB declared by a 13-byte file"},
        {"TLVP" + project + Bytes({3, 1, 0, 0, 0, 'i', 0, 0, 0, 0, 5, 0, 0, 0, 'a'}), "data cut short"},
        {"TLVP" + project + Bytes({3, 1, 0}), "a length cut short"},
        {"TLVP" + project + Bytes({3}), "a kind without its fields"},
    };
    for (const auto &[file, why] : files)
        EXPECT_EQ(ReadError(file), QString::fromLatin1(InvalidKpfMessage)) << why;
}
