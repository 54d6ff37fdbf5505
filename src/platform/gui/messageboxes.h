#pragma once

#include "platform/yesnocancel.h"

#include <QMessageBox>
#include <QString>
#include <functional>

// Message and confirmation boxes, centred on the screen, captioned with the application's
// title unless the caller names a caption.

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Shows Msg with the given buttons and returns the button pressed (a QMessageBox::StandardButton).
int ShowMessageDialog(const QString &msg, QMessageBox::StandardButtons buttons, TMsgDlgType dlgType,
                      const QString &caption = QString());
// Msg with OK alone, as information, under the application title.
void ShowInfo(const QString &msg);
// Msg with Yes and No, as a confirmation; true when the answer is Yes.
bool AskYesNo(const QString &msg, const QString &caption = QString());
// Msg with Yes, No and Cancel, as a confirmation; Cancel when the box was closed.
TYesNoCancel AskYesNoCancel(const QString &msg);
// The question of a run over several items: Yes 0, Yes to All 1, No 2, Cancel (or closed) 3.
int AskYesAllNoCancel(const QString &msg);

// The caption an empty one stands for.
QString ApplicationTitle();

// Test seam: while a responder is installed, every box is built and placed as usual but handed
// to the responder instead of being shown; the responder's result is the answer.
using TMessageBoxResponder = std::function<int(QMessageBox &box)>;
void SetMessageBoxResponder(TMessageBoxResponder responder);
