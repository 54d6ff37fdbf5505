#pragma once

#include <QByteArray>

// Cuts the bytes the listener sends into frames. A frame is a header up to a NUL, the NUL, and
// for the tags "<GO ON>", "<CALLBACK>" and "<ONMSGCALLBACK>" a payload whose length the header
// names after the ':' that follows the tag. Before the frames of a terminal request the listener
// sends raw text ended by one NUL; in terminal mode that text comes out as the frame
// "<TERMINAL>", NUL, text, as far as it has arrived.
//
// Bytes of an incomplete frame stay held until the rest arrives, however the stream was cut.
class TFrameReader
{
public:
    // Room for this much is kept free before each receive; a longer frame grows the buffer.
    static constexpr qsizetype BufferSize = 32768;

    TFrameReader() { FBuffer.reserve(BufferSize); }

    void Clear();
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
    qsizetype FStart = 0;  // bytes before this were handed out already
    qsizetype FPending = 0; // length of the frame whose header was read; 0 while reading a header
    qsizetype FReceiveAt = 0; // where the receive announced by ReceiveSpace writes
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
// The digits after the ':' that follows the '>'; 0 when there are none.
qsizetype FramePayloadLength(const QByteArray &header);
// The callback id between the '>' and the ':' after it; 0 when it is not a number.
int FrameCallbackId(const QByteArray &header);
