#pragma once

#include <QByteArray>
#include <QString>

// What the fields and the field definitions of a data set of designed forms ask of it
// (TFDataSet answers): a field stores its value through the data set's edit state and exchanges
// its blob through the data set's hooks; the definitions say when their shape changed.
class TFFieldOwner
{
public:
    // Puts the data set into edit state as its edit event allows.
    virtual bool Edit() = 0;
    virtual bool IsEditing() const = 0;
    // The blob of a blob field (streamField false) or a stream field (true): value is the
    // field's value text, stream the blob's bytes in or out.
    virtual void ExchangeBlob(bool streamField, const QString &value, QByteArray &stream) = 0;
    // The field definitions changed shape: the fields over them go.
    virtual void FieldDefsChanged() = 0;

protected:
    ~TFFieldOwner() = default;
};
