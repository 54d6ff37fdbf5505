#pragma once

// The control of a running form: a QWidget whose mouse, key, wheel, focus, resize and drag events
// come from Qt and go to handlers the way a form's controls call theirs, with the arguments a
// handler may change. Dock and undock events have no Qt source: a dock site (the toolbar dock)
// or a test raises them through the Dock... functions.

#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertyobjects.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TPopupMenuObject;

class TControlObject : public QWidget
{
    Q_OBJECT
public:
    explicit TControlObject(QWidget *parent = nullptr);

    TFontObject *Font() const { return FFont; }
    TSizeConstraintsObject *Constraints() const { return FConstraints; }
    TBrushObject *Brush() const { return FBrush; }
    QPointer<TPopupMenuObject> PopupMenu;
    QString Text;
    int Align = 0;
    int Anchors = 3; // akLeft, akTop
    bool AutoSize = false;
    int Color() const { return FBrush->Color(); }
    void SetColor(int color) { FBrush->SetColor(color); }
    bool ShowHint = false;
    // What the class library keeps of a control's relation to its parent and of drags; a
    // control whose DragMode is dmAutomatic starts a drag when the left button goes down.
    enum { dmManual, dmAutomatic };
    int DragCursor = -12; // crDrag
    int DragMode = dmManual;
    bool ParentColor = false;
    bool ParentFont = true;
    bool ParentShowHint = true;
    bool DockSite = false;
    int TabOrder = -1;
    int HelpContext = 0;
    int BevelInner = 0;
    int BevelOuter = 2; // bvRaised
    int BevelWidth = 1;
    int BorderWidth = 0;
    // The last key that reached the control after its handlers (a key press of character 0 is
    // swallowed and leaves nothing).
    int LastKeyDown = 0;
    QChar LastKeyPress;

    using TNotify = std::function<void()>;
    using TDragDrop = std::function<void(QObject *source, int x, int y)>;
    using TDragOver = std::function<void(QObject *source, int x, int y, TDragState state, bool &accept)>;
    using TEndDrag = std::function<void(QObject *target, int x, int y)>;
    using TMouse = std::function<void(TMouseButton button, unsigned shift, int x, int y)>;
    using TMouseMove = std::function<void(unsigned shift, int x, int y)>;
    using TDockDrop = std::function<void(int x, int y)>;
    using TDockOver = std::function<void(int x, int y, TDragState state, bool &accept)>;
    using TKey = std::function<void(int &key, unsigned shift)>;
    using TKeyPress = std::function<void(QChar &key)>;
    using TWheel = std::function<void(unsigned shift, int delta, QPoint pos, bool &handled)>;
    using TWheelUpDown = std::function<void(unsigned shift, QPoint pos, bool &handled)>;

    TNotify OnClick, OnDblClick, OnResize, OnStartDock, OnStartDrag, OnEnter, OnExit;
    TNotify OnCanResize, OnConstrainedResize, OnGetSiteInfo, OnUnDock;
    TDragDrop OnDragDrop;
    TDragOver OnDragOver;
    TEndDrag OnEndDock, OnEndDrag;
    TMouse OnMouseDown, OnMouseUp;
    TMouseMove OnMouseMove;
    TDockDrop OnDockDrop;
    TDockOver OnDockOver;
    TKey OnKeyDown, OnKeyUp;
    TKeyPress OnKeyPress;
    TWheel OnMouseWheel;
    TWheelUpDown OnMouseWheelDown, OnMouseWheelUp;

    // What a dock site raises; the answer of DockOver is whether the dock is accepted.
    bool DockOver(int x, int y, TDragState state);
    void DockDrop(int x, int y);
    void EndDock(QObject *target, int x, int y);
    // Drags the class library's way: the answer of DragOver is whether the drop is accepted.
    bool DragOver(QObject *source, int x, int y, TDragState state);
    void BeginDrag(bool immediate);
    void EndDrag(bool drop);
    bool Dragging() const { return FDragging; }

    static unsigned ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    static int VirtualKeyOf(int qtKey);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void ApplyConstraints();
    TFontObject *FFont;
    TSizeConstraintsObject *FConstraints;
    TBrushObject *FBrush;
    bool FDragging = false;
    bool FPressed = false;
};
