/*
 * Gives a wrapped control's state the form of Qt properties that can be read and set by name. Most
 * getters and setters go straight to the control and keep no copy, so a change made on the control
 * itself is seen at the next read. Without a control they return a neutral value or do nothing,
 * whereas operations run through CallMethod() throw. TMWinControl builds on TMControl: its
 * overrides do their own part and then call the base, except that CallMethod() goes on only when
 * its own table lacks the name.
 */
#pragma once

// Wrapper bases of controls and windowed controls: they mirror a control's common properties,
// keep font, constraints and brush wrappers on the control's own, forward its events and run its
// operations by name. A descendant creates the control and makes it the wrapped object.

#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertywrappers.h"
#include "formdesign/components/wrappers/widgets/controlobject.h"
#include "formdesign/components/wrappers/widgets/menuwrappers.h"

// The part common to all controls. Caption and Text are two names for one value, as both read
// Text() and write SetText().
class TMControl : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int Align READ Align WRITE SetAlign)
    Q_PROPERTY(int Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString Caption READ Text WRITE SetText)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(TMSizeConstraints *Constraints READ Constraints WRITE SetConstraints)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(int DragCursor READ DragCursor WRITE SetDragCursor)
    Q_PROPERTY(int DragMode READ DragMode WRITE SetDragMode)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TMFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(TMPopupMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    explicit TMControl(QObject *owner = nullptr);
    // Cast anew at each call, so it follows the wrapped object; null when nothing is wrapped or
    // the object is not a TControlObject. Test it before use, or call Live().
    TControlObject *Control() const { return qobject_cast<TControlObject *>(WrappedObject()); }
    void AfterConstruction() override;
    void HookEvents() override;
    // Copies the font (a windowed control's wrapper the brush first) and ends there.
    void Assign(QObject *source) override;
    // An override has to pass a name it does not know to its base class, or the operations
    // declared there can no longer be reached.
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    int Align() const { return Control() ? Control()->Align : 0; }
    // A plain store in the control: this assignment neither moves nor repaints it.
    void SetAlign(int v) { if (Control()) Control()->Align = v; }
    // Without a control this gives 0, not the 3 that a new control starts with.
    int Anchors() const { return Control() ? Control()->Anchors : 0; }
    void SetAnchors(int v) { if (Control()) Control()->Anchors = v; }
    bool AutoSize() const { return Control() && Control()->AutoSize; }
    void SetAutoSize(bool v) { if (Control()) Control()->AutoSize = v; }
    QString Text() const { return Control() ? Control()->Text : QString(); }
    void SetText(const QString &v);
    // The height inside the contents margins; with no margins it equals Height().
    int ClientHeight() const { return Control() ? Control()->contentsRect().height() : 0; }
    void SetClientHeight(int v);
    int ClientWidth() const { return Control() ? Control()->contentsRect().width() : 0; }
    void SetClientWidth(int v);
    int Color() const { return Control() ? Control()->Color() : 0; }
    // The colour lives in the control's brush, the same brush TMWinControl attaches its Brush()
    // wrapper to, so Color and Brush share one value.
    void SetColor(int v) { if (Control()) Control()->SetColor(v); }
    TMSizeConstraints *Constraints() const { return FConstraints; }
    // Copies the four limits of the given wrapper.
    void SetConstraints(TMSizeConstraints *v) { if (v) FConstraints->Assign(v); }
    // Held in the wrapper, not in the control, so it can be set and read back with no control at
    // all.
    int Cursor() const { return FCursor; }
    void SetCursor(int v) { FCursor = v; }
    // The fallback -12 equals the value a new control starts with.
    int DragCursor() const { return Control() ? Control()->DragCursor : -12; }
    void SetDragCursor(int v) { if (Control()) Control()->DragCursor = v; }
    // The fallback 0 is dmManual; 1 is dmAutomatic, with which the control starts a drag on a left
    // press.
    int DragMode() const { return Control() ? Control()->DragMode : 0; }
    void SetDragMode(int v) { if (Control()) Control()->DragMode = v; }
    bool ParentColor() const { return Control() && Control()->ParentColor; }
    void SetParentColor(bool v) { if (Control()) Control()->ParentColor = v; }
    bool ParentFont() const { return Control() && Control()->ParentFont; }
    void SetParentFont(bool v) { if (Control()) Control()->ParentFont = v; }
    bool ParentShowHint() const { return Control() && Control()->ParentShowHint; }
    void SetParentShowHint(bool v) { if (Control()) Control()->ParentShowHint = v; }
    // Qt also reports a control as disabled while its parent is, so this can be false right after
    // SetEnabled(true).
    bool Enabled() const { return Control() && Control()->isEnabled(); }
    void SetEnabled(bool v) { if (Control()) Control()->setEnabled(v); }
    TMFont *Font() const { return FFont; }
    // Copies into the wrapper's own font and does not keep v; null is ignored. The FFont pointer
    // stays the same, so the tie to the control's font holds.
    void SetFont(TMFont *v) { if (v) FFont->Assign(v); }
    int Height() const { return Control() ? Control()->height() : 0; }
    // Qt keeps a resize within the widget's minimum and maximum size, so the height read back can
    // differ from v.
    void SetHeight(int v) { if (Control()) Control()->resize(Control()->width(), v); }
    // The hint text is the widget's tooltip, while ShowHint is a separate flag of the control.
    QString Hint() const { return Control() ? Control()->toolTip() : QString(); }
    void SetHint(const QString &v) { if (Control()) Control()->setToolTip(v); }
    int Left() const { return Control() ? Control()->x() : 0; }
    // Positions count from the parent's corner. Moving keeps the size and the other coordinate.
    void SetLeft(int v) { if (Control()) Control()->move(v, Control()->y()); }
    TMPopupMenu *PopupMenu() const;
    void SetPopupMenu(TMPopupMenu *menu);
    bool ShowHint() const { return Control() && Control()->ShowHint; }
    void SetShowHint(bool v) { if (Control()) Control()->ShowHint = v; }
    int Top() const { return Control() ? Control()->y() : 0; }
    void SetTop(int v) { if (Control()) Control()->move(Control()->x(), v); }
    // Whether the control is to be shown (its own flag, whatever its parents are): a control not
    // yet shown is visible unless it was hidden.
    bool Visible() const
    {
        // A new widget is hidden without the explicit flag, so the result is true; after
        // SetVisible(false) both are set and it is false. Testing isHidden() alone would report a
        // control not yet shown as invisible.
        return Control() && !(Control()->isHidden() && Control()->testAttribute(Qt::WA_WState_ExplicitShowHide));
    }
    void SetVisible(bool v) { if (Control()) Control()->setVisible(v); }
    int Width() const { return Control() ? Control()->width() : 0; }
    void SetWidth(int v) { if (Control()) Control()->resize(v, Control()->height()); }

protected:
    // Gives a reference and throws when there is no control, so callers need no null test.
    TControlObject &Live() const;
    // A point list argument, converted; the two elements replaced with the converted point.
    static QByteArray ConvertPoint(const QByteArray &list, const std::function<QPoint(QPoint)> &convert);

private:
    // The operations share one signature because CallMethod() lists them as member pointers in one
    // table. A new one needs a declaration like these and a row there; those that take or return
    // nothing ignore the parameters.
    void CallManualDock(QByteArray &args, QByteArray &result);
    void CallUpdate(QByteArray &args, QByteArray &result);
    void CallInvalidate(QByteArray &args, QByteArray &result);
    void CallRepaint(QByteArray &args, QByteArray &result);
    void CallRefresh(QByteArray &args, QByteArray &result);
    void CallEndDrag(QByteArray &args, QByteArray &result);
    void CallBeginDrag(QByteArray &args, QByteArray &result);
    void CallBringToFront(QByteArray &args, QByteArray &result);
    void CallClientToScreen(QByteArray &args, QByteArray &result);
    void CallScreenToClient(QByteArray &args, QByteArray &result);
    void CallSendToBack(QByteArray &args, QByteArray &result);

    // Made in the constructor and not replaced later; setters copy values into it.
    TMFont *FFont;
    TMSizeConstraints *FConstraints;
    int FCursor = 0;
};

