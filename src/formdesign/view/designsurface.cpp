/*
 * Turns mouse and keyboard input over the designed form into selection changes and document edits,
 * and paints the handles, the form's edge and the rubber band. A press settles the kind of drag
 * and records the starting bounds, moves compute new bounds from that fixed start, and the release
 * hands them to the document in one SetBounds call. MovableSelection is the common filter:
 * painting, handle tests, dragging, keys and copying act on selected components that have a widget
 * on the form.
 */
#include "formdesign/view/designsurface.h"

#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/view/componentplaces.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/forms/formobject.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TDesignSurface::TDesignSurface(QWidget *form, TComponentPlaces &places) : QWidget(form), FForm(&places)
{
    setObjectName(QStringLiteral("DesignSurface"));
    setAccessibleName(QStringLiteral("Design surface"));
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, which mouseMoveEvent needs to change the cursor
    // over a grab handle.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TDesignSurface::SetDesigner(TFormDesigner *designer)
{
    if (FDesigner)
        disconnect(FDesigner, nullptr, this, nullptr);
    FDesigner = designer;
    if (designer)
        connect(designer, &TDesignerHost::SelectionChanged, this, qOverload<>(&QWidget::update));
    update();
}

int TDesignSurface::Snap(int value) const
{
    return FDesigner && FDesigner->SnapToGrid ? TDesignDocument::Snap(value, FDesigner->GridSize) : value;
}

QByteArrayList TDesignSurface::MovableSelection() const
{
    // The form itself is left out, as are names the design does not know. The order of the
    // selection is kept, and HandleAt, Step and the Esc key use its first entry.
    QByteArrayList names;
    if (!FDesigner)
        return names;
    // Objects inside a component that the form shows no widget for (a chart's series, a menu's
    // items) are chosen in the component list only: the surface neither shows nor moves them.
    for (const QByteArray &name : FDesigner->Selection())
        if (name != FDesigner->Form().Name && FDesigner->Component(name) && FForm->ComponentWidget(name))
            names << name;
    return names;
}

QRect TDesignSurface::HandleRect(const QRect &r, int index) const
{
    // Both tables run clockwise from the top left corner; the index tests and the cursor table in
    // mouseMoveEvent rely on this order. Each handle is centred on its point: at x 100 with
    // HandleSize 6 it covers x 97 to 102.
    const int xs[] = {r.left(), r.center().x(), r.right(), r.right(), r.right(), r.center().x(), r.left(), r.left()};
    const int ys[] = {r.top(), r.top(), r.top(), r.center().y(), r.bottom(), r.bottom(), r.bottom(), r.center().y()};
    return QRect(xs[index] - HandleSize / 2, ys[index] - HandleSize / 2, HandleSize, HandleSize);
}

int TDesignSurface::HandleAt(QPoint pos) const
{
    const QByteArrayList selection = MovableSelection();
    if (selection.size() != 1)
        return -1;
    const TFormObject *o = FDesigner->Component(selection.first());
    if (!o || !FDesigner->Document()->IsVisual(o->ClassName))
        return -1;
    const QRect r = FForm->ComponentRect(selection.first());
    // The hit area is one pixel larger on every side than the painted handle, 8 by 8 for a 6 pixel
    // handle. Where handles of a tiny component overlap, the lowest index wins.
    for (int i = 0; i < 8; ++i)
        if (HandleRect(r, i).adjusted(-1, -1, 1, 1).contains(pos))
            return i;
    return -1;
}

void TDesignSurface::paintEvent(QPaintEvent *)
{
    if (!FDesigner)
        return;
    QPainter painter(this);
    // The form's edge, so that its extent shows against the scroll box around it.
    painter.setPen(QPen(BoundaryColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QByteArrayList selection = MovableSelection();
    const bool single = selection.size() == 1;
    for (const QByteArray &name : selection) {
        const QRect r = FForm->ComponentRect(name);
        painter.setPen(Qt::NoPen);
        painter.setBrush(single && !FDesigner->ReadOnly() ? QColor(Qt::black) : QColor(Qt::gray));
        for (int i = 0; i < 8; ++i)
            painter.drawRect(HandleRect(r, i));
    }
    if (FDrag == TDrag::Band) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(FBand.normalized());
    }
}

void TDesignSurface::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (!FDesigner || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    FStart = pos;
    const QByteArray pending = FDesigner->PendingClass();
    if (!pending.isEmpty()) {
        // A pending palette class is inserted where the click was; nothing is selected by it.
        // A non-visual component always goes to the form, where its tile shows.
        const QByteArray container = FDesigner->Document()->IsVisual(pending) ? FForm->ContainerAt(pos)
                                                                              : FDesigner->Form().Name;
        // The insert position is relative to the container. A click at 75,50 in a container whose
        // corner is at 40,24 gives 35,26, which is then snapped.
        const QPoint origin = FForm->ComponentRect(container).topLeft();
        const QPoint at(Snap(pos.x() - origin.x()), Snap(pos.y() - origin.y()));
        try {
            FDesigner->InsertComponent(pending, container, at);
        } catch (const ETolvanUserError &) {
            // A read-only or locked design takes nothing; the lock's refusal was shown.
            return;
        }
        // Reached only after a successful insertion: a refusal has already returned, so the
        // palette is not told of a component that was never made.
        if (FDesigner->Palette)
            FDesigner->Palette->ComponentInserted();
        return;
    }
    // Handles are tested before components, because they stick out over the neighbours and a press
    // there would otherwise pick the component beneath.
    FHandle = HandleAt(pos);
    if (FHandle >= 0) {
        FDrag = TDrag::Size;
    } else {
        const QByteArray hit = FForm->ComponentAt(pos);
        QByteArrayList selection = FDesigner->Selection();
        // Free area of the form. The band starts as a single pixel, and without Shift the form
        // itself becomes the selection at once; with Shift the old selection stays for now.
        if (hit == FDesigner->Form().Name) {
            FDrag = TDrag::Band;
            FBand = QRect(pos, pos);
            if (!(event->modifiers() & Qt::ShiftModifier))
                FDesigner->Select({hit});
            update();
            return;
        }
        // Shift toggles the component, and the form's name is dropped so that it is not selected
        // together with components. A plain press on a component that is already selected changes
        // nothing, so a group can be dragged by any of its members.
        if (event->modifiers() & Qt::ShiftModifier) {
            selection.removeAll(FDesigner->Form().Name);
            if (selection.contains(hit))
                selection.removeAll(hit);
            else
                selection << hit;
            FDesigner->Select(selection);
        } else if (!selection.contains(hit)) {
            FDesigner->Select({hit});
        }
        FDrag = TDrag::Move;
    }
    FStartBounds.clear();
    FNewBounds.clear();
    // Taken after the selection has been settled, so the drag carries exactly what is selected
    // now. The set may be empty, and then the release has nothing to commit.
    for (const QByteArray &name : MovableSelection())
        FStartBounds.insert(name, FDesigner->Document()->Bounds(name));
}

void TDesignSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (FDrag == TDrag::None) {
        static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        const int handle = HandleAt(pos);
        setCursor(handle >= 0 ? shapes[handle] : Qt::ArrowCursor);
        return;
    }
    if (FDrag == TDrag::Band) {
        FBand.setBottomRight(pos);
        update();
        return;
    }
    if (FDesigner->ReadOnly())
        return;
    const QPoint delta = pos - FStart;
    // New bounds are worked out from FStartBounds on each move, so the rounding to the grid does
    // not add up in them.
    FNewBounds.clear();
    for (auto it = FStartBounds.begin(); it != FStartBounds.end(); ++it) {
        QRect r = it.value();
        if (FDrag == TDrag::Move) {
            r.moveTo(Snap(r.left() + delta.x()), Snap(r.top() + delta.y()));
        } else {
            // The edges are held as left plus width, since QRect::right() is one less. An edge
            // pulled past the opposite one stops there with size 0: on a component ending at 50, a
            // left edge dragged to 60 stays at 50 and the width is 0.
            int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
            if (FHandle == 0 || FHandle == 6 || FHandle == 7)
                left = std::min(Snap(left + delta.x()), right);
            if (FHandle >= 2 && FHandle <= 4)
                right = std::max(Snap(right + delta.x()), left);
            if (FHandle <= 2)
                top = std::min(Snap(top + delta.y()), bottom);
            if (FHandle >= 4 && FHandle <= 6)
                bottom = std::max(Snap(bottom + delta.y()), top);
            r = QRect(left, top, right - left, bottom - top);
        }
        FNewBounds.insert(it.key(), r);
        // The widgets follow the drag; the design takes the change when the mouse is released.
        if (QWidget *w = FForm->ComponentWidget(it.key())) {
            const QRect shown = r.translated(w->geometry().topLeft() - FDesigner->Document()->Bounds(it.key()).topLeft());
            FDrag == TDrag::Move ? w->move(shown.topLeft()) : w->setGeometry(shown);
        }
    }
    update();
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent *)
{
    const TDrag drag = FDrag;
    FDrag = TDrag::None;
    if (!FDesigner)
        return;
    if (drag == TDrag::Band) {
        // A click without movement leaves a 1 by 1 band, which the width and height tests reject,
        // so the selection made on the press stands.
        const QRect band = FBand.normalized();
        QByteArrayList chosen;
        // The band chooses among the form's own components.
        for (const TFormObject &c : FDesigner->Form().Children)
            if (!c.Name.isEmpty() && FForm->ComponentRect(c.Name).intersects(band) && band.width() > 1 && band.height() > 1)
                chosen << c.Name;
        if (!chosen.isEmpty())
            FDesigner->Select(chosen);
        update();
        return;
    }
    // A selection that did not move, or was dragged back to its start, sends nothing to the
    // document. When SetBounds answers false the edit was not taken, and Restore syncs the widgets
    // with the stored bounds.
    if ((drag == TDrag::Move || drag == TDrag::Size) && !FNewBounds.isEmpty() && FNewBounds != FStartBounds) {
        if (!FDesigner->Document()->SetBounds(FNewBounds, drag == TDrag::Move ? QStringLiteral("Move")
                                                                             : QStringLiteral("Size")))
            Restore();
    }
    FNewBounds.clear();
}

void TDesignSurface::Restore() { FForm->Sync(); }

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!FDesigner)
        return;
    const QByteArray hit = FForm->ComponentAt(event->position().toPoint());
    emit ComponentDoubleClicked(hit);
}

