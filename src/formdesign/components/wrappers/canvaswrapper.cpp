/*
 * Runs canvas operations that callers ask for by name, with their arguments and answers held in
 * byte array lists. CallMethod looks the name up in a table and calls the matching handler, which
 * unpacks its arguments, limits the coordinates and passes them to the canvas that Live returns.
 * Live throws when there is no canvas, so the handlers need no check of their own. Pictures held
 * by other wrappers come through one lookup function shared by the whole process, which must be
 * set before the picture drawing methods can draw anything. AttachObject switches to another
 * canvas and must end in HookEvents, which moves the event connections and the pen, brush and font
 * wrappers along.
 */
#include "formdesign/components/wrappers/canvaswrapper.h"

#include <algorithm>

namespace {

// The function-local static is built on first use, so SetPictureOfWrapper works even when it is
// called while other static objects are still being set up. It holds an empty function until then.
TPictureOfWrapper &PictureLookup()
{
    static TPictureOfWrapper lookup;
    return lookup;
}

const QImage *PictureOf(TMComponent *wrapper, bool bitmapOnly)
{
    // Calling an empty std::function throws, so the lookup is tested first. A null wrapper or an
    // unset lookup both give nullptr, which the callers take as nothing to draw.
    return wrapper && PictureLookup() ? PictureLookup()(wrapper, bitmapOnly) : nullptr;
}

// Coordinates are kept to what a drawing can use, so that no sum of two overflows.
constexpr int MaxCoordinate = 1 << 20;

int Clamp(qint64 v)
{
    // Takes 64 bits so that a large number is limited before it is narrowed to int. For example
    // 3000000 becomes 1048576, and the sum of two such limits, 2097152, still fits an int easily.
    return int(std::clamp<qint64>(v, -MaxCoordinate, MaxCoordinate));
}

// Reads argument i, counted from 1, as a coordinate. Colours that use the whole 24 bits must be
// read with Int instead, since 0xFFFFFF is 16777215 and lies above the coordinate limit.
int Pos(const TCallArgs &a, int i)
{
    return Clamp(a.Int(i));
}

// Limits each edge on its own and does not sort them, so a rectangle whose Left exceeds its Right
// reaches the canvas that way round.
TWrapRect Box(const QByteArray &list)
{
    const TWrapRect r = RectFromList(list);
    return {Clamp(r.Left), Clamp(r.Top), Clamp(r.Right), Clamp(r.Bottom)};
}

// A list of point lists: one point per element, X element 1 and Y element 2 of each.
QList<QPoint> PointsOf(const QByteArray &list)
{
    const TCacheList points(list);
    QList<QPoint> out;
    for (int i = 1; i <= points.Count(); ++i) {
        const TCacheList point(points.Item(i));
        // Both levels of list count from 1, hence the loop bounds. A list with the two elements
        // (10, 20) and (30, 40) gives the points 10,20 and 30,40 in that order; an empty list
        // gives no points.
        out << QPoint(Clamp(DecimalOrZero(point.Item(1))), Clamp(DecimalOrZero(point.Item(2))));
    }
    return out;
}

} // namespace

// Replaces the lookup for all canvases at once. Passing an empty function makes Draw, StretchDraw
// and BrushCopy do nothing.
void SetPictureOfWrapper(TPictureOfWrapper lookup)
{
    PictureLookup() = std::move(lookup);
}

// The wrapper starts with a canvas of its own, so it can be used before AttachObject is called.
// All four objects are children of this wrapper and are deleted with it. The sub-wrappers are put
// on the canvas's pen, brush and font here, but the change events are connected only in
// HookEvents.
TMCanvas::TMCanvas(QObject *owner)
    : TMComponent(owner), FOwnPen(new TMPen(this)), FOwnBrush(new TMBrush(this)), FOwnFont(new TMFont(this)),
      FCanvas(new TCanvasObject(this))
{
    FPen = FOwnPen;
    FBrush = FOwnBrush;
    FFont = FOwnFont;
    FOwnPen->AttachObject(FCanvas->Pen());
    FOwnBrush->AttachBrush(FCanvas->Brush());
    FOwnFont->AttachFont(FCanvas->Font());
}

