/*
 * Builds, compares and looks up the values and objects that make up a form in memory. The static
 * makers set a value's type together with the one field that type uses, and the text reader
 * creates most plain values through them. Strings are kept as character codes with a mark for the
 * #n form, and turn into code-page bytes only on request. Lookups go by name without regard to
 * case and return pointers into the object's own lists.
 */
#include "platform/forms/formobject.h"

#include "platform/codepage.h"
#include "platform/forms/formchars.h"

#include <QStringEncoder>

// Codes below 128 skip the encoder. Without an encoder for the code page, 128 to 255 pass as raw
// bytes and higher codes become '?'; with one, a character it cannot encode becomes '?'.
QByteArray FormCharBytes(uint code)
{
    if (code < 128)
        return QByteArray(1, char(code));
    QStringEncoder encoder(CodePageName().constData());
    if (!encoder.isValid())
        return code < 256 ? QByteArray(1, char(code)) : QByteArray("?");
    const QByteArray bytes = encoder.encode(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
    return encoder.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes;
}

TFormValue TFormValue::Integer(qint64 v)
{
    TFormValue r;
    // The type follows the 32-bit range: 2147483647 is fvInteger, 2147483648 is fvInt64.
    r.Type = (v >= INT32_MIN && v <= INT32_MAX) ? TFormValueType::fvInteger : TFormValueType::fvInt64;
    r.Int = v;
    return r;
}

TFormValue TFormValue::Ident(const QByteArray &name)
{
    TFormValue r;
    r.Type = TFormValueType::fvIdent;
    r.Text = name;
    return r;
}

TFormValue TFormValue::Boolean(bool v)
{
    TFormValue r;
    r.Type = v ? TFormValueType::fvTrue : TFormValueType::fvFalse;
    return r;
}

TFormValue TFormValue::String(const QByteArray &bytes)
{
    TFormValue r;
    r.Type = TFormValueType::fvString;
    r.Chars.reserve(bytes.size());
    for (char c : bytes) {
        // Without the cast a signed char would turn byte 233 into code 65513.
        const quint8 b = quint8(c);
        r.Chars.append({b, b < 32});
    }
    return r;
}

TFormValue TFormValue::Binary(const QByteArray &bytes)
{
    TFormValue r;
    r.Type = TFormValueType::fvBinary;
    r.Text = bytes;
    return r;
}

QByteArray TFormValue::StringBytes() const
{
    QByteArray out;
    out.reserve(Chars.size());
    for (const TFormChar &c : Chars) {
        // An uncoded 233 is already a code-page byte and goes out as it is; #233 is U+00E9 and
        // must be encoded.
        if (c.Code < 128 || (!c.Coded && c.Code < 256)) {
            out.append(char(c.Code));
            continue;
        }
        // A character code above 127 is a Unicode character, held in the code page.
        out.append(FormCharBytes(c.Code));
    }
    return out;
}

QByteArray TFormValue::Scalar() const
{
    switch (Type) {
    case TFormValueType::fvInteger:
    case TFormValueType::fvInt64:
        return QByteArray::number(Int);
    case TFormValueType::fvIdent:
        return Text;
    case TFormValueType::fvFalse:
        return "False";
    case TFormValueType::fvTrue:
        return "True";
    case TFormValueType::fvNil:
        return "nil";
    case TFormValueType::fvString:
        return StringBytes();
    // Floating, currency and null values also end here, so an empty result does not prove an empty
    // string.
    default:
        return {};
    }
}

// Types must match first, so fvInteger 5 differs from fvInt64 5. IntWidth and StringTag are not
// compared.
bool TFormValue::operator==(const TFormValue &o) const
{
    if (Type != o.Type)
        return false;
    switch (Type) {
    case TFormValueType::fvInteger:
    case TFormValueType::fvInt64:
    case TFormValueType::fvCurrency:
        return Int == o.Int;
    case TFormValueType::fvExtended:
    case TFormValueType::fvSingle:
    case TFormValueType::fvDouble:
    case TFormValueType::fvDate:
        return Float == o.Float;
    case TFormValueType::fvString:
        if (Chars.size() != o.Chars.size())
            return false;
        for (qsizetype i = 0; i < Chars.size(); ++i)
            if (Chars[i].Code != o.Chars[i].Code)
                return false;
        return true;
    case TFormValueType::fvIdent:
    case TFormValueType::fvBinary:
        return Text == o.Text;
    case TFormValueType::fvSet:
        return Members == o.Members;
    case TFormValueType::fvList:
        return Items == o.Items;
    case TFormValueType::fvCollection:
        return CollectionItems == o.CollectionItems;
    default:
        return true;
    }
}

// Of duplicate names the first wins. The pointer is good only until the list changes.
const TFormProperty *TFormObject::Property(const QByteArray &name) const
{
    for (const TFormProperty &p : Properties)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TFormProperty *TFormObject::Property(const QByteArray &name)
{
    // Found through the constant list, the property would be changed in every copy sharing it.
    for (TFormProperty &p : Properties)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void TFormObject::SetProperty(const QByteArray &name, const TFormValue &value)
{
    if (TFormProperty *p = Property(name)) {
        p->Value = value;
        // The writer prefers a source that is not empty to the value, so a stale one would bring
        // the old value back.
        p->Source.clear();
        return;
    }
    Properties.append({name, value, {}});
}

// An empty name matches the first unnamed object.
const TFormObject *TFormObject::Find(const QByteArray &name) const
{
    if (Name.compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const TFormObject &child : Children)
        if (const TFormObject *found = child.Find(name))
            return found;
    return nullptr;
}
