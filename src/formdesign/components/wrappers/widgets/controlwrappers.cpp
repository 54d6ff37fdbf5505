/*
 * Ties a wrapper to the live control it wraps, in both directions. AfterConstruction() attaches
 * the font, constraints and brush wrappers to the control's own objects, so the control has to be
 * wrapped before it runs. HookEvents() fills the control's handler slots with lambdas that pack
 * the arguments into a list, send it through Forward() and, where a handler may answer, read the
 * changed list back into the control's variables. Calls by name go the other way: CallMethod()
 * looks the name up in the class's own table and then hands it to its base class.
 */
#include "formdesign/components/wrappers/widgets/controlwrappers.h"

#include "formdesign/components/wrappers/widgets/menuwrappers.h"

// The font and constraints wrappers exist from here on, so Font() and Constraints() can be used
// before there is a control; AfterConstruction() ties them to the control's own.
TMControl::TMControl(QObject *owner)
    : TMComponent(owner), FFont(new TMFont(this)), FConstraints(new TMSizeConstraints(this))
{
}

void TMControl::AfterConstruction()
{
    if (TControlObject *c = Control()) {
        FFont->AttachFont(c->Font());
        FConstraints->AttachConstraints(c->Constraints());
    }
    TMComponent::AfterConstruction();
}

// Used by the operations called by name: without a control they throw EInvalidOperation, while the
// property getters and setters return a default or do nothing.
TControlObject &TMControl::Live() const
{
    if (!Control())
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Control has no window"));
    return *Control();
}

void TMControl::HookEvents()
{
    // The handlers capture this, so the wrapper has to live as long as the control can raise
    // events. With no control there is nothing to hook, but the base class still gets its turn.
    TControlObject *c = Control();
    if (!c)
        return TMComponent::HookEvents();
    // The inner lambda keeps the bare name pointer until the event fires, after this function has
    // returned, so pass string literals.
    const auto plain = [this](const char *name) {
        return [this, name] { ForwardWithOref(QString::fromLatin1(name)); };
    };
    c->OnClick = plain("OnClick");
    c->OnDblClick = plain("OnDblClick");
    c->OnResize = plain("OnResize");
    c->OnStartDock = plain("OnStartDock");
    c->OnStartDrag = plain("OnStartDrag");
    // Hooked, never forwarded: the control goes on with what it proposed.
    c->OnCanResize = [] {};
    c->OnConstrainedResize = [] {};
    // OnEvent is tested when the event fires, not when it is hooked, so it may be set or cleared
    // later without hooking again.
    c->OnDragDrop = [this](QObject *source, int x, int y) {
        if (!OnEvent)
            return;
        QByteArray args = EventArgs({OrefOfComponent(source), x, y});
        Forward(QStringLiteral("OnDragDrop"), args);
    };
    c->OnDragOver = [this](QObject *source, int x, int y, TDragState state, bool &accept) {
        if (!OnEvent)
            return;
        // With a receiver the starting answer is a refusal, and the handler has to change it to
        // accept. With none, the return above leaves accept as the control had it.
        accept = false;
        QByteArray args = EventArgs({OrefOfComponent(source), x, y, DragStateName(state), BoolToText(accept)});
        Forward(QStringLiteral("OnDragOver"), args);
        // Read from args after Forward(), where a handler's change ends up. Accept is the fifth
        // value packed but comes back as Item(6), because the list holds one element ahead of the
        // packed values; a new value placed before accept shifts this number.
        accept = TextToBool(TCacheList(args).Item(6));
    };
    const auto target = [this](const char *name) {
        return [this, name](QObject *t, int x, int y) {
            if (!OnEvent)
                return;
            QByteArray args = EventArgs({OrefOfComponent(t), x, y});
            Forward(QString::fromLatin1(name), args);
        };
    };
    c->OnEndDock = target("OnEndDock");
    c->OnEndDrag = target("OnEndDrag");
    const auto button = [this](const char *name) {
        return [this, name](TMouseButton b, unsigned shift, int x, int y) {
            if (!OnEvent)
                return;
            QByteArray args = EventArgs({MouseButtonName(b), ShiftStateList(shift), x, y});
            Forward(QString::fromLatin1(name), args);
        };
    };
    c->OnMouseDown = button("OnMouseDown");
    c->OnMouseUp = button("OnMouseUp");
    c->OnMouseMove = [this](unsigned shift, int x, int y) {
        if (!OnEvent)
            return;
        QByteArray args = EventArgs({ShiftStateList(shift), x, y});
        Forward(QStringLiteral("OnMouseMove"), args);
    };
    TMComponent::HookEvents();
}

