#include "listcodec/cachelist.h"

#include "listcodec/tolvanerror.h"

#include <cmath>

namespace {

// Minimal little-endian bytes of a non-negative value (no bytes for 0).
void appendUnsigned(QByteArray &out, quint64 v)
{
    while (v) {
        out.append(char(v & 0xFF));
        v >>= 8;
    }
}

// Bytes of -v-1 each subtracted from 255: the two's complement of a negative v with the
// leading 255 bytes dropped.
void appendNegative(QByteArray &out, qint64 v)
{
    quint64 u = quint64(~v); // == -v-1 without overflow
    while (u) {
        out.append(char(255 - (u & 0xFF)));
        u >>= 8;
    }
}

quint64 readUnsigned(const char *p, int n)
{
    quint64 v = 0;
    for (int k = 0; k < n && k < 8; ++k)
        v |= quint64(uchar(p[k])) << (8 * k);
    return v;
}

quint64 readComplemented(const char *p, int n)
{
    quint64 v = 0;
    for (int k = 0; k < n && k < 8; ++k)
        v |= quint64(255 - uchar(p[k])) << (8 * k);
    return v;
}

double readUnsignedFloat(const char *p, int n, bool complemented)
{
    double v = 0, weight = 1;
    for (int k = 0; k < n; ++k) {
        int b = uchar(p[k]);
        v += (complemented ? 255 - b : b) * weight;
        weight *= 256;
    }
    return v;
}

} // namespace

// General floating-point text: fixed notation while the integer digits fit the precision and
// the value is at least 0.00001, scientific otherwise; no '+' and no leading zeros in the
// exponent; '.' as separator whatever the locale (QByteArray::number never uses the C library's
// locale, which QCoreApplication sets from the environment).
static QByteArray generalFloatText(double v, int precision)
{
    if (precision < 1)
        precision = 1;
    if (precision > 17)
        precision = 17;
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? QByteArray("0") : QByteArray::number(v);
    QByteArray s = QByteArray::number(v, 'e', precision - 1);
    bool negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    const int ePos = int(s.indexOf('e'));
    const int exponent = s.mid(ePos + 1).toInt();
    QByteArray digits = s.left(ePos);
    digits.replace(".", "");
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray out;
    if (exponent >= precision || std::fabs(v) < 0.00001) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += '.' + digits.mid(1);
        out += 'E' + QByteArray::number(exponent);
    } else if (exponent >= 0) {
        QByteArray intPart = digits.left(exponent + 1);
        while (intPart.size() < exponent + 1)
            intPart += '0';
        out = intPart;
        if (digits.size() > exponent + 1)
            out += '.' + digits.mid(exponent + 1);
    } else {
        out = "0." + QByteArray(-exponent - 1, '0') + digits;
    }
    return negative ? '-' + out : out;
}

// The scaled mantissa of a decimal, or false when it does not fit the 64-bit mantissa of a
// decimal element (infinite, not a number, or too large at 8 places).
static bool decimalMantissa(double v, qint64 &mantissa)
{
    // Halves round to even: the default floating-point rounding mode.
    const double scaled = std::nearbyint(v * std::pow(10.0, TCacheList::Scale));
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return false;
    mantissa = qint64(scaled);
    return true;
}

QByteArray TCacheList::DecimalText(double mantissa, int exponentByte)
{
    const double value = mantissa / std::pow(10.0, 256 - exponentByte);
    return generalFloatText(value, 15);
}

TCacheList TCacheList::CreateFromValues(const QList<TListValue> &values) { return TCacheList(Build(values)); }

void TCacheList::SetData(const QByteArray &data)
{
    FData = data;
    FCountValid = false;
}

int TCacheList::Count() const
{
    if (FCountValid)
        return FCount;
    int count = 0;
    const int n = int(FData.size());
    if (n > 1) {
        int pos = 0;
        while (pos < n) {
            int size = uchar(FData[pos]);
            if (size == 0) {
                if (pos + 2 >= n) {
                    count = 0;
                    break;
                }
                size = int(readUnsigned(FData.constData() + pos + 1, 2)) + 3;
            }
            if (pos + size > n) {
                count = 0;
                break;
            }
            pos += size;
            ++count;
        }
    }
    FCount = count;
    FCountValid = true;
    return count;
}

bool TCacheList::Locate(int i, int &offset, int &size) const
{
    if (i < 1 || i > Count())
        return false;
    int pos = 0;
    for (int k = 1;; ++k) {
        int s = uchar(FData[pos]);
        if (s == 0)
            s = int(readUnsigned(FData.constData() + pos + 1, 2)) + 3;
        if (k == i) {
            offset = pos;
            size = s;
            return true;
        }
        pos += s;
    }
}

