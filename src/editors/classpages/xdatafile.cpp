/*
 * Turns a file into content for an XData block and ties the MIME type texts to highlighters. A
 * binary file is cut into blocks, each is encoded by a server command, and the result is wrapped
 * in a line that decodes it again when evaluated. A text file takes the shorter path of decoding
 * and checks, without a connection.
 */
#include "editors/classpages/xdatafile.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

// BlockSize is the loop's step and must be above zero. With 120 bytes and a size of 50, blocks
// start at 0, 50 and 100 and hold 50, 50 and 20 bytes.
QList<QByteArray> XDataBlocks(const QByteArray &Bytes, int BlockSize)
{
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < Bytes.size(); at += BlockSize)
        blocks.append(Bytes.mid(at, BlockSize));
    return blocks;
}

QByteArray Base64EncodeCommand(const QByteArray &Block)
{
    QByteArrayList values;
    // Bytes travel as decimal codes, so quotes and control characters cannot break the command.
    // The cast to uchar matters where char is signed: byte 0xFF must be sent as 255, not -1.
    for (const char c : Block)
        values.append(QByteArray::number(uchar(c)));
    return "  s tmp= $system.Encryption.Base64Encode( $c(" + values.join(',') + ") ) ";
}

QByteArray Base64DecodeLine(const QByteArray &Base64)
{
    return "#( w $system.Encryption.Base64Decode(\"" + DoubleQuotes(Base64) + "\") )#";
}

void EncodeBinaryXData(TMConnect &Connection, const QByteArray &Bytes,
                       const std::function<void(const QByteArray &Line)> &AppendLine)
{
    // Every block is encoded before the first line is handed out: a refused or unanswered block
    // leaves the editor as it was.
    QList<QByteArray> lines;
    for (const QByteArray &block : XDataBlocks(Bytes)) {
        Connection.Execute(Base64EncodeCommand(block));
        // Each block overwrites the same server variable, so its value is fetched before the next
        // command runs.
        lines.append(Base64DecodeLine(Connection.GetValue("tmp")));
    }
    for (const QByteArray &line : lines)
        AppendLine(line);
}

QString ReadXDataTextFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot read the file %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Stateless makes a multi-byte sequence cut off at the end of the file count as an error
    // instead of being held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ETolvanUserError(QStringLiteral("The file %1 is not UTF-8 text.").arg(FileName));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Called for its check alone: the text is returned as decoded, not in the server's form.
    ServerTextOf(text, QStringLiteral("The file %1").arg(FileName));
    return text;
}

TXDataSyntax XDataSyntaxOf(const QString &MimeType)
{
    // The comparison is exact and case-sensitive, so these texts must stay equal to the items of
    // XDataMimeTypes, spelling included. Items without a row, such as "TXT" and "text/xml", end up
    // as None.
    static const struct
    {
        const char *text;
        TXDataSyntax syntax;
    } table[] = {
        {"Cache", TXDataSyntax::ObjectScript},
        {"Html", TXDataSyntax::Html},
        {"Css", TXDataSyntax::Css},
        {"XML", TXDataSyntax::Xml},
        {"FastReport", TXDataSyntax::Xml},
        {"JS", TXDataSyntax::JavaScript},
        {"Phyton", TXDataSyntax::Python},
        {"PHP", TXDataSyntax::Php},
        {"MSDOS *.bat", TXDataSyntax::Batch},
        {"Perl", TXDataSyntax::Perl},
        {"Cpp", TXDataSyntax::Cpp},
        {"Pascale", TXDataSyntax::Pascal},
    };
    for (const auto &row : table)
        if (MimeType == QLatin1String(row.text))
            return row.syntax;
    return TXDataSyntax::None;
}

QStringList XDataMimeTypes()
{
    return {QString(),
            QStringLiteral("text/xml"),
            QStringLiteral("Cache"),
            QStringLiteral("TXT"),
            QStringLiteral("Html"),
            QStringLiteral("Css"),
            QStringLiteral("JS"),
            QStringLiteral("FastReport"),
            QStringLiteral("XML"),
            QStringLiteral("PHP"),
            QStringLiteral("Perl"),
            QStringLiteral("Cpp"),
            QStringLiteral("Pascale"),
            QStringLiteral("Phyton"),
            QStringLiteral("MSDOS *.bat")};
}