// Returning false keeps Qt from moving the focus on Tab, so the key arrives in keyPressEvent and
// walks the components.
bool TDesignSurface::focusNextPrevChild(bool) { return false; }

void TDesignSurface::Step(bool forward)
{
    // The components shown on the form (not a chart's series or a menu's items).
    QByteArrayList names;
    for (const QByteArray &name : FDesigner->Document()->ComponentNames())
        if (FForm->ComponentWidget(name))
            names << name;
    if (names.isEmpty())
        return;
    const QByteArrayList selection = MovableSelection();
    // With nothing selected at is -1, so forward starts at the first component and backward at the
    // last. With four components, forward from index 3 gives (3 + 1) % 4 = 0, and backward from 0
    // gives 3.
    qsizetype at = selection.isEmpty() ? -1 : names.indexOf(selection.first());
    at = forward ? (at + 1) % names.size() : (at <= 0 ? names.size() - 1 : at - 1);
    FDesigner->Select({names.at(at)});
}

void TDesignSurface::keyPressEvent(QKeyEvent *event)
{
    if (!FDesigner)
        return;
    const QByteArrayList selection = MovableSelection();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Tab: Step(true); return;
    case Qt::Key_Backtab: Step(false); return;
    case Qt::Key_Delete:
        if (!selection.isEmpty()) {
            try {
                FDesigner->DeleteComponents(selection);
            } catch (const ETolvanUserError &) {
            }
        }
        return;
    case Qt::Key_Escape:
        if (!selection.isEmpty())
            FDesigner->Select({FDesigner->Document()->ParentOf(selection.first())});
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (selection.isEmpty())
        return;
    if (shift)
        FDesigner->Document()->SizeBy(selection, dx, dy);
    else
        FDesigner->Document()->MoveBy(selection, dx, dy);
}

