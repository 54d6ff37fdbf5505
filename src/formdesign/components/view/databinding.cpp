/*
 * Ties a control to one field of a data source and decides when the field is shown and when the
 * control's value is stored. Events on the link lead to ShowField, while the control's change
 * notices go through UserChange, which stores the value or, for a read-only control, shows the
 * field again. FLoading keeps the two directions apart, since showing a value can raise the same
 * notices as a user's change.
 */
#include "formdesign/components/view/databinding.h"

#include "listcodec/tolvanerror.h"

QString FieldNotFoundText(const QString &name)
{
    return QStringLiteral("Field \"%1\" not found.").arg(name);
}

TDataBinding::TDataBinding(TShow show, TStore store, std::function<bool()> readOnly)
    : FShow(std::move(show)), FStore(std::move(store)), FReadOnly(std::move(readOnly))
{
}

TDataBinding::~TDataBinding()
{
    // The callback captures this binding, so it is cut before the members go.
    if (FLink)
        FLink->OnDestroy = nullptr;
}

void TDataBinding::SetDataSource(TFDataSource *source)
{
    if (FLink) {
        FLink->OnDestroy = nullptr;
        FLink.reset();
    }
    FDataSource = source;
    if (!source)
        FDataField.clear();
    if (source) {
        // The link is attached before the field is shown, so a field that is not found leaves
        // the control bound and listening.
        FLink = std::make_unique<TFDataLink>();
        FLink->OnDataEvent = [this](TFDataLink *, int, qintptr info) {
            // info tells which link an edit came from, so a control does not show its field again
            // after its own store unless ShowOwnEdits is set.
            if (ShowOwnEdits || info != LinkInfo(FLink.get()))
                ShowField();
        };
        FLink->OnDestroy = [this](TFDataLink *) { LinkFreed(); };
        FLink->SetDataSource(source);
    }
    ShowField();
}

void TDataBinding::SetDataField(const QString &name)
{
    FDataField = name;
    ShowField();
}

void TDataBinding::LinkFreed()
{
    if (!FLink)
        return;
    FLink.reset();
    FDataSource = nullptr;
    FDataField.clear();
    ShowField();
}

TFDataSet *TDataBinding::ActiveDataSet() const
{
    if (!FDataSource || FDataField.isEmpty())
        return nullptr;
    TFDataSet *dataSet = FDataSource->DataSet();
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

TFField *TDataBinding::BoundField(TBindState &state) const
{
    if (!FDataSource || FDataField.isEmpty()) {
        state = TBindState::Unbound;
        return nullptr;
    }
    TFDataSet *dataSet = ActiveDataSet();
    if (!dataSet) {
        state = TBindState::Closed;
        return nullptr;
    }
    TFField *field = dataSet->FindField(FDataField);
    if (!field)
        throw ETolvanUserError(FieldNotFoundText(FDataField));
    state = TBindState::Bound;
    return field;
}

void TDataBinding::Showing(const std::function<void()> &show)
{
    ++FLoading;
    try {
        show();
    } catch (const std::exception &) {
        // Without this step a failed show would leave the counter raised, and UserChange would
        // ignore all later notices.
        --FLoading;
        throw;
    }
    --FLoading;
}

void TDataBinding::ShowField()
{
    TBindState state;
    TFField *field = BoundField(state);
    Showing([&] { FShow(field, state); });
}

void TDataBinding::Loaded()
{
    try {
        ShowField();
    } catch (const ETolvanUserError &) {
        Showing([&] { FShow(nullptr, TBindState::Unbound); });
    }
}

void TDataBinding::UserChange()
{
    if (FLoading > 0)
        return;
    if (FReadOnly && FReadOnly())
        ShowField();
    else
        StoreField();
}

void TDataBinding::StoreField()
{
    TBindState state;
    TFField *field = BoundField(state);
    if (!field)
        return;
    // The value goes in before the event, so controls that react to it read the new one.
    FStore(field);
    if (FLink && FLink->DataSource())
        FLink->DataSource()->DataEvent(deFieldEdit, LinkInfo(FLink.get()));
}
