// Nothing modal opens inside a wait: a message raised while a request waits for a slow server is
// shown once the request is over, and the box can then be closed with Enter.
#include "connection/mconnect.h"
#include "listcodec/tolvanerror.h"
#include "platform/crashhandler.h"
#include "platform/gui/applicationhandler.h"
#include "platform/gui/busyindicator.h"
#include "platform/gui/messageboxes.h"
#include "support/fakelistener.h"
#include "support/scopedenvdir.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

using namespace testsupport;

namespace {

// What the test sees of the boxes and the indicator: each box as it opens (and whether a wait
// was running then), closed with Enter as a user would.
class Observer : public QObject
{
public:
    struct TBox
    {
        QString text;
        bool duringWait;
    };
    QList<TBox> boxes;
    bool indicatorShown = false;

    Observer()
    {
        qApp->installEventFilter(this);
        FCloser.setInterval(20);
        QObject::connect(&FCloser, &QTimer::timeout, [this] { CloseBox(); });
        FCloser.start();
    }
    ~Observer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TBusyIndicator *>(watched))
            indicatorShown = true;
        return false;
    }

private:
    void CloseBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.append({box->text(), TGuiWaitHook::AnyWaiting()});
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    }

    QTimer FCloser;
};

} // namespace

TEST(WaitMessages, AQueuedCallDuringASlowRequestShowsItsMessageAfterTheWait)
{
    struct Case
    {
        const char *name;
        // Queued before the request; runs from the event loop.
        std::function<void(TMConnect &)> queue;
        QString message; // the box's text starts with it
    };
    const QList<Case> cases = {
        {"a queued call shows a message",
         [](TMConnect &) {
             QTimer::singleShot(0, qApp, [] {
                 ShowMessageDialog(QStringLiteral("The templates could not be read."), QMessageBox::Ok,
                                   TMsgDlgType::mtWarning);
             });
         },
         QStringLiteral("The templates could not be read.")},
        {"a queued call starts a request: the guard's error",
         [](TMConnect &c) {
             QTimer::singleShot(0, qApp, [&c] {
                 // As the application object delivers it: the exception is shown by the handler.
                 TKestrinApplication::Guarded([&c] {
                     c.GetValue("$H");
                     return true;
                 });
             });
         },
         QStringLiteral("A request to the server is still running")},
        {"work run when idle waits for the end of the request",
         [](TMConnect &) {
             TGuiWaitHook::RunWhenIdle(qApp, [] {
                 EXPECT_FALSE(TGuiWaitHook::AnyWaiting()) << "held work ran inside a wait";
                 ShowMessageDialog(QStringLiteral("Held work ran."), QMessageBox::Ok, TMsgDlgType::mtCustom);
             });
         },
         QStringLiteral("Held work ran.")},
    };
    ScopedEnvDir state{"XDG_STATE_HOME"};
    TKestrinApplication::InstallExceptionHandling();
    QMainWindow window;
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeListener listener({LogonScript()
                               + QList<Step>{expect(WireRequest("r", {"$$Slow()"})), sleep(2000),
                                             send(GoOn("done") + B("<OK>\0"))}
                               + QuitScript()});
        TGuiWaitHook hook;
        TMConnect connection;
        PointAt(connection, listener.port());
        connection.SetWaitHook(&hook);
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());

        // A box opened inside the wait cannot be closed and the wait cannot end: the studio hangs.
        // End the run with a failure then rather than hang with it.
        std::atomic_bool finished = false;
        std::thread watchdog([&finished] {
            for (int i = 0; i < 150 && !finished; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!finished) {
                std::fputs("A message box opened inside the wait and hung the request.\n", stderr);
                std::_Exit(1);
            }
        });

        Observer observer;
        c.queue(connection);
        EXPECT_EQ(connection.GetValue("$$Slow()"), QByteArray("done"));
        finished = true;
        watchdog.join();
        EXPECT_TRUE(observer.boxes.isEmpty()) << "a box opened inside the wait";
        EXPECT_TRUE(observer.indicatorShown) << "the window showed no indicator during the wait";

        ASSERT_TRUE(SpinUntil([&] { return !observer.boxes.isEmpty(); })) << "the message was never shown";
        EXPECT_TRUE(observer.boxes[0].text.startsWith(c.message)) << observer.boxes[0].text.toStdString();
        EXPECT_FALSE(observer.boxes[0].duringWait);
        EXPECT_TRUE(SpinUntil([] { return QApplication::activeModalWidget() == nullptr; }))
            << "Enter did not close the box";
        EXPECT_EQ(observer.boxes.size(), 1);

        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
    TCrashHandler::SetExceptionHandler({});
    TCrashHandler::SetReportShower({});
}