QByteArray TCacheList::Item(int i) const
{
    int offset, size;
    if (!Locate(i, offset, size))
        return {};
    const char *p = FData.constData() + offset;
    int bodyOffset = uchar(p[0]) == 0 ? 3 : 1;
    int bodyLength = size - bodyOffset;
    if (bodyLength <= 0)
        return {}; // undefined element
    const int type = uchar(p[bodyOffset]);
    const char *data = p + bodyOffset + 1;
    const int n = bodyLength - 1;
    switch (type) {
    case 1:
        return QByteArray(data, n);
    case 4:
        return QByteArray::number(qint64(readUnsigned(data, n)));
    case 5:
        return QByteArray::number(qint64(~readComplemented(data, n)));
    case 6:
    case 7: {
        if (n < 1)
            return {};
        const int e = uchar(data[0]);
        double m = readUnsignedFloat(data + 1, n - 1, type == 7);
        if (type == 7)
            m = -1 - m;
        return DecimalText(m, e);
    }
    default:
        return {};
    }
}

bool TCacheList::ItemIsNumber(int i) const
{
    int offset, size;
    if (!Locate(i, offset, size))
        return false;
    const char *p = FData.constData() + offset;
    const int bodyOffset = uchar(p[0]) == 0 ? 3 : 1;
    if (size - bodyOffset <= 1)
        return false;
    const int type = uchar(p[bodyOffset]);
    return type >= 4 && type <= 7;
}

qint64 TCacheList::ItemAsInteger(int i) const
{
    bool ok = false;
    const qint64 v = Item(i).toLongLong(&ok);
    return ok ? v : 0;
}

QByteArray TCacheList::EncodeValue(const TListValue &value)
{
    QByteArray body;
    switch (value.kind()) {
    case TListValue::Undefined:
        return {};
    case TListValue::Integer: {
        const qint64 v = value.toInteger();
        if (v >= 0) {
            body.append(char(4));
            appendUnsigned(body, quint64(v));
        } else {
            body.append(char(5));
            appendNegative(body, v);
        }
        break;
    }
    case TListValue::Decimal: {
        qint64 m = 0;
        if (!decimalMantissa(value.toDecimal(), m)) {
            // No decimal element can hold it: send its text, which the server reads as a number.
            body.append(char(1));
            body.append(generalFloatText(value.toDecimal(), 15));
            break;
        }
        const char exponent = char(256 - Scale);
        if (m >= 0) {
            body.append(char(6));
            body.append(exponent);
            appendUnsigned(body, quint64(m));
        } else {
            body.append(char(7));
            body.append(exponent);
            appendNegative(body, m);
        }
        break;
    }
    case TListValue::Text:
        body.append(char(1));
        body.append(value.toText());
        break;
    }
    return body;
}

QByteArray TCacheList::Frame(const QByteArray &body)
{
    if (body.isEmpty())
        return QByteArray(1, char(1)); // undefined element
    // The long form's 16-bit length cannot frame a longer body.
    if (body.size() > 0xFFFF)
        throw ETolvanUserError(QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
    QByteArray out;
    if (body.size() <= 254) {
        out.reserve(body.size() + 1);
        out.append(char(body.size() + 1));
    } else {
        out.reserve(body.size() + 3);
        out.append(char(0));
        out.append(char(body.size() & 0xFF));
        out.append(char((body.size() >> 8) & 0xFF));
    }
    out.append(body);
    return out;
}

void TCacheList::Build(const QList<TListValue> &values, QByteArray &list)
{
    QByteArray out;
    for (const TListValue &v : values) {
        out.append(Frame(EncodeValue(v)));
        if (out.size() > MaxListLength)
            throw ETolvanUserError(QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
    }
    list = out;
}

QByteArray TCacheList::Build(const QList<TListValue> &values)
{
    QByteArray list;
    Build(values, list);
    return list;
}

void TCacheList::SetItem(int i, const QByteArray &text)
{
    if (i < 1)
        return;
    TListValue value(text);
    bool ok = false;
    const qint64 asInteger = text.toLongLong(&ok);
    if (ok && QByteArray::number(asInteger) == text) {
        value = TListValue(asInteger);
    } else {
        double f = text.toDouble(&ok);
        if (!ok)
            f = 0;
        // A decimal element keeps 8 places: only a text that reads back unchanged becomes one,
        // so that no digit of the user's text is lost.
        qint64 m = 0;
        if (std::fabs(f) < 1e12 && decimalMantissa(f, m) && generalFloatText(f, int(text.size()) - 1) == text
            && DecimalText(double(m), 256 - Scale) == text)
            value = TListValue(f);
    }
    const QByteArray element = Frame(EncodeValue(value));
    const int count = Count();
    // A list that counts no elements (empty, one byte, or malformed) is started afresh, so that
    // the new element really becomes element i.
    QByteArray data = count > 0 ? FData : QByteArray();
    if (count < i) {
        data.append(QByteArray(i - count - 1, char(1)));
        data.append(element);
    } else {
        int offset, size;
        Locate(i, offset, size);
        data.replace(offset, size, element);
    }
    SetData(data);
}
