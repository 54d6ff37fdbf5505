#pragma once

// A drawing canvas on a QImage: the image of a bitmap, or one a caller hands over. It keeps its
// pen, brush and font, the pen position and a lock count, and tells of each drawing operation
// before (Changing) and after (Changed) it runs. Colours are integers of the form 0x00BBGGRR.

#include "formdesign/components/wrappers/propertyobjects.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class QPainter;
#include "formdesign/components/wrappers/mcomponent.h"

class TCanvasObject : public QObject
{
    Q_OBJECT
public:
    static constexpr int SourceCopy = 13369376;
    // The text drawing formats a caller may ask for; other bits are ignored.
    enum TDrawTextFormat : unsigned {
        dtCenter = 0x1,
        dtRight = 0x2,
        dtVCenter = 0x4,
        dtBottom = 0x8,
        dtWordBreak = 0x10,
        dtSingleLine = 0x20,
        dtExpandTabs = 0x40,
        dtNoClip = 0x100,
        dtCalcRect = 0x400,
        dtNoPrefix = 0x800,
    };

    explicit TCanvasObject(QObject *parent = nullptr);

    // The image drawn on; nullptr (the start) or an image without pixels refuses drawing.
    QImage *Image() const { return FImage; }
    void SetImage(QImage *image) { FImage = image; }

    TPenObject *Pen() const { return FPen; }
    TBrushObject *Brush() const { return FBrush; }
    TFontObject *Font() const { return FFont; }

    QPoint PenPos;
    int CopyMode = SourceCopy;
    int TextFlags = 0;
    int Handle = 0;
    int LockCount() const { return FLockCount; }

    static QColor ToQColor(int color);
    static int FromRgb(QRgb rgb);

    // Answers the text's height; rect may change (a calculated rectangle).
    int DrawText(const QString &text, TWrapRect &rect, unsigned format);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void CopyRect(const TWrapRect &dest, const TCanvasObject &source, const TWrapRect &sourceRect);
    void DrawImage(int x, int y, const QImage &image);
    void StretchDrawImage(const TWrapRect &rect, const QImage &image);
    // Copies part of an image, its pixels of colour `color` drawn in the brush colour.
    void BrushCopy(const TWrapRect &dest, const QImage &image, const TWrapRect &sourceRect, int color);
    void DrawFocusRect(const TWrapRect &rect);
    void Ellipse(int x1, int y1, int x2, int y2);
    void FillRect(const TWrapRect &rect);
    // Fills with the brush colour: the area of pixels of `color` (surface) or the area bounded by
    // pixels of `color` (border), reached from x, y.
    void FloodFill(int x, int y, int color, bool border);
    void FrameRect(const TWrapRect &rect);
    TWrapRect ClipRect() const;
    int GetPixel(int x, int y) const; // -1 outside the image
    void SetPixel(int x, int y, int color);
    void LineTo(int x, int y);
    void MoveTo(int x, int y) { PenPos = QPoint(x, y); }
    void Lock() { ++FLockCount; }
    bool TryLock();
    void UnLock();
    void Polygon(const QList<QPoint> &points);
    void Polyline(const QList<QPoint> &points);
    void PolyBezier(const QList<QPoint> &points);
    void PolyBezierTo(const QList<QPoint> &points);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Refresh() {}
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    QSize TextExtent(const QString &text) const;
    void TextOut(int x, int y, const QString &text);
    void TextRect(const TWrapRect &rect, int x, int y, const QString &text);

signals:
    void Changing();
    void Changed();

private:
    enum TPaintWith { WithPen = 1, WithBrush = 2, WithFont = 4 };
    // Runs one drawing step with a painter set up from the pen, brush and font.
    void Paint(int with, const std::function<void(QPainter &)> &draw);
    void ArcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    QImage *Drawable() const;

    QImage *FImage = nullptr;
    TPenObject *FPen;
    TBrushObject *FBrush;
    TFontObject *FFont;
    int FLockCount = 0;
};
