#pragma once

#include <QObject>

#include <functional>

class QTabWidget;

// Asks before the user turns a page of a page control: a click on another tab, the keys that
// turn pages (arrows, Home and End on the tabs, Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgUp and Ctrl+PgDn
// on the control) and the wheel over the tabs. Changing answers false to keep the page; the
// control's own changes (setCurrentIndex) are not asked about.
class TPageChangeGuard : public QObject
{
public:
    TPageChangeGuard(QTabWidget *pages, std::function<bool()> changing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTabWidget *FPages;
    std::function<bool()> FChanging;
};
