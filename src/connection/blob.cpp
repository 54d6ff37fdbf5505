// The blob requests of TMConnect, named blobs and the data sets' blob stream.
//
// Layout the server keeps in ^BLOB: ^BLOB(id) is the header, whose second '~' piece is the block
// count; ^BLOB(id,n) are the blocks in order; ^BLOB(name,id) indexes named blobs.

#include "connection/blob.h"

#include "connection/cacheobjecterror.h"
#include "connection/literalchunks.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"

#include <QScopeGuard>

#include <algorithm>

#include <zlib.h>

namespace {

// Raw bytes per block, as the server's blob routines expect them.
constexpr int BlobBlockSize = 2048;
// A block's literal never grows past this, so a block of line breaks still fits one request.
constexpr int BlobLiteralLimit = 30000;
// Blocks read per request: together they stay within the 32,000-character string limit of the
// older servers.
constexpr int BlobBlocksPerRead = BlobLiteralLimit / BlobBlockSize;

QByteArray number(qint32 id) { return QByteArray::number(id); }

// Opens the stream if needed, keeping its contents, and goes back to the start. It is called again
// after each hook, since a hook may leave the stream closed or at another position.
void rewind(QBuffer &stream)
{
    if (!stream.isOpen())
        stream.open(QIODevice::ReadWrite);
    stream.seek(0);
}

// SetBusy(true) / SetBusy(false) around the whole of one blob operation.
struct BusyMark
{
    explicit BusyMark(TMConnect &c) : connection(c) { c.SetBusy(true); }
    ~BusyMark() { connection.SetBusy(false); }
    TMConnect &connection;
};

// Answers otherwise for text that is empty, not a number or beyond 32 bits: " 12 " gives 12, while
// "" and "3000000000" give otherwise.
qint32 toInt(const QByteArray &text, qint32 otherwise)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    return ok ? v : otherwise;
}

} // namespace

// ---- TMConnect: blobs --------------------------------------------------------------------

bool TMConnect::BlobStep(const QByteArray &commandLine, qint32 blobId, const char *doing)
{
    try {
        Execute(commandLine);
        return true;
    } catch (const ECacheObjectError &e) {
        // The server refused the step: the blob operation answers -1 and says why. A reply that
        // never came is raised on.
        if (FLastReply != TReplyKind::rkError)
            throw;
        Notify().message(QStringLiteral("Blob %1 could not be %2: the server answered %3")
                             .arg(blobId)
                             .arg(QLatin1String(doing), e.message()));
        return false;
    }
}

// Runs work while the server holds the blob's lock, and answers id only when work returned true. A
// timeout, an odd reply or a refused step gives -1 with a message already sent; exceptions pass
// through after the lock has been released.
qint32 TMConnect::WithBlobLock(qint32 id, TBlobWork kind, const std::function<bool()> &work)
{
    // Indexed by the value of TBlobWork, so the words must stay in the order of that enumeration.
    static const char *const doing[] = {"read", "written", "deleted"};
    // Declared before the guard and so destroyed after it: the connection still counts as busy
    // while the guard releases the lock.
    BusyMark busy(*this);
    const QByteArray lockName = "^BLOB(" + number(id) + ')';
    const QByteArray variable = "LockResult(" + ObjectScriptString(FSessionId) + ')';
    // Whatever the work does, the lock is given back; after a failure the raw form does it, so
    // the failure itself is what reaches the caller.
    bool released = false;
    const auto releaseAfterFailure = qScopeGuard([&] {
        if (released)
            return;
        try {
            ExecuteRaw("l -" + lockName);
        } catch (const ETolvanException &) {
            // The connection is gone; the server drops the job's locks with it.
        }
    });

    qint32 result = -1;
    {
        if (kind == TBlobWork::Delete)
            Execute("s " + variable + "=0");
        else
            SetVar(variable, "0");
        // A lock with a timeout sets $TEST, and the e part runs only when the time ran out. The
        // variable thus stays 0 when the lock was obtained and becomes -1 when it was not. The two
        // blanks after e are required, as it takes no argument.
        Execute("l +" + lockName + ':' + QByteArray::number(FBlobLockTimeOut) + " e  s " + variable + "=-1");
        const QByteArray answer = GetValue(variable);
        if (answer == "0") {
            if (work())
                result = id;
        } else if (answer == "-1") {
            Notify().message(QStringLiteral("Blob %1 is in use by another process: its lock was not obtained within %2 "
                                            "seconds, so it was not %3.")
                                 .arg(id)
                                 .arg(FBlobLockTimeOut)
                                 .arg(QLatin1String(doing[int(kind)])));
        } else {
            Notify().message(QStringLiteral("Blob %1 could not be locked: the server answered %2")
                                 .arg(id)
                                 .arg(QString::fromLatin1(answer)));
        }
        KillVar(variable);
    }
    // Set before the command, so that the guard does not send a second release if this one fails.
    released = true;
    Execute("l -" + lockName);
    return result;
}

