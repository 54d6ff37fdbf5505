#pragma once

// Data sets whose rows come from ObjectScript run on the server. Each of four query texts
// (select, create, update, delete) becomes the body of a server function, prefixed with lines
// that set server locals to the current row's field values and to the master fields; the
// function streams its rows back, one chunk per row, fields separated by a delimiter.
//
// The data set is headless: fields, a cursor over the row list, locate and lookup, insert, edit,
// post, cancel and delete, master-detail links and blob fields. TMListQuery is the one that runs
// its queries; TMCacheDataSet holds what both share.

#include "connection/blob.h"
#include "connection/delimitedtext.h"
#include "connection/horolog.h"
#include "listcodec/tolvanerror.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TMConnect;
class TMCacheDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
};

bool IsBlobFieldType(TFieldType type);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

enum class TBookmarkFlag : quint8 { bfCurrent, bfBOF, bfEOF, bfInserted };

// Locate options.
enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
using TLocateOptions = int;

// Order fixed: update and delete send the current row's field values, select and create do not.
enum class TMQueryKind { qkSelect = 0, qkCreate = 1, qkUpdate = 2, qkDelete = 3 };

// $HOROLOG day 0 is day 672046 before day 0 of the time-stamp calendar's day numbers
// (time-stamp day 693594 is $HOROLOG day 21548).
constexpr qint64 HorologToTimeStampDays = 672046;

// An error of a list query's setup.
class EMListQueryError : public ETolvanException
{
public:
    using ETolvanException::ETolvanException;
};

struct TFieldDef
{
    QByteArray Name;
    int FieldNo = 0; // 1-based; piece FieldNo-1 of a row
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
};

// One row: its text split on the delimiter. Field N (1-based) is piece N-1 of Values.
struct TMCacheRow
{
    qint32 RowId = 0;
    TBookmarkFlag BookmarkFlag = TBookmarkFlag::bfCurrent;
    quint8 UpdateStatus = 0; // 0 unchanged, 1 edited, 2 inserted
    std::unique_ptr<TCachePiece> Values; // null: the row has no values yet
    qint32 RowIndex = 0;
};

// A field of an open data set: reads and writes the active row through the data set.
class TField
{
public:
    TField(TMCacheDataSet *dataSet, const TFieldDef &def) : FDataSet(dataSet), FDef(def) {}

    TMCacheDataSet *DataSet() const { return FDataSet; }
    QByteArray FieldName() const { return FDef.Name; }
    int FieldNo() const { return FDef.FieldNo; }
    TFieldType DataType() const { return FDef.DataType; }
    int Size() const { return FDef.Size; }
    bool IsBlob() const { return IsBlobFieldType(FDef.DataType); }

    // The typed value (QByteArray for text and blobs, int, double, bool, or a TDateTime as double);
    // null when there is no active row or the text is empty for a non-text type. A text that does
    // not convert raises ETolvanUserError (currency reads 0 instead).
    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    QByteArray AsString() const;
    qint32 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    // Writes into the active row (string, integer and float fields; others are not written).
    void SetAsString(const QByteArray &value);
    void SetAsInteger(qint32 value);
    void SetAsFloat(double value);

private:
    TMCacheDataSet *FDataSet;
    TFieldDef FDef;
};

// The four query texts, each ' q ""' (quit with an empty value) until set.
struct TMQueries
{
    QByteArray SelectQuery = " q \"\"";
    QByteArray CreateQuery = " q \"\"";
    QByteArray UpdateQuery = " q \"\"";
    QByteArray DeleteQuery = " q \"\"";

    const QByteArray &Text(TMQueryKind kind) const;
};

// A master field: the value of the master data set's field FieldName goes into the server local
// ParamName before every query, and every change of the master's current row refreshes the detail.
class TMasterField
{
public:
    explicit TMasterField(TMCacheDataSet *owner) : FOwner(owner) {}
    ~TMasterField();
    TMasterField(const TMasterField &) = delete;
    TMasterField &operator=(const TMasterField &) = delete;