void TMControl::Assign(QObject *source)
{
    // Null, or a source that is not a TMControl, gives a null cast and is left to the base class.
    if (auto *w = qobject_cast<TMControl *>(source)) {
        FFont->Assign(w->Font());
        return;
    }
    TMComponent::Assign(source);
}

void TMControl::SetText(const QString &v)
{
    if (Control()) {
        Control()->Text = v;
        // Text is a plain field of the control, so storing it does not repaint; the update has to
        // be asked for.
        Control()->update();
    }
}

void TMControl::SetClientHeight(int v)
{
    TControlObject *c = Control();
    if (!c)
        return;
    // Has to be read before hide() changes it. The setVisible() after the try block shows a
    // control that was showing again, even when sizing it threw.
    const bool shown = !c->isHidden();
    try {
        c->hide();
        // Adds what the frame takes up to the wanted inner height: with a height of 100, contents
        // of 96 and v = 50, the control becomes 54 high.
        const int height = v + c->height() - c->contentsRect().height();
        c->setGeometry(c->x(), c->y(), c->width(), height);
    } catch (const std::exception &) {
        // What the control got to stays; the failure is not passed on.
    }
    c->setVisible(shown);
}

void TMControl::SetClientWidth(int v)
{
    // The same sum for the width, the height staying as it is: width 200, contents 190 and v = 300
    // give 310.
    if (TControlObject *c = Control())
        c->resize(v + c->width() - c->contentsRect().width(), c->height());
}

TMPopupMenu *TMControl::PopupMenu() const
{
    // The control holds the menu object, not its wrapper, so the wrapper is looked up from it; an
    // object whose wrapper is not a TMPopupMenu gives null.
    return Control() ? qobject_cast<TMPopupMenu *>(WrapperOfTag(Control()->PopupMenu)) : nullptr;
}

void TMControl::SetPopupMenu(TMPopupMenu *menu)
{
    // Null takes the menu off the control. The control's QPointer does not own the menu and turns
    // null by itself when the menu is destroyed.
    if (Control())
        Control()->PopupMenu = menu ? menu->Popup() : nullptr;
}

