#pragma once

#include "platform/waithook.h"

#include <QFrame>
#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

// A small panel with a line of text and a Cancel button, shown over the bottom right of a
// window while a request to the server takes long.
class TBusyIndicator : public QFrame
{
    Q_OBJECT

public:
    explicit TBusyIndicator(QWidget *parent = nullptr);
    QPushButton *CancelButton() const { return FCancel; }
    // Places the panel in the bottom right corner of its parent (or of the screen's free area
    // when it has none) and raises it.
    void Place();

signals:
    void Cancelled();

private:
    QLabel *FText;
    QPushButton *FCancel;
};

// The wait hook of the studio. While a request waits: the busy cursor from the first slice,
// the indicator after IndicatorAfterMs, and only painting, the indicator's own input and window
// close requests get through; other input is dropped and timers are held back until the wait
// ends, so that nothing the user or a timer does can start a second request. Cancel, or a close
// request, ends the wait; a window whose close was asked for is closed once the request is over.
//
// Work the studio queues for later goes through RunWhenIdle, which holds it back while a wait
// runs; message boxes asked for during a wait (by whatever ran in it) are held too and shown once
// the wait is over (see ShowMessageDialog), so no modal box ever opens inside a wait.
class TGuiWaitHook : public QObject, public TWaitHook
{
    Q_OBJECT

public:
    static constexpr int IndicatorAfterMs = 1500;

    explicit TGuiWaitHook(QObject *parent = nullptr);
    ~TGuiWaitHook() override;

    bool waiting(int elapsedMs) override;
    void done() override;

    bool Waiting() const { return FWaiting; }
    // True while any wait hook waits: a request blocks the event loop below.
    static bool AnyWaiting();
    // Calls work from the event loop once nothing waits: queued at once, and held back to the
    // end of a wait that is running when its turn comes. Dropped when context is destroyed first.
    static void RunWhenIdle(QObject *context, std::function<void()> work);
    // The indicator while it exists (for tests and accessibility tools).
    TBusyIndicator *Indicator() const { return FIndicator; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsIndicatorPart(QObject *object) const;

    bool FWaiting = false;
    bool FCancel = false;
    QPointer<TBusyIndicator> FIndicator;
    QPointer<QWidget> FCloseAfter;
};
