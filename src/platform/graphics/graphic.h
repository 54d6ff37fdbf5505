#pragma once

#include "platform/graphics/picturesize.h"

#include <QByteArray>
#include <QImage>

#include <memory>

class QPainter;

// The picture classes of designed forms: a bitmap, an icon, a JPEG and a GIF image, and a
// metafile. Each loads itself from the bytes a form or a server keeps and saves itself back:
// a bitmap as a BMP stream, an icon as an ICO stream, a GIF (which Qt cannot write) with the
// bytes it was loaded from. Loading decodes the picture once, so a picture that loads also
// draws; data a picture cannot read throws ETolvanUserError with the class's own message.
//
// Picture data comes from form files and servers: the raster formats are read by Qt's readers
// only, and the size a header declares is checked before anything is decoded.
class TGraphic
{
public:
    virtual ~TGraphic() = default;

    virtual QByteArray ClassName() const = 0;
    void LoadFromStream(const QByteArray &data);
    // The picture as its own stream: what it was loaded from, or a fresh stream of its format.
    virtual QByteArray SaveToStream() const;

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }
    // The decoded picture.
    const QImage &Image() const { return FImage; }
    void Draw(QPainter &painter, int x, int y) const;

    // Largest side and largest area of a picture, in pixels, checked before decoding.
    static constexpr int MaxSide = MaxPictureSide;
    static constexpr qint64 MaxPixels = MaxPicturePixels;
    static bool SizeAllowed(qint64 width, qint64 height) { return PictureSizeAllowed(width, height); }
    // Decodes data with Qt's reader of format, the size checked first; a null image when the
    // data is not such a picture or is too large.
    static QImage ReadImage(const QByteArray &data, const char *format) { return ReadPicture(data, format); }

protected:
    virtual QImage Decode(const QByteArray &data) const = 0;

    QImage FImage;
    QByteArray FData;
};

class TBitmap : public TGraphic
{
public:
    QByteArray ClassName() const override { return "TBitmap"; }
    QByteArray SaveToStream() const override;
    // Makes the bitmap from a picture drawn elsewhere; it saves as a new BMP stream.
    void Assign(const QImage &image);

protected:
    QImage Decode(const QByteArray &data) const override;
};

class TIcon : public TGraphic
{
public:
    QByteArray ClassName() const override { return "TIcon"; }

protected:
    QImage Decode(const QByteArray &data) const override;
};

class TJPEGImage : public TGraphic
{
public:
    QByteArray ClassName() const override { return "TJPEGImage"; }

protected:
    QImage Decode(const QByteArray &data) const override;
};

class TGIFImage : public TGraphic
{
public:
    QByteArray ClassName() const override { return "TGIFImage"; }

protected:
    QImage Decode(const QByteArray &data) const override;
};

// A PNG image. Forms never name this class; it stands for a PNG file a user picks as a picture,
// which is kept drawn into a bitmap.
class TPNGImage : public TGraphic
{
public:
    QByteArray ClassName() const override { return "TPNGImage"; }

protected:
    QImage Decode(const QByteArray &data) const override;
};

// A placeable or plain Windows metafile or an enhanced metafile, played onto an image of its
// own size by TMetafilePlayer.
class TMetafile : public TGraphic
{
public:
    QByteArray ClassName() const override { return "TMetafile"; }

protected:
    QImage Decode(const QByteArray &data) const override;
};

// The picture classes by name: TBitmap, TIcon, TJPEGImage, TGIFImage and TMetafile. Null for
// any other name.
std::unique_ptr<TGraphic> CreateGraphic(const QByteArray &className);
bool IsGraphicClass(const QByteArray &className);

// The bitmap form of a picture, as a BMP stream: a JPEG, GIF or metafile picture is drawn at
// 0,0 onto a bitmap of its width and height; a bitmap and an icon give their own stream
// unchanged; nothing for an empty picture.
QByteArray GraphicToBitmapStream(const TGraphic &graphic);
// The picture drawn at 0,0 onto a white bitmap of its size, as a BMP stream, whatever its class
// (an icon too); nothing for an empty picture.
QByteArray DrawnBitmapStream(const TGraphic &graphic);

// A picture file a user chose, told by its content: a bitmap, an icon, a JPEG, GIF or PNG image,
// or a metafile. Null when the bytes are none of these, cannot be read, or declare a picture
// larger than the readers allow (refused before anything is decoded).
std::unique_ptr<TGraphic> LoadGraphicFile(const QByteArray &bytes);

// The graphic data a form keeps for a picture property: for "Picture.Data" a length byte and the
// name of the picture class come first; then (and at the start of "Glyph.Data") a 4-byte
// little-endian size precedes the picture's own bytes.
struct TPictureData
{
    QByteArray ClassName;
    qint64 Size = 0;        // as declared
    QByteArray Data;        // the bytes after the size field, at most Size of them
    bool Truncated = false; // fewer bytes follow than the size declares
    bool Valid = false;     // the class name and the size field are there
};
TPictureData ReadPictureData(const QByteArray &bytes, bool withClassName);
