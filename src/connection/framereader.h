#pragma once

#include <QByteArray>

// Cuts the bytes the listener sends into frames. A frame is a header up to a NUL, the NUL, and
// for the tags "<GO ON>", "<CALLBACK>" and "<ONMSGCALLBACK>" a payload whose length the header
// names after the ':' that follows the tag. Before the frames of a terminal request the listener
// sends raw text ended by one NUL; in terminal mode that text comes out as the frame
// "<TERMINAL>", NUL, text, as far as it has arrived.
//
// Bytes of an incomplete frame stay held until the rest arrives, however the stream was cut.
// A frame (header, NUL and payload) is at most MaxFrameSize bytes, as the listener sends them:
// a longer declared payload, or a header that runs past that size without its NUL, sets
// Failed() and nothing further comes out until Clear(). The search for a header's NUL resumes
// where the last one stopped, so a frame that arrives in many pieces is scanned once.
class TFrameReader
{
public:
    // Room for this much is kept free before each receive; a longer frame grows the buffer.
    static constexpr qsizetype BufferSize = 32768;
    static constexpr qsizetype MaxFrameSize = 32768;
    // The tag of the frame that carries terminal text.
    static constexpr char TerminalTag[] = "<TERMINAL>";

    TFrameReader() { FBuffer.reserve(BufferSize); }

    void Clear();
    // The stream broke the frame rules; FailedSize is the frame size it announced (or the header
    // bytes held without a NUL).
    bool Failed() const { return FFailedSize > 0; }
    qint64 FailedSize() const { return FFailedSize; }
    qsizetype Held() const { return FBuffer.size() - FStart; }

    bool Terminal() const { return FTerminal; }
    void SetTerminal(bool on) { FTerminal = on; }

    // Space to receive into (its size in space); Received(n) must follow and keeps the n bytes
    // written there (n <= 0 keeps nothing).
    char *ReceiveSpace(qsizetype &space);
    void Received(qsizetype n);
    void Append(const QByteArray &data);

    // The next whole frame (or terminal text in terminal mode); false while incomplete.
    bool Next(QByteArray &frame);

private:
    bool ExtractFrame(QByteArray &frame);
    QByteArray TakeTerminalText();
    void Consume(qsizetype n);
    void Compact();

    QByteArray FBuffer;
    qsizetype FStart = 0; // bytes before this were handed out already
    qsizetype FPending = 0; // length of the frame whose header was read; 0 while reading a header
    qsizetype FReceiveAt = 0; // where the receive announced by ReceiveSpace writes
    qsizetype FScanned = 0; // header bytes after FStart already searched for the NUL
    qint64 FFailedSize = 0;
    bool FTerminal = false;
};

// The bytes of a frame before its NUL.
QByteArray FrameHeader(const QByteArray &frame);
// The bytes of a frame after the NUL that ends its header.
QByteArray FramePayload(const QByteArray &frame);
// From the header's first '<' to the next '>'; empty when there is none.
QByteArray FrameTag(const QByteArray &header);
// Whether frames with this tag carry a payload.
bool FrameTagHasPayload(const QByteArray &tag);
// The digits after the ':' that follows the '>'; 0 when there are none. Lengths past any frame
// size come out as one more than 2^40.
qint64 FramePayloadLength(const QByteArray &header);
// The callback id between the '>' and the ':' after it; 0 when it is not a number.
int FrameCallbackId(const QByteArray &header);
