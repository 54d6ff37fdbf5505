#pragma once

#include "formdesign/components/fdataset.h"

#include <QString>

#include <functional>
#include <memory>

// How a data-aware control stands when it shows its field.
enum class TBindState {
    Unbound, // no data source or no field name
    Closed,  // the data source has no data set, or it is not active
    Bound    // the field of the current row is there
};

// The binding every data-aware control shares: a data source and a field name, the link on the
// data source, and the Loading counter that keeps the control's own change notices (raised
// while it shows a value) from being taken for the user's. The control supplies how it shows a
// field and how it stores its value; the binding decides when.
class TDataBinding
{
public:
    // field is null unless state is Bound.
    using TShow = std::function<void(TFField *field, TBindState state)>;
    using TStore = std::function<void(TFField *field)>;

    TDataBinding(TShow show, TStore store, std::function<bool()> readOnly);
    ~TDataBinding();
    TDataBinding(const TDataBinding &) = delete;
    TDataBinding &operator=(const TDataBinding &) = delete;

    TFDataSource *DataSource() const { return FDataSource; }
    // Releases the old link; nil also clears DataField. Shows the field.
    void SetDataSource(TFDataSource *source);
    const QString &DataField() const { return FDataField; }
    void SetDataField(const QString &name);
    TFDataLink *Link() const { return FLink.get(); }
    int Loading() const { return FLoading; }
    // The label shows its field on every event, its own edits included.
    bool ShowOwnEdits = false;

    // The data set when bound to an active one, else null.
    TFDataSet *ActiveDataSet() const;
    // Shows the field; raises Field "<name>" not found. for a name the active data set lacks.
    void ShowField();
    // After the form text was read: a field the data set lacks shows the empty value, so one
    // stale field name does not stop a form from loading.
    void Loaded();
    // The control's change, click or toggle notice.
    void UserChange();
    // Stores the control's value and tells the other controls on the data source.
    void StoreField();
    // Runs show with the Loading counter raised.
    void Showing(const std::function<void()> &show);

private:
    TFField *BoundField(TBindState &state) const;
    void LinkFreed();

    TShow FShow;
    TStore FStore;
    std::function<bool()> FReadOnly;
    TFDataSource *FDataSource = nullptr;
    QString FDataField;
    std::unique_ptr<TFDataLink> FLink;
    int FLoading = 0;
};

// The message of a field name a data set lacks: Field "<name>" not found.
QString FieldNotFoundText(const QString &name);
