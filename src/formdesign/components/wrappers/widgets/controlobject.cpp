/*
 * Turns Qt's widget events into calls of optional handlers, with buttons, modifiers and keys
 * translated to the form the handlers expect. An event method gathers its values, calls the
 * handler and, for keys, the wheel, dragging and docking, reads back what the handler changed.
 * FPressed links a press to its release to make a click, and FDragging links the start of a drag
 * to its end. Size limits take a separate path, from a change in the constraints object to the
 * widget's minimum and maximum.
 */
#include "formdesign/components/wrappers/widgets/controlobject.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Whatever is neither right nor middle maps to left, so code that needs the real left button tests
// Qt's value, as mousePressEvent does.
TMouseButton ButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? TMouseButton::mbRight : b == Qt::MiddleButton ? TMouseButton::mbMiddle : TMouseButton::mbLeft;
}

// An unset handler is skipped. Variables are forwarded as references, so a handler that takes one
// by reference can change the caller's accept, handled or key.
template <class F, class... A> void Call(const F &handler, A &&...args)
{
    if (handler)
        handler(std::forward<A>(args)...);
}

} // namespace

TControlObject::TControlObject(QWidget *parent)
    : QWidget(parent), FFont(new TFontObject(this)), FConstraints(new TSizeConstraintsObject(this)),
      FBrush(new TBrushObject(this))
{
    // Qt sends no drag and drop events to a widget without this.
    setAcceptDrops(true);
    // Lets the control take focus by Tab and by click, which it needs to receive key events.
    setFocusPolicy(Qt::StrongFocus);
    connect(FConstraints, &TSizeConstraintsObject::Changed, this, &TControlObject::ApplyConstraints);
}

void TControlObject::ApplyConstraints()
{
    // 0 or less means no limit. With MaxWidth 200 and the rest 0, the minimum is 0 by 0 and the
    // maximum 200 by QWIDGETSIZE_MAX.
    const auto limit = [this](int index, int none) {
        const int v = FConstraints->Constraint(index);
        return v > 0 ? v : none;
    };
    setMinimumSize(limit(TSizeConstraintsObject::MinWidthIndex, 0), limit(TSizeConstraintsObject::MinHeightIndex, 0));
    setMaximumSize(limit(TSizeConstraintsObject::MaxWidthIndex, QWIDGETSIZE_MAX),
                   limit(TSizeConstraintsObject::MaxHeightIndex, QWIDGETSIZE_MAX));
}

// Builds a bit set, so Shift with the left button held gives ssShift | ssLeft. On a release Qt's
// buttons no longer include the released one, so OnMouseUp for the left button comes without
// ssLeft.
unsigned TControlObject::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    unsigned shift = 0;
    shift |= (modifiers & Qt::ShiftModifier) ? unsigned(ssShift) : 0u;
    shift |= (modifiers & Qt::AltModifier) ? unsigned(ssAlt) : 0u;
    shift |= (modifiers & Qt::ControlModifier) ? unsigned(ssCtrl) : 0u;
    shift |= (buttons & Qt::LeftButton) ? unsigned(ssLeft) : 0u;
    shift |= (buttons & Qt::RightButton) ? unsigned(ssRight) : 0u;
    shift |= (buttons & Qt::MiddleButton) ? unsigned(ssMiddle) : 0u;
    return shift;
}

