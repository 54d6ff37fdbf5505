#pragma once

#include "formdesign/components/ffieldowner.h"

#include <QString>

#include <memory>
#include <vector>

// The class library's field type enumeration, in its order (ftUnknown 0 to ftFMTBcd 37).
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};

// One field definition of a data set of designed forms: its size, name and type.
class TFFieldDef
{
public:
    int Size = 50;
    QString FieldName;
    TFieldType FieldType = ftString;

    // The name collection editors show: FieldName, or the collection's default while it is empty.
    QString DisplayName() const;
    // Copies FieldName and FieldType; Size keeps its value.
    void Assign(const TFFieldDef &source);
};

// The field definitions a data set owns, in order. A new definition is named Field<n> with n one
// past the largest number already used after "Field".
class TFFieldDefs
{
public:
    explicit TFFieldDefs(TFFieldOwner *dataSet = nullptr) : FDataSet(dataSet) {}

    TFFieldOwner *DataSet() const { return FDataSet; }
    int Count() const { return int(FItems.size()); }
    // Null for an index outside the collection.
    TFFieldDef *Items(int index) const;
    TFFieldDef *Add();
    void Delete(int index);
    void Clear();
    // Replaces the items by copies of source's (name, type and size).
    void Assign(const TFFieldDefs &source);

private:
    // Fields of the data set refer to definitions: they go when definitions do.
    void Changed();

    TFFieldOwner *FDataSet;
    std::vector<std::unique_ptr<TFFieldDef>> FItems;
};