qint32 TMConnect::CreateBlob(const QByteArray &name)
{
    // An answer that is no number becomes 0, which WriteRawBlob and WriteNamedBlob treat as a
    // failed create.
    return toInt(GetValue("$$CreateBLOB(" + ObjectScriptString(name) + ')'), 0);
}

qint32 TMConnect::ReadRawBlob(qint32 id, QBuffer &stream)
{
    return WithBlobLock(id, TBlobWork::Read, [&] {
        const QByteArray header = GetValue("^BLOB(" + number(id) + ')');
        // For a header "a~30~b" the count is 30. A missing header or second piece gives 0, and the
        // stream ends up empty.
        const qint32 count = toInt(header.split('~').value(1), 0);
        rewind(stream);
        QByteArray data;
        // With 30000 / 2048 = 14 blocks per request, 30 blocks are read as 1 to 14, 15 to 28 and
        // 29 to 30.
        for (qint32 first = 1; first <= count; first += BlobBlocksPerRead) {
            const qint32 last = std::min(count, first + BlobBlocksPerRead - 1);
            // The server packs the blocks into one list, which keeps them apart whatever bytes
            // they hold. Items count from 1, so the last request of that example has items 1 and
            // 2.
            QByteArray expression = "$lb(";
            for (qint32 n = first; n <= last; ++n)
                expression += (n == first ? "^BLOB(" : ",^BLOB(") + number(id) + ',' + number(n) + ')';
            const TCacheList blocks(GetValue(expression + ')'));
            for (int k = 1; k <= last - first + 1; ++k)
                data += blocks.Item(k);
        }
        // Replaced, not written: a read must not mark a blob stream modified.
        stream.buffer() = data;
        stream.seek(0);
        if (OnBlobRead)
            OnBlobRead(stream);
        rewind(stream);
        return true;
    });
}

// The lock is already released when the data is inflated, and OnBlobRead has seen the compressed
// bytes. If inflating fails, the stream still holds those bytes when the exception leaves.
qint32 TMConnect::ReadCompressedBlob(qint32 id, QBuffer &stream)
{
    const qint32 result = ReadRawBlob(id, stream);
    if (result < 0)
        return result;
    QByteArray inflated;
    QString error;
    if (!InflateZlib(stream.data(), inflated, error))
        throw ETolvanUserError(QStringLiteral("Blob %1 cannot be decompressed: %2").arg(id).arg(error));
    stream.buffer() = inflated;
    stream.seek(0);
    return result;
}

qint32 TMConnect::ReadBlob(qint32 id, QBuffer &stream)
{
    // A probe: a server without the compression routine keeps its blobs compressed.
    bool ok = false;
    const qint64 flag =
        ProbeValue("$$ReadBLOBCompression(" + number(id) + ')').value_or(QByteArray()).trimmed().toLongLong(&ok);
    // An answer of 1, or none that is a number, means compressed; any other number, such as 0,
    // means raw.
    if (!ok || flag == 1)
        return ReadCompressedBlob(id, stream);
    return ReadRawBlob(id, stream);
}

