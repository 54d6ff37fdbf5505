/*
 * Turns the listener's byte stream into whole frames and takes the header, tag, payload length and
 * callback id out of them. Bytes come in through ReceiveSpace and Received, or through Append, and
 * Next hands out one frame per call until it returns false. Handing out only moves FStart forward;
 * used bytes are dropped at the latest before the following receive. FPending keeps a frame's size
 * between calls of Next while its payload is still arriving.
 */
#include "connection/framereader.h"

#include <cstring>

QByteArray FrameHeader(const QByteArray &frame)
{
    const qsizetype nul = frame.indexOf('\0');
    return nul < 0 ? frame : frame.left(nul);
}

QByteArray FramePayload(const QByteArray &frame)
{
    const qsizetype nul = frame.indexOf('\0');
    return nul < 0 ? QByteArray() : frame.mid(nul + 1);
}

QByteArray FrameTag(const QByteArray &header)
{
    const qsizetype lt = header.indexOf('<');
    if (lt < 0)
        return {};
    const qsizetype gt = header.indexOf('>', lt);
    return gt < 0 ? QByteArray() : header.mid(lt, gt - lt + 1);
}

bool FrameTagHasPayload(const QByteArray &tag)
{
    return tag == "<GO ON>" || tag == "<CALLBACK>" || tag == "<ONMSGCALLBACK>";
}

qint64 FramePayloadLength(const QByteArray &header)
{
    const qsizetype gt = header.indexOf('>');
    const qsizetype colon = gt < 0 ? -1 : header.indexOf(':', gt);
    if (colon < 0)
        return 0;
    qint64 n = 0;
    for (qsizetype i = colon + 1; i < header.size() && header[i] >= '0' && header[i] <= '9'; ++i) {
        n = n * 10 + (header[i] - '0');
        // Leaving here keeps n far below the qint64 limit, and ExtractFrame refuses such a length
        // against MaxFrameSize.
        if (n > (qint64(1) << 40))
            break; // no listener sends such a frame; keep the arithmetic sane
    }
    return n;
}

int FrameCallbackId(const QByteArray &header)
{
    const qsizetype gt = header.indexOf('>');
    const qsizetype colon = gt < 0 ? -1 : header.indexOf(':', gt);
    if (colon < 0)
        return 0;
    bool ok = false;
    // The header "<CALLBACK>12:40" gives id 12 here, while FramePayloadLength reads 40 from it.
    const int id = header.mid(gt + 1, colon - gt - 1).toInt(&ok);
    return ok ? id : 0;
}

void TFrameReader::Clear()
{
    FBuffer.resize(0);
    FStart = 0;
    FPending = 0;
    FScanned = 0;
    FFailedSize = 0;
    FTerminal = false;
}

void TFrameReader::Compact()
{
    if (FStart > 0) {
        FBuffer.remove(0, FStart);
        FStart = 0;
    }
}

char *TFrameReader::ReceiveSpace(qsizetype &space)
{
    Compact();
    const qsizetype held = FBuffer.size();
    // With 1000 bytes held the space is 31768; with 32768 or more held it is another 32768, so it
    // is never zero.
    space = held < BufferSize ? BufferSize - held : BufferSize;
    FBuffer.resize(held + space);
    FReceiveAt = held;
    return FBuffer.data() + held;
}

// Cuts off the unwritten rest, which Held() would otherwise count as received bytes.
void TFrameReader::Received(qsizetype n) { FBuffer.resize(FReceiveAt + (n > 0 ? n : 0)); }

void TFrameReader::Append(const QByteArray &data)
{
    Compact();
    FBuffer.append(data);
}

void TFrameReader::Consume(qsizetype n)
{
    FStart += n;
    // FScanned counts from FStart, so the search starts again once FStart has moved.
    FScanned = 0;
    if (FStart == FBuffer.size()) {
        FBuffer.resize(0);
        FStart = 0;
    }
}

bool TFrameReader::Next(QByteArray &frame)
{
    if (Failed())
        return false;
    // A frame whose header was already read is completed before terminal text is taken.
    if (FTerminal && FPending == 0) {
        if (Held() == 0)
            return false;
        frame = TakeTerminalText();
        return true;
    }
    return ExtractFrame(frame);
}

bool TFrameReader::ExtractFrame(QByteArray &frame)
{
    const char *data = FBuffer.constData() + FStart;
    const qsizetype held = Held();
    if (FPending == 0) {
        const char *nul = static_cast<const char *>(std::memchr(data + FScanned, 0, size_t(held - FScanned)));
        if (!nul) {
            FScanned = held;
            if (held >= MaxFrameSize)
                FFailedSize = held;
            return false;
        }
        const qsizetype headerLength = nul - data;
        const QByteArray header = QByteArray::fromRawData(data, headerLength);
        // "<GO ON>:5" has 9 header bytes; with the NUL and 5 payload bytes the size is 15.
        qint64 size = headerLength + 1;
        if (FrameTagHasPayload(FrameTag(header)))
            size += FramePayloadLength(header);
        if (size > MaxFrameSize) {
            FFailedSize = size;
            return false;
        }
        FPending = qsizetype(size);
    }
    if (held < FPending)
        return false;
    // Must be a copy made before Consume, which may empty the buffer that data points into.
    frame = QByteArray(data, FPending);
    Consume(FPending);
    FPending = 0;
    return true;
}

QByteArray TFrameReader::TakeTerminalText()
{
    const char *data = FBuffer.constData() + FStart;
    const qsizetype held = Held();
    const char *nul = static_cast<const char *>(std::memchr(data, 0, size_t(held)));
    QByteArray reply = QByteArray(TerminalTag) + '\0';
    if (nul) {
        // The frames that follow the text may already be here: they stay held.
        reply.append(data, nul - data);
        Consume((nul - data) + 1);
        FTerminal = false;
    } else {
        reply.append(data, held);
        // Without the NUL terminal mode stays on, and later text comes out as a further frame.
        Consume(held);
    }
    return reply;
}
