/*
 * Owns a data set's field definitions and keeps them in order. Delete, Clear and Assign notify the
 * data set before any definition is freed, because its fields hold plain pointers to them. Add
 * sends no notice.
 */
#include "formdesign/components/fielddefs.h"

QString TFFieldDef::DisplayName() const
{
    return FieldName.isEmpty() ? QStringLiteral("TFFieldDef") : FieldName;
}

void TFFieldDef::Assign(const TFFieldDef &source)
{
    FieldName = source.FieldName;
    FieldType = source.FieldType;
}

TFFieldDef *TFFieldDefs::Items(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

TFFieldDef *TFFieldDefs::Add()
{
    FItems.push_back(std::make_unique<TFFieldDef>());
    const QString prefix = QStringLiteral("Field");
    // The new definition is already in the list, but its empty name fails the length test. With
    // Field1, Field7 and FieldX present, the next name is Field8: gaps are not refilled and "X" is
    // not a number.
    qint64 number = 1;
    for (const auto &def : FItems) {
        if (def->FieldName.size() > prefix.size() && def->FieldName.startsWith(prefix)) {
            bool ok = false;
            const qint64 value = def->FieldName.mid(prefix.size()).toInt(&ok);
            if (ok && value >= number)
                number = value + 1;
        }
    }
    FItems.back()->FieldName = prefix + QString::number(number);
    return FItems.back().get();
}

void TFFieldDefs::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    Changed();
    FItems.erase(FItems.begin() + index);
}

void TFFieldDefs::Clear()
{
    Changed();
    FItems.clear();
}

void TFFieldDefs::Changed()
{
    if (FDataSet)
        FDataSet->FieldDefsChanged();
}

void TFFieldDefs::Assign(const TFFieldDefs &source)
{
    // Clearing first would otherwise destroy the very items to be copied.
    if (&source == this)
        return;
    Clear();
    for (const auto &def : source.FItems) {
        FItems.push_back(std::make_unique<TFFieldDef>());
        FItems.back()->Assign(*def);
        // Copied here because TFFieldDef::Assign leaves Size alone.
        FItems.back()->Size = def->Size;
    }
}
