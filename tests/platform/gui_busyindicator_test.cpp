// The wait hook of the studio: what the window does while a request waits.
#include "platform/gui/busyindicator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class WaitHook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        edit = new QLineEdit;
        edit->setAccessibleName(QStringLiteral("Command"));
        layout->addWidget(edit);
        window.setCentralWidget(central);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override
    {
        hook.done();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    QMainWindow window;
    QLineEdit *edit = nullptr;
    TGuiWaitHook hook;
};

} // namespace

TEST_F(WaitHook, BusyAtOnceIndicatorWithCancelAfterAMoment)
{
    EXPECT_TRUE(hook.waiting(50));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_EQ(hook.Indicator(), nullptr) << "no indicator for a short wait";

    EXPECT_TRUE(hook.waiting(TGuiWaitHook::IndicatorAfterMs));
    TBusyIndicator *indicator = hook.Indicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->window(), &window);
    EXPECT_FALSE(indicator->accessibleName().isEmpty());
    EXPECT_FALSE(indicator->CancelButton()->accessibleName().isEmpty());

    indicator->CancelButton()->click();
    EXPECT_FALSE(hook.waiting(TGuiWaitHook::IndicatorAfterMs + 50)) << "Cancel ends the wait";
    hook.done();
    EXPECT_EQ(hook.Indicator(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The next request starts afresh.
    EXPECT_TRUE(hook.waiting(50));
}

TEST_F(WaitHook, OnlyPaintingCancelAndCloseGetThroughWhileWaiting)
{
    edit->setFocus();
    bool timerFired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { timerFired = true; });
    timer.start(0);

    EXPECT_TRUE(hook.waiting(50));
    // Typing into the window does nothing while the request waits.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(edit->text(), QString());
    // Timers wait until the request is over: they could start another one.
    EXPECT_TRUE(hook.waiting(100));
    EXPECT_FALSE(timerFired);

    // Closing the window ends the wait; the window closes once the request is over.
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(hook.waiting(150));
    hook.done();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(timerFired);

    // Not waiting: input reaches the window again.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(edit, &again);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
}
