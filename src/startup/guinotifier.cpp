/*
 * Passes each report on to a modal box helper or to the attached status bar; only the two question
 * calls hand an answer back to the caller.
 */
#include "startup/guinotifier.h"

#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"

void TGuiNotifier::message(const QString &text) { ShowMessageDialog(text, QMessageBox::Ok, TMsgDlgType::mtCustom); }

void TGuiNotifier::inform(const QString &text) { ShowInfo(text); }

bool TGuiNotifier::ask(const QString &question) { return AskYesNo(question); }

TNotifier::TAnswer TGuiNotifier::askYesNoCancel(const QString &question) { return AskYesNoCancel(question); }

void TGuiNotifier::status(const QString &text)
{
    // The guarded pointer turns null when the bar is destroyed, so a report arriving later is
    // dropped.
    if (FStatusBar)
        FStatusBar->SetPanelText(0, text);
}

void TGuiNotifier::progressBegin()
{
    if (FStatusBar)
        FStatusBar->ProgressBegin();
}

void TGuiNotifier::progressSet(int percent)
{
    if (FStatusBar)
        FStatusBar->ProgressSet(percent);
}

void TGuiNotifier::progressEnd()
{
    if (FStatusBar)
        FStatusBar->ProgressEnd();
}
