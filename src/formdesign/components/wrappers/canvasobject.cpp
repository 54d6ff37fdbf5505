/*
 * Draws shapes, text and images on a QImage with classic canvas calls, whose colours keep red in
 * the low byte and whose right and bottom edges lie outside the shape. Most drawing calls hand a
 * lambda to Paint, which checks the image through Drawable, sets up the painter from the pen,
 * brush and font objects and emits Changing and Changed around the work. FloodFill and SetPixel
 * write pixels directly and emit the same signals themselves. PenPos is the state carried between
 * calls: LineTo, PolyBezierTo and TextOut move it.
 */
#include "formdesign/components/wrappers/canvasobject.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// QRect built from two points includes both corners, hence the -1. Inner(0, 0, 10, 5) covers
// columns 0 to 9 and rows 0 to 4.
QRect Inner(int x1, int y1, int x2, int y2)
{
    // Right and bottom are outside the shape, as the drawing calls count them.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

QRect ToQRect(const TWrapRect &r)
{
    return Inner(r.Left, r.Top, r.Right, r.Bottom);
}

QFont ToQFont(const TFontObject &f)
{
    QFont font(f.Name());
    // The sign of the height is dropped, so -13 and 13 both give 13 pixels. The minimum of 1 is
    // needed because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, std::abs(f.Height())));
    font.setBold(f.Style() & TFontObject::fsBold);
    font.setItalic(f.Style() & TFontObject::fsItalic);
    font.setUnderline(f.Style() & TFontObject::fsUnderline);
    font.setStrikeOut(f.Style() & TFontObject::fsStrikeOut);
    return font;
}

QPen ToQPen(const TPenObject &p)
{
    // Indexed by the pen's style number, so the order matters. A number outside the table draws a
    // solid line.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    const int s = p.Style();
    QPen pen(TCanvasObject::ToQColor(p.Color()), std::max(1, p.Width()));
    pen.setStyle(s >= 0 && s < int(std::size(styles)) ? styles[s] : Qt::SolidLine);
    // Qt's default square cap would lengthen each line by half the pen width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush ToQBrush(const TBrushObject &b)
{
    // Indexed by the brush's style number; a number outside the table fills solid.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern,  Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern,  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const int s = b.Style();
    return QBrush(TCanvasObject::ToQColor(b.Color()), s >= 0 && s < int(std::size(styles)) ? styles[s] : Qt::SolidPattern);
}

// The fixed table from drawing formats to Qt's text flags.
int TextFlagsOf(unsigned format)
{
    static const struct
    {
        unsigned Format;
        int Flag;
    } table[] = {
        {TCanvasObject::dtCenter, Qt::AlignHCenter},      {TCanvasObject::dtRight, Qt::AlignRight},
        {TCanvasObject::dtVCenter, Qt::AlignVCenter},     {TCanvasObject::dtBottom, Qt::AlignBottom},
        {TCanvasObject::dtWordBreak, Qt::TextWordWrap},   {TCanvasObject::dtSingleLine, Qt::TextSingleLine},
        {TCanvasObject::dtExpandTabs, Qt::TextExpandTabs}, {TCanvasObject::dtNoClip, Qt::TextDontClip},
    };
    int flags = 0;
    for (const auto &entry : table)
        if (format & entry.Format)
            flags |= entry.Flag;
    // Left and top apply when no other alignment was asked for. Format 0 thus gives left, top and
    // mnemonics, where an ampersand underlines the next letter unless dtNoPrefix is set.
    if (!(flags & (Qt::AlignHCenter | Qt::AlignRight)))
        flags |= Qt::AlignLeft;
    if (!(flags & (Qt::AlignVCenter | Qt::AlignBottom)))
        flags |= Qt::AlignTop;
    flags |= (format & TCanvasObject::dtNoPrefix) ? 0 : Qt::TextShowMnemonic;
    return flags;
}

// Degrees counterclockwise from the three o'clock direction, as Qt counts arcs. The y difference
// is negated because image rows grow downwards: a point straight above the centre gives 90.
double AngleOf(const QPointF &centre, int x, int y)
{
    return std::atan2(-(y - centre.y()), x - centre.x()) * 180 / M_PI;
}

} // namespace

TCanvasObject::TCanvasObject(QObject *parent)
    : QObject(parent), FPen(new TPenObject(this)), FBrush(new TBrushObject(this)), FFont(new TFontObject(this))
{
}

// Red is the low byte and blue the third, so 0x0000FF is pure red and 0xFF0000 pure blue. Bits
// above the 24 colour bits are ignored.
QColor TCanvasObject::ToQColor(int color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The inverse of ToQColor for opaque colours; alpha is dropped, so the result lies between 0 and
// 0xFFFFFF.
int TCanvasObject::FromRgb(QRgb rgb)
{
    return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
}

QImage *TCanvasObject::Drawable() const
{
    if (!FImage || FImage->isNull())
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Canvas does not allow drawing"));
    // Converted in place, since the pixel code here writes QRgb values, which an indexed image
    // would take as palette indexes. Callers must use the returned image after this, not bits
    // fetched earlier.
    if (FImage->format() != QImage::Format_RGB32 && FImage->format() != QImage::Format_ARGB32)
        *FImage = FImage->convertToFormat(QImage::Format_ARGB32);
    return FImage;
}

// The one route to a QPainter. The with bits choose which tools are loaded; without WithPen or
// WithBrush that tool draws nothing. Drawable throws before Changing is emitted, so a missing
// image raises no signals.
void TCanvasObject::Paint(int with, const std::function<void(QPainter &)> &draw)
{
    QImage *image = Drawable();
    emit Changing();
    {
        // The inner block ends the painter before Changed, so a receiver finds the image finished
        // and free to paint on.
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen((with & WithPen) ? ToQPen(*FPen) : QPen(Qt::NoPen));
        painter.setBrush((with & WithBrush) ? ToQBrush(*FBrush) : QBrush(Qt::NoBrush));
        if (with & WithFont) {
            painter.setFont(ToQFont(*FFont));
            painter.setPen(ToQColor(FFont->Color()));
            // Text gets a filled background in the brush colour unless the brush is clear.
            // DrawText and TextRect switch this off again in their lambdas.
            if (FBrush->Style() != TBrushObject::bsClear) {
                painter.setBackgroundMode(Qt::OpaqueMode);
                painter.setBackground(ToQColor(FBrush->Color()));
            }
        }
        draw(painter);
    }
    emit Changed();
}

int TCanvasObject::DrawText(const QString &text, TWrapRect &rect, unsigned format)
{
    Drawable();
    const int flags = TextFlagsOf(format);
    const QFontMetrics metrics(ToQFont(*FFont));
    // Measuring changes rect and paints nothing, so no signals are sent. The left top corner
    // stays: a rect at 10, 20 with text of 50 by 16 ends at right 60, bottom 36, and the result is
    // 16. The given width limits the text just with dtWordBreak.
    if (format & dtCalcRect) {
        const int width = (format & dtWordBreak) ? std::max(1, rect.Right - rect.Left) : 1 << 20;
        const QRect bound = metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), text);
        rect.Right = rect.Left + bound.width();
        rect.Bottom = rect.Top + bound.height();
        return bound.height();
    }
    int height = 0;
    Paint(WithFont, [&](QPainter &p) {
        QRect bound;
        const QRect box(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(box, flags, text, &bound);
        height = bound.height();
    });
    return height;
}

// Shared by Arc (0), Chord (1) and Pie (2). The third and fourth points need not lie on the
// ellipse: each gives a direction from the centre, and the curve runs counterclockwise from the
// first direction to the second.
void TCanvasObject::ArcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    const QRect box = Inner(x1, y1, x2, y2);
    const QPointF centre = QRectF(x1, y1, x2 - x1, y2 - y1).center();
    const double start = AngleOf(centre, x3, y3);
    double span = AngleOf(centre, x4, y4) - start;
    // Keeps the sweep counterclockwise. From 90 to 0 degrees the span is -90, which becomes 270;
    // two equal directions give 360, the whole ellipse.
    if (span <= 0)
        span += 360;
    // Qt takes angles in sixteenths of a degree, so 270 degrees is passed as 4320.
    const int a = int(std::lround(start * 16));
    const int s = int(std::lround(span * 16));
    Paint(kind == 0 ? WithPen : WithPen | WithBrush, [&](QPainter &p) {
        if (kind == 0)
            p.drawArc(box, a, s);
        else if (kind == 1)
            p.drawChord(box, a, s);
        else
            p.drawPie(box, a, s);
    });
}