TCanvasObject &TMCanvas::Live() const
{
    // FCanvas is a guarded pointer that turns null when the canvas is destroyed elsewhere, so this
    // test also catches a canvas that went away after it was attached.
    if (!FCanvas)
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Canvas does not allow drawing"));
    return *FCanvas;
}

void TMCanvas::AttachObject(TCanvasObject *canvas)
{
    AttachRule(FCanvas, FAttached, canvas);
    // Must come after AttachRule, because HookEvents connects to whatever FCanvas holds at that
    // moment.
    HookEvents();
}

void TMCanvas::HookEvents()
{
    // The old connections go first. Without this a second call for the same canvas would forward
    // each event twice, and a canvas no longer wrapped would still report its changes here.
    for (const auto &c : std::as_const(FHooks))
        disconnect(c);
    FHooks.clear();
    if (FCanvas) {
        FHooks << connect(FCanvas.data(), &TCanvasObject::Changing, this,
                          [this] { ForwardWithOref(QStringLiteral("OnChanging")); });
        FHooks << connect(FCanvas.data(), &TCanvasObject::Changed, this,
                          [this] { ForwardWithOref(QStringLiteral("OnChange")); });
    }
    // The sub-wrappers follow the canvas now wrapped.
    FOwnPen->AttachObject(FCanvas ? FCanvas->Pen() : nullptr);
    FOwnBrush->AttachBrush(FCanvas ? FCanvas->Brush() : nullptr);
    FOwnFont->AttachFont(FCanvas ? FCanvas->Font() : nullptr);
    TMComponent::HookEvents();
}

void TMCanvas::Assign(QObject *source)
{
    // Canvases have no assignment of their own: the generic one refuses every source.
    TMComponent::Assign(source);
}