// Adds what a control with its own window has: brush, bevels, keyboard, wheel, focus and docking.
// Its method table is searched before TMControl's, so a name present in both would run the one
// here.
class TMWinControl : public TMControl
{
    Q_OBJECT
    Q_PROPERTY(int BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(int BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(TMBrush *Brush READ Brush WRITE SetBrush)
    Q_PROPERTY(int ControlCount READ ControlCount WRITE SetControlCount)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool DockSite READ DockSite WRITE SetDockSite)
public:
    explicit TMWinControl(QObject *owner = nullptr);
    void AfterConstruction() override;
    void HookEvents() override;
    void Assign(QObject *source) override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    int BevelInner() const { return Control() ? Control()->BevelInner : 0; }
    // The bevel and border values are plain fields of the control, so each of these setters asks
    // for a repaint itself.
    void SetBevelInner(int v) { if (Control()) { Control()->BevelInner = v; Control()->update(); } }
    int BevelOuter() const { return Control() ? Control()->BevelOuter : 0; }
    void SetBevelOuter(int v) { if (Control()) { Control()->BevelOuter = v; Control()->update(); } }
    int BevelWidth() const { return Control() ? Control()->BevelWidth : 0; }
    void SetBevelWidth(int v) { if (Control()) { Control()->BevelWidth = v; Control()->update(); } }
    int BorderWidth() const { return Control() ? Control()->BorderWidth : 0; }
    void SetBorderWidth(int v) { if (Control()) { Control()->BorderWidth = v; Control()->update(); } }
    TMBrush *Brush() const { return FBrush; }
    // Copies the given wrapper's colour and style.
    void SetBrush(TMBrush *v);
    int ControlCount() const;
    // The count follows from the control's children, so writing the property is accepted and
    // changes nothing.
    void SetControlCount(int) {}
    int HelpContext() const { return Control() ? Control()->HelpContext : 0; }
    void SetHelpContext(int v) { if (Control()) Control()->HelpContext = v; }
    // The fallback -1 is also what a new control starts with, so it does not tell whether there is
    // a control.
    int TabOrder() const { return Control() ? Control()->TabOrder : -1; }
    void SetTabOrder(int v) { if (Control()) Control()->TabOrder = v; }
    // Tests the one bit for reaching the control with Tab, so any policy that includes it counts
    // as a tab stop.
    bool TabStop() const { return Control() && (Control()->focusPolicy() & Qt::TabFocus); }
    // StrongFocus holds the Tab bit and ClickFocus does not, so the value reads back as set.
    // Turning it off still lets a click give the control focus.
    void SetTabStop(bool v) { if (Control()) Control()->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); }
    bool DockSite() const { return Control() && Control()->DockSite; }
    void SetDockSite(bool v) { if (Control()) Control()->DockSite = v; }

private:
    void CallSetFocus(QByteArray &args, QByteArray &result);
    void CallCanFocus(QByteArray &args, QByteArray &result);
    void CallFocused(QByteArray &args, QByteArray &result);
    void CallSetBounds(QByteArray &args, QByteArray &result);

    // Attached to the control's own brush in AfterConstruction(); until then it stands alone.
    TMBrush *FBrush;
};