    TMCacheDataSet *DataSource() const { return FDataSource; }
    void SetDataSource(TMCacheDataSet *master);
    QByteArray FieldName;
    QByteArray ParamName;

private:
    TMCacheDataSet *FOwner;
    QPointer<TMCacheDataSet> FDataSource;
    QMetaObject::Connection FLink;
};

class TMCacheDataSet : public QObject, public TBlobStreamOwner
{
    Q_OBJECT

public:
    // Ten string field definitions F0 .. F9 (field numbers 1 .. 10, size 40, precision 10).
    static constexpr int DefaultFieldCount = 10;

    explicit TMCacheDataSet(QObject *parent = nullptr);
    ~TMCacheDataSet() override;

    TMConnect *CacheConnect() const override { return FConnect; }
    void SetCacheConnect(TMConnect *connection) { FConnect = connection; }
    TMQueries &CacheQueries() { return FQueries; }
    void SetCacheQueries(const TMQueries &queries) { FQueries = queries; }
    // Owned by the data set.
    TMasterField &AddMasterField();
    const std::vector<std::unique_ptr<TMasterField>> &MasterFields() const { return FMasterFields; }
    void ClearMasterFields() { FMasterFields.clear(); }

    QList<TFieldDef> &FieldDefs() { return FFieldDefs; }
    // Fields exist while the data set is open, one per field definition, in that order.
    const std::vector<std::unique_ptr<TField>> &Fields() const { return FFields; }
    TField *FindField(const QByteArray &name) const;
    // Raises ETolvanUserError for an unknown name.
    TField &FieldByName(const QByteArray &name) const;

    // ---- life cycle and navigation
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return FState; }
    void Open();
    void Close();
    // Close and open again: the select query runs anew.
    void Refresh();
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FRows.empty(); }
    int RecordCount() const { return int(FRows.size()); }
    // 1-based position of the current row; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);
    // A row's id, usable to come back to it while it exists.
    qint32 GetBookmark() const;
    bool GotoBookmark(qint32 bookmark);
    static int CompareBookmarks(qint32 a, qint32 b) { return a - b; }

    // ---- search
    // keyValues must be a QVariantList (one value per ';'-separated key field); anything else
    // finds nothing. Moves to the first matching row in list order.
    bool Locate(const QByteArray &keyFields, const QVariant &keyValues, TLocateOptions options);
    // Exact comparison, no move. False (a bool) when nothing matches, otherwise a QVariantList of
    // the matching row's texts of the ';'-separated result fields.
    QVariant Lookup(const QByteArray &keyFields, const QVariant &keyValues, const QByteArray &resultFields);

    // ---- changes
    // Appends a new row (the create query fills it in a list query) and edits it.
    void Insert();
    void Append() { Insert(); }
    // Rows are made by the create query only: adding a row with values shows "Internal add".
    void AppendRecord(const QVariantList &values);
    void Edit();
    // Stores the edited or inserted row (the update query in a list query).
    void Post();
    // Leaves edit or insert: an inserted row is deleted again (the delete query runs), an edited
    // row gets its earlier values back.
    void Cancel();
    // Deletes the current row (the delete query, then the row leaves the list).
    void Delete();

    // ---- server text
    // Runs one of the four query texts on the connection; the rows it streams go to the handler
    // RowChunkHandler gives for this request. Connection errors pass to the caller.
    void RunCacheQuery(TMQueryKind kind);
    // The function body sent for a query (before the "N()" line).
    QByteArray BuildQueryText(TMQueryKind kind) const;
    // The text a field's value is sent as; '' without a value. Blob fields send their blob id.
    QByteArray FieldValueText(const TField &field) const;

    // ---- blobs
    // A stream over a blob field of the active row; with no rows a stream without record and blob
    // id 0; null for a non-blob field or no active row. Opened for reading, the blob is read in.
    std::unique_ptr<TBlobStream> CreateBlobStream(TField &field, TBlobStreamMode mode);
    // A blob stream that has written a new blob records the id in its field of the active row.
    void SetBlobId(TBlobStream *stream, bool written) override;

    // ---- field data of the active row (used by TField)
    std::optional<QVariant> GetFieldData(const TField &field) const;
    void SetFieldData(const TField &field, const QVariant &value);

    // ---- events
    std::function<void(TMCacheDataSet &)> BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
        BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, AfterScroll,
        OnNewRecord;
    // Offered every row that Next and Prior step onto; a refused row is stepped over.
    std::function<void(TMCacheDataSet &, bool &accept)> OnFilterRecord;