void TDesignSurface::Copy()
{
    if (FDesigner && !MovableSelection().isEmpty())
        QGuiApplication::clipboard()->setText(ToUnicode(FDesigner->Document()->CopyText(MovableSelection())));
}

void TDesignSurface::Cut()
{
    Copy();
    if (FDesigner && !MovableSelection().isEmpty())
        FDesigner->Document()->Delete(MovableSelection());
}

bool TDesignSurface::CanCopy() const { return FDesigner && !MovableSelection().isEmpty(); }

bool TDesignSurface::CanCut() const { return CanCopy() && !FDesigner->ReadOnly(); }

bool TDesignSurface::CanPaste() const
{
    if (!FDesigner || FDesigner->ReadOnly())
        return false;
    // Surrounding blanks are ignored and only the opening word is tested, so text that passes here
    // may still fail to parse in Paste.
    const QByteArray text = FromUnicode(QGuiApplication::clipboard()->text()).trimmed();
    return text.startsWith("object ") || text.startsWith("inherited ");
}

bool TDesignSurface::Paste()
{
    if (!FDesigner || FDesigner->ReadOnly())
        return false;
    if (!CanPaste())
        return false;
    const QByteArray text = FromUnicode(QGuiApplication::clipboard()->text());
    const QByteArrayList selection = FDesigner->Selection();
    // A single selected component is the target; with none or several selected the new components
    // go to the form.
    const QByteArray target = selection.size() == 1 ? selection.first() : FDesigner->Form().Name;
    QByteArrayList names;
    try {
        names = FDesigner->Document()->Paste(text, target);
    } catch (const EFormError &) {
        // Text that is not a form's components pastes nothing.
        return false;
    }
    if (!names.isEmpty())
        FDesigner->Select(names);
    return !names.isEmpty();
}
