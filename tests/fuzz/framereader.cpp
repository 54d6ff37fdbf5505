// Fuzz target for the frame reader: whatever the listener sends, and however TCP cuts it, the
// reader must hand out the same frames as when all bytes arrive at once, lose or repeat no byte,
// and never read out of bounds. The first byte chooses terminal mode and the cut sizes.
#include "connection/framereader.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Frames as handed out, with consecutive terminal texts joined: how much terminal text comes at
// once depends on the cuts, what comes in all does not.
QList<QByteArray> Normalised(const QList<QByteArray> &frames)
{
    static const QByteArray terminal("<TERMINAL>\0", 11);
    QList<QByteArray> out;
    for (const QByteArray &f : frames) {
        if (f.startsWith(terminal) && !out.isEmpty() && out.last().startsWith(terminal))
            out.last().append(f.mid(terminal.size()));
        else
            out.append(f);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const bool terminal = control & 1;
    const int cut = 1 + (control >> 1) % 23;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TFrameReader whole;
    whole.SetTerminal(terminal);
    whole.Append(input);
    QList<QByteArray> wholeFrames;
    QByteArray frame;
    while (whole.Next(frame))
        wholeFrames.append(frame);

    TFrameReader pieces;
    pieces.SetTerminal(terminal);
    QList<QByteArray> pieceFrames;
    for (qsizetype at = 0; at < input.size();) {
        qsizetype space = 0;
        char *into = pieces.ReceiveSpace(space);
        const qsizetype n = std::min<qsizetype>({space, qsizetype(cut), input.size() - at});
        std::memcpy(into, input.constData() + at, size_t(n));
        pieces.Received(n);
        at += n;
        while (pieces.Next(frame))
            pieceFrames.append(frame);
    }

    if (Normalised(wholeFrames) != Normalised(pieceFrames) || whole.Held() != pieces.Held())
        std::abort();
    if (!terminal) {
        // Frames and the held rest are exactly the input.
        QByteArray joined;
        for (const QByteArray &f : wholeFrames) {
            if (!f.contains('\0'))
                std::abort();
            joined += f;
        }
        if (joined.size() + whole.Held() != input.size() || !input.startsWith(joined))
            std::abort();
    }
    return 0;
}
