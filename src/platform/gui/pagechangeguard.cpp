/*
 * Filters the events of a tab widget and its tab bar, works out which of them would turn the page,
 * and swallows those when the callback refuses. The guard is a child of the widget it watches, so
 * it lives no longer than the pages.
 */
#include "platform/gui/pagechangeguard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

TPageChangeGuard::TPageChangeGuard(QTabWidget *pages, std::function<bool()> changing)
    : QObject(pages), FPages(pages), FChanging(std::move(changing))
{
    pages->installEventFilter(this);
    pages->tabBar()->installEventFilter(this);
}

bool TPageChangeGuard::eventFilter(QObject *watched, QEvent *event)
{
    QTabBar *tabs = FPages->tabBar();
    bool turns = false;
    if (watched == tabs) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int index = tabs->tabAt(mouse->position().toPoint());
            // A press on the current tab, a disabled tab or the empty part of the bar (index -1)
            // turns nothing, so the callback is not asked.
            turns = mouse->button() == Qt::LeftButton && index >= 0 && index != tabs->currentIndex()
                 && tabs->isTabEnabled(index);
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            turns = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down
                 || key == Qt::Key_Home || key == Qt::Key_End;
            break;
        }
        case QEvent::Wheel:
            turns = true;
            break;
        default:
            break;
        }
    } else if (watched == FPages && event->type() == QEvent::KeyPress) {
        const auto *keys = static_cast<QKeyEvent *>(event);
        const int key = keys->key();
        // Plain Tab and PageUp pass unasked; these keys count as turning the page only with Ctrl.
        turns = (keys->modifiers() & Qt::ControlModifier)
             && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown);
    }
    // Refused: the event goes no further and the page stays.
    if (turns && FChanging && !FChanging())
        return true;
    return QObject::eventFilter(watched, event);
}