qint32 TMConnect::WriteBlob(qint32 id, QBuffer &stream) { return WriteRawBlob(id, stream); }

qint32 TMConnect::WriteRawBlob(qint32 id, QBuffer &stream)
{
    if (id <= 0) {
        // A failed create answers 0: writing there would overwrite whatever blob 0 holds.
        Notify().message(QStringLiteral("Blob %1 does not exist; nothing was written.").arg(id));
        return -1;
    }
    return WithBlobLock(id, TBlobWork::Write, [&] {
        rewind(stream);
        if (OnBlobWrite)
            OnBlobWrite(stream);
        rewind(stream);
        // Taken after OnBlobWrite has run, so changes the hook makes to the stream are what gets
        // written.
        const QByteArray data = stream.data();
        if (!BlobStep("d ClearBLOB(" + number(id) + ",0)", id, "written"))
            return false;
        // AddBLOBBlock is given no block number, so the order of these requests is the order of
        // the blocks, and the old blocks must be cleared first. 5000 bytes of plain text go as
        // 2048, 2048 and 904.
        for (const QByteArray &literal : LiteralChunks(data, BlobBlockSize, BlobLiteralLimit))
            if (!BlobStep("d AddBLOBBlock(" + number(id) + ',' + literal + ')', id, "written"))
                return false;
        rewind(stream);
        return true;
    });
}

qint32 TMConnect::DeleteBlob(qint32 id)
{
    return WithBlobLock(id, TBlobWork::Delete,
                        [&] { return BlobStep("d DeleteBLOB(" + number(id) + ')', id, "deleted"); });
}

void TMConnect::ReadObjectStream(const QByteArray &oref, QBuffer &stream)
{
    rewind(stream);
    const QByteArray object = "$zobjref(" + ObjectScriptString(oref) + ')';
    // TempStream first holds the length to ask for. Read takes it by reference and leaves the
    // number of characters delivered in it, so it must be fetched after the chunk and before the
    // next Read.
    Execute("s TempStream=" + object + ".Size");
    const qint64 size = toInt(GetValue("TempStream"), 0);
    QByteArray data;
    qint64 delivered = 0;
    while (size > 0 && delivered < size) {
        const QByteArray chunk = GetValue(object + ".Read(.TempStream)");
        const qint64 count = toInt(GetValue("TempStream"), 0);
        data += chunk;
        // Ends the loop when the server delivers less than Size promised; what has arrived so far
        // is kept.
        if (chunk.isEmpty() || count <= 0)
            break;
        delivered += count;
    }
    stream.buffer() = data;
    stream.seek(0);
}

// ---- named blobs -------------------------------------------------------------------------

qint32 NamedBlobId(TMConnect &connection, const QByteArray &name)
{
    // $o gives the first id filed under the name, or an empty answer when there is none, which
    // becomes -1.
    return toInt(connection.GetValue("$o(^BLOB(" + ObjectScriptString(name) + ",\"\"))"), -1);
}

void ReadNamedBlob(TMConnect &connection, const QByteArray &name, QBuffer &stream)
{
    // An unknown name leaves the stream as it was, and the caller is not told.
    const qint32 id = NamedBlobId(connection, name);
    if (id > 0)
        connection.ReadBlob(id, stream);
}

bool WriteNamedBlob(TMConnect &connection, const QByteArray &name, QBuffer &stream)
{
    qint32 id = NamedBlobId(connection, name);
    if (id <= 0)
        id = connection.CreateBlob(name);
    if (id <= 0) {
        connection.Notify().message(
            QStringLiteral("The blob \"%1\" could not be created on the server; nothing was written.")
                .arg(QString::fromLatin1(name)));
        return false;
    }
    // WriteBlob answers -1 on failure, so only the id itself counts as success.
    return connection.WriteBlob(id, stream) == id;
}

