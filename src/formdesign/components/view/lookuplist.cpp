#include "formdesign/components/view/lookuplist.h"

#include "listcodec/tolvanerror.h"

#include <QPointer>

#include <set>

namespace {

// List data sets being walked by a lookup list. Other lookup lists on the same data set wait
// for the walk to end: a walk of their own inside it would move the data set under the first.
std::set<const TFDataSet *> &Walking()
{
    static std::set<const TFDataSet *> walking;
    return walking;
}

} // namespace

TLookupList::TLookupList(std::function<void(const QStringList &)> fill, std::function<void()> show)
    : FFill(std::move(fill)), FShow(std::move(show))
{
}

TLookupList::~TLookupList()
{
    if (FListLink)
        FListLink->OnDestroy = nullptr;
}

void TLookupList::SetListSource(TFDataSource *source)
{
    if (FListLink) {
        FListLink->OnDestroy = nullptr;
        FListLink.reset();
    }
    FListSource = source;
    FStale = true;
    if (!source) {
        ListField.clear();
        KeyField.clear();
    } else {
        FListLink = std::make_unique<TFDataLink>();
        FListLink->OnDataEvent = [this](TFDataLink *, int event, qintptr) { DataEvent(event); };
        FListLink->OnDestroy = [this](TFDataLink *) { LinkFreed(); };
        FListLink->SetDataSource(source);
    }
    FShow();
}

void TLookupList::LinkFreed()
{
    if (!FListLink)
        return;
    FListLink.reset();
    FListSource = nullptr;
    ListField.clear();
    KeyField.clear();
    FShow();
}

void TLookupList::DataEvent(int event)
{
    // The walk below moves the list data set, which sends events of its own.
    if (FRebuilding)
        return;
    TFDataSet *dataSet = FListSource ? FListSource->DataSet() : nullptr;
    if (dataSet && Walking().count(dataSet))
        return;
    const bool active = dataSet && dataSet->Active();
    if (event == deStateChange && !active)
        FStale = true;
    if ((event == deStateChange || FStale) && active && !ListField.isEmpty())
        Rebuild(dataSet);
    FShow();
}

void TLookupList::Rebuild(TFDataSet *dataSet)
{
    TFField *listField = dataSet->FindField(ListField);
    if (!listField)
        throw ETolvanUserError(FieldNotFoundText(ListField));
    TFField *keyField = dataSet->FindField(KeyField);
    FStale = false;
    FRebuilding = true;
    Walking().insert(dataSet);
    const QPointer<TFDataSource> source = FListSource;
    QStringList items;
    FKeys.clear();
    const auto done = [&] {
        FRebuilding = false;
        Walking().erase(dataSet);
    };
    try {
        dataSet->First();
        while (!dataSet->Eof()) {
            items << listField->GetAsString();
            FKeys << (keyField ? keyField->GetAsString() : QString());
            const QString before = dataSet->GetBookmark();
            dataSet->Next();
            // A host whose Next does not move would keep the walk going for ever.
            if (dataSet->GetBookmark() == before && !dataSet->Eof())
                break;
        }
    } catch (const std::exception &) {
        done();
        throw;
    }
    done();
    FFill(items);
    // Lookup lists that waited for this walk hear that the list data set moved.
    if (source)
        source->DataEvent(deRecordChange, 0);
}
