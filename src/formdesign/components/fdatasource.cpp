/*
 * Keeps links, data source and data set pointing at each other consistently and passes data events
 * down from the source to its links. SetDataSource on a link updates the link's pointer and the
 * source's list together, whereas AddLink and RemoveLink touch only the list. Whichever side is
 * destroyed first detaches itself from the other.
 */
#include "formdesign/components/fdatasource.h"

#include "formdesign/components/fdataset.h"

#include <algorithm>

TFDataLink::~TFDataLink()
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
    // Cleared before the handler runs, so the handler sees a link without a data source.
    FDataSource = nullptr;
    CallOnDestroy();
}

void TFDataLink::CallOnDestroy()
{
    if (!OnDestroy)
        return;
    // The handler may free this link: it runs from a local copy.
    const TDestroyHandler handler = std::move(OnDestroy);
    // A moved-from std::function has no guaranteed state. Emptying it makes a second call return
    // early: a link orphaned first and freed later notifies its owner once.
    OnDestroy = nullptr;
    try {
        handler(this);
    } catch (const std::exception &) {
    }
}

void TFDataLink::Orphan()
{
    // Must come before the handler: if that frees the link, its destructor then finds no source to
    // call back.
    FDataSource = nullptr;
    CallOnDestroy();
}

void TFDataLink::SetDataSource(TFDataSource *source)
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = source;
    if (source)
        source->AddLink(this);
}

TFDataSet *TFDataLink::GetDataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TFDataLink::DataEvent(int event, qintptr info)
{
    if (OnDataEvent)
        OnDataEvent(this, event, info);
}

TFDataSource::~TFDataSource()
{
    const std::vector<TFDataLink *> links = std::move(FLinks);
    FLinks.clear();
    for (TFDataLink *link : links)
        link->Orphan();
    if (FDataSet && FDataSet->DataSource() == this)
        FDataSet->FDataSource = nullptr;
}

void TFDataSource::SetDataSet(TFDataSet *dataSet)
{
    // Another data source may have taken over the data set since; its registration must survive.
    if (FDataSet && FDataSet->DataSource() == this)
        FDataSet->FDataSource = nullptr;
    FDataSet = dataSet;
    if (dataSet)
        dataSet->FDataSource = this;
}

void TFDataSource::AddLink(TFDataLink *link)
{
    if (link && std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TFDataSource::RemoveLink(TFDataLink *link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TFDataSource::DataEvent(int event, qintptr info)
{
    // Holds nest: after two DisableNotify calls, one EnableNotify leaves the count at 1 and events
    // are still dropped.
    if (FNoticeCount != 0)
        return;
    // A handler may free links (its own or others'): only links still listed hear the event.
    const std::vector<TFDataLink *> links = FLinks;
    for (TFDataLink *link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->DataEvent(event, info);
}
