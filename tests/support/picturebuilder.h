#pragma once

// Pictures made by the tests: metafiles record by record, a GIF (which Qt cannot write) and the
// raster formats Qt writes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <initializer_list>

namespace testpictures {

inline void PutU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void PutU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline quint32 ColorRef(QColor c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

inline QByteArray Write(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return out;
}

inline QImage Filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A packed device-independent bitmap: a BMP file without its 14-byte file header.
inline QByteArray PackedDib(const QImage &image) { return Write(image, "bmp").mid(14); }

// A Windows metafile: records of 16-bit words, a colour taking two words.
class TWmfBuilder
{
public:
    explicit TWmfBuilder(int objects = 0) : FObjects(objects) {}
    TWmfBuilder &Record(quint16 function, std::initializer_list<qint32> words, const QByteArray &tail = {})
    {
        const qsizetype size = 3 + qsizetype(words.size()) + (tail.size() + 1) / 2;
        PutU32(FRecords, quint32(size));
        PutU16(FRecords, function);
        for (qint32 w : words)
            PutU16(FRecords, quint16(w));
        FRecords += tail;
        if (tail.size() % 2)
            FRecords += '\0';
        return *this;
    }
    // Low word, high word.
    static std::pair<qint32, qint32> Color(QColor c)
    {
        const quint32 v = ColorRef(c);
        return {qint32(v & 0xFFFF), qint32(v >> 16)};
    }
    TWmfBuilder &Pen(QColor c, int width = 1)
    {
        const auto [lo, hi] = Color(c);
        return Record(0x02FA, {0, width, 0, lo, hi});
    }
    TWmfBuilder &Brush(QColor c)
    {
        const auto [lo, hi] = Color(c);
        return Record(0x02FC, {0, lo, hi, 0});
    }
    TWmfBuilder &Select(int index) { return Record(0x012D, {index}); }
    TWmfBuilder &Rectangle(int l, int t, int r, int b) { return Record(0x041B, {b, r, t, l}); }
    TWmfBuilder &MoveTo(int x, int y) { return Record(0x0214, {y, x}); }
    TWmfBuilder &LineTo(int x, int y) { return Record(0x0213, {y, x}); }

    QByteArray Plain() const
    {
        QByteArray out;
        PutU16(out, 1);
        PutU16(out, 9);
        PutU16(out, 0x0300);
        PutU32(out, quint32((18 + FRecords.size() + 6) / 2));
        PutU16(out, quint16(FObjects));
        PutU32(out, 0);
        PutU16(out, 0);
        out += FRecords;
        PutU32(out, 3);
        PutU16(out, 0);
        return out;
    }
    QByteArray Placeable(int left, int top, int right, int bottom, int inch = 96) const
    {
        QByteArray out;
        PutU32(out, 0x9AC6CDD7);
        PutU16(out, 0);
        for (int v : {left, top, right, bottom, inch})
            PutU16(out, quint16(v));
        PutU32(out, 0);
        PutU16(out, 0);
        return out + Plain();
    }

private:
    int FObjects;
    QByteArray FRecords;
};

// An enhanced metafile: records of 32-bit values after a header with the bounds in pixels.
class TEmfBuilder
{
public:
    TEmfBuilder &Record(quint32 type, std::initializer_list<qint32> values, const QByteArray &tail = {})
    {
        PutU32(FRecords, type);
        PutU32(FRecords, quint32(8 + values.size() * 4 + ((tail.size() + 3) & ~3)));
        for (qint32 v : values)
            PutU32(FRecords, quint32(v));
        FRecords += tail;
        FRecords.append((4 - tail.size() % 4) % 4, '\0');
        return *this;
    }
    TEmfBuilder &Pen(int index, QColor c, int width = 1)
    {
        return Record(38, {index, 0, width, 0, qint32(ColorRef(c))});
    }
    TEmfBuilder &Brush(int index, QColor c) { return Record(39, {index, 0, qint32(ColorRef(c)), 0}); }
    TEmfBuilder &Select(int index) { return Record(37, {index}); }
    TEmfBuilder &Rectangle(int l, int t, int r, int b) { return Record(43, {l, t, r, b}); }
    TEmfBuilder &MoveTo(int x, int y) { return Record(27, {x, y}); }
    TEmfBuilder &LineTo(int x, int y) { return Record(54, {x, y}); }

    // Bounds are inclusive, in pixels.
    QByteArray Build(int left, int top, int right, int bottom, int handles = 8) const
    {
        QByteArray out;
        PutU32(out, 1);
        PutU32(out, 88);
        for (int v : {left, top, right, bottom, 0, 0, 1000, 1000})
            PutU32(out, quint32(v));
        PutU32(out, 0x464D4520);
        PutU32(out, 0x10000);
        PutU32(out, quint32(88 + FRecords.size() + 20));
        PutU32(out, 0);
        PutU16(out, quint16(handles));
        PutU16(out, 0);
        for (int v : {0, 0, 0, 1024, 768, 320, 240})
            PutU32(out, quint32(v));
        out += FRecords;
        PutU32(out, 14);
        PutU32(out, 20);
        PutU32(out, 0);
        PutU32(out, 16);
        PutU32(out, 20);
        return out;
    }

private:
    QByteArray FRecords;
};

// A GIF of the given pixels (palette indices below 128) with colour 0 red, 1 blue and the
// rest black, compressed with codes of one byte each (a clear code before the table grows).
inline QByteArray Gif(int width, int height, const QList<quint8> &pixels)
{
    QByteArray out("GIF89a");
    PutU16(out, quint16(width));
    PutU16(out, quint16(height));
    out += char(0xF6);
    out += char(0);
    out += char(0);
    for (int i = 0; i < 128; ++i) {
        const QColor c = i == 0 ? QColor(Qt::red) : i == 1 ? QColor(Qt::blue) : QColor(Qt::black);
        out += char(c.red());
        out += char(c.green());
        out += char(c.blue());
    }
    out += char(0x2C);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, quint16(width));
    PutU16(out, quint16(height));
    out += char(0);
    out += char(7);
    QByteArray codes;
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        if (i % 100 == 0)
            codes += char(128);
        codes += char(pixels[i]);
    }
    codes += char(129);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += char(0x3B);
    return out;
}

// A PNG file of a few bytes declaring a picture of that size: the signature, a sound IHDR chunk
// (8-bit RGBA), an empty IDAT chunk and the end chunk. A reader learns the size from it; decoding
// would allocate the whole picture before finding the data missing.
inline QByteArray PngHeader(quint32 width, quint32 height)
{
    const auto big = [](QByteArray &out, quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        out.append(b, 4);
    };
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char *type, const QByteArray &data) {
        big(out, quint32(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : typed) {
            crc ^= uchar(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        out += typed;
        big(out, ~crc);
    };
    QByteArray header;
    big(header, width);
    big(header, height);
    header.append("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", header);
    chunk("IDAT", {});
    chunk("IEND", {});
    return out;
}

} // namespace testpictures
