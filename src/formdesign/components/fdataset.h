#pragma once

#include "formdesign/components/ffield.h"
#include "formdesign/components/fielddefs.h"
#include "platform/report/frdataset.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TFDataSet;
class TFDataSource;

// Data events travel as (Event, Info) pairs.
enum TFDataEvent {
    deRecordChange = 1,  // the current record changed; Info 0
    deDataSetChange = 2, // the data set changed; Info 0
    deScroll = 3,        // the data set scrolled; Info the signed number of steps
    deFieldEdit = 5,     // a control stored a value; Info the control's own link
    deStateChange = 6    // the data set's state changed; Info 0
};

class TFDataLink;
// The Info of a field-edit event: the link of the control that stored the value.
inline qintptr LinkInfo(const TFDataLink *link) { return reinterpret_cast<qintptr>(link); }

// A listener on a data source: controls, grids and detail data sets own one each.
class TFDataLink
{
public:
    using TDataEventHandler = std::function<void(TFDataLink *sender, int event, qintptr info)>;
    using TDestroyHandler = std::function<void(TFDataLink *sender)>;

    TFDataLink() = default;
    TFDataLink(const TFDataLink &) = delete;
    TFDataLink &operator=(const TFDataLink &) = delete;
    // Leaves the data source's list, then calls OnDestroy (what it throws is swallowed).
    virtual ~TFDataLink();

    TDataEventHandler OnDataEvent;
    // Called when the link is freed or its data source is destroyed; the owner forgets (and
    // frees) the link there.
    TDestroyHandler OnDestroy;

    TFDataSource *DataSource() const { return FDataSource; }
    // Leaves the previous data source's list and joins source's.
    void SetDataSource(TFDataSource *source);
    // DataSource's data set, null without a data source.
    TFDataSet *GetDataSet() const;
    virtual void DataEvent(int event, qintptr info);

private:
    friend class TFDataSource;
    // The data source is going away: forget it and tell the owner.
    void Orphan();
    void CallOnDestroy();

    TFDataSource *FDataSource = nullptr;
};

// The data source of designed forms: names one data set and broadcasts its data events to the
// links in its list, in list order, unless notices are held.
class TFDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TFDataSource(QObject *owner = nullptr) : QObject(owner) {}
    // Every link in the list is orphaned (its owner forgets it) and the data set forgets this
    // data source.
    ~TFDataSource() override;

    TFDataSet *DataSet() const { return FDataSet; }
    // The previous data set forgets this data source; the new one names it.
    void SetDataSet(TFDataSet *dataSet);

    void AddLink(TFDataLink *link);
    void RemoveLink(TFDataLink *link);
    int LinkCount() const { return int(FLinks.size()); }
    void DataEvent(int event, qintptr info);
    // Notices sent while held are dropped, not queued.
    void DisableNotify() { ++FNoticeCount; }
    void EnableNotify() { --FNoticeCount; }

private:
    QPointer<TFDataSet> FDataSet;
    std::vector<TFDataLink *> FLinks;
    int FNoticeCount = 0;
};

