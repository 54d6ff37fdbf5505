/*
 * Plays a Windows or enhanced metafile onto a white image. Play tells the two formats apart; each
 * has a function that finds the picture's size and a loop that walks the records and calls the
 * shared TPlayer. TBytes reads the numbers with bounds checks, and TPlayer holds the drawing state
 * that records change: mapping, object table, selected pen, brush and font, colours and current
 * point. A bad header or record length throws EMetafileError, while a record too short for its
 * parameters is generally skipped, so the rest of the picture still draws.
 */
#include "platform/graphics/metafileplayer.h"

#include "platform/codepage.h"
#include "platform/graphics/picturesize.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

EMetafileError::EMetafileError() : ETolvanUserError(QStringLiteral("Invalid metafile")) {}

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint32 EmfSignature = 0x464D4520;
// Widths and scales come from the data; these two caps keep extreme values from reaching the
// painter.
constexpr double MaxPenWidth = 4096;
constexpr double MaxScale = 4096;

// A window onto the data: every read is checked against the end, and a read past it gives 0
// and marks the view short.
class TBytes
{
public:
    TBytes(const uchar *data, qsizetype size) : FData(data), FSize(size) {}
    qsizetype Size() const { return FSize; }
    // Compares by subtraction because at + length could overflow. A length beyond the size makes
    // the right side negative, which no valid offset satisfies.
    bool Has(qsizetype at, qsizetype length) const { return at >= 0 && length >= 0 && at <= FSize - length; }
    quint16 U16(qsizetype at) const { return Has(at, 2) ? qFromLittleEndian<quint16>(FData + at) : Short(); }
    qint16 S16(qsizetype at) const { return qint16(U16(at)); }
    quint32 U32(qsizetype at) const { return Has(at, 4) ? qFromLittleEndian<quint32>(FData + at) : Short(); }
    qint32 S32(qsizetype at) const { return qint32(U32(at)); }
    quint8 U8(qsizetype at) const { return Has(at, 1) ? FData[at] : quint8(Short()); }
    float F32(qsizetype at) const
    {
        const quint32 bits = U32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    QByteArray Bytes(qsizetype at, qsizetype length) const
    {
        // Nothing is returned in part: a range that runs over the end gives an empty array and
        // marks the view short.
        if (!Has(at, length)) {
            Short();
            return {};
        }
        return QByteArray(reinterpret_cast<const char *>(FData + at), length);
    }
    TBytes Sub(qsizetype at, qsizetype length) const
    {
        // The new view has a short flag of its own, so a read past the end of one record does not
        // mark the whole file. A range outside the data gives a view of size 0.
        return Has(at, length) ? TBytes(FData + at, length) : TBytes(FData, 0);
    }
    bool Ok() const { return !FShort; }

private:
    quint16 Short() const
    {
        FShort = true;
        return 0;
    }
    const uchar *FData;
    qsizetype FSize;
    // Mutable because the reading methods are const. It is never reset, so a group of reads can be
    // made first and checked once with Ok.
    mutable bool FShort = false;
};

// The red byte is the lowest: 0x000000FF is red and 0x00FF0000 is blue. The top byte is ignored.
QColor ColorRef(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A packed device-independent bitmap (header, colours, bits) read by Qt's BMP reader behind a
// file header of our own; the size is checked before anything is decoded.
QImage DibImage(const QByteArray &dib)
{
    const TBytes b(reinterpret_cast<const uchar *>(dib.constData()), dib.size());
    const quint32 headerSize = b.U32(0);
    qint64 width, height;
    int bitCount;
    quint32 compression = 0, colorsUsed = 0;
    int entrySize = 4;
    // The 12-byte core header has 16-bit sides and colour entries of 3 bytes; the longer headers
    // have 32-bit sides and entries of 4 bytes.
    if (headerSize == 12) {
        width = b.U16(4);
        height = b.U16(6);
        bitCount = b.U16(10);
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = b.S32(4);
        height = b.S32(8);
        bitCount = b.U16(14);
        compression = b.U32(16);
        colorsUsed = b.U32(32);
    } else {
        return {};
    }
    // The height may be negative, which marks rows stored from the top down, so its absolute value
    // is checked. The Ok test covers all the header reads above.
    if (!b.Ok() || !PictureSizeAllowed(width, std::abs(height)))
        return {};
    // A count of 0 means a full table for up to 8 bits per pixel, so 4 bits give 16 colours, and
    // no table above that.
    qint64 colors = colorsUsed ? colorsUsed : (bitCount <= 8 ? (qint64(1) << bitCount) : 0);
    if (colors > 256)
        return {};
    // Where the pixels start in the finished file. For a 40-byte header and 256 colours this is 14
    // + 40 + 1024 = 1078.
    qint64 offset = 14 + qint64(headerSize) + colors * entrySize;
    // With compression 3 a 40-byte header is followed by three 4-byte colour masks; longer headers
    // hold the masks themselves.
    if (headerSize == 40 && compression == 3)
        offset += 12;
    if (offset - 14 > dib.size())
        return {};
    QByteArray file("BM");
    // Resizing leaves the bytes after "BM" unset; the three writes below fill them all: file size
    // at 2, reserved at 6, pixel offset at 10.
    file.resize(14);
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(0, file.data() + 6);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    return ReadPicture(file + dib, "bmp");
}

// One entry of the metafile's object table; Type says which of the values counts. None marks a
// free slot, and Other an object that is not drawn with but still occupies its slot.
struct TGdiObject
{
    enum Kind { None, Pen, Brush, Font, Other } Type = None;
    QPen PenValue;
    QBrush BrushValue;
    QFont FontValue;
};

// The drawing state and the painter it acts on. The record loops set the public fields directly; a
// new mapping value takes effect only when ApplyTransform is called afterwards. The image given to
// the constructor must outlive the player, because the painter draws on it.
class TPlayer
{
public:
    TPlayer(QImage &image, bool wmf) : FPainter(&image), FWmf(wmf)
    {
        FPainter.setRenderHint(QPainter::Antialiasing, false);
        // Width 0 and cosmetic give a line one pixel wide whatever the scale. Black pen and white
        // brush are what a metafile starts with before it selects its own.
        FPen = QPen(Qt::black, 0);
        FPen.setCosmetic(true);
        FBrush = QBrush(Qt::white);
        FFont = QFont();
        ApplyTransform();
    }

    // The mapping from logical units to the image.
    double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
    double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
    // Subtracted after scaling, so these are image pixels. The enhanced player puts the corner of
    // the bounds here; the Windows player leaves them 0.
    double OffsetX = 0, OffsetY = 0;
    int MapMode = 1;

    void ApplyTransform()
    {
        // Windows metafiles scale in every mode, as their viewport starts out as the image size.
        // Enhanced ones scale only in the isotropic (7) and anisotropic (8) modes; elsewhere one
        // unit is one pixel.
        const bool scaled = FWmf || MapMode == 7 || MapMode == 8;
        const auto scale = [scaled](double vp, double win) {
            // A zero extent would divide by zero or flatten the picture, so the scale falls back
            // to 1. This can happen midway, when only one of the two extents has been set.
            if (!scaled || win == 0 || vp == 0)
                return 1.0;
            const double s = vp / win;
            return std::clamp(s, -MaxScale, MaxScale);
        };
        double sx = scale(VpExtX, WinExtX), sy = scale(VpExtY, WinExtY);
        if (MapMode == 7 && !FWmf) {
            // Isotropic: one scale for both axes, the smaller one.
            const double s = std::min(std::abs(sx), std::abs(sy));
            // The size of the scale is shared, but each axis keeps its own sign, so a picture with
            // y growing upwards stays that way.
            sx = sx < 0 ? -s : s;
            sy = sy < 0 ? -s : s;
        }
        // A point maps to (x - WinOrg) * scale + VpOrg - Offset. With WinOrgX 100, a window 200
        // wide and a viewport 400 wide the scale is 2, and x = 150 lands on 150 * 2 - 200 = 100.
        FPainter.setTransform(QTransform(sx, 0, 0, sy, VpOrgX - WinOrgX * sx - OffsetX, VpOrgY - WinOrgY * sy - OffsetY));
    }

    // Sets the fixed size of the object table. It must come before the first object record, since
    // the methods below ignore an index outside the table and never enlarge it.
    void SetObjectCount(int count) { FObjects.assign(size_t(count), TGdiObject()); }
    // Windows metafiles put a new object in the lowest free slot.
    void AddObject(TGdiObject object)
    {
        // With no free slot left the object is dropped.
        for (TGdiObject &slot : FObjects)
            if (slot.Type == TGdiObject::None) {
                slot = std::move(object);
                return;
            }
    }
    void SetObject(quint32 index, TGdiObject object)
    {
        // Enhanced metafiles name the slot themselves, so an object already there is replaced.
        if (index < FObjects.size())
            FObjects[index] = std::move(object);
    }
    void DeleteObject(quint32 index)
    {
        // Frees the slot for AddObject. A selected object stays in use after this, because Select
        // copies its value.
        if (index < FObjects.size())
            FObjects[index] = TGdiObject();
    }
    void SelectObject(quint32 index)
    {
        // The top bit marks a stock object, which has no slot. Windows metafile indexes are 16
        // bits wide and never get here.
        if (index & 0x80000000u) {
            SelectStock(index & 0x7FFFFFFFu);
            return;
        }
        if (index >= FObjects.size())
            return;
        Select(FObjects[index]);
    }
    void Select(const TGdiObject &o)
    {
        switch (o.Type) {
        case TGdiObject::Pen:
            FPen = o.PenValue;
            break;
        case TGdiObject::Brush:
            FBrush = o.BrushValue;
            break;
        case TGdiObject::Font:
            FFont = o.FontValue;
            break;
        // An empty slot or an object of kind Other leaves the current selection alone.
        default:
            break;
        }
    }
    void SelectStock(quint32 which)
    {
        // Stock brushes 0 to 4 run from white to black.
        static const int grays[] = {255, 192, 128, 64, 0};
        if (which <= 4) {
            FBrush = QBrush(QColor(grays[which], grays[which], grays[which]));
        } else if (which == 5) {
            FBrush = Qt::NoBrush;
        } else if (which == 6 || which == 7) {
            FPen = QPen(which == 6 ? Qt::white : Qt::black, 0);
            FPen.setCosmetic(true);
        } else if (which == 8) {
            FPen = Qt::NoPen;
        } else if (which >= 10 && which <= 17) {
            FFont = QFont();
        }
    }

    // Builds a pen from the low four bits of the style; styles without a case, such as 0, are
    // solid. The pen is cosmetic, one pixel at any scale, when geometric is false or the width is
    // at most 1. A width of 3 under a scale of 2 draws 6 pixels wide.
    static TGdiObject MakePen(quint32 style, double width, quint32 color, bool geometric = true)
    {
        TGdiObject o;
        o.Type = TGdiObject::Pen;
        switch (style & 0x0F) {
        case 5:
            o.PenValue = Qt::NoPen;
            // Leaves before the colour is set, because setting one on the invisible pen has no
            // use.
            return o;
        case 1:
            o.PenValue.setStyle(Qt::DashLine);
            break;
        case 2:
            o.PenValue.setStyle(Qt::DotLine);
            break;
        case 3:
            o.PenValue.setStyle(Qt::DashDotLine);
            break;
        case 4:
            o.PenValue.setStyle(Qt::DashDotDotLine);
            break;
        default:
            o.PenValue.setStyle(Qt::SolidLine);
            break;
        }
        o.PenValue.setColor(ColorRef(color));
        width = std::min(std::abs(width), MaxPenWidth);
        if (width <= 1 || !geometric) {
            o.PenValue.setWidthF(0);
            o.PenValue.setCosmetic(true);
        } else {
            o.PenValue.setWidthF(width);
        }
        return o;
    }
    static TGdiObject MakeBrush(quint32 style, quint32 color, quint32 hatch)
    {
        TGdiObject o;
        o.Type = TGdiObject::Brush;
        // Indexed by the hatch number of the record, so the order must stay as it is.
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // Style 1 is hollow and 2 hatched. Any other style, and a hatch number above 5, gives a
        // solid brush of the record's colour.
        if (style == 1)
            o.BrushValue = Qt::NoBrush;
        else if (style == 2)
            o.BrushValue = QBrush(ColorRef(color), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        else
            o.BrushValue = QBrush(ColorRef(color));
        return o;
    }
    static TGdiObject MakeFont(double height, int weight, bool italic, bool underline, bool strikeOut,
                               const QString &face)
    {
        TGdiObject o;
        o.Type = TGdiObject::Font;
        if (!face.isEmpty())
            o.FontValue.setFamily(face);
        // The sign of the height is dropped. A height of 0 keeps the default size, as Qt accepts
        // only pixel sizes above 0.
        const double size = std::min(std::abs(height), 4096.0);
        if (size >= 1)
            o.FontValue.setPixelSize(int(size));
        // Weight 0 means no preference and keeps the default; others are held to the range of
        // QFont::Weight.
        if (weight > 0)
            o.FontValue.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
        o.FontValue.setItalic(italic);
        o.FontValue.setUnderline(underline);
        o.FontValue.setStrikeOut(strikeOut);
        return o;
    }

    // These start with the values a new Windows device context has: black text on an opaque white
    // background, aligned left and top, alternate filling and the current point at 0,0.
    QColor TextColor = Qt::black, BkColor = Qt::white;
    bool Opaque = true;
    quint32 TextAlign = 0;
    Qt::FillRule FillRule = Qt::OddEvenFill;
    QPointF Current;

    void Line(const QPointF &to)
    {
        Stroke();
        FPainter.drawLine(Current, to);
        // The end becomes the start of the next line, so a chain of line records joins up.
        // Polyline leaves the current point alone.
        Current = to;
    }
    void Polyline(const QPolygonF &points)
    {
        Stroke();
        FPainter.drawPolyline(points);
    }
    void Polygon(const QPolygonF &points)
    {
        Fill();
        FPainter.drawPolygon(points, FillRule);
    }
    void PolyPolygon(const QList<QPolygonF> &polygons)
    {
        // All polygons go into one path so that the fill rule sees them together: with alternate
        // filling a square inside another becomes a hole. Drawn one by one, both would be filled.
        QPainterPath path;
        path.setFillRule(FillRule);
        for (const QPolygonF &p : polygons)
            path.addPolygon(p), path.closeSubpath();
        Fill();
        FPainter.drawPath(path);
    }
    // Rectangles and ellipses fill up to, not including, their right and bottom edges.
    static QRectF Box(double l, double t, double r, double b)
    {
        // The corners may come in any order. From 0 to 10 the box is 9 wide, and with a one-pixel
        // outline at scale 1 it covers pixels 0 to 9.
        return QRectF(QPointF(std::min(l, r), std::min(t, b)), QPointF(std::max(l, r) - 1, std::max(t, b) - 1));
    }
    void Rectangle(const QRectF &box)
    {
        Fill();
        FPainter.drawRect(box);
    }
    void RoundRect(const QRectF &box, double w, double h)
    {
        Fill();
        // The record gives the full width and height of the corner ellipse, while Qt wants its
        // radii.
        FPainter.drawRoundedRect(box, std::abs(w) / 2, std::abs(h) / 2);
    }
    void Ellipse(const QRectF &box)
    {
        Fill();
        FPainter.drawEllipse(box);
    }
    enum TArcKind { akArc, akPie, akChord };
    // Draws the part of the ellipse in box that runs counterclockwise from start to end. The two
    // points need not lie on the ellipse; only their directions from its centre count.
    void Arc(const QRectF &box, const QPointF &start, const QPointF &end, TArcKind kind)
    {
        const QPointF c = box.center();
        const auto angle = [&c](const QPointF &p) {
            // The y difference is negated because y grows downwards while Qt measures angles
            // counterclockwise.
            return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / std::numbers::pi;
        };
        const double a0 = angle(start), a1 = angle(end);
        double span = a1 - a0;
        // Makes the sweep positive. From 0 to 90 degrees it is 90; from 90 to 0 it is -90 + 360 =
        // 270. Equal directions give the full ellipse.
        while (span <= 0)
            span += 360;
        QPainterPath path;
        if (kind == akPie) {
            // Starting at the centre makes arcTo add the first straight side; closing the path
            // adds the second.
            path.moveTo(c);
            path.arcTo(box, a0, span);
            path.closeSubpath();
        } else {
            // Moves to the start of the arc first, as arcTo would otherwise draw a line to it from
            // the origin.
            path.arcMoveTo(box, a0);
            path.arcTo(box, a0, span);
            if (kind == akChord)
                path.closeSubpath();
        }
        if (kind == akArc) {
            // An open arc must not be filled, so it uses Stroke, which clears the brush.
            Stroke();
        } else {
            Fill();
        }
        FPainter.drawPath(path);
    }
    void Text(const QPointF &at, const QString &text)
    {
        // Fonts need the application's font database; a player without one draws no text.
        if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        FPainter.setFont(FFont);
        const QFontMetricsF metrics(FFont);
        QPointF p = at;
        // Horizontal alignment is 0 for left, 2 for right and 6 for centre. Centre contains the
        // bit for right, so it has to be tested first.
        if ((TextAlign & 6) == 6)
            p.rx() -= metrics.horizontalAdvance(text) / 2;
        else if (TextAlign & 2)
            p.rx() -= metrics.horizontalAdvance(text);
        // Qt places text by its baseline. Bits 8 and 16 are both clear for top, 8 alone is bottom,
        // and both set is baseline, which needs no shift. At y 50 with ascent 10 and descent 3,
        // top gives 60 and bottom 47.
        if ((TextAlign & 24) == 8)
            p.ry() -= metrics.descent();
        else if ((TextAlign & 24) == 0)
            p.ry() += metrics.ascent();
        if (Opaque) {
            const QRectF back(p.x(), p.y() - metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
            FPainter.fillRect(back, BkColor);
        }
        // Replaces only the painter's pen, not FPen; Stroke and Fill set the selected pen again
        // before the next shape.
        FPainter.setPen(TextColor);
        FPainter.drawText(p, text);
    }
    void Image(const QRectF &target, const QImage &image, const QRectF &source)
    {
        // A bitmap that could not be read arrives as a null image and is left out. A source
        // without positive width and height means the whole image.
        if (!image.isNull())
            FPainter.drawImage(target, image, source.isEmpty() ? QRectF(image.rect()) : source);
    }

private:
    // Stroke and Fill load the selected tools into the painter just before a shape is drawn, so a
    // change of selection needs no painter call of its own.
    void Stroke()
    {
        FPainter.setPen(FPen);
        FPainter.setBrush(Qt::NoBrush);
    }
    void Fill()
    {
        FPainter.setPen(FPen);
        FPainter.setBrush(FBrush);
        // In opaque mode the gaps of hatches and dashed lines are painted in the background
        // colour; otherwise what lies beneath shows through.
        FPainter.setBackgroundMode(Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
        FPainter.setBackground(BkColor);
    }

    QPainter FPainter;
    bool FWmf;
    QPen FPen;
    QBrush FBrush;
    QFont FFont;
    std::vector<TGdiObject> FObjects;
};

// Makes the white image to play on. Both limits are checked before the pixels are allocated. An
// invalid maxSize sets no limit of its own; too large a size or a failed allocation throws.
QImage NewCanvas(QSize size, QSize maxSize)
{
    if (!PictureSizeAllowed(size.width(), size.height()))
        throw EMetafileError();
    if (maxSize.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height()))
        throw EMetafileError();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        throw EMetafileError();
    image.fill(Qt::white);
    return image;
}

// ------------------------------------------------------------------ Windows metafiles

struct TWmfLayout
{
    qsizetype Records = 0; // offset of the first record
    int Objects = 0;
    QRectF Window;         // the picture's extent in logical units
    QSize Size;            // in pixels
};

// Finds the first record, the object count, the logical window and the pixel size without drawing.
// A placeable header states the extent and the units per inch; a plain metafile is scanned for its
// window records. Throws EMetafileError when the headers are bad or no extent is found.
TWmfLayout WmfLayout(const TBytes &b)
{
    TWmfLayout layout;
    qsizetype header = 0;
    bool placeable = false;
    if (b.U32(0) == PlaceableKey) {
        const double left = b.S16(6), top = b.S16(8), right = b.S16(10), bottom = b.S16(12);
        const int inch = b.U16(14);
        // The units per inch are a divisor below, so 0 is refused.
        if (!b.Ok() || inch == 0)
            throw EMetafileError();
        // Kept as given, so right may be less than left. The negative width then gives a negative
        // scale, and the picture still falls inside the image.
        layout.Window = QRectF(QPointF(left, top), QPointF(right, bottom));
        // Sizes are taken at 96 pixels per inch: 2880 units at 1440 per inch make 192 pixels.
        layout.Size = QSize(int(std::lround(std::abs(right - left) * 96.0 / inch)),
                            int(std::lround(std::abs(bottom - top) * 96.0 / inch)));
        // The placeable header takes 22 bytes, and the standard header follows it.
        header = 22;
        placeable = true;
    }
    const quint16 type = b.U16(header), headerWords = b.U16(header + 2);
    // Nine 16-bit words is the standard header; a longer one is accepted and skipped by its stated
    // length.
    if (!b.Ok() || (type != 1 && type != 2) || headerWords < 9 || !b.Has(header, qsizetype(headerWords) * 2))
        throw EMetafileError();
    layout.Objects = b.U16(header + 10);
    if (layout.Objects > TMetafilePlayer::MaxObjects)
        throw EMetafileError();
    layout.Records = header + qsizetype(headerWords) * 2;
    if (!placeable) {
        // A plain metafile takes its extent from its window records.
        QPointF org;
        QSizeF ext(0, 0);
        bool hasOrg = false;
        for (qsizetype at = layout.Records; b.Has(at, 6);) {
            const qint64 words = b.U32(at);
            const quint16 function = b.U16(at + 4);
            // Ends the scan quietly at a bad record, keeping what was found so far; PlayWmf throws
            // when it reaches that record. The minimum of 3 words also makes sure that the scan
            // advances.
            if (words < 3 || !b.Has(at, words * 2) || function == 0)
                break;
            // The first origin and the first extent other than 0,0 count; later ones change the
            // mapping during play only. Both records store y before x.
            if (function == 0x020B && words >= 5 && !hasOrg)
                org = QPointF(b.S16(at + 8), b.S16(at + 6)), hasOrg = true;
            if (function == 0x020C && words >= 5 && ext.width() == 0 && ext.height() == 0)
                ext = QSizeF(b.S16(at + 8), b.S16(at + 6));
            at += words * 2;
        }
        if (ext.width() == 0 || ext.height() == 0)
            throw EMetafileError();
        layout.Window = QRectF(org, ext);
        // One logical unit becomes one pixel. An extent of 300 by -200 gives an image of 300 by
        // 200, and the negative sign turns up as a negative y scale.
        layout.Size = QSize(int(std::abs(ext.width())), int(std::abs(ext.height())));
    }
    return layout;
}

// Fixed-size name fields are padded with zeros, so the text ends at the first zero byte. The rest
// is converted from the code page.
QString WmfText(const QByteArray &bytes)
{
    QByteArray text = bytes;
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return ToUnicode(text);
}

// Plays the records of a Windows metafile in order. Each record is a size in 16-bit words, a
// function number and parameters, which are mostly stored in reverse order of the drawing call, so
// y comes before x.
QImage PlayWmf(const TBytes &b, QSize maxSize)
{
    const TWmfLayout layout = WmfLayout(b);
    QImage image = NewCanvas(layout.Size, maxSize);
    TPlayer player(image, true);
    player.SetObjectCount(layout.Objects);
    // Spreads the logical window over the whole image: 2880 units on 192 pixels give a scale of
    // 1/15. Origin and extent records may change this later.
    player.WinOrgX = layout.Window.left();
    player.WinOrgY = layout.Window.top();
    player.WinExtX = layout.Window.width();
    player.WinExtY = layout.Window.height();
    player.VpExtX = layout.Size.width();
    player.VpExtY = layout.Size.height();
    player.ApplyTransform();

    // Data that stops exactly at the end of a record finishes the picture just as an end record
    // does.
    for (qsizetype at = layout.Records; at < b.Size();) {
        if (!b.Has(at, 6))
            throw EMetafileError();
        const qint64 words = b.U32(at);
        // A size below 3 words cannot hold the size and function fields; it would make the
        // parameter length negative, and 0 would never advance.
        if (words < 3 || !b.Has(at, words * 2))
            throw EMetafileError();
        const quint16 function = b.U16(at + 4);
        const TBytes p = b.Sub(at + 6, words * 2 - 6);
        // Moved on before the switch, so a case can leave early with break and the loop still goes
        // to the next record.
        at += words * 2;
        if (function == 0x0000)
            break;
        const auto pt = [&p](qsizetype yAt) { return QPointF(p.S16(yAt + 2), p.S16(yAt)); };
        // Unlike single points, polygon points are stored x before y. A count that is not positive
        // or does not fit the record gives an empty polygon.
        const auto points = [&p](qsizetype from, int count) {
            QPolygonF poly;
            if (count <= 0 || !p.Has(from, qsizetype(count) * 4))
                return poly;
            poly.reserve(count);
            for (int i = 0; i < count; ++i)
                poly << QPointF(p.S16(from + i * 4), p.S16(from + i * 4 + 2));
            return poly;
        };
        // Boxes are written bottom, right, top, left from the given offset.
        const auto box = [&p](qsizetype from) {
            return TPlayer::Box(p.S16(from + 6), p.S16(from + 4), p.S16(from + 2), p.S16(from));
        };
        switch (function) {
        case 0x020B: // window origin (y, x)
            if (p.Has(0, 4))
                player.WinOrgX = p.S16(2), player.WinOrgY = p.S16(0), player.ApplyTransform();
            break;
        case 0x020C: // window extent
            if (p.Has(0, 4))
                player.WinExtX = p.S16(2), player.WinExtY = p.S16(0), player.ApplyTransform();
            break;
        case 0x020D: // viewport origin
            if (p.Has(0, 4))
                player.VpOrgX = p.S16(2), player.VpOrgY = p.S16(0), player.ApplyTransform();
            break;
        case 0x020E: // viewport extent
            if (p.Has(0, 4))
                player.VpExtX = p.S16(2), player.VpExtY = p.S16(0), player.ApplyTransform();
            break;
        case 0x0201:
            if (p.Has(0, 4))
                player.BkColor = ColorRef(p.U32(0));
            break;
        case 0x0209:
            if (p.Has(0, 4))
                player.TextColor = ColorRef(p.U32(0));
            break;
        case 0x0102:
            // Mode 2 is opaque; other values are taken as transparent.
            if (p.Has(0, 2))
                player.Opaque = p.U16(0) == 2;
            break;
        case 0x012E:
            if (p.Has(0, 2))
                player.TextAlign = p.U16(0);
            break;
        case 0x0106:
            if (p.Has(0, 2))
                player.FillRule = p.U16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case 0x02FA: // pen
            if (p.Has(0, 10))
                player.AddObject(TPlayer::MakePen(p.U16(0), p.S16(2), p.U32(6)));
            break;
        case 0x02FC: // brush
            if (p.Has(0, 8))
                player.AddObject(TPlayer::MakeBrush(p.U16(0), p.U32(2), p.U16(6)));
            break;
        case 0x02FB: // font
            if (p.Has(0, 18))
                player.AddObject(TPlayer::MakeFont(p.S16(0), p.S16(8), p.U8(10), p.U8(11), p.U8(12),
                                                   WmfText(p.Bytes(18, std::min<qsizetype>(32, p.Size() - 18)))));
            break;
        case 0x00F7: // palette, pattern brushes and regions hold a slot of their own
        case 0x01F9:
        case 0x0142:
        // Later records select objects by slot number. After a pen, a palette and a brush the
        // brush is number 2; without a slot for the palette it would be taken for number 1.
        case 0x06FF: {
            TGdiObject other;
            other.Type = TGdiObject::Other;
            player.AddObject(other);
            break;
        }
        case 0x012D:
            if (p.Has(0, 2))
                player.SelectObject(p.U16(0));
            break;
        case 0x01F0:
            if (p.Has(0, 2))
                player.DeleteObject(p.U16(0));
            break;
        case 0x0214:
            if (p.Has(0, 4))
                player.Current = pt(0);
            break;
        case 0x0213:
            if (p.Has(0, 4))
                player.Line(pt(0));
            break;
        case 0x0325:
            player.Polyline(points(2, p.S16(0)));
            break;
        case 0x0324:
            player.Polygon(points(2, p.S16(0)));
            break;
        case 0x0538: { // poly-polygon: counts, then the points of each
            const int polys = p.U16(0);
            QList<QPolygonF> list;
            // The points start after the polygon count and one 2-byte count for each polygon: at 2
            // + 3 * 2 = 8 for three polygons.
            qsizetype from = 2 + qsizetype(polys) * 2;
            for (int i = 0; i < polys && p.Ok(); ++i) {
                const int count = p.U16(2 + i * 2);
                list << points(from, count);
                from += qsizetype(count) * 4;
            }
            // A count read past the end marks p short, which stops the loop and drops the whole
            // record.
            if (p.Ok())
                player.PolyPolygon(list);
            break;
        }
        case 0x041B:
            if (p.Has(0, 8))
                player.Rectangle(box(0));
            break;
        case 0x061C:
            if (p.Has(0, 12))
                player.RoundRect(box(4), p.S16(2), p.S16(0));
            break;
        case 0x0418:
            if (p.Has(0, 8))
                player.Ellipse(box(0));
            break;
        case 0x0817:
        case 0x081A:
        case 0x0830:
            // End point, start point and box follow one another, each with y before x.
            if (p.Has(0, 16))
                player.Arc(box(8), pt(4), pt(0),
                           function == 0x0817 ? TPlayer::akArc : function == 0x081A ? TPlayer::akPie : TPlayer::akChord);
            break;
        case 0x0521: { // text: length, string (even padded), y, x
            const int length = p.S16(0);
            // A string of odd length has one filler byte: length 5 takes 6 bytes, so the position
            // is at 2 + 6 = 8.
            const qsizetype padded = (qsizetype(std::max(length, 0)) + 1) & ~qsizetype(1);
            if (length > 0 && p.Has(2, padded + 4))
                player.Text(pt(2 + padded), WmfText(p.Bytes(2, length)));
            break;
        }
        case 0x0A32: { // extended text: y, x, length, options, [rectangle], string
            const int length = p.S16(4);
            const quint16 options = p.U16(6);
            // With the opaque (2) or clipped (4) option an 8-byte rectangle comes before the
            // string.
            const qsizetype text = (options & 0x0006) ? 16 : 8;
            if (length > 0 && p.Has(text, length))
                player.Text(pt(0), WmfText(p.Bytes(text, length)));
            break;
        }
        case 0x0940: { // DIB bit block: rop, ySrc, xSrc, height, width, yDest, xDest, DIB
            // Up to 24 bytes, 6 for size and function and 18 for parameters, the record has no
            // bitmap. Past this test the DIB length below is positive.
            if (words * 2 <= 6 + 18)
                break;
            const QImage dib = DibImage(p.Bytes(16, p.Size() - 16));
            const double h = p.S16(8), w = p.S16(10);
            player.Image(QRectF(p.S16(14), p.S16(12), w, h), dib, QRectF(p.S16(6), p.S16(4), w, h));
            break;
        }
        case 0x0B41: // DIB stretch: rop, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, DIB
        case 0x0F43: { // stretch DIB: the same with a colour-usage word after the rop
            // The extra colour-usage word moves the fields after the rop by 2 bytes, so one set of
            // offsets serves both records.
            const qsizetype o = function == 0x0F43 ? 2 : 0;
            if (!p.Has(0, 20 + o + 4))
                break;
            const QImage dib = DibImage(p.Bytes(20 + o, p.Size() - 20 - o));
            player.Image(QRectF(p.S16(18 + o), p.S16(16 + o), p.S16(14 + o), p.S16(12 + o)), dib,
                         QRectF(p.S16(10 + o), p.S16(8 + o), p.S16(6 + o), p.S16(4 + o)));
            break;
        }
        default:
            break;
        }
    }
    return image;
}

// ------------------------------------------------------------------ enhanced metafiles

QRect EmfBounds(const TBytes &b)
{
    if (b.U32(0) != 1 || b.U32(4) < 88 || b.U32(40) != EmfSignature || !b.Has(0, b.U32(4)))
        throw EMetafileError();
    const qint64 left = b.S32(8), top = b.S32(12), right = b.S32(16), bottom = b.S32(20);
    // The bounds include their last row and column, so 0 to 99 is 100 pixels. Worked out in 64
    // bits, because the difference of two 32-bit values may not fit in an int.
    if (right < left || bottom < top || !PictureSizeAllowed(right - left + 1, bottom - top + 1))
        throw EMetafileError();
    return QRect(int(left), int(top), int(right - left + 1), int(bottom - top + 1));
}

QPolygonF EmfPoints(const TBytes &p, qsizetype from, qint64 count, bool small)
{
    QPolygonF poly;
    const qsizetype size = small ? 4 : 8;
    // The count is compared by division first, so that the multiplication after it cannot
    // overflow.
    if (count <= 0 || count > p.Size() / size || !p.Has(from, qsizetype(count) * size))
        return poly;
    poly.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = from + i * size;
        poly << (small ? QPointF(p.S16(at), p.S16(at + 2)) : QPointF(p.S32(at), p.S32(at + 4)));
    }
    return poly;
}

QImage EmfDib(const TBytes &record, quint32 offBmi, quint32 cbBmi, quint32 offBits, quint32 cbBits)
{
    if (cbBmi == 0 || !record.Has(offBmi, cbBmi) || !record.Has(offBits, cbBits))
        return {};
    // An enhanced record stores the header with its colours apart from the pixels; joined, they
    // form the packed bitmap DibImage expects.
    return DibImage(record.Bytes(offBmi, cbBmi) + record.Bytes(offBits, cbBits));
}

// Plays the records of an enhanced metafile in order. Each record starts with a 32-bit type and
// its size in bytes; unlike in Windows metafiles, coordinates are stored x before y.
QImage PlayEmf(const TBytes &b, QSize maxSize)
{
    const QRect bounds = EmfBounds(b);
    const int handles = b.U16(56);
    if (handles > TMetafilePlayer::MaxObjects)
        throw EMetafileError();
    QImage image = NewCanvas(bounds.size(), maxSize);
    TPlayer player(image, false);
    player.SetObjectCount(handles);
    // Puts the top left corner of the bounds on pixel 0,0; bounds from 50 to 149 fill an image 100
    // wide.
    player.OffsetX = bounds.left();
    player.OffsetY = bounds.top();
    player.ApplyTransform();

    // Starts at the header, which is a record too and falls through to the default case.
    for (qsizetype at = 0; at < b.Size();) {
        if (!b.Has(at, 8))
            throw EMetafileError();
        const quint32 type = b.U32(at), size = b.U32(at + 4);
        // The type and size fields alone take 8 bytes, so a smaller size is refused; this also
        // keeps the loop advancing.
        if (size < 8 || size % 4 != 0 || !b.Has(at, size))
            throw EMetafileError();
        // Two views of the same record: fixed fields are read from p, which starts after type and
        // size, while the offsets of strings and bitmaps count from the start of the record.
        const TBytes record = b.Sub(at, size);
        const TBytes p = b.Sub(at + 8, size - 8);
        at += size;
        const auto rect = [&p](qsizetype from) {
            return TPlayer::Box(p.S32(from), p.S32(from + 4), p.S32(from + 8), p.S32(from + 12));
        };
        const auto point = [&p](qsizetype from) { return QPointF(p.S32(from), p.S32(from + 4)); };
        switch (type) {
        case 14: // end of file
            return image;
        case 9:
        case 10:
        case 11:
        case 12:
            if (p.Has(0, 8)) {
                const double x = p.S32(0), y = p.S32(4);
                if (type == 9)
                    player.WinExtX = x, player.WinExtY = y;
                else if (type == 10)
                    player.WinOrgX = x, player.WinOrgY = y;
                else if (type == 11)
                    player.VpExtX = x, player.VpExtY = y;
                else
                    player.VpOrgX = x, player.VpOrgY = y;
                // Origins and extents come in separate records, so the mapping is worked out again
                // after each one.
                player.ApplyTransform();
            }
            break;
        case 17:
            if (p.Has(0, 4))
                player.MapMode = int(p.U32(0)), player.ApplyTransform();
            break;
        case 18:
            if (p.Has(0, 4))
                player.Opaque = p.U32(0) == 2;
            break;
        case 19:
            if (p.Has(0, 4))
                player.FillRule = p.U32(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case 22:
            if (p.Has(0, 4))
                player.TextAlign = p.U32(0);
            break;
        case 24:
            if (p.Has(0, 4))
                player.TextColor = ColorRef(p.U32(0));
            break;
        case 25:
            if (p.Has(0, 4))
                player.BkColor = ColorRef(p.U32(0));
            break;
        case 27:
            if (p.Has(0, 8))
                player.Current = point(0);
            break;
        case 54:
            if (p.Has(0, 8))
                player.Line(point(0));
            break;
        case 37:
            if (p.Has(0, 4))
                player.SelectObject(p.U32(0));
            break;
        case 40:
            if (p.Has(0, 4))
                player.DeleteObject(p.U32(0));
            break;
        case 38: // pen: index, style, width, colour
            if (p.Has(0, 20))
                player.SetObject(p.U32(0), TPlayer::MakePen(p.U32(4), p.S32(8), p.U32(16)));
            break;
        case 95: // extended pen: index, bitmap offsets, style, width, brush style, colour
            // The bit 0x10000 in the style marks a geometric pen, whose width scales with the
            // picture; without it the pen stays one pixel wide.
            if (p.Has(0, 36))
                player.SetObject(p.U32(0),
                                 TPlayer::MakePen(p.U32(20), p.U32(24), p.U32(32), (p.U32(20) & 0x10000) != 0));
            break;
        case 39: // brush: index, style, colour, hatch
            if (p.Has(0, 16))
                player.SetObject(p.U32(0), TPlayer::MakeBrush(p.U32(4), p.U32(8), p.U32(12)));
            break;
        case 82: // font: index, then the logical font with a UTF-16 face name
            if (p.Has(0, 32)) {
                QString face;
                // The face name has at most 32 characters and ends at a zero. A record that stops
                // earlier gives the characters it has.
                for (qsizetype i = 0; i < 32 && p.Has(32 + i * 2, 2); ++i) {
                    const char16_t c = p.U16(32 + i * 2);
                    if (c == 0)
                        break;
                    face += QChar(c);
                }
                player.SetObject(p.U32(0),
                                 TPlayer::MakeFont(p.S32(4), p.S32(20), p.U8(24), p.U8(25), p.U8(26), face));
            }
            break;
        case 2:
        case 4:
        case 85:
        case 87:
            // The bounds take 16 bytes, then come the count at 16 and the points at 20. Types
            // above 80 are the variants with 16-bit coordinates.
            player.Polyline(EmfPoints(p, 20, p.U32(16), type > 80));
            break;
        case 5:
        case 6:
        case 88:
        case 89: {
            QPolygonF poly = EmfPoints(p, 20, p.U32(16), type > 80);
            if (!poly.isEmpty()) {
                // These records go on from the current point and leave it at their last point. An
                // empty list changes nothing.
                poly.prepend(player.Current);
                player.Polyline(poly);
                player.Current = poly.last();
            }
            break;
        }
        case 3:
        case 86:
            player.Polygon(EmfPoints(p, 20, p.U32(16), type > 80));
            break;
        case 7:
        case 8:
        case 90:
        case 91: { // poly-poly: bounds, polygons, points, counts, then the points
            const bool small = type > 80;
            const qint64 polys = p.U32(16);
            // Checked before the loop so that every count it reads lies inside the record.
            if (polys <= 0 || polys > p.Size() / 4 || !p.Has(24, qsizetype(polys) * 4))
                break;
            QList<QPolygonF> list;
            qsizetype from = 24 + qsizetype(polys) * 4;
            for (qsizetype i = 0; i < polys; ++i) {
                const qint64 count = p.U32(24 + i * 4);
                const QPolygonF poly = EmfPoints(p, from, count, small);
                // An empty or oversized polygon ends the list, since the place of the following
                // points is then unknown; those read before it are still drawn.
                if (poly.isEmpty())
                    break;
                list << poly;
                from += qsizetype(count) * (small ? 4 : 8);
            }
            if (type == 7 || type == 90)
                for (const QPolygonF &poly : list)
                    player.Polyline(poly);
            else
                player.PolyPolygon(list);
            break;
        }
        case 43:
            if (p.Has(0, 16))
                player.Rectangle(rect(0));
            break;
        case 42:
            if (p.Has(0, 16))
                player.Ellipse(rect(0));
            break;
        case 44:
            if (p.Has(0, 24))
                player.RoundRect(rect(0), p.S32(16), p.S32(20));
            break;
        case 45:
        case 46:
        case 47:
            if (p.Has(0, 32))
                player.Arc(rect(0), point(16), point(24),
                           type == 45 ? TPlayer::akArc : type == 47 ? TPlayer::akPie : TPlayer::akChord);
            break;
        case 83:
        case 84: { // text: bounds, mode, scales, then reference, count, string offset (from the record)
            const qint64 count = p.U32(36);
            const quint32 offString = p.U32(40);
            const bool wide = type == 84;
            const qsizetype bytes = qsizetype(count) * (wide ? 2 : 1);
            // Limiting the count to the record's size also covers the missing fields of a short
            // record, which read as 0.
            if (count <= 0 || count > record.Size() || !record.Has(offString, bytes))
                break;
            QString text;
            if (wide) {
                for (qsizetype i = 0; i < count; ++i)
                    text += QChar(char16_t(record.U16(offString + i * 2)));
            } else {
                text = WmfText(record.Bytes(offString, bytes));
            }
            player.Text(point(28), text);
            break;
        }
        case 81: { // stretch DIB bits
            if (!p.Has(0, 72))
                break;
            // The four numbers are offset and length of the bitmap header and of its pixels,
            // counted from the start of the record.
            const QImage dib = EmfDib(record, p.U32(40), p.U32(44), p.U32(48), p.U32(52));
            player.Image(QRectF(p.S32(16), p.S32(20), p.S32(64), p.S32(68)), dib,
                         QRectF(p.S32(24), p.S32(28), p.S32(32), p.S32(36)));
            break;
        }
        case 76: { // bit block with a source bitmap
            if (!p.Has(0, 92))
                break;
            // Without a source bitmap the header length is 0, EmfDib returns a null image and
            // nothing is drawn.
            const QImage dib = EmfDib(record, p.U32(76), p.U32(80), p.U32(84), p.U32(88));
            const double w = p.S32(24), h = p.S32(28);
            player.Image(QRectF(p.S32(16), p.S32(20), w, h), dib, QRectF(p.S32(36), p.S32(40), w, h));
            break;
        }
        default:
            break;
        }
    }
    // Reached when the data ends after a complete record without an end record; what was drawn is
    // kept.
    return image;
}

} // namespace

QImage TMetafilePlayer::Play(const QByteArray &data, QSize MaxSize)
{
    const TBytes b(reinterpret_cast<const uchar *>(data.constData()), data.size());
    // An enhanced metafile starts with record type 1 and has its signature at byte 40. A plain
    // Windows metafile starts with the words 1 and 9, which read as 0x00090001 and so do not
    // match. Data too short for the test reads as 0 and goes to PlayWmf, which refuses it.
    if (b.U32(0) == 1 && b.U32(40) == EmfSignature)
        return PlayEmf(b, MaxSize);
    return PlayWmf(b, MaxSize);
}

// Gets the size from the headers, and for a plain Windows metafile from its window records,
// without making an image. It must tell the formats apart just as Play does, and throws
// EMetafileError for the same bad headers.
QSize TMetafilePlayer::PictureSize(const QByteArray &data)
{
    const TBytes b(reinterpret_cast<const uchar *>(data.constData()), data.size());
    if (b.U32(0) == 1 && b.U32(40) == EmfSignature)
        return EmfBounds(b).size();
    return WmfLayout(b).Size;
}
