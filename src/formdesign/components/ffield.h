#pragma once

#include "connection/helpers.h"
#include "formdesign/components/fielddefs.h"
#include "formdesign/components/ffieldowner.h"
#include "platform/report/frdataset.h"

#include <QByteArray>
#include <QString>


// One field of the current row of a data set of designed forms. The value is held as text in
// the forms the server writes (numbers with '.', dates as $HOROLOG text, Booleans as "True" or
// "False"); the empty text is the null value. The typed getters convert on demand and never
// raise; the setters ask the data set to edit first and store only while it is editing.
class TFField : public TfrField
{
public:
    TFField(TFFieldOwner *dataSet, TFFieldDef *def) : Def(def), FDataSet(dataSet) {}
    ~TFField() override = default;

    virtual QByteArray ClassName() const { return "TFField"; }

    TFFieldDef *Def;
    // The value text.
    QString Value;

    TFFieldOwner *GetDataSet() const { return FDataSet; }
    TFieldType GetFieldType() const { return Def ? Def->FieldType : ftUnknown; }

    // TfrField
    void GetFieldName(QString &name) const override;
    int GetWidth() const override { return 0; }
    int GetFieldTypeOrdinal() const override { return int(GetFieldType()); }
    // The display text.
    QString GetAsString() const override;
    void SaveToStream(QByteArray &stream) const override;
    bool IsValid() const override { return true; }

    virtual void SetAsString(const QString &text);
    virtual void SetAsBoolean(bool value);
    virtual void SetAsDateTime(TDateTime value);
    virtual void SetAsFloat(double value);
    virtual void SetAsCurrency(double value);
    virtual void SetAsInteger(qint64 value);

    QString GetValueText() const { return Value; }
    // "False", "0" and the null value read False; every other text True.
    bool GetAsBoolean() const;
    // GetAsFloat to four decimals, rounded half to even.
    double GetAsCurrency() const;
    TDateTime GetAsDateTime() const;
    // The number read with '.' whatever the locale; 0 for the null value or a text that is not
    // a number.
    double GetAsFloat() const;
    // 0 for a text that is not an integer.
    qint64 GetAsInteger() const;

protected:
    // Edit, then the text stored when the data set is editing.
    void Store(const QString &text);

private:
    TFFieldOwner *FDataSet;
};

class TFStringField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFStringField"; }
    QString GetAsString() const override { return Value; }
};

class TFIntegerField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFIntegerField"; }
    QString GetAsString() const override { return QString::number(GetAsInteger()); }
};

class TFBooleanField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFBooleanField"; }
    // Empty for the null value, else "True" or "False".
    QString GetAsString() const override;
};

// The value text with the locale's decimal separator and thousand grouping.
class TFDoubleField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFDoubleField"; }
    QString GetAsString() const override;
};

class TFCurrencyField : public TFDoubleField
{
public:
    using TFDoubleField::TFDoubleField;
    QByteArray ClassName() const override { return "TFCurrencyField"; }
};

// The locale's date-and-time text; empty for the null value.
class TFDateTimeField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFDateTimeField"; }
    QString GetAsString() const override;
};

class TFDateField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFDateField"; }
    QString GetAsString() const override;
};

class TFTimeField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFTimeField"; }
    QString GetAsString() const override;
};

// A field whose bytes live in a stream that the data set's OnBlobExchange hook fills from the
// value text.
class TFBlobField : public TFField
{
public:
    using TFField::TFField;
    QByteArray ClassName() const override { return "TFBlobField"; }

    // The blob's bytes.
    QByteArray Stream;

    // Hands stream to the host hook with the value text (when the value is not empty).
    virtual void ExchangeBlob(QByteArray &stream);
    void SaveToStream(QByteArray &stream) const override { stream = Stream; }
    // Calls the hook of this kind of blob field when the data set has one.
    void CallHook(const QString &valueText, QByteArray &stream);
};

// A blob field served by the data set's OnStreamExchange hook.
class TFStreamField : public TFBlobField
{
public:
    using TFBlobField::TFBlobField;
    QByteArray ClassName() const override { return "TFStreamField"; }
};

// Stores one row value into a field without asking the data set to edit. A blob or stream
// field then refills its stream through its hook and converts a picture the value text names.
void SetFieldValue(TFField *field, const QString &value);

// Turns a picture held in stream into a BMP stream when the value text names its format after
// its first ':' (WMF, EMF, GIF, ICO, JPG or JPEG, any case). Other format names, and bytes that
// are not a picture of the named format, leave the stream as it was.
void ConvertPicture(const QString &valueText, QByteArray &stream);

// The general-format text (15 significant digits) of a number with '.' as decimal separator.
QString FloatValueText(double value);
