/*
 * Sorts a project's pictures by one test, whether the graphic's class is TIcon, and from that
 * produces the bytes to keep and reads them back.
 */
#include "projects/projectpictures.h"

#include "listcodec/tolvanerror.h"
#include "platform/graphics/graphic.h"

#include <QBuffer>
#include <QImageWriter>

const char UnknownImageFormat[] = "Unknown image format";

std::unique_ptr<TGraphic> ReadProjectPicture(const QByteArray &bytes)
{
    std::unique_ptr<TGraphic> graphic = LoadGraphicFile(bytes);
    if (!graphic)
        throw ETolvanUserError(QString::fromLatin1(UnknownImageFormat));
    return graphic;
}

bool IsIconPicture(const TGraphic &graphic) { return graphic.ClassName() == "TIcon"; }

QByteArray ProjectPictureData(const TGraphic &graphic, bool icon)
{
    // Equal flags mean the picture already suits its collection, so nothing is converted; an icon
    // bound for Images is drawn as a bitmap, and a non-icon bound for Icons is encoded as ICO.
    if (icon == IsIconPicture(graphic))
        return GraphicToBitmapStream(graphic);
    if (!icon)
        return DrawnBitmapStream(graphic);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(graphic.Image());
    return out;
}

QImage ProjectPictureImage(const QByteArray &data, bool icon) { return TGraphic::ReadImage(data, icon ? "ico" : "bmp"); }
