#pragma once

// Named blobs and the blob stream of the server-backed data sets. The blob requests themselves
// are operations of TMConnect (mconnect.h).

#include <QBuffer>
#include <QByteArray>

class TMConnect;
class TField;
struct TMCacheRow;

// The id of the blob named name: the first id under ^BLOB(name); -1 when there is none.
qint32 NamedBlobId(TMConnect &connection, const QByteArray &name);
// Reads the named blob into stream; an unknown name leaves stream untouched.
void ReadNamedBlob(TMConnect &connection, const QByteArray &name, QBuffer &stream);
// Writes stream into the named blob, creating it when the name has none. False, reported
// through the notifier, when the blob could not be created or written; nothing is written then.
bool WriteNamedBlob(TMConnect &connection, const QByteArray &name, QBuffer &stream);

// Inflates a zlib stream. False, with error set, when data is not a whole zlib stream.
bool InflateZlib(const QByteArray &data, QByteArray &out, QString &error);

enum class TBlobStreamMode { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };

// Names of the blob types, by TBlobStream::BlobType: a new blob is created under its type's name.
QByteArray BlobTypeName(int blobType);

class TBlobStream;

// What a blob stream asks of the data set whose field it is over (TMCacheDataSet answers).
class TBlobStreamOwner
{
public:
    // The connection the blob is written through; null when the data set has none.
    virtual TMConnect *CacheConnect() const = 0;
    // A blob stream that has written a new blob records the id in its field of the active row.
    virtual void SetBlobId(TBlobStream *stream, bool written) = 0;

protected:
    ~TBlobStreamOwner() = default;
};

// The blob field a stream is over, as its data set describes it: the stream keeps the field
// for the data set and itself reads only the name and the blob type (BlobTypeName).
struct TBlobStreamField
{
    TField *Field = nullptr;
    TBlobStreamOwner *DataSet = nullptr;
    QByteArray Name;
    int BlobType = 0;
};

// An in-memory stream over one blob field of a data set row. Written bytes mark it modified;
// Commit (called on destruction) stores a modified stream opened for writing as the row's blob,
// creating the blob first when the row has none and recording the new id in the row.
class TBlobStream : public QBuffer
{
public:
    // record is null when the data set has no rows; such a stream is never stored.
    TBlobStream(const TBlobStreamField &field, TBlobStreamMode mode, qint32 blobId, TMCacheRow *record);
    ~TBlobStream() override;

    TField *Field() const { return FField.Field; }
    TBlobStreamMode Mode() const { return FMode; }
    qint32 BlobId() const { return FBlobId; }
    void SetBlobId(qint32 id) { FBlobId = id; }
    bool Modified() const { return FModified; }
    int BlobType() const { return FField.BlobType; }
    TMCacheRow *Record() const { return FRecord; }

    // Stores the stream when it is modified, writable, has a row and its data set a connection.
    // False (reported) when the blob could not be created or written. Clears the modified flag
    // once stored.
    bool Commit();

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    // The notifier of the data set's connection, or the application's.
    class TNotifier &ReportTo() const;

    TBlobStreamField FField;
    TBlobStreamMode FMode;
    qint32 FBlobId;
    bool FModified = false;
    TMCacheRow *FRecord;
};
