/*
 * Builds the NUL-terminated headers and frames the listener sends, and takes apart the request and
 * callback headers and argument lists that come in. Frames with a payload get their length from
 * withLength; incoming lengths and callback ids all pass through parseLength. The functions share
 * no state. A parser that returns false may already have set one of its out values, so callers use
 * them only after true.
 */
#include "devserver/wire/wireformat.h"

#include "listcodec/cachelist.h"

namespace devserver::wire {

namespace {

QByteArray withLength(const QByteArray &head, qsizetype length)
{
    QByteArray frame = head;
    frame += ':';
    frame += QByteArray::number(qint64(length));
    frame += '\0';
    return frame;
}

} // namespace

bool parseLength(const QByteArray &text, qint64 &value)
{
    // Twelve digits stay far below the qint64 limit, so toLongLong cannot overflow; a sign or
    // blank fails the digit test, so no length is negative.
    if (text.isEmpty() || text.size() > 12)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = text.toLongLong();
    return true;
}

QByteArray headerFrame(const QByteArray &header)
{
    QByteArray frame = header;
    frame.replace('\0', QByteArray());
    frame += '\0';
    return frame;
}

// The digits of the length count too: 32754 bytes need a header of 7 + 1 + 5 + 1 = 14, exactly
// 32768 in all, and fit; 32755 do not.
bool chunkFits(qsizetype payloadSize)
{
    // Header "<GO ON>:" + digits + NUL, then the payload.
    const qsizetype head = qsizetype(sizeof TagGoOn - 1) + 1 + QByteArray::number(qint64(payloadSize)).size() + 1;
    return head + payloadSize <= MaxFrameSize;
}

QByteArray chunkFrame(const QByteArray &payload)
{
    if (!chunkFits(payload.size()))
        return {};
    return withLength(TagGoOn, payload.size()) + payload;
}

QByteArray callbackFrame(const char *tag, int id, const QByteArray &payload)
{
    return withLength(QByteArray(tag) + QByteArray::number(id), payload.size()) + payload;
}

bool parseRequestHeader(const QByteArray &header, QByteArray &command, qint64 &length)
{
    const qsizetype colon = header.indexOf(':');
    if (colon <= 0)
        return false;
    command = header.left(colon);
    return parseLength(header.mid(colon + 1), length);
}

bool parseCallbackHeader(const QByteArray &header, int &id, qint64 &length)
{
    const qsizetype close = header.indexOf('>');
    if (!header.startsWith('<') || close < 0)
        return false;
    // Searched from the '>' on, so a colon inside the tag is not taken for the separator. In
    // "<CALLBACK>7:12" close is 9 and colon 11, giving id 7 and length 12.
    const qsizetype colon = header.indexOf(':', close);
    if (colon < 0)
        return false;
    qint64 idValue = 0;
    if (!parseLength(header.mid(close + 1, colon - close - 1), idValue) || idValue > INT_MAX)
        return false;
    id = int(idValue);
    return parseLength(header.mid(colon + 1), length);
}

bool decodeArguments(const QByteArray &list, QList<QByteArray> &arguments)
{
    arguments.clear();
    if (list.isEmpty())
        return true;
    const TCacheList decoded(list);
    const int count = decoded.Count();
    // Bytes that yield no element are malformed, as the empty list has already returned true.
    if (count == 0)
        return false;
    arguments.reserve(count);
    for (int i = 1; i <= count; ++i)
        arguments.append(decoded.Item(i));
    return true;
}

QByteArray printable(const QByteArray &bytes, int maxBytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const qsizetype n = qMin<qsizetype>(bytes.size(), maxBytes);
    out.reserve(n + 16);
    for (qsizetype i = 0; i < n; ++i) {
        // Unsigned, since a negative char would index hex out of bounds.
        const uchar c = uchar(bytes[i]);
        if (c == 0) {
            out += "\\0";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 32 || c > 126) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    if (n < bytes.size())
        out += "...(" + QByteArray::number(qint64(bytes.size())) + " bytes)";
    return out;
}

} // namespace devserver::wire
