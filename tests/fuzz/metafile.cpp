// Fuzz target of the metafile player: any data plays onto a picture no larger than the cap or is
// refused with EMetafileError; nothing reads past the data.

#include "platform/graphics/metafileplayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QSize cap(512, 512);
    try {
        const QImage image = TMetafilePlayer::Play(bytes, cap);
        if (image.isNull() || image.width() > cap.width() || image.height() > cap.height())
            std::abort();
        if (TMetafilePlayer::PictureSize(bytes) != image.size())
            std::abort();
    } catch (const EMetafileError &) {
    }
    return 0;
}