// The data set of designed forms. Its rows are not read by the studio: whoever drives it
// supplies them, through its events (row mode 0) or the row hooks (row mode 1). It keeps typed
// fields over its field definitions, moves through Position (0 no current row or past the end,
// 1 at the first row, 2 on a later row), counts Next and Prior steps as its bookmark and sends
// data events to the data source that names it. Detail data sets re-open whenever their master
// moves or changes state.
class TFDataSet : public QObject, public TfrDataset, public TFFieldOwner
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TFDataSet *sender)>;
    using TCheckEOFEvent = std::function<void(TFDataSet *sender, bool &eof)>;
    using TFCompleteEvent = std::function<void(TFDataSet *sender, bool &complete)>;
    using TCompareBookmarkEvent =
        std::function<void(TFDataSet *sender, const QString &bookmark1, const QString &bookmark2, int &result)>;
    using TFreeBookmarkEvent = std::function<void(TFDataSet *sender, const QString &bookmark)>;
    using TRowEvent = std::function<void(TFDataSet *sender, bool &end, QByteArray &row)>;
    using TRowModeEvent = std::function<int(TFDataSet *sender)>;
    using TBlobExchangeEvent = std::function<void(TFDataSet *sender, const QString &value, QByteArray &stream)>;

    explicit TFDataSet(QObject *owner = nullptr);
    ~TFDataSet() override;

    // Navigation events of the designed form.
    TNotifyEvent OnFirst, OnNext, OnPrior, OnOpen, OnClose;
    TCheckEOFEvent OnCheckEOF;
    TCompareBookmarkEvent OnCompareBookmark;
    TFreeBookmarkEvent OnFreeBookmark;
    TFCompleteEvent OnEdit, OnPost, OnAppend, OnCancel, OnDelete;
    // Host hooks: rows as $LISTBUILD lists, the row mode (0 events, 1 row hooks) and the blob
    // exchange of blob and stream fields.
    TRowEvent OnNextRow, OnPriorRow;
    TRowModeEvent OnGetRowMode;
    TBlobExchangeEvent OnBlobExchange, OnStreamExchange;

    TFFieldDefs &FieldDefs() { return FFieldDefs; }
    const TFFieldDefs &FieldDefs() const { return FFieldDefs; }
    void SetFieldDefs(const TFFieldDefs &defs);
    // Field I belongs to definition I; the fields exist after Init.
    int FieldCount() const { return int(FFields.size()); }
    TFField *Field(int index) const;

    // The component name; writing it renames the component unless the owner already has a
    // component of that name. An invalid name is ignored.
    QString LogicalName() const { return objectName(); }
    void SetLogicalName(const QString &name);

    TFDataSource *MasterSource() const { return FMasterSource; }
    // Raises "Cyclical dependence does not allowed." when the master chain leads back here; the
    // master stays as it was then.
    void SetMasterSource(TFDataSource *source);
    // Comma-separated names of master fields, kept for the form; not read here.
    QString MasterFields;
    // The data source whose DataSet this data set is.
    TFDataSource *DataSource() const { return FDataSource; }

    bool Active() const { return FActive; }
    int Position() const { return FPosition; }
    bool EofKnown() const { return FEofKnown; }
    QString BookmarkText() const { return FBookmarkText; }

    // TfrDataset
    void Init() override;
    void Finish() override;
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() override;
    bool IsActive() const override { return FActive; }
    void Open() override;
    TfrField *FindReportField(const QString &name) const override { return FindField(name); }
    // The FieldName of every definition, in order.
    void GetFieldNames(QStringList &list) const override;
    QString GetBookmark() const override;
    void GotoBookmark(const QString &bookmark) override;
    void FreeBookmark(const QString &bookmark) override;
    int CompareBookmarks(const QString &bookmark1, const QString &bookmark2) override;

    virtual void MasterChanged(TFDataLink *sender, int event, qintptr info);
    virtual void SetActive(bool value);
    virtual QString GetFieldByName(const QString &name) const;
    virtual QString GetFieldByIndex(int index) const;
    virtual void SetFieldByName(const QString &name, const QString &text);
    virtual void SetFieldByIndex(int index, const QString &text);
    // The class name of the field class a field type gets.
    virtual QByteArray GetFieldClass(TFieldType fieldType) const;
    // TFFieldOwner
    bool IsEditing() const override { return FEditing; }
    bool Edit() override;
    // OnStreamExchange for a stream field, OnBlobExchange for a blob field.
    void ExchangeBlob(bool streamField, const QString &value, QByteArray &stream) override;

    // Outside edit state Post and Cancel answer False and change nothing.
    virtual bool Post();
    virtual bool Append();
    virtual bool Cancel();
    virtual bool Delete();
    virtual void Close();
    virtual void Last();
    virtual bool Bof() { return FPosition == 1; }
    virtual void MoveBy(int distance);

    // The field whose definition's FieldName equals name ignoring case; null when there is none
    // or the fields do not exist.
    TFField *FindField(const QString &name) const;
    // Index of the first definition named name exactly; raises Field "<name>" not found.
    int FieldIndex(const QString &name) const;

    // Creates a field of the named field class.
    static std::unique_ptr<TFField> CreateField(const QByteArray &className, TFDataSet *dataSet, TFFieldDef *def);

protected:
    friend class TFDataSource;

    // The field definitions changed shape: the fields are freed until the next Init.
    void FieldDefsChanged() override { FFields.clear(); }

    // Sends a data event to the data source that names this data set.
    void SendEvent(int event, qintptr info = 0);
    // Posts or cancels a pending edit; false when neither completed.
    bool EditGuard();
    // Stores the elements of a $LISTBUILD row into the fields (a malformed row empties them).
    void StoreRow(const QByteArray &row);
    // Empties every field.
    void ClearFieldValues();
    int RowMode();
    // Bookmark counter steps.
    void StepBookmark(int delta);

    bool FActive = false;
    int FPosition = 0;
    bool FEofKnown = false;
    bool FEditing = false;
    QString FBookmarkText;

private:
    // Post and Cancel: the handler ends an edit in progress.
    bool EndEdit(const TFCompleteEvent &handler);
    void CheckMasterCycle(TFDataSource *source) const;
    void MasterLinkFreed();

    TFFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TFField>> FFields;
    std::unique_ptr<TFDataLink> FMasterLink;
    TFDataSource *FMasterSource = nullptr;
    QPointer<TFDataSource> FDataSource;
};

// The data set the palette offers for designed forms; it adds nothing to TFDataSet.
class TRDataSet : public TFDataSet
{
    Q_OBJECT
public:
    using TFDataSet::TFDataSet;
};

// The integer value of a bookmark or step text: 0 when empty or not a number.
int BookmarkNumber(const QString &text);
