#pragma once

#include "formdesign/components/view/databinding.h"

#include <QWidget>

// The members every data-aware control adds to its widget: DataSource, DataField, Loaded and
// the binding behind them. The widget shows and stores through ShowValue and StoreValue.
template <class TWidget>
class TDBControl : public TWidget
{
public:
    explicit TDBControl(QWidget *parent = nullptr) : TWidget(parent), FBinding(Show(), Store(), ReadOnlyRule()) {}
    // For a radio group: its caption and items come first.
    TDBControl(const QString &caption, const QStringList &items, QWidget *parent)
        : TWidget(caption, items, parent), FBinding(Show(), Store(), ReadOnlyRule())
    {
    }

    // The widget's own teardown may still send change notices: they no longer reach the binding.
    ~TDBControl() override { QObject::disconnect(this, nullptr, this, nullptr); }

    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    void SetDataSource(TFDataSource *source) { FBinding.SetDataSource(source); }
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name) { FBinding.SetDataField(name); }
    // After the form text was read.
    virtual void Loaded() { FBinding.Loaded(); }
    TDataBinding &Binding() { return FBinding; }

protected:
    virtual void ShowValue(TFField *field, TBindState state) = 0;
    virtual void StoreValue(TFField *) {}
    virtual bool IsReadOnly() const { return FReadOnly; }
    void UserChange() { FBinding.UserChange(); }

    TDataBinding::TShow Show()
    {
        return [this](TFField *field, TBindState state) { ShowValue(field, state); };
    }
    TDataBinding::TStore Store()
    {
        return [this](TFField *field) { StoreValue(field); };
    }
    std::function<bool()> ReadOnlyRule()
    {
        return [this] { return IsReadOnly(); };
    }

    bool FReadOnly = false;
    TDataBinding FBinding;
};