void TMControl::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    // Cleared first, so an operation that returns nothing leaves an empty result, not the caller's
    // old bytes.
    result.clear();
    if (!RunMethod<TMControl>(this,
                              {
                                  {"ManualDock", &TMControl::CallManualDock},
                                  {"Update", &TMControl::CallUpdate},
                                  {"Invalidate", &TMControl::CallInvalidate},
                                  {"Repaint", &TMControl::CallRepaint},
                                  {"Refresh", &TMControl::CallRefresh},
                                  {"EndDrag", &TMControl::CallEndDrag},
                                  {"BeginDrag", &TMControl::CallBeginDrag},
                                  {"BringToFront", &TMControl::CallBringToFront},
                                  {"ClientToScreen", &TMControl::CallClientToScreen},
                                  {"ScreenToClient", &TMControl::CallScreenToClient},
                                  {"SendToBack", &TMControl::CallSendToBack},
                              },
                              methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

// Does nothing, but its row in the table makes the name known, so the call ends here and is not
// passed to TMComponent.
void TMControl::CallManualDock(QByteArray &, QByteArray &) {}

void TMControl::CallUpdate(QByteArray &, QByteArray &)
{
    // Schedules a paint for the event loop, which may merge several requests into one.
    Live().update();
}

void TMControl::CallInvalidate(QByteArray &, QByteArray &)
{
    Live().update();
}

void TMControl::CallRepaint(QByteArray &, QByteArray &)
{
    // Paints before returning, unlike Update and Invalidate.
    Live().repaint();
}

void TMControl::CallRefresh(QByteArray &, QByteArray &)
{
    Live().repaint();
}

void TMControl::CallEndDrag(QByteArray &args, QByteArray &)
{
    // Call arguments count from 1 with nothing ahead of them, unlike the event lists, where the
    // first value is Item(2).
    Live().EndDrag(TCallArgs(args).Bool(1));
}

void TMControl::CallBeginDrag(QByteArray &args, QByteArray &)
{
    Live().BeginDrag(TCallArgs(args).Bool(1));
}

void TMControl::CallBringToFront(QByteArray &, QByteArray &)
{
    Live().raise();
}

QByteArray TMControl::ConvertPoint(const QByteArray &list, const std::function<QPoint(QPoint)> &convert)
{
    // The first argument is itself a list holding x and y, so it is unpacked twice.
    TCacheList point(TCallArgs(list).Text(1));
    const QPoint p = convert(QPoint(int(DecimalOrZero(point.Item(1))), int(DecimalOrZero(point.Item(2)))));
    return PointToList(p.x(), p.y());
}

void TMControl::CallClientToScreen(QByteArray &args, QByteArray &result)
{
    // Live() comes first, so a missing control throws before the point is read. The lambda may
    // hold c by reference because ConvertPoint() runs it before returning.
    TControlObject &c = Live();
    result = ConvertPoint(args, [&c](QPoint p) { return c.mapToGlobal(p); });
}

void TMControl::CallScreenToClient(QByteArray &args, QByteArray &result)
{
    TControlObject &c = Live();
    result = ConvertPoint(args, [&c](QPoint p) { return c.mapFromGlobal(p); });
}

void TMControl::CallSendToBack(QByteArray &, QByteArray &)
{
    Live().lower();
}

TMWinControl::TMWinControl(QObject *owner) : TMControl(owner), FBrush(new TMBrush(this)) {}

void TMWinControl::AfterConstruction()
{
    if (TControlObject *c = Control())
        FBrush->AttachBrush(c->Brush());
    TMControl::AfterConstruction();
}

void TMWinControl::HookEvents()
{
    if (TControlObject *c = Control()) {
        c->OnDockDrop = [this](int x, int y) {
            if (!OnEvent)
                return;
            QByteArray args = EventArgs({x, y});
            Forward(QStringLiteral("OnDockDrop"), args);
        };
        c->OnDockOver = [this](int x, int y, TDragState state, bool &accept) {
            if (!OnEvent)
                return;
            QByteArray args = EventArgs({x, y, DragStateName(state), BoolToText(accept)});
            Forward(QStringLiteral("OnDockOver"), args);
            // Unlike OnDragOver, accept went out as the control proposed it, so a handler that
            // leaves it alone agrees to the proposal. Four values are packed, hence Item(5).
            accept = TextToBool(TCacheList(args).Item(5));
        };
        c->OnEnter = [this] { ForwardWithOref(QStringLiteral("OnEnter")); };
        c->OnExit = [this] { ForwardWithOref(QStringLiteral("OnExit")); };
        c->OnGetSiteInfo = [] {};
        c->OnUnDock = [] {};
        const auto key = [this](const char *name) {
            return [this, name](int &k, unsigned shift) {
                if (!OnEvent)
                    return;
                QByteArray args = EventArgs({k, ShiftStateList(shift)});
                Forward(QString::fromLatin1(name), args);
                const qint64 v = DecimalOrZero(TCacheList(args).Item(2));
                // The range is checked in 64 bits before narrowing to int: 13 stays 13, while
                // 70000 or -1 becomes 0, not a cut-off key code.
                k = v < 0 || v > 0xFFFF ? 0 : int(v);
            };
        };
        c->OnKeyDown = key("OnKeyDown");
        c->OnKeyUp = key("OnKeyUp");
        c->OnKeyPress = [this](QChar &k) {
            if (!OnEvent)
                return;
            QByteArray args = EventArgs({QString(k).toUtf8()});
            Forward(QStringLiteral("OnKeyPress"), args);
            const QString text = QString::fromUtf8(TCacheList(args).Item(2));
            // An empty answer becomes character 0, which the control swallows. Of a longer text
            // the first UTF-16 unit counts, so "ab" gives a.
            k = text.isEmpty() ? QChar(0) : text.at(0);
        };
        c->OnMouseWheel = [this](unsigned shift, int delta, QPoint pos, bool &handled) {
            if (!OnEvent)
                return;
            // The position is a nested list and takes up one element, so handled is the fourth
            // value and is read back as Item(5).
            QByteArray args = EventArgs({ShiftStateList(shift), delta, PointToList(pos.x(), pos.y()), BoolToText(handled)});
            Forward(QStringLiteral("OnMouseWheel"), args);
            handled = TextToBool(TCacheList(args).Item(5));
        };
        const auto wheel = [this](const char *name) {
            return [this, name](unsigned shift, QPoint pos, bool &handled) {
                if (!OnEvent)
                    return;
                QByteArray args = EventArgs({ShiftStateList(shift), PointToList(pos.x(), pos.y()), BoolToText(handled)});
                Forward(QString::fromLatin1(name), args);
                // No delta is passed here, so handled sits one place earlier than in OnMouseWheel.
                handled = TextToBool(TCacheList(args).Item(4));
            };
        };
        c->OnMouseWheelDown = wheel("OnMouseWheelDown");
        c->OnMouseWheelUp = wheel("OnMouseWheelUp");
    }
    TMControl::HookEvents();
}

void TMWinControl::Assign(QObject *source)
{
    // A source that is a TMControl but not a windowed one fails this cast and gives its font
    // alone, through the base class.
    if (auto *w = qobject_cast<TMWinControl *>(source))
        FBrush->Assign(w->Brush());
    TMControl::Assign(source);
}

void TMWinControl::SetBrush(TMBrush *v)
{
    // The values are copied into the wrapper's own brush and v is not kept; null changes nothing.
    if (v) {
        FBrush->SetColor(v->Color());
        FBrush->SetStyle(v->Style());
    }
}

int TMWinControl::ControlCount() const
{
    // Counts direct child widgets of whatever class, hidden ones too, but not the children inside
    // them.
    return Control() ? int(Control()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size()) : 0;
}

void TMWinControl::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMWinControl>(this,
                                 {
                                     {"SetFocus", &TMWinControl::CallSetFocus},
                                     {"CanFocus", &TMWinControl::CallCanFocus},
                                     {"Focused", &TMWinControl::CallFocused},
                                     {"SetBounds", &TMWinControl::CallSetBounds},
                                 },
                                 methodName, args, result))
        TMControl::CallMethod(methodName, args, result);
}