void TCanvasObject::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcShape(0, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvasObject::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcShape(1, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvasObject::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcShape(2, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvasObject::CopyRect(const TWrapRect &dest, const TCanvasObject &source, const TWrapRect &sourceRect)
{
    // An implicitly shared copy that keeps the old pixels once painting starts, so a canvas can
    // copy from itself even when the rectangles overlap. Unequal rectangle sizes stretch the
    // picture.
    const QImage from = *source.Drawable();
    Paint(0, [&](QPainter &p) {
        p.drawImage(QRect(dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top), from,
                    QRect(sourceRect.Left, sourceRect.Top, sourceRect.Right - sourceRect.Left,
                          sourceRect.Bottom - sourceRect.Top));
    });
}

void TCanvasObject::DrawImage(int x, int y, const QImage &image)
{
    Paint(0, [&](QPainter &p) { p.drawImage(QPoint(x, y), image); });
}

void TCanvasObject::StretchDrawImage(const TWrapRect &rect, const QImage &image)
{
    Paint(0, [&](QPainter &p) {
        p.drawImage(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), image);
    });
}

// Draws part of the image with one colour replaced by the brush colour. The work is done on a
// copy, so the caller's image stays unchanged.
void TCanvasObject::BrushCopy(const TWrapRect &dest, const QImage &image, const TWrapRect &sourceRect, int color)
{
    QImage part = image.copy(QRect(sourceRect.Left, sourceRect.Top, sourceRect.Right - sourceRect.Left,
                                   sourceRect.Bottom - sourceRect.Top))
                      .convertToFormat(QImage::Format_ARGB32);
    const QRgb brush = ToQColor(FBrush->Color()).rgb();
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (FromRgb(part.pixel(x, y)) == (color & 0xFFFFFF))
                part.setPixel(x, y, brush);
    StretchDrawImage(dest, part);
}

void TCanvasObject::DrawFocusRect(const TWrapRect &rect)
{
    Paint(0, [&](QPainter &p) {
        // XOR with white inverts the colours under the dots, so drawing the same rectangle a
        // second time brings them back.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(ToQRect(rect).adjusted(0, 0, -1, -1));
    });
}

void TCanvasObject::Ellipse(int x1, int y1, int x2, int y2)
{
    Paint(WithPen | WithBrush, [&](QPainter &p) { p.drawEllipse(Inner(x1, y1, x2, y2).adjusted(0, 0, -1, -1)); });
}

// Fills without an outline and follows the brush style, so a clear brush paints nothing.
void TCanvasObject::FillRect(const TWrapRect &rect)
{
    Paint(0, [&](QPainter &p) { p.fillRect(ToQRect(rect), ToQBrush(*FBrush)); });
}

// Four one-pixel strips in the plain brush colour, whatever the brush style or pen. With Inner's
// convention, right() and bottom() are the last column and row inside the rectangle.
void TCanvasObject::FrameRect(const TWrapRect &rect)
{
    Paint(0, [&](QPainter &p) {
        const QRect r = ToQRect(rect);
        if (r.isEmpty())
            return;
        const QColor c = ToQColor(FBrush->Color());
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    });
}

// With border set, the fill spreads until it meets pixels of the given colour; otherwise it covers
// the connected pixels that have that colour. Connection is by side, not by corner. A start point
// outside the image or the area returns without signals.
void TCanvasObject::FloodFill(int x, int y, int color, bool border)
{
    QImage *image = Drawable();
    if (!image->rect().contains(x, y))
        return;
    const int target = color & 0xFFFFFF;
    const QRgb fill = ToQColor(FBrush->Color()).rgb();
    const int w = image->width();
    const int h = image->height();
    // Pixels are marked here and painted after the search, so inArea tests the original colours
    // throughout and no pixel is taken twice.
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    auto inArea = [&](int px, int py) {
        const int c = FromRgb(image->pixel(px, py));
        return border ? c != target : c == target;
    };
    if (!inArea(x, y))
        return;
    emit Changing();
    // Scanline fill with an explicit stack: no recursion, whatever the image's size.
    std::vector<QPoint> stack{QPoint(x, y)};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        int left = p.x();
        const int row = p.y();
        // Go to the left end of the run first; the loop below then marks it rightwards and pushes
        // the matching pixels above and below. A point pushed several times costs little: once it
        // is marked, both loops stop at once.
        while (left > 0 && !seen[size_t(row) * w + left - 1] && inArea(left - 1, row))
            --left;
        for (int cx = left; cx < w && !seen[size_t(row) * w + cx] && inArea(cx, row); ++cx) {
            seen[size_t(row) * w + cx] = 1;
            for (int ny : {row - 1, row + 1})
                if (ny >= 0 && ny < h && !seen[size_t(ny) * w + cx] && inArea(cx, ny))
                    stack.push_back(QPoint(cx, ny));
        }
    }
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (seen[size_t(py) * w + px])
                image->setPixel(px, py, fill);
    emit Changed();
}

TWrapRect TCanvasObject::ClipRect() const
{
    const QImage *image = Drawable();
    return {0, 0, image->width(), image->height()};
}

// Outside the image the result is -1, which no real colour can equal.
int TCanvasObject::GetPixel(int x, int y) const
{
    const QImage *image = Drawable();
    return image->rect().contains(x, y) ? FromRgb(image->pixel(x, y)) : -1;
}

void TCanvasObject::SetPixel(int x, int y, int color)
{
    QImage *image = Drawable();
    if (!image->rect().contains(x, y))
        return;
    emit Changing();
    image->setPixel(x, y, ToQColor(color).rgb());
    emit Changed();
}

void TCanvasObject::LineTo(int x, int y)
{
    const QPoint from = PenPos;
    Paint(WithPen, [&](QPainter &p) { p.drawLine(from, QPoint(x, y)); });
    // Moved after painting, so a missing image leaves the pen position unchanged.
    PenPos = QPoint(x, y);
}

bool TCanvasObject::TryLock()
{
    // Refuses whenever a lock is held, even by the same caller, whereas UnLock without a lock does
    // nothing.
    if (FLockCount > 0)
        return false;
    Lock();
    return true;
}

void TCanvasObject::UnLock()
{
    if (FLockCount > 0)
        --FLockCount;
}

void TCanvasObject::Polygon(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return;
    Paint(WithPen | WithBrush, [&](QPainter &p) { p.drawPolygon(points.constData(), int(points.size())); });
}

void TCanvasObject::Polyline(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return;
    Paint(WithPen, [&](QPainter &p) { p.drawPolyline(points.constData(), int(points.size())); });
}

// The first point is the start and every further three make one curve, so 4 points give one curve
// and 7 give two. Leftover points are ignored: 6 points still draw one.
void TCanvasObject::PolyBezier(const QList<QPoint> &points)
{
    if (points.size() < 4)
        return;
    Paint(WithPen, [&](QPainter &p) {
        QPainterPath path(points[0]);
        for (qsizetype i = 1; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        p.drawPath(path);
    });
}

// Like PolyBezier, but the curve starts at PenPos, so 3 points are enough. PenPos then moves to
// the end of the last complete curve.
void TCanvasObject::PolyBezierTo(const QList<QPoint> &points)
{
    if (points.size() < 3)
        return;
    QPoint last = PenPos;
    Paint(WithPen, [&](QPainter &p) {
        QPainterPath path(PenPos);
        for (qsizetype i = 0; i + 2 < points.size(); i += 3) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            last = points[i + 2];
        }
        p.drawPath(path);
    });
    PenPos = last;
}

void TCanvasObject::Rectangle(int x1, int y1, int x2, int y2)
{
    // drawRect puts its right and bottom lines one pixel beyond the given size, hence the second
    // -1. Rectangle(0, 0, 10, 10) with a one-pixel pen has its lines at 0 and 9.
    Paint(WithPen | WithBrush, [&](QPainter &p) { p.drawRect(Inner(x1, y1, x2, y2).adjusted(0, 0, -1, -1)); });
}

void TCanvasObject::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    Paint(WithPen | WithBrush, [&](QPainter &p) {
        // x3 and y3 are the full width and height of the corner ellipse, while Qt wants radii: 10
        // becomes 5.
        p.drawRoundedRect(Inner(x1, y1, x2, y2).adjusted(0, 0, -1, -1), x3 / 2.0, y3 / 2.0, Qt::AbsoluteSize);
    });
}

