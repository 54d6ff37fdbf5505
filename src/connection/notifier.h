#pragma once

#include "platform/yesnocancel.h"

#include <QString>

// How core code reports to the user without opening dialogs itself. The GUI gives its connection
// an implementation with message boxes and the status bar; tests give theirs a recorder. The base
// class writes messages to the log, answers every Yes/No question with No and every Yes/No/Cancel
// question with Cancel.
class TNotifier
{
public:
    using TAnswer = TYesNoCancel;

    virtual ~TNotifier() = default;

    // A plain message box with an OK button.
    virtual void message(const QString &text);
    // The same as information: its box shows the information icon.
    virtual void inform(const QString &text);
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString &question);
    // A Yes/No/Cancel question; closing the box is Cancel.
    virtual TAnswer askYesNoCancel(const QString &question);
    // Status bar text ("Ready" when work ends).
    virtual void status(const QString &text);
    // The status bar's progress gauge: shown, set to a percentage, hidden.
    virtual void progressBegin();
    virtual void progressSet(int percent);
    virtual void progressEnd();
};

// What a connection reports through when none was given to it: the log, and No (or Cancel) to
// every question. It cannot be replaced; a connection is given its notifier (TMConnect::SetNotifier).
TNotifier &LoggingNotifier();