void TMWinControl::CallSetFocus(QByteArray &, QByteArray &)
{
    TControlObject &c = Live();
    // isVisible() also needs every parent to be visible, so a control whose Visible property is
    // true still throws here while its form is hidden.
    if (!c.isEnabled() || !c.isVisible())
        throw EWrapperError(QStringLiteral("EInvalidOperation"),
                            QStringLiteral("Cannot focus a disabled or invisible window"));
    // In an inactive window setFocus() takes effect only once the window becomes active, so the
    // window is activated first.
    c.activateWindow();
    c.setFocus(Qt::OtherFocusReason);
}

void TMWinControl::CallCanFocus(QByteArray &, QByteArray &result)
{
    const TControlObject &c = Live();
    // The same test as in CallSetFocus(); keep the two alike, so that a caller who asks first does
    // not meet the exception.
    result = BoolToText(c.isEnabled() && c.isVisible());
}

void TMWinControl::CallFocused(QByteArray &, QByteArray &result)
{
    result = BoolToText(Live().hasFocus());
}

void TMWinControl::CallSetBounds(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // Left and top may be negative, but a negative size is raised to 0: 10, 20, -5, 30 gives a
    // control at 10, 20 with width 0 and height 30.
    Live().setGeometry(a.Int(1), a.Int(2), std::max(0, a.Int(3)), std::max(0, a.Int(4)));
}
