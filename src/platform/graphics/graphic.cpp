/*
 * Loads, draws and saves the pictures of forms. LoadFromStream hands the bytes to the class's
 * Decode and then keeps two things side by side: the decoded image, which drawing uses, and the
 * source bytes, which saving gives back. A bitmap can also be filled by Assign, which leaves it
 * without source bytes, so it is encoded on saving. The free functions choose a class by name or
 * by file content, turn a picture into a BMP stream, and split a form's picture property into
 * class name, size and data.
 */
#include "platform/graphics/graphic.h"

#include "listcodec/tolvanerror.h"
#include "platform/graphics/metafileplayer.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace {

QString ErrorText(const QByteArray &className)
{
    if (className == "TBitmap")
        return QStringLiteral("Bitmap image is not valid");
    if (className == "TIcon")
        return QStringLiteral("Icon image is not valid");
    if (className == "TJPEGImage")
        return QStringLiteral("JPEG image is not valid");
    if (className == "TGIFImage")
        return QStringLiteral("GIF image is not valid");
    return QStringLiteral("Invalid metafile");
}

QByteArray WriteImage(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
}

} // namespace

void TGraphic::LoadFromStream(const QByteArray &data)
{
    // Decoded into a local first: when the data is refused, the exception leaves the old image and
    // its bytes in place together.
    QImage image = Decode(data);
    if (image.isNull())
        throw ETolvanUserError(ErrorText(ClassName()));
    FImage = std::move(image);
    FData = data;
}

QByteArray TGraphic::SaveToStream() const { return FData; }

void TGraphic::Draw(QPainter &painter, int x, int y) const
{
    if (!FImage.isNull())
        painter.drawImage(x, y, FImage);
}

QImage TBitmap::Decode(const QByteArray &data) const { return ReadImage(data, "bmp"); }

QByteArray TBitmap::SaveToStream() const
{
    // Bytes are there after a load. An image without bytes comes from Assign and is encoded anew
    // on each call; with neither, the result is empty.
    if (!FData.isEmpty() || FImage.isNull())
        return FData;
    return WriteImage(FImage, "bmp");
}

void TBitmap::Assign(const QImage &image)
{
    FImage = image;
    // Bytes kept from an earlier load would make SaveToStream return the old picture.
    FData.clear();
}

QImage TIcon::Decode(const QByteArray &data) const { return ReadImage(data, "ico"); }
QImage TJPEGImage::Decode(const QByteArray &data) const { return ReadImage(data, "jpeg"); }
QImage TGIFImage::Decode(const QByteArray &data) const { return ReadImage(data, "gif"); }
QImage TPNGImage::Decode(const QByteArray &data) const { return ReadImage(data, "png"); }

QImage TMetafile::Decode(const QByteArray &data) const
{
    try {
        return TMetafilePlayer::Play(data);
    } catch (const EMetafileError &) {
        // A null image is how Decode reports failure; LoadFromStream turns it into
        // ETolvanUserError.
        return {};
    }
}

std::unique_ptr<TGraphic> CreateGraphic(const QByteArray &className)
{
    if (className == "TBitmap")
        return std::make_unique<TBitmap>();
    if (className == "TIcon")
        return std::make_unique<TIcon>();
    if (className == "TJPEGImage")
        return std::make_unique<TJPEGImage>();
    if (className == "TGIFImage")
        return std::make_unique<TGIFImage>();
    if (className == "TMetafile")
        return std::make_unique<TMetafile>();
    return nullptr;
}

bool IsGraphicClass(const QByteArray &className) { return CreateGraphic(className) != nullptr; }

QByteArray GraphicToBitmapStream(const TGraphic &graphic)
{
    if (graphic.Empty())
        return {};
    const QByteArray cls = graphic.ClassName();
    if (cls == "TBitmap" || cls == "TIcon")
        return graphic.SaveToStream();
    return DrawnBitmapStream(graphic);
}

QByteArray DrawnBitmapStream(const TGraphic &graphic)
{
    if (graphic.Empty())
        return {};
    // A new bitmap's canvas is white; the picture is drawn onto it at its origin.
    QImage canvas(graphic.Width(), graphic.Height(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The block ends the painter before Assign shares the canvas.
        QPainter painter(&canvas);
        graphic.Draw(painter, 0, 0);
    }
    TBitmap bitmap;
    bitmap.Assign(canvas);
    return bitmap.SaveToStream();
}

std::unique_ptr<TGraphic> LoadGraphicFile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the content; no file name is involved.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    std::unique_ptr<TGraphic> graphic;
    if (format == "bmp")
        graphic = std::make_unique<TBitmap>();
    else if (format == "ico")
        graphic = std::make_unique<TIcon>();
    else if (format == "jpeg")
        graphic = std::make_unique<TJPEGImage>();
    else if (format == "gif")
        graphic = std::make_unique<TGIFImage>();
    else if (format == "png")
        graphic = std::make_unique<TPNGImage>();
    else // Qt reads no metafile (and some of its readers claim data on a weak test)
        graphic = std::make_unique<TMetafile>();
    try {
        graphic->LoadFromStream(bytes);
    } catch (const ETolvanUserError &) {
        return nullptr;
    }
    return graphic;
}

TPictureData ReadPictureData(const QByteArray &bytes, bool withClassName)
{
    TPictureData result;
    qsizetype at = 0;
    if (withClassName) {
        if (bytes.isEmpty())
            return result;
        // Read as unsigned, so that a length above 127 does not turn negative.
        const int length = uchar(bytes[0]);
        if (bytes.size() < 1 + length)
            return result;
        result.ClassName = bytes.mid(1, length);
        at = 1 + length;
    } else {
        result.ClassName = "TBitmap";
    }
    // Without a full size field Valid stays false, although ClassName may already be set.
    if (bytes.size() < at + 4)
        return result;
    result.Size = qFromLittleEndian<qint32>(bytes.constData() + at);
    at += 4;
    result.Valid = true;
    const qint64 available = bytes.size() - at;
    // With a declared size of 100 and 60 bytes left, Truncated is set and Data gets the 60 bytes.
    // A zero or negative size leaves Data empty and is not truncated.
    result.Truncated = result.Size > available;
    if (result.Size > 0)
        result.Data = bytes.mid(at, std::min(result.Size, available));
    return result;
}
