/*
 * Exposes a canvas through Qt properties and through methods called by name. The plain settings
 * are read from and written to the wrapped canvas directly, so no second copy can drift from it,
 * and they fall back to defaults while no canvas is there. The named operations go through
 * CallMethod to private handlers instead, which throw in that case. A wrapper creates its own
 * canvas and can be moved to another with AttachObject, which also renews the connections made by
 * HookEvents. A lookup function set from outside supplies the pictures to draw.
 */
#pragma once

// The canvas wrapper: mirrors a canvas's settings, keeps pen, brush and font wrappers on the
// canvas's own, forwards its change events and runs its drawing operations by name.

#include "formdesign/components/wrappers/canvasobject.h"
#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertywrappers.h"

class TMCanvas : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int Handle READ Handle WRITE SetHandle)
    Q_PROPERTY(int LockCount READ LockCount)
    Q_PROPERTY(int CanvasOrientation READ CanvasOrientation)
    Q_PROPERTY(int TextFlags READ TextFlags WRITE SetTextFlags)
    Q_PROPERTY(TMBrush *Brush READ Brush WRITE SetBrush)
    Q_PROPERTY(int CopyMode READ CopyMode WRITE SetCopyMode)
    Q_PROPERTY(TMFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TMPen *Pen READ Pen WRITE SetPen)
public:
    explicit TMCanvas(QObject *owner = nullptr);

    // May be null once the wrapped canvas has been destroyed, so callers test it before use.
    TCanvasObject *Canvas() const { return FCanvas; }
    bool Attached() const { return FAttached; }
    // Switches to the given canvas and reconnects events and sub-wrappers. An override has to keep
    // that second step, or the pen, brush and font wrappers stay on the former canvas.
    virtual void AttachObject(TCanvasObject *canvas);
    // May be called repeatedly; it drops its earlier connections before making new ones.
    void HookEvents() override;
    void Assign(QObject *source) override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    // Without a canvas the readers answer a default and the writers drop the value, so setting a
    // property then neither fails nor takes effect later.
    int Handle() const { return FCanvas ? FCanvas->Handle : 0; }
    void SetHandle(int v) { if (FCanvas) FCanvas->Handle = v; }
    int LockCount() const { return FCanvas ? FCanvas->LockCount() : 0; }
    int CanvasOrientation() const { return 0; } // left to right
    int TextFlags() const { return FCanvas ? FCanvas->TextFlags : 0; }
    void SetTextFlags(int v) { if (FCanvas) FCanvas->TextFlags = v; }
    // The fallback is SourceCopy and not 0, which matches what a new TCanvasObject starts with.
    int CopyMode() const { return FCanvas ? FCanvas->CopyMode : TCanvasObject::SourceCopy; }
    void SetCopyMode(int v) { if (FCanvas) FCanvas->CopyMode = v; }
    // The writers replace the reference to the wrapper and copy nothing.
    TMBrush *Brush() const { return FBrush; }
    void SetBrush(TMBrush *brush) { FBrush = brush; }
    TMFont *Font() const { return FFont; }
    void SetFont(TMFont *font) { FFont = font; }
    TMPen *Pen() const { return FPen; }
    void SetPen(TMPen *pen) { FPen = pen; }

private:
    // Returns the canvas or throws EInvalidOperation. The handlers use it in place of the silent
    // defaults of the properties.
    TCanvasObject &Live() const;
    // The handlers share one signature so that a single table in CallMethod can hold them.
    // Arguments come in as a list, and result is already empty on entry.
    void CallDrawText(QByteArray &args, QByteArray &result);
    void CallArc(QByteArray &args, QByteArray &result);
    void CallAssign(QByteArray &args, QByteArray &result);
    void CallBrushCopy(QByteArray &args, QByteArray &result);
    void CallChord(QByteArray &args, QByteArray &result);
    void CallCopyRect(QByteArray &args, QByteArray &result);
    void CallDraw(QByteArray &args, QByteArray &result);
    void CallDrawFocusRect(QByteArray &args, QByteArray &result);
    void CallEllipse(QByteArray &args, QByteArray &result);
    void CallFillRect(QByteArray &args, QByteArray &result);
    void CallFloodFill(QByteArray &args, QByteArray &result);
    void CallFrameRect(QByteArray &args, QByteArray &result);
    void CallGetClipRect(QByteArray &args, QByteArray &result);
    void CallGetPixel(QByteArray &args, QByteArray &result);
    void CallLineTo(QByteArray &args, QByteArray &result);
    void CallLock(QByteArray &args, QByteArray &result);
    void CallMoveTo(QByteArray &args, QByteArray &result);
    void CallPie(QByteArray &args, QByteArray &result);
    void CallPolygon(QByteArray &args, QByteArray &result);
    void CallPolyline(QByteArray &args, QByteArray &result);
    void CallPolyBezier(QByteArray &args, QByteArray &result);
    void CallPolyBezierTo(QByteArray &args, QByteArray &result);
    void CallRectangle(QByteArray &args, QByteArray &result);
    void CallRefresh(QByteArray &args, QByteArray &result);
    void CallRoundRect(QByteArray &args, QByteArray &result);
    void CallSetPixel(QByteArray &args, QByteArray &result);
    void CallStretchDraw(QByteArray &args, QByteArray &result);
    void CallTextExtent(QByteArray &args, QByteArray &result);
    void CallTextHeight(QByteArray &args, QByteArray &result);
    void CallTextOut(QByteArray &args, QByteArray &result);
    void CallTextRect(QByteArray &args, QByteArray &result);
    void CallTextWidth(QByteArray &args, QByteArray &result);
    void CallTryLock(QByteArray &args, QByteArray &result);
    void CallUnLock(QByteArray &args, QByteArray &result);

    bool FAttached = false;
    // These three are what the properties show. They start at the wrapper's own objects but may be
    // pointed at wrappers owned elsewhere, so they are guarded and read as null once such a
    // wrapper is destroyed.
    QPointer<TMPen> FPen;
    QPointer<TMBrush> FBrush;
    QPointer<TMFont> FFont;
    // The own wrappers stay in place when the properties are pointed elsewhere. HookEvents
    // attaches these, not the ones above, to the current canvas. They are children of this object
    // and are not deleted by hand.
    TMPen *FOwnPen;
    TMBrush *FOwnBrush;
    TMFont *FOwnFont;
    // Guarded because an attached canvas can be destroyed by its owner while this wrapper lives
    // on.
    QPointer<TCanvasObject> FCanvas;
    // The connections to the current canvas, kept so that HookEvents can cut exactly these and
    // leave others on the canvas alone.
    QList<QMetaObject::Connection> FHooks;
};

// The picture of a wrapper that stands for one (a bitmap, an icon, a graphic); set by the picture
// wrappers so that the canvas can draw them without knowing their classes.
using TPictureOfWrapper = std::function<const QImage *(TMComponent *wrapper, bool bitmapOnly)>;
// One lookup serves all canvases, and a later call replaces it. It may answer nullptr for a
// wrapper without a picture, and nothing is drawn then.
void SetPictureOfWrapper(TPictureOfWrapper lookup);