public slots:
    // The master's current row changed: read the rows again.
    void MasterChanged();

signals:
    // The current row, the rows or the state changed (what a master's details follow).
    void DataChanged();

protected:
    // Called when a new row is made; the base does nothing.
    virtual void DoCreateRecord(TMCacheRow &row);
    virtual void InternalOpen();
    virtual void InternalClose();
    virtual void InternalPost();
    virtual void InternalDelete();
    virtual void InternalAddRecord();
    virtual void InternalRefresh();
    void InternalCancel();

    // Appends a row made from one streamed chunk.
    void AddRow(const QByteArray &text);
    // Replaces the active row's values by one streamed chunk and marks it inserted.
    void ReplaceActiveRow(const QByteArray &text);
    void RemoveActiveRow();
    void CreateDefaultFields();
    void DestroyFields();
    void FreeRows();
    TMCacheRow *ActiveRow() const;
    virtual char DelimiterChar() const { return '~'; }
    // The handler of the rows a query streams; none unless a subclass shows rows.
    virtual std::function<void(const QByteArray &, bool &)> RowChunkHandler() { return {}; }
    // Where the data set reports: its connection's notifier, or the application's.
    class TNotifier &ReportTo() const;

    std::vector<std::unique_ptr<TMCacheRow>> FRows;
    int FCurrent = -1;

private:
    enum class TGetMode { gmCurrent, gmNext, gmPrior };
    enum class TGetResult { grOK, grBOF, grEOF };
    TGetResult GetRecord(TGetMode mode);
    bool Offer(TMCacheRow *row);
    // First (the first row the filter accepts) or Last.
    void MoveToEnd(bool first);
    // Next or Prior; false when already at that end or no further row is accepted.
    bool Step(bool forward);
    void CheckBrowseMode();
    void CheckActive() const;
    void Scrolled();
    static void Fire(const std::function<void(TMCacheDataSet &)> &handler, TMCacheDataSet &self);

    TMConnect *FConnect = nullptr;
    TMQueries FQueries;
    std::vector<std::unique_ptr<TMasterField>> FMasterFields;
    QList<TFieldDef> FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    TDataSetState FState = TDataSetState::dsInactive;
    bool FBof = true;
    bool FEof = true;
    qint32 FNextRowId = 1;
    TMCacheRow *FFilterRow = nullptr;
    // Values of the row taken into edit, put back by Cancel.
    std::optional<QList<QByteArray>> FEditValues;
    bool FEditHadValues = false;
};

// The data set the studio uses: its queries run through the connection, rows streamed by the
// select query, a new row filled by the create query.
class TMListQuery : public TMCacheDataSet
{
    Q_OBJECT

public:
    explicit TMListQuery(QObject *parent = nullptr);
    ~TMListQuery() override;

    // Only the first character counts; an empty value keeps the delimiter.
    QByteArray Delimiter() const { return QByteArray(1, FDelimiter); }
    void SetDelimiter(const QByteArray &value);

    // Raises EMListQueryError without a connection or when it cannot be activated.
    void CheckConnection();
    bool IsCursorOpen() const { return FCursorOpen; }

protected:
    void DoCreateRecord(TMCacheRow &row) override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    char DelimiterChar() const override { return FDelimiter; }

private:
    // What the rows a query streams do: the select appends them, the create query's row replaces
    // the active one; later queries keep the last choice.
    enum class THandler { None, AppendRow, ReplaceRow };

    std::function<void(const QByteArray &, bool &)> RowChunkHandler() override;

    THandler FRowHandler = THandler::None;
    char FDelimiter = '~';
    bool FCursorOpen = false;
};
