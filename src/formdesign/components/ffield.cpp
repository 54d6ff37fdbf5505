/*
 * Converts a field's value text to and from typed values and builds the text shown for it. Values
 * set by a user of the field become text and pass through Store, which depends on the owner's edit
 * state. Row loading goes through SetFieldValue instead, which writes the value directly and, for
 * blob fields, refills the stream through the owner's hook before ConvertPicture looks at the
 * bytes. Reading never changes the field, and text that cannot be converted to a number gives 0.
 */
#include "formdesign/components/ffield.h"

#include "listcodec/tolvanerror.h"
#include "platform/graphics/graphic.h"

#include <QLocale>

#include <cmath>
#include <typeinfo>

namespace {

QLocale ValueLocale()
{
    QLocale c = QLocale::c();
    // With group separators rejected, "1,234" is not a number and GetAsFloat returns 0 instead of
    // 1234.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    return c;
}

} // namespace

QString FloatValueText(double value)
{
    // Infinity and NaN are written as 0, which GetAsFloat can read back.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Large and small values
    // come out with an exponent, such as "1e+20" or "1e-07", which the code below turns into
    // "1E20" and "1E-7".
    QString text = QString::number(value, 'g', 15);
    // Exponents are written as E, without '+' and leading zeros.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        QString sign;
        if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
            if (exponent[0] == QLatin1Char('-'))
                sign = QStringLiteral("-");
            exponent.remove(0, 1);
        }
        // Stops at one digit, so the exponent can never become empty.
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + sign + exponent;
    }
    return text;
}

void TFField::GetFieldName(QString &name) const
{
    name = Def ? Def->FieldName : QString();
}

QString TFField::GetAsString() const
{
    // A placeholder for classes that do not override this. TFBlobField is one, so it shows
    // "TFBlobField data request" and not its bytes.
    return QString::fromLatin1(ClassName()) + QStringLiteral(" data request");
}

void TFField::SaveToStream(QByteArray &stream) const
{
    // An ordinary field has no bytes to give, so whatever the caller's stream held is dropped.
    // TFBlobField overrides this.
    stream.clear();
}

void TFField::Store(const QString &text)
{
    if (!FDataSet)
        return;
    // The result of Edit is not used; the state checked afterwards decides. If the data set is
    // still not editing, the new text is dropped silently.
    FDataSet->Edit();
    if (FDataSet->IsEditing())
        Value = text;
}

void TFField::SetAsString(const QString &text) { Store(text); }
void TFField::SetAsBoolean(bool value) { Store(value ? QStringLiteral("True") : QStringLiteral("False")); }
void TFField::SetAsInteger(qint64 value) { Store(QString::number(value)); }
void TFField::SetAsFloat(double value) { Store(FloatValueText(value)); }
// nearbyint follows the current rounding mode, by default half to even: 0.03125 scales to 312.5,
// rounds to 312 and is stored as "0.0312".
void TFField::SetAsCurrency(double value) { Store(FloatValueText(std::nearbyint(value * 10000) / 10000)); }
void TFField::SetAsDateTime(TDateTime value) { Store(QString::fromLatin1(DateTimeToHorolog(value))); }

bool TFField::GetAsBoolean() const
{
    // The comparison is exact and case-sensitive, so "false" and "0.0" both read as True.
    return !(Value.isEmpty() || Value == QLatin1String("False") || Value == QLatin1String("0"));
}

