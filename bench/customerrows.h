#pragma once

// The rows of the data set benchmarks: 100,000 customers of four fields (a name, a number, an
// amount and a time stamp) as the server's lists, and the field definitions a client data set
// reads them with.

#include "formdesign/components/clientdataset.h"
#include "listcodec/cachelist.h"

namespace benchrows {

constexpr int RowCount = 100000;

inline QByteArray CustomerRow(int i)
{
    return TCacheList::Build({QByteArray("Customer ") + QByteArray::number(i), i, double(i) + 0.25,
                              QByteArray::number(60000 + i % 3000) + ",3600"});
}

inline void DefineCustomerFields(TClientDataSet &dataSet)
{
    const struct
    {
        const char *Name;
        TFieldType Type;
    } defs[] = {{"Name", ftString}, {"Number", ftInteger}, {"Amount", ftFloat}, {"Stamp", ftDateTime}};
    for (const auto &d : defs) {
        TFFieldDef *def = dataSet.FieldDefs().Add();
        def->FieldName = d.Name;
        def->FieldType = d.Type;
    }
}

} // namespace benchrows
