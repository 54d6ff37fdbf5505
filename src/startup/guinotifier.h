#pragma once

#include "connection/notifier.h"

#include "platform/gui/statusbarpanels.h"

#include <QPointer>

// What core code reports, shown the desktop way: messages and questions in boxes centred on the
// screen, status text in panel 0 of the main window's status bar and progress on its gauge.
// Until a status bar is attached, status and progress have nowhere to go and are dropped.
// The start-up gives it to the data module's connection.
class TGuiNotifier : public TNotifier
{
public:
    TGuiNotifier() = default;
    TGuiNotifier(const TGuiNotifier &) = delete;
    TGuiNotifier &operator=(const TGuiNotifier &) = delete;

    void SetStatusBar(TStatusBarPanels *statusBar) { FStatusBar = statusBar; }
    TStatusBarPanels *StatusBar() const { return FStatusBar; }

    void message(const QString &text) override;
    void inform(const QString &text) override;
    bool ask(const QString &question) override;
    TAnswer askYesNoCancel(const QString &question) override;
    void status(const QString &text) override;
    void progressBegin() override;
    void progressSet(int percent) override;
    void progressEnd() override;

private:
    QPointer<TStatusBarPanels> FStatusBar;
};