qint64 TFField::GetAsInteger() const
{
    bool ok = false;
    // A text with a fraction does not parse: "12.5" gives 0, not 12.
    const qint64 value = Value.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double TFField::GetAsFloat() const
{
    if (Value.isEmpty())
        return 0;
    bool ok = false;
    const double value = ValueLocale().toDouble(Value.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0;
}

double TFField::GetAsCurrency() const
{
    return std::nearbyint(GetAsFloat() * 10000) / 10000;
}

TDateTime TFField::GetAsDateTime() const
{
    return HorologTextToDateTime(Value.toLatin1());
}

QString TFBooleanField::GetAsString() const
{
    if (Value.isEmpty())
        return {};
    return GetAsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

QString TFDoubleField::GetAsString() const
{
    QString text = Value;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString decimal = QLocale().decimalPoint();
    // Must happen before grouping: in a locale that groups with '.', a later replacement could hit
    // a group separator instead of the decimal point.
    if (dot >= 0)
        text.replace(dot, 1, decimal);
    return InsertThousandSeparators(text, true, QLocale().groupSeparator(), decimal);
}

QString TFDateTimeField::GetAsString() const
{
    // Without this check the null value would go through the date conversion instead of showing as
    // blank.
    if (Value.isEmpty())
        return {};
    return QLocale().toString(DateTimeToQDateTime(GetAsDateTime()), QLocale::ShortFormat);
}

QString TFDateField::GetAsString() const
{
    if (Value.isEmpty())
        return {};
    return QLocale().toString(DateTimeToQDateTime(GetAsDateTime()).date(), QLocale::ShortFormat);
}

QString TFTimeField::GetAsString() const
{
    if (Value.isEmpty())
        return {};
    return QLocale().toString(DateTimeToQDateTime(GetAsDateTime()).time(), QLocale::LongFormat);
}

void TFBlobField::CallHook(const QString &valueText, QByteArray &stream)
{
    // The cast also accepts descendants of TFStreamField, unlike the exact class test in
    // SetFieldValue. Without an owner the stream is left untouched.
    if (TFFieldOwner *dataSet = GetDataSet())
        dataSet->ExchangeBlob(dynamic_cast<TFStreamField *>(this) != nullptr, valueText, stream);
}

void TFBlobField::ExchangeBlob(QByteArray &stream)
{
    if (!Value.isEmpty())
        CallHook(Value, stream);
}

void SetFieldValue(TFField *field, const QString &value)
{
    if (!field)
        return;
    field->Value = value;
    // Only these two classes exactly load blobs (a host's own descendants do not).
    if (typeid(*field) != typeid(TFBlobField) && typeid(*field) != typeid(TFStreamField))
        return;
    // The cast is valid because the test above let through only TFBlobField and TFStreamField,
    // which derives from it.
    auto *blob = static_cast<TFBlobField *>(field);
    // A null value empties the stream too, so a row without a blob never shows the last row's.
    blob->Stream.clear();
    if (value.isEmpty())
        return;
    // The hook comes first because the conversion works on the bytes it leaves in the stream.
    blob->CallHook(value, blob->Stream);
    ConvertPicture(value, blob->Stream);
}

void ConvertPicture(const QString &valueText, QByteArray &stream)
{
    // Only the first ':' splits the text. "7:jpg" yields "JPG" and is handled as a JPEG, while
    // "a:b:gif" yields "B:GIF", matches no format and leaves the stream alone.
    const qsizetype colon = valueText.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QString format = valueText.mid(colon + 1, 100).toUpper();
    QByteArray className;
    if (format == QLatin1String("WMF") || format == QLatin1String("EMF"))
        className = "TMetafile";
    else if (format == QLatin1String("GIF"))
        className = "TGIFImage";
    else if (format == QLatin1String("ICO"))
        className = "TIcon";
    else if (format == QLatin1String("JPG") || format == QLatin1String("JPEG"))
        className = "TJPEGImage";
    else
        return;
    const std::unique_ptr<TGraphic> graphic = CreateGraphic(className);
    try {
        graphic->LoadFromStream(stream);
    } catch (const ETolvanUserError &) {
        // One unreadable picture must not stop the row from loading: the bytes stay as they came.
        return;
    }
    QByteArray bitmap;
    if (className == "TIcon") {
        // The shared conversion keeps an icon's own stream; here it becomes a bitmap too, so a
        // data-aware image reads every converted picture the same way.
        TBitmap flat;
        // RGB32 carries no alpha channel, so the icon's transparency is not kept.
        flat.Assign(graphic->Image().convertToFormat(QImage::Format_RGB32));
        bitmap = flat.SaveToStream();
    } else {
        bitmap = GraphicToBitmapStream(*graphic);
    }
    // An empty conversion result must not wipe out the original bytes.
    if (!bitmap.isEmpty())
        stream = bitmap;
}