int TControlObject::VirtualKeyOf(int qtKey)
{
    // For letters and digits Qt's key values equal the virtual key codes, so they pass unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    static const struct
    {
        int Qt;
        int Vk;
    } keys[] = {{Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
                {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},     {Qt::Key_Escape, 27},
                {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
                {Qt::Key_Home, 36},     {Qt::Key_Left, 37},    {Qt::Key_Up, 38},      {Qt::Key_Right, 39},
                {Qt::Key_Down, 40},     {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46}};
    for (const auto &k : keys)
        if (k.Qt == qtKey)
            return k.Vk;
    // 0 stands for no key, the same value that keyPressEvent takes as swallowed.
    return 0;
}

bool TControlObject::DockOver(int x, int y, TDragState state)
{
    // DockSite is the proposal; it stands without a handler, and a handler can overrule it.
    bool accept = DockSite;
    Call(OnDockOver, x, y, state, accept);
    return accept;
}

void TControlObject::DockDrop(int x, int y)
{
    Call(OnDockDrop, x, y);
}

void TControlObject::EndDock(QObject *target, int x, int y)
{
    Call(OnEndDock, target, x, y);
}

bool TControlObject::DragOver(QObject *source, int x, int y, TDragState state)
{
    // Without a handler a control refuses; with one it proposes to accept.
    bool accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(source, x, y, state, accept);
    }
    return accept;
}

void TControlObject::BeginDrag(bool immediate)
{
    // Set before OnStartDrag, so a handler that calls EndDrag at once finds a drag to end.
    FDragging = immediate;
    if (immediate)
        Call(OnStartDrag);
}

void TControlObject::EndDrag(bool drop)
{
    if (!FDragging)
        return;
    // Cleared before the handler runs, so a nested EndDrag returns at once and OnEndDrag is not
    // raised twice.
    FDragging = false;
    (void)drop; // a drag ended from the server has no target
    Call(OnEndDrag, static_cast<QObject *>(nullptr), 0, 0);
}

void TControlObject::mousePressEvent(QMouseEvent *e)
{
    FPressed = e->button() == Qt::LeftButton;
    const QPoint p = e->position().toPoint();
    Call(OnMouseDown, ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    // Comes after OnMouseDown, so the handler sees the press before an automatic drag starts, and
    // a drag it began itself is not started again.
    if (FPressed && DragMode == dmAutomatic && !FDragging)
        BeginDrag(true);
}

void TControlObject::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // A click needs a left press on this control and a release inside it. Pressing, moving out and
    // letting go raises OnMouseUp alone. OnClick comes before OnMouseUp.
    const bool click = FPressed && e->button() == Qt::LeftButton && rect().contains(p);
    FPressed = false;
    if (click)
        Call(OnClick);
    Call(OnMouseUp, ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

// Qt sends this in place of the second press, so OnMouseDown is raised here too, marked with
// ssDouble. FPressed stays false, so the release that follows makes no second click.
void TControlObject::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    Call(OnDblClick);
    Call(OnMouseDown, ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
}

void TControlObject::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    Call(OnMouseMove, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TControlObject::keyPressEvent(QKeyEvent *e)
{
    int key = VirtualKeyOf(e->key());
    Call(OnKeyDown, key, ShiftOf(e->modifiers(), {}));
    // Stored after the handler, so it holds the key as the handler left it; a key set to 0 there
    // also stops OnKeyPress below.
    LastKeyDown = key;
    if (key == 0 || e->text().isEmpty())
        return;
    QChar c = e->text().at(0);
    Call(OnKeyPress, c);
    LastKeyPress = c; // character 0: swallowed
}

void TControlObject::keyReleaseEvent(QKeyEvent *e)
{
    int key = VirtualKeyOf(e->key());
    // The empty button set means that shift carries modifier keys only.
    Call(OnKeyUp, key, ShiftOf(e->modifiers(), {}));
}

void TControlObject::wheelEvent(QWheelEvent *e)
{
    const unsigned shift = ShiftOf(e->modifiers(), e->buttons());
    const int delta = e->angleDelta().y();
    const QPoint pos = e->globalPosition().toPoint();
    bool handled = false;
    Call(OnMouseWheel, shift, delta, pos, handled);
    // The general handler goes first, and the one for the direction runs only if it did not claim
    // the event: a delta of -120 then goes to OnMouseWheelDown. The position is in screen
    // coordinates, unlike in the other mouse events.
    if (!handled)
        Call(delta < 0 ? OnMouseWheelDown : OnMouseWheelUp, shift, pos, handled);
    // An event left unaccepted is passed on by Qt to the parent widget.
    e->setAccepted(handled);
}

void TControlObject::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    Call(OnEnter);
}

void TControlObject::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    Call(OnExit);
}

void TControlObject::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Call(OnResize);
}

void TControlObject::dragEnterEvent(QDragEnterEvent *e)
{
    const QPoint p = e->position().toPoint();
    // The source is null when the drag comes from another application, so handlers must expect
    // that.
    e->setAccepted(DragOver(e->source(), p.x(), p.y(), TDragState::dsDragEnter));
}

void TControlObject::dragMoveEvent(QDragMoveEvent *e)
{
    const QPoint p = e->position().toPoint();
    e->setAccepted(DragOver(e->source(), p.x(), p.y(), TDragState::dsDragMove));
}

void TControlObject::dragLeaveEvent(QDragLeaveEvent *)
{
    // Leaving carries no source or position and cannot be refused; the call only tells the
    // handler, and its answer is ignored.
    DragOver(nullptr, 0, 0, TDragState::dsDragLeave);
}

void TControlObject::dropEvent(QDropEvent *e)
{
    const QPoint p = e->position().toPoint();
    Call(OnDragDrop, e->source(), p.x(), p.y());
    e->acceptProposedAction();
}