// Inflates one complete zlib stream; bytes after its end are ignored. On failure, which includes
// empty input, out is empty and error says why.
bool InflateZlib(const QByteArray &data, QByteArray &out, QString &error)
{
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = QStringLiteral("the decompressor could not start");
        return false;
    }
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    char piece[4096];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(piece);
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        // Only the filled part of the piece is taken: 10000 bytes come out as 4096, 4096 and 1808.
        const qsizetype produced = qsizetype(sizeof piece - z.avail_out);
        out.append(piece, produced);
        if (produced == 0 && rc == Z_OK) {
            rc = Z_BUF_ERROR; // no progress: the stream ends early
            break;
        }
    } while (rc != Z_STREAM_END);
    if (rc != Z_STREAM_END)
        error = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("the data is not a complete zlib stream");
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        out.clear();
    return rc == Z_STREAM_END;
}

// ---- TBlobStream -------------------------------------------------------------------------

QByteArray BlobTypeName(int blobType)
{
    // The position is the type number, so 1 gives "Memo"; a number outside 0 to 7 gives "Blob". A
    // new name needs the bound below raised as well.
    static const char *const names[] = {"Blob", "Memo", "Bitmap", "Ole", "FmtMemo", "MetaFile", "FRC", "VCL"};
    return blobType >= 0 && blobType < 8 ? QByteArray(names[blobType]) : QByteArray("Blob");
}

TBlobStream::TBlobStream(const TBlobStreamField &field, TBlobStreamMode mode, qint32 blobId, TMCacheRow *record)
    : FField(field), FMode(mode), FBlobId(blobId), FRecord(record)
{
    open(QIODevice::ReadWrite);
}

// Commit runs here for streams that were never committed, so the data set and its connection must
// outlive the stream. A false result needs no report, as the message has already been sent.
TBlobStream::~TBlobStream()
{
    // A destructor must not raise: failures were reported by Commit or are reported here.
    try {
        Commit();
    } catch (const ETolvanException &e) {
        ReportTo().message(e.message());
    } catch (const std::exception &e) {
        ReportTo().message(QString::fromLocal8Bit(e.what()));
    }
}

TNotifier &TBlobStream::ReportTo() const
{
    TMConnect *connection = FField.DataSet ? FField.DataSet->CacheConnect() : nullptr;
    return connection ? connection->Notify() : LoggingNotifier();
}

qint64 TBlobStream::writeData(const char *data, qint64 len)
{
    // Only writes through the stream set the mark. Replacing buffer() goes past this method, which
    // is how a blob read leaves the stream unmodified.
    FModified = true;
    return QBuffer::writeData(data, len);
}

// Answers true also when there is nothing to write: no record or field, read mode, no change, or
// no connection.
bool TBlobStream::Commit()
{
    if (!FRecord || FMode == TBlobStreamMode::bmRead || !FModified || !FField.Field)
        return true;
    TBlobStreamOwner *dataSet = FField.DataSet;
    TMConnect *connection = dataSet ? dataSet->CacheConnect() : nullptr;
    if (!connection)
        return true;
    if (FBlobId == 0) {
        const qint32 id = connection->CreateBlob(BlobTypeName(FField.BlobType));
        if (id <= 0) {
            connection->Notify().message(QStringLiteral("A blob for the field %1 could not be created on the server; "
                                                        "nothing was written.")
                                             .arg(QString::fromLatin1(FField.Name)));
            return false;
        }
        FBlobId = id;
        // The owner learns the new id before the contents are written. If the write then fails,
        // the id and the modified mark stay, so the next Commit writes to the same blob and does
        // not create another.
        dataSet->SetBlobId(this, true);
    }
    if (connection->WriteBlob(FBlobId, *this) != FBlobId)
        return false;
    FModified = false;
    return true;
}
