// Fuzz target of reading a picture file a user picks: any bytes give no picture or a picture
// within the readers' cap, and the bitmap kept for it reads back at the picture's size.

#include "platform/graphics/graphic.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::unique_ptr<TGraphic> graphic = LoadGraphicFile(bytes);
    if (!graphic)
        return 0;
    if (graphic->Empty() || !TGraphic::SizeAllowed(graphic->Width(), graphic->Height()))
        std::abort();
    QImage back;
    if (!back.loadFromData(DrawnBitmapStream(*graphic), "BMP") || back.width() != graphic->Width()
        || back.height() != graphic->Height())
        std::abort();
    return 0;
}
