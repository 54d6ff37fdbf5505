/*
 * Sends an XML file to the Caché server and has it loaded there through the command line alone.
 * The bytes travel as $c(...) lines into a global subscripted by $job and a chunk number; a second
 * command writes those chunks in order to a temporary file on the server and loads it. Because the
 * staging node belongs to the server process, upload and load must run over the same connection.
 */
#include "projects/xmlupload.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

const QByteArray UploadGlobal = "^import";

// "  s <target>($job,n)=$c(...)  " holding the bytes as their numbers.
QByteArray ChunkLine(const QByteArray &target, int n, QByteArrayView bytes)
{
    // Numbers keep line feeds, quotes and control bytes out of the command text: the bytes "A",
    // "B" and a line feed become $c(65,66,10).
    QByteArray numbers;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        if (k > 0)
            numbers += ',';
        // Without the uchar cast a byte such as 0xD0 could come out as -48 instead of 208.
        numbers += QByteArray::number(uchar(bytes[k]));
    }
    return "  s " + target + "($job," + QByteArray::number(n) + ")=$c(" + numbers + ")  ";
}

// Sends one terminal line; the server's error answer raises.
void SendTerminal(TMConnect &connection, const QByteArray &line)
{
    connection.ExecuteTerminal(line);
}

} // namespace

QList<QByteArray> UploadChunkLines(const QByteArray &bytes, const QByteArray &target)
{
    QList<QByteArray> lines;
    // The last piece is cut to what remains, and empty input gives no lines.
    for (qsizetype at = 0; at < bytes.size(); at += XmlUploadChunk)
        lines.append(ChunkLine(target, int(lines.size()) + 1,
                               QByteArrayView(bytes).sliced(at, std::min<qsizetype>(XmlUploadChunk, bytes.size() - at))));
    return lines;
}

void UploadToServer(TMConnect &connection, QIODevice &source, const QByteArray &target)
{
    const QByteArray node = target + "($job)";
    // Chunks left by an earlier upload of this job would otherwise follow the new ones into the
    // file.
    SendTerminal(connection, " k " + node + ' ');
    try {
        int n = 0;
        for (;;) {
            char chunk[XmlUploadChunk];
            qint64 got = 0;
            // A device may return fewer bytes than asked, so reads repeat until the chunk is full
            // or the source ends; a short chunk therefore marks the end.
            while (got < XmlUploadChunk) {
                const qint64 read = source.read(chunk + got, XmlUploadChunk - got);
                if (read < 0)
                    throw ETolvanUserError(QStringLiteral("Cannot read the file: %1").arg(source.errorString()));
                if (read == 0)
                    break;
                got += read;
            }
            if (got == 0)
                break;
            SendTerminal(connection, ChunkLine(target, ++n, QByteArrayView(chunk, got)));
            if (got < XmlUploadChunk)
                break;
        }
    } catch (const std::exception &) {
        if (connection.Active())
            connection.ExecuteTerminalRaw(" k " + node + ' ');
        throw;
    }
}

QByteArray XmlTemporaryFileName()
{
    // Padding keeps leading zeros, so 0x1f gives "0000001f" and the random part is always 32 hex
    // digits, which need no escaping inside a quoted M string.
    QByteArray random;
    for (int k = 0; k < 4; ++k)
        random += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    return "TmpFile" + random + ".xml";
}

QByteArray XmlLoadCommand(const QByteArray &fileName)
{
    // The $o loop starts from "" and ends when it gets "" back. Dropping the file object before
    // the load closes the file, so its content is complete when read.
    return " s FileName=\"" + fileName + "\"  "
           " s exists=##class(%File).Exists(FileName) "
           " w:exists \"The file \",FileName,\" exists already; nothing was loaded.\" k:exists ^import($job) q:exists  "
           " Set file=##class(%File).%New(FileName) "
           " Do file.Open(\"WSN\")  "
           " s ind=\"\"  "
           " for   {  "
           "    s ind=$o(^import($job,ind))  "
           "    q:ind=\"\"   "
           "    Do file.Write(^import($job,ind))  "
           " }  "
           " s file=\"\"  k file  k ^import($job) "
           "  d $system.OBJ.Load(FileName,\"c\") ";
}

void ImportXmlThroughServer(TMConnect &connection, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot open the file %1: %2").arg(fileName, file.errorString()));
    UploadToServer(connection, file, UploadGlobal);
    file.close();
    const QByteArray temporary = XmlTemporaryFileName();
    try {
        SendTerminal(connection, XmlLoadCommand(temporary));
    } catch (const std::exception &) {
        // The temporary file may already exist when the load fails, so it is deleted before the
        // error goes on.
        if (connection.Active())
            connection.ExecuteRaw("  d $zu(140,5,\"" + temporary + "\")  ");
        throw;
    }
    connection.Execute("  d $zu(140,5,\"" + temporary + "\")  ");
    connection.ExecuteTerminal(
        " w \"" + FromUnicode(QStringLiteral("Чтобы увидить изменения, необходимо перезагрузить список объектов с сервера ")) + "\" ");
}
