#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The report pack's view of a data set of designed forms. The report engine and designer treat
// every such data set on the open forms as a report data set named by its component name: they
// call Init before a run, then First and Next until Eof, and Finish at the end; they read a
// value by finding its field (opening the data set when it is not active) and taking the field's
// display text, list the fields by name, load pictures and blobs through a field's stream, and
// keep positions with the bookmark calls (CompareBookmarks answers 0 for the same position).

// One field as the report pack sees it.
class TfrField
{
public:
    virtual ~TfrField() = default;
    virtual void GetFieldName(QString &name) const = 0;
    // The width the designer sizes an inserted field by; 0 lets it use 6 characters.
    virtual int GetWidth() const = 0;
    // The field type as its ordinal (0 unknown ... 37).
    virtual int GetFieldTypeOrdinal() const = 0;
    virtual QString GetAsString() const = 0;
    // The field's picture or blob bytes; empty for other fields.
    virtual void SaveToStream(QByteArray &stream) const = 0;
    virtual bool IsValid() const = 0;
};

class TfrDataset
{
public:
    virtual ~TfrDataset() = default;

    // The six operations the report engine drives a run with.
    virtual void Init() = 0;
    virtual void Finish() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Eof() = 0;

    // What the engine and designer read besides.
    virtual bool IsActive() const = 0;
    virtual void Open() = 0;
    virtual TfrField *FindReportField(const QString &name) const = 0;
    virtual void GetFieldNames(QStringList &list) const = 0;
    virtual QString GetBookmark() const = 0;
    virtual void GotoBookmark(const QString &bookmark) = 0;
    virtual void FreeBookmark(const QString &bookmark) = 0;
    virtual int CompareBookmarks(const QString &bookmark1, const QString &bookmark2) = 0;
};

// Field types the report pack loads through the field's stream as pictures and blobs: ftBlob
// (15) to ftTypedBinary (21), and ftOraBlob (30).
inline bool IsReportBlobType(int fieldType)
{
    return (fieldType >= 15 && fieldType <= 21) || fieldType == 30;
}
