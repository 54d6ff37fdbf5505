/*
 * Keeps the interface painted while a server request blocks, and keeps user input and timers from
 * starting a second one. Calls to waiting pump the event loop in slices with the hook installed as
 * an application-wide filter, and done undoes what the first slice set up. A file-wide counter
 * tracks the waiting hooks; work that comes due while it is above zero is stored, and goes back to
 * the event loop when the last hook finishes.
 */
#include "platform/gui/busyindicator.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

// Without a parent the panel becomes a tool window of its own that stays on top.
TBusyIndicator::TBusyIndicator(QWidget *parent)
    : QFrame(parent, parent ? Qt::WindowFlags() : Qt::WindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint)),
      FText(new QLabel(tr("Waiting for the server..."), this)), FCancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("BusyIndicator"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(tr("Waiting for the server"));
    FCancel->setAccessibleName(tr("Cancel the request"));
    FText->setBuddy(FCancel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(FText);
    layout->addWidget(FCancel);
    connect(FCancel, &QPushButton::clicked, this, &TBusyIndicator::Cancelled);
}

void TBusyIndicator::Place()
{
    // The size must be settled first, because the position is computed from width and height.
    adjustSize();
    QRect area;
    if (parentWidget())
        area = parentWidget()->rect();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = 8;
    // QRect::right is left plus width minus one: in an 800 pixel wide parent a 200 pixel panel
    // starts at 799 - 200 - 8 = 591.
    move(area.right() - width() - margin, area.bottom() - height() - margin);
    show();
    raise();
}

namespace {

// Hooks waiting now, and the work held back until none does.
int g_waiting = 0;

struct THeldWork
{
    QPointer<QObject> context;
    std::function<void()> work;
};

// A function-local static, built on first use.
QList<THeldWork> &HeldWork()
{
    static QList<THeldWork> held;
    return held;
}

void Queue(QObject *context, std::function<void()> work)
{
    // The wait state is tested when the timer fires, not when the work is queued, since a wait may
    // have begun in between.
    QTimer::singleShot(0, context, [context = QPointer<QObject>(context), work = std::move(work)]() mutable {
        if (!context)
            return;
        if (TGuiWaitHook::AnyWaiting()) {
            HeldWork().append({context, std::move(work)});
            return;
        }
        work();
    });
}

} // namespace

bool TGuiWaitHook::AnyWaiting() { return g_waiting > 0; }

void TGuiWaitHook::RunWhenIdle(QObject *context, std::function<void()> work)
{
    // Without a context the work is tied to the application object.
    Queue(context ? context : qApp, std::move(work));
}

TGuiWaitHook::TGuiWaitHook(QObject *parent) : QObject(parent) {}

TGuiWaitHook::~TGuiWaitHook()
{
    // A hook destroyed in the middle of a wait must still give back its count, cursor and event
    // filter, or AnyWaiting would stay true.
    if (FWaiting)
        done();
}

bool TGuiWaitHook::waiting(int elapsedMs)
{
    // Only the first slice of a wait sets things up; done resets FWaiting, so the next request
    // starts afresh with FCancel cleared.
    if (!FWaiting) {
        FWaiting = true;
        ++g_waiting;
        FCancel = false;
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        qApp->installEventFilter(this);
    }
    if (elapsedMs >= IndicatorAfterMs && !FIndicator) {
        // With no active window the parent is null and the panel floats on the screen.
        FIndicator = new TBusyIndicator(QApplication::activeWindow());
        connect(FIndicator, &TBusyIndicator::Cancelled, this, [this] { FCancel = true; });
        FIndicator->Place();
    }
    // Painting and what the filter lets through; never the socket of the request itself.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    // False asks the caller to give up the request; FCancel may have been set by the events just
    // processed.
    return !FCancel;
}

void TGuiWaitHook::done()
{
    if (!FWaiting)
        return;
    FWaiting = false;
    --g_waiting;
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    delete FIndicator;
    if (FCloseAfter) {
        // The member is cleared before the close is queued, so a later wait doesn't close this
        // window again. The local QPointer turns null if the window is destroyed first.
        QPointer<QWidget> window = FCloseAfter;
        FCloseAfter = nullptr;
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->close();
        });
    }
    if (g_waiting == 0) {
        // What was held back goes to the event loop, in the order it came.
        const QList<THeldWork> held = std::exchange(HeldWork(), {});
        for (const THeldWork &item : held)
            if (item.context)
                Queue(item.context, item.work);
    }
}

bool TGuiWaitHook::IsIndicatorPart(QObject *object) const
{
    // The walk up the parents makes the Cancel button and the label count as the indicator.
    for (QObject *o = object; o; o = o->parent())
        if (o == FIndicator)
            return true;
    // Events of the indicator's window (the handle Qt keeps for it) count as its own.
    auto *window = qobject_cast<QWindow *>(object);
    return window && FIndicator && FIndicator->windowHandle() == window;
}

bool TGuiWaitHook::eventFilter(QObject *watched, QEvent *event)
{
    if (!FWaiting)
        return false;
    switch (event->type()) {
    case QEvent::Timer:
        // Held back, not lost: a running timer fires again once the wait is over.
        return true;
    case QEvent::Close:
        if (auto *widget = qobject_cast<QWidget *>(watched);
            widget && widget->isWindow() && !IsIndicatorPart(watched)) {
            // Closing a window while it waits: the request ends first, then the window closes.
            FCancel = true;
            FCloseAfter = widget;
            // An ignored close event leaves the window open; done closes it later through
            // FCloseAfter.
            event->ignore();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Returning true swallows the event, so input reaches only the indicator, whose Cancel
        // button must stay usable.
        return !IsIndicatorPart(watched);
    default:
        return false;
    }
}
