#include "editors/classpages/xdatafile.h"

#include "connection/cacheobjecterror.h"
#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/tolvanerror.h"
#include "platform/codepage.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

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
    for (const char c : Block)
        values.append(QByteArray::number(uchar(c)));
    return "  s tmp= $system.Encryption.Base64Encode( $c(" + values.join(',') + ") ) ";
}

QByteArray Base64DecodeLine(const QByteArray &Base64)
{
    return "#( w $system.Encryption.Base64Decode(\"" + DoubleQuotes(Base64) + "\") )#";
}

namespace {

bool IsBase64Text(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
              || c == '='))
            return false;
    return true;
}

} // namespace

void EncodeBinaryXData(TMConnect &Connection, const QByteArray &Bytes,
                       const std::function<void(const QByteArray &Line)> &AppendLine)
{
    for (const QByteArray &block : XDataBlocks(Bytes)) {
        const QByteArray reply = Connection.Execute(Base64EncodeCommand(block));
        if (!reply.isEmpty())
            throw ECacheObjectError(QString::fromLatin1(reply));
        const QByteArray base64 = Connection.GetValue("tmp");
        // Anything but Base64 text is the server's error (or no answer at all).
        if (!IsBase64Text(base64))
            throw ECacheObjectError(base64.isEmpty() ? QStringLiteral("The server did not encode the file.")
                                                     : QString::fromLatin1(base64));
        AppendLine(Base64DecodeLine(base64));
    }
}

QString ReadXDataTextFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot read the file %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ETolvanUserError(QStringLiteral("The file %1 is not UTF-8 text.").arg(FileName));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ServerTextOf(text, QStringLiteral("The file %1").arg(FileName));
    return text;
}

TXDataSyntax XDataSyntaxOf(const QString &MimeType)
{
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
