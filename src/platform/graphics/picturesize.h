#pragma once

#include <QByteArray>
#include <QImage>

// Pictures come from form files and servers: the size a picture declares is checked before
// anything is decoded. The picture classes (graphic.h) and the metafile player share these.

// Largest side and largest area of a picture, in pixels.
inline constexpr int MaxPictureSide = 16384;
inline constexpr qint64 MaxPicturePixels = qint64(16) * 1024 * 1024;
bool PictureSizeAllowed(qint64 width, qint64 height);
// Decodes data with Qt's reader of format, the size checked first; a null image when the data is
// not such a picture or is too large.
QImage ReadPicture(const QByteArray &data, const char *format);
