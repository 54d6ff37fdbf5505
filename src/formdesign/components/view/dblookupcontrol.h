#pragma once

#include "formdesign/components/view/lookuplist.h"

// What the lookup list box and combo box add to their bases: items from a list data set
// (ListSource, ListField, KeyField, Keys). With a KeyField the control selects the item whose key
// is the field's value and stores the selected item's key; without, it acts as its base.
template <class TBase>
class TDBLookupControl : public TBase
{
public:
    explicit TDBLookupControl(QWidget *parent = nullptr)
        : TBase(parent),
          FList([this](const QStringList &items) {
              this->FBinding.Showing([&] {
                  this->clear();
                  this->addItems(items);
              });
          },
                [this] { this->FBinding.ShowField(); })
    {
    }

    TFDataSource *ListSource() const { return FList.ListSource(); }
    void SetListSource(TFDataSource *source) { FList.SetListSource(source); }
    QString ListField() const { return FList.ListField; }
    void SetListField(const QString &name)
    {
        FList.ListField = name;
        this->FBinding.ShowField();
    }
    QString KeyField() const { return FList.KeyField; }
    void SetKeyField(const QString &name)
    {
        FList.KeyField = name;
        if (FShowOnKeyField)
            this->FBinding.ShowField();
    }
    const QStringList &Keys() const { return FList.Keys(); }

protected:
    // The item at position (none for -1) and the selected position.
    virtual void SelectPosition(int position) = 0;
    virtual int SelectedPosition() const = 0;

    void ShowValue(TFField *field, TBindState state) override
    {
        if (FList.KeyField.isEmpty())
            TBase::ShowValue(field, state);
        else if (field)
            SelectPosition(int(FList.Keys().indexOf(field->GetAsString())));
    }
    void StoreValue(TFField *field) override
    {
        if (FList.KeyField.isEmpty()) {
            TBase::StoreValue(field);
            return;
        }
        const int position = SelectedPosition();
        if (position >= 0 && position < FList.Keys().size())
            field->SetAsString(FList.Keys().at(position));
    }

    bool FShowOnKeyField = true;
    TLookupList FList;
};
