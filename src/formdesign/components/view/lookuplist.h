#pragma once

#include "formdesign/components/view/databinding.h"

#include <QStringList>

#include <functional>
#include <memory>

// The item list of a lookup control, filled from a second data set: the ListField texts as
// items and the KeyField texts as Keys, one per row. The list is rebuilt on a state change
// that finds the list data set active, and on the first data event that finds it active after
// a state change that did not (a data set signals its opening before it counts as active).
class TLookupList
{
public:
    // Puts the items into the control; then the control shows its field.
    TLookupList(std::function<void(const QStringList &items)> fill, std::function<void()> show);
    ~TLookupList();
    TLookupList(const TLookupList &) = delete;
    TLookupList &operator=(const TLookupList &) = delete;

    TFDataSource *ListSource() const { return FListSource; }
    // Nil clears ListField and KeyField.
    void SetListSource(TFDataSource *source);
    QString ListField;
    QString KeyField;
    const QStringList &Keys() const { return FKeys; }

private:
    void DataEvent(int event);
    void Rebuild(TFDataSet *dataSet);
    void LinkFreed();

    std::function<void(const QStringList &)> FFill;
    std::function<void()> FShow;
    TFDataSource *FListSource = nullptr;
    std::unique_ptr<TFDataLink> FListLink;
    QStringList FKeys;
    bool FStale = true;
    bool FRebuilding = false;
};