// The height is that of a font line and does not depend on the text, so an empty text has width 0
// but full height.
QSize TCanvasObject::TextExtent(const QString &text) const
{
    Drawable(); // measuring needs the device as drawing does
    const QFontMetrics metrics(ToQFont(*FFont));
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void TCanvasObject::TextOut(int x, int y, const QString &text)
{
    const QSize extent = TextExtent(text);
    Paint(WithFont, [&](QPainter &p) {
        // TextDontClip keeps glyph parts that reach beyond the measured box from being cut off.
        p.drawText(QRect(QPoint(x, y), extent), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    });
    // Text that follows can go on from here: a text 40 wide written at x 10 leaves the pen at x
    // 50, on the same y.
    PenPos = QPoint(x + extent.width(), y);
}

void TCanvasObject::TextRect(const TWrapRect &rect, int x, int y, const QString &text)
{
    const QSize extent = TextExtent(text);
    Paint(WithFont, [&](QPainter &p) {
        const QRect clip = ToQRect(rect);
        // The whole rectangle gets the brush colour first, so the text itself is drawn
        // transparently and clipped to it. Unlike TextOut, this leaves PenPos alone.
        if (FBrush->Style() != TBrushObject::bsClear)
            p.fillRect(clip, ToQColor(FBrush->Color()));
        p.setClipRect(clip);
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(QRect(QPoint(x, y), extent), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    });
}
