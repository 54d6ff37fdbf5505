/*
 * Writes each subscript as a tag byte and a payload with its own terminator, and reads the same
 * bytes back to text. encode chains appendSubscript over a list; decodeNext mirrors
 * appendSubscript and drives decode and lastSubscriptOffset by moving a position from one
 * subscript to the next. Both directions share the tags and the exponent bias, so a change on one
 * side must be matched on the other.
 */
#include "devserver/store/collation.h"

#include "devserver/lang/number.h"

namespace devserver::collation {

namespace {

constexpr char TagNegative = 0x10;
constexpr char TagZero = 0x18;
constexpr char TagPositive = 0x20;
constexpr char TagString = 0x30;
constexpr int ExponentBias = 0x8000;

} // namespace

void appendSubscript(QByteArray &key, const QByteArray &s)
{
    if (Number::isCanonical(s)) {
        const Number n = Number::parse(s);
        if (n.isZero()) {
            key += TagZero;
            return;
        }
        const bool negative = n.isNegative();
        const QByteArray digits = QByteArray::number(n.magnitude());
        // value = 0.digits * 10^e
        int e = int(digits.size()) + n.exponent() + ExponentBias;
        // Inverting the exponent puts larger magnitudes first among negatives: 12 gives 20 80 02
        // 02 03 00, while -12 gives 10 7F FD 09 08 FF.
        if (negative)
            e = 0xFFFF - e;
        key += negative ? TagNegative : TagPositive;
        key += char((e >> 8) & 0xFF);
        key += char(e & 0xFF);
        for (char c : digits) {
            const int d = c - '0';
            key += char(negative ? 10 - d : d + 1);
        }
        // The terminator sorts below the digit bytes of a positive number and above those of a
        // negative one, so 1 comes before 1.2 and -1.2 before -1.
        key += negative ? char(0xFF) : char(0x00);
        return;
    }
    key += TagString;
    for (char c : s) {
        key += c;
        // After a zero byte, 0xFF means data and 0x01 means the end, so a string sorts before the
        // same string continued by a zero byte.
        if (c == 0)
            key += char(0xFF);
    }
    key += char(0x00);
    key += char(0x01);
}

QByteArray encode(const QList<QByteArray> &subscripts)
{
    QByteArray key;
    for (const QByteArray &s : subscripts)
        appendSubscript(key, s);
    return key;
}

// pos and out change only on success, so after a failure pos still marks the subscript that could
// not be read.
bool decodeNext(const QByteArray &key, int &pos, QByteArray &out)
{
    const int n = int(key.size());
    if (pos >= n)
        return false;
    const char tag = key[pos];
    if (tag == TagZero) {
        out = "0";
        ++pos;
        return true;
    }
    if (tag == TagPositive || tag == TagNegative) {
        const bool negative = tag == TagNegative;
        if (pos + 3 > n)
            return false;
        int e = (uchar(key[pos + 1]) << 8) | uchar(key[pos + 2]);
        if (negative)
            e = 0xFFFF - e;
        e -= ExponentBias;
        int p = pos + 3;
        quint64 m = 0; // at most 19 digits
        int count = 0;
        const char end = negative ? char(0xFF) : char(0x00);
        while (p < n && key[p] != end) {
            const int b = uchar(key[p]);
            const int d = negative ? 10 - b : b - 1;
            if (d < 0 || d > 9 || count >= 19)
                return false;
            m = m * 10 + d;
            ++count;
            ++p;
        }
        if (p >= n)
            return false;
        pos = p + 1;
        const __int128 magnitude = m;
        // Undoes the encoder's shift: 12 was stored with e = 2 and two digits, which gives
        // exponent 0 again.
        out = Number::make(negative ? -magnitude : magnitude, e - count).toText();
        return true;
    }
    if (tag == TagString) {
        int p = pos + 1;
        QByteArray s;
        while (p + 1 < n) {
            if (key[p] == 0) {
                if (uchar(key[p + 1]) == 0xFF) {
                    s += char(0);
                    p += 2;
                    continue;
                }
                if (key[p + 1] == 1) {
                    pos = p + 2;
                    out = s;
                    return true;
                }
                return false;
            }
            s += key[p++];
        }
        return false;
    }
    return false;
}

// Malformed bytes end the list early without an error; the subscripts before them are still
// returned.
QList<QByteArray> decode(const QByteArray &key)
{
    QList<QByteArray> out;
    int pos = 0;
    QByteArray s;
    while (decodeNext(key, pos, s))
        out.append(s);
    return out;
}

// Cutting key at this offset gives the parent's key. If a subscript is malformed, its own offset
// is returned.
int lastSubscriptOffset(const QByteArray &key)
{
    int pos = 0, last = 0;
    QByteArray s;
    while (pos < key.size()) {
        last = pos;
        if (!decodeNext(key, pos, s))
            break;
    }
    return last;
}

} // namespace devserver::collation