// Clears the result first, so a method without an answer leaves it empty. A name that is not in
// the table goes on to TMComponent. A new operation needs a handler with the common signature and
// a row here.
void TMCanvas::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMCanvas>(this,
                             {
                                 {"DrawText", &TMCanvas::CallDrawText},
                                 {"Arc", &TMCanvas::CallArc},
                                 {"Assign", &TMCanvas::CallAssign},
                                 {"BrushCopy", &TMCanvas::CallBrushCopy},
                                 {"Chord", &TMCanvas::CallChord},
                                 {"CopyRect", &TMCanvas::CallCopyRect},
                                 {"Draw", &TMCanvas::CallDraw},
                                 {"DrawFocusRect", &TMCanvas::CallDrawFocusRect},
                                 {"Ellipse", &TMCanvas::CallEllipse},
                                 {"FillRect", &TMCanvas::CallFillRect},
                                 {"FloodFill", &TMCanvas::CallFloodFill},
                                 {"FrameRect", &TMCanvas::CallFrameRect},
                                 {"GetClipRect", &TMCanvas::CallGetClipRect},
                                 {"GetPixel", &TMCanvas::CallGetPixel},
                                 {"LineTo", &TMCanvas::CallLineTo},
                                 {"Lock", &TMCanvas::CallLock},
                                 {"MoveTo", &TMCanvas::CallMoveTo},
                                 {"Pie", &TMCanvas::CallPie},
                                 {"Polygon", &TMCanvas::CallPolygon},
                                 {"Polyline", &TMCanvas::CallPolyline},
                                 {"PolyBezier", &TMCanvas::CallPolyBezier},
                                 {"PolyBezierTo", &TMCanvas::CallPolyBezierTo},
                                 {"Rectangle", &TMCanvas::CallRectangle},
                                 {"Refresh", &TMCanvas::CallRefresh},
                                 {"RoundRect", &TMCanvas::CallRoundRect},
                                 {"SetPixel", &TMCanvas::CallSetPixel},
                                 {"StretchDraw", &TMCanvas::CallStretchDraw},
                                 {"TextExtent", &TMCanvas::CallTextExtent},
                                 {"TextHeight", &TMCanvas::CallTextHeight},
                                 {"TextOut", &TMCanvas::CallTextOut},
                                 {"TextRect", &TMCanvas::CallTextRect},
                                 {"TextWidth", &TMCanvas::CallTextWidth},
                                 {"TryLock", &TMCanvas::CallTryLock},
                                 {"UnLock", &TMCanvas::CallUnLock},
                             },
                             methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

// Takes the text, the rectangle and the format bits, and answers the text height. This handler
// also changes its arguments: the rectangle goes back into element 2, so that a caller using
// dtCalcRect can read the calculated size.
void TMCanvas::CallDrawText(QByteArray &args, QByteArray &result)
{
    // An argument list above the length limit is treated as an empty list rather than parsed, so
    // args then comes back holding little more than the rectangle.
    TCacheList list(args.size() <= TCacheList::MaxListLength ? args : QByteArray());
    TWrapRect rect = Box(list.Item(2));
    const int answer = Live().DrawText(QString::fromUtf8(list.Item(1)), rect, unsigned(DecimalOrZero(list.Item(3))));
    result = QByteArray::number(answer);
    list.SetItem(2, RectToList(rect));
    args = list.Data();
}

void TMCanvas::CallArc(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Arc(Pos(a, 1), Pos(a, 2), Pos(a, 3), Pos(a, 4), Pos(a, 5), Pos(a, 6), Pos(a, 7), Pos(a, 8));
}

void TMCanvas::CallAssign(QByteArray &args, QByteArray &)
{
    // An argument that is no canvas wrapper is passed over silently, while a real one reaches
    // Assign and is refused there.
    if (auto *source = TCallArgs(args).WrapperOf<TMCanvas>(1))
        Assign(source);
}

void TMCanvas::CallBrushCopy(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // The true limits the lookup to bitmaps, whereas Draw and StretchDraw accept other pictures
    // too. The picture is looked up before Live is called, so without a picture even a missing
    // canvas raises no error.
    if (const QImage *bitmap = PictureOf(a.Wrapper(2), true))
        Live().BrushCopy(Box(a.Text(1)), *bitmap, Box(a.Text(3)), Pos(a, 4));
}

void TMCanvas::CallChord(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Chord(Pos(a, 1), Pos(a, 2), Pos(a, 3), Pos(a, 4), Pos(a, 5), Pos(a, 6), Pos(a, 7), Pos(a, 8));
}

void TMCanvas::CallCopyRect(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    auto *source = a.WrapperOf<TMCanvas>(2);
    // A source wrapper without a canvas makes the call do nothing, but a missing canvas on this
    // side throws through Live.
    if (source && source->Canvas())
        Live().CopyRect(Box(a.Text(1)), *source->Canvas(), Box(a.Text(3)));
}

// The arguments are x, y and then the picture's wrapper; the picture keeps its own size.
// StretchDraw takes a rectangle first instead.
void TMCanvas::CallDraw(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (const QImage *picture = PictureOf(a.Wrapper(3), false))
        Live().DrawImage(Pos(a, 1), Pos(a, 2), *picture);
}

void TMCanvas::CallDrawFocusRect(QByteArray &args, QByteArray &)
{
    Live().DrawFocusRect(Box(TCallArgs(args).Text(1)));
}

void TMCanvas::CallEllipse(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Ellipse(Pos(a, 1), Pos(a, 2), Pos(a, 3), Pos(a, 4));
}

void TMCanvas::CallFillRect(QByteArray &args, QByteArray &)
{
    Live().FillRect(Box(TCallArgs(args).Text(1)));
}

void TMCanvas::CallFloodFill(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // Only the border style name selects filling up to a boundary colour. Other names fill the
    // connected area that has the given colour.
    Live().FloodFill(Pos(a, 1), Pos(a, 2), a.Int(3), FillStyleFromName(a.Text(4)) == TFillStyle::fsBorder);
}

void TMCanvas::CallFrameRect(QByteArray &args, QByteArray &)
{
    Live().FrameRect(Box(TCallArgs(args).Text(1)));
}

void TMCanvas::CallGetClipRect(QByteArray &, QByteArray &result)
{
    result = RectToList(Live().ClipRect());
}

void TMCanvas::CallGetPixel(QByteArray &args, QByteArray &result)
{
    const TCallArgs a(args);
    // A point outside the image answers -1, which cannot be confused with a colour of the form
    // 0x00BBGGRR.
    result = QByteArray::number(Live().GetPixel(Pos(a, 1), Pos(a, 2)));
}

void TMCanvas::CallLineTo(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().LineTo(Pos(a, 1), Pos(a, 2));
}

void TMCanvas::CallLock(QByteArray &, QByteArray &)
{
    Live().Lock();
}

void TMCanvas::CallMoveTo(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().MoveTo(Pos(a, 1), Pos(a, 2));
}

void TMCanvas::CallPie(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Pie(Pos(a, 1), Pos(a, 2), Pos(a, 3), Pos(a, 4), Pos(a, 5), Pos(a, 6), Pos(a, 7), Pos(a, 8));
}

void TMCanvas::CallPolygon(QByteArray &args, QByteArray &)
{
    Live().Polygon(PointsOf(TCallArgs(args).Text(1)));
}

void TMCanvas::CallPolyline(QByteArray &args, QByteArray &)
{
    Live().Polyline(PointsOf(TCallArgs(args).Text(1)));
}

void TMCanvas::CallPolyBezier(QByteArray &args, QByteArray &)
{
    Live().PolyBezier(PointsOf(TCallArgs(args).Text(1)));
}

void TMCanvas::CallPolyBezierTo(QByteArray &args, QByteArray &)
{
    Live().PolyBezierTo(PointsOf(TCallArgs(args).Text(1)));
}

void TMCanvas::CallRectangle(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Rectangle(Pos(a, 1), Pos(a, 2), Pos(a, 3), Pos(a, 4));
}

void TMCanvas::CallRefresh(QByteArray &, QByteArray &)
{
    // The canvas's Refresh is empty, so the one effect of this call is the error that Live throws
    // when there is no canvas.
    Live().Refresh();
}

void TMCanvas::CallRoundRect(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().RoundRect(Pos(a, 1), Pos(a, 2), Pos(a, 3), Pos(a, 4), Pos(a, 5), Pos(a, 6));
}

void TMCanvas::CallSetPixel(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // The colour is read with Int because the coordinate limit of Pos would alter larger colours:
    // pure blue, 0xFF0000, is 16711680.
    Live().SetPixel(Pos(a, 1), Pos(a, 2), a.Int(3));
}

void TMCanvas::CallStretchDraw(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (const QImage *picture = PictureOf(a.Wrapper(2), false))
        Live().StretchDrawImage(Box(a.Text(1)), *picture);
}

void TMCanvas::CallTextExtent(QByteArray &args, QByteArray &result)
{
    const QSize size = Live().TextExtent(QString::fromUtf8(TCallArgs(args).Text(1)));
    // Width comes first and height second, the same X and Y order PointsOf reads. TextHeight and
    // TextWidth measure the same way and answer one of the two.
    result = PointToList(size.width(), size.height());
}

void TMCanvas::CallTextHeight(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().TextExtent(QString::fromUtf8(TCallArgs(args).Text(1))).height());
}

void TMCanvas::CallTextOut(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().TextOut(Pos(a, 1), Pos(a, 2), QString::fromUtf8(a.Text(3)));
}

void TMCanvas::CallTextRect(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // The rectangle is element 1, the text's position elements 2 and 3, and the text element 4.
    Live().TextRect(Box(a.Text(1)), Pos(a, 2), Pos(a, 3), QString::fromUtf8(a.Text(4)));
}

void TMCanvas::CallTextWidth(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().TextExtent(QString::fromUtf8(TCallArgs(args).Text(1))).width());
}

void TMCanvas::CallTryLock(QByteArray &, QByteArray &result)
{
    // Callers need this answer to know whether they hold a lock that they must give back with
    // UnLock.
    result = BoolToText(Live().TryLock());
}

void TMCanvas::CallUnLock(QByteArray &, QByteArray &)
{
    Live().UnLock();
}
