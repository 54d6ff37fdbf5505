/*
 * Guards Qt's image decoding with one size limit, applied to the size the header declares and
 * again to the decoded image.
 */
#include "platform/graphics/picturesize.h"

#include <QBuffer>
#include <QImageReader>

bool PictureSizeAllowed(qint64 width, qint64 height)
{
    // Both caps also bound the area: 16384 by 1024 just passes, 16384 by 1025 is refused.
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide
        && width * height <= MaxPicturePixels;
}

QImage ReadPicture(const QByteArray &data, const char *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (!size.isValid() || !PictureSizeAllowed(size.width(), size.height()))
        return {};
    QImage image;
    if (!reader.read(&image) || !PictureSizeAllowed(image.width(), image.height()))
        return {};
    return image;
}
