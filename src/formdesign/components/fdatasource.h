#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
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
