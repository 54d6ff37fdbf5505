// Fuzz target for the list and piece decoders: arbitrary bytes from the server must never read
// out of bounds, whatever their shape. The first byte steers the extra operations so that the
// fuzzer also reaches SetItem on odd lists and the piece splitter with every delimiter.
#include "connection/delimitedtext.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TCacheList list(bytes);
    const int count = list.Count();
    if (count < 0 || (count > 0 && count > bytes.size()))
        std::abort(); // every element takes at least one byte
    for (int i = -1; i <= count + 1; ++i) {
        const QByteArray item = list.Item(i);
        if ((i < 1 || i > count) && !item.isEmpty())
            std::abort();
        list.ItemAsInteger(i);
    }

    // Element text put back with SetItem must read back unchanged.
    const int target = count > 0 ? 1 + control % (count + 2) : 1 + control % 3;
    const QByteArray text = bytes.left(control & 0x3F);
    try {
        list.SetItem(target, text);
        if (list.Item(target) != text && text.size() < 0xFFFF)
            std::abort();
        if (list.Count() < target)
            std::abort();
    } catch (const ETolvanUserError &) {}

    // Building the decoded items again gives a list that decodes to the same texts.
    if (count > 0 && count < 64) {
        QList<TListValue> values;
        for (int i = 1; i <= count; ++i)
            values.append(TListValue(list.Item(i)));
        try {
            const TCacheList again(TCacheList::Build(values));
            if (again.Count() != count)
                std::abort();
            for (int i = 1; i <= count; ++i)
                if (again.Item(i) != list.Item(i))
                    std::abort();
        } catch (const ETolvanUserError &) {}
    }

    TCachePiece pieces(bytes, char(control));
    const int pieceCount = pieces.Count();
    for (int i = -1; i <= pieceCount; ++i)
        pieces.Piece(i);
    pieces.SetPiece(pieceCount + (control & 7), bytes.left(8));
    if (pieces.Count() != pieceCount + (control & 7) + 1)
        std::abort();
    return 0;
}
