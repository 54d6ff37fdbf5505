/*
 * Encodes values as list elements and splits a list back into them. The writer tries an integer
 * form, then a decimal form, and falls back to text; the reader takes the header, then the type
 * byte, then the data. Numbers are stored low byte first without leading zero bytes, so the
 * writing and reading helpers must change together.
 */
#include "devserver/lang/serverlist.h"

#include "devserver/lang/number.h"
#include "listcodec/cachelist.h"

#include <limits>
#include <stdexcept>

namespace devserver::serverlist {

namespace {

// 300 is 0x012C and gives the bytes 2C 01; 0 gives no bytes, which readUnsigned turns back into 0.
void appendUnsigned(QByteArray &out, quint64 v)
{
    while (v) {
        out.append(char(v & 0xFF));
        v >>= 8;
    }
}

void appendComplemented(QByteArray &out, qint64 v) // v < 0: bytes of -v-1 subtracted from 255
{
    // ~v equals -v-1 and cannot overflow, even for the lowest qint64. For -300 it is 299, 0x012B,
    // stored as D4 FE; -1 gives no bytes.
    quint64 u = quint64(~v);
    while (u) {
        out.append(char(255 - (u & 0xFF)));
        u >>= 8;
    }
}

quint64 readUnsigned(const char *p, int n, bool complemented)
{
    quint64 v = 0;
    // Bytes past the eighth are ignored, since a shift by 64 or more is undefined.
    for (int k = 0; k < n && k < 8; ++k) {
        const quint64 b = complemented ? 255 - uchar(p[k]) : uchar(p[k]);
        v |= b << (8 * k);
    }
    return v;
}

} // namespace

QByteArray build(const QList<QByteArray> &values)
{
    QByteArray list;
    for (const QByteArray &value : values)
        list += element(value);
    return list;
}

QByteArray element(const QByteArray &value)
{
    QByteArray body;
    if (Number::isCanonical(value)) {
        const Number n = Number::parse(value);
        // The number must come back unchanged from qint64; an integer that does not is left for
        // the text form.
        if (n.exponent() >= 0 && n.exponent() <= 18 && n.toInt64() == n.truncated().toInt64()
            && Number::fromInt(n.toInt64()) == n) {
            const qint64 v = n.toInt64();
            body += char(v >= 0 ? 4 : 5);
            if (v >= 0)
                appendUnsigned(body, quint64(v));
            else
                appendComplemented(body, v);
        } else if (n.exponent() < 0 && n.exponent() >= -128
                   && n.magnitude() <= quint64(std::numeric_limits<qint64>::max())) {
            // A magnitude beyond the signed 64-bit range goes as text.
            const qint64 m = n.isNegative() ? -qint64(n.magnitude()) : qint64(n.magnitude());
            body += char(m >= 0 ? 6 : 7);
            // The exponent's low byte: 1.5 is 15 with exponent -1, so the body is 06 FF 0F, and
            // items() reads FF as 255 - 256 = -1.
            body += char(256 + n.exponent());
            if (m >= 0)
                appendUnsigned(body, quint64(m));
            else
                appendComplemented(body, m);
        }
    }
    // No numeric form was chosen. An empty string still gets its type byte, which sets it apart
    // from an undefined element.
    if (body.isEmpty()) {
        body += char(1);
        body += value;
    }
    // The long header holds the body length in two bytes.
    if (body.size() > 0xFFFF)
        throw std::length_error("list element too long");
    return TCacheList::Frame(body);
}

// A size byte that counts only itself: there is no body, so items() leaves defined false.
QByteArray undefinedElement() { return QByteArray(1, char(1)); }

std::optional<std::vector<Item>> items(const QByteArray &list)
{
    std::vector<Item> out;
    const int n = int(list.size());
    int pos = 0;
    while (pos < n) {
        Item it;
        it.offset = pos;
        int headerSize = 1;
        int size = uchar(list[pos]);
        // Zero marks the long form: 00 2C 01 announces 300 body bytes, 303 with the header.
        if (size == 0) {
            if (pos + 2 >= n)
                return std::nullopt;
            size = int(readUnsigned(list.constData() + pos + 1, 2, false)) + 3;
            headerSize = 3;
        }
        if (pos + size > n || size < headerSize)
            return std::nullopt;
        it.size = size;
        const int bodyLength = size - headerSize;
        if (bodyLength > 0) {
            it.defined = true;
            const char *body = list.constData() + pos + headerSize;
            const int type = uchar(body[0]);
            const char *data = body + 1;
            const int dn = bodyLength - 1;
            switch (type) {
            case 1:
                it.value = QByteArray(data, dn);
                break;
            case 2: { // 16-bit characters: keep the low bytes
                for (int k = 0; k + 1 < dn; k += 2)
                    it.value += data[k];
                break;
            }
            case 4:
                it.value = QByteArray::number(qint64(readUnsigned(data, dn, false)));
                break;
            case 5:
                it.value = QByteArray::number(qint64(~readUnsigned(data, dn, true)));
                break;
            case 6:
            case 7: {
                if (dn < 1)
                    return std::nullopt;
                const int e = uchar(data[0]);
                qint64 m = type == 6 ? qint64(readUnsigned(data + 1, dn - 1, false))
                                     : qint64(~readUnsigned(data + 1, dn - 1, true));
                const int exp = e >= 128 ? e - 256 : e;
                it.value = Number::make(m, exp).toText();
                break;
            }
            default:
                it.value = QByteArray(data, dn);
                break;
            }
        }
        out.push_back(it);
        pos += size;
    }
    return out;
}

} // namespace devserver::serverlist
