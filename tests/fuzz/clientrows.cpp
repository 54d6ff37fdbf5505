// Fuzz target of the rows a host hands a client data set: any bytes load as a row (a malformed
// one empties the fields) and every field's getters answer without raising; a blob value that
// names a picture format converts the same bytes or leaves them.

#include "formdesign/components/clientdataset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TClientDataSet dataSet;
    for (TFieldType type : {ftString, ftInteger, ftBoolean, ftFloat, ftCurrency, ftDate, ftTime, ftDateTime, ftBlob})
        dataSet.FieldDefs().Add()->FieldType = type;
    dataSet.OnBlobExchange = [&](TFDataSet *, const QString &, QByteArray &stream) { stream = bytes; };
    dataSet.AddRow(bytes);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TFField *field = dataSet.Field(i);
        (void)field->GetAsString();
        (void)field->GetAsInteger();
        (void)field->GetAsFloat();
        (void)field->GetAsCurrency();
        (void)field->GetAsDateTime();
    }
    TFField *blob = dataSet.Field(dataSet.FieldCount() - 1);
    for (const char *value : {"1:JPEG", "1:GIF", "1:ICO", "1:WMF", "1:EMF"})
        SetFieldValue(blob, QString::fromLatin1(value));
    if (static_cast<TFBlobField *>(blob)->Stream.isEmpty() && !bytes.isEmpty())
        std::abort();
    return 0;
}
