#pragma once

#include <QString>

// How core code reports to the user without opening dialogs itself. The GUI installs an
// implementation with message boxes and the status bar; tests install a recorder. The default
// writes messages to the log and answers every question with No.
class TNotifier
{
public:
    virtual ~TNotifier() = default;

    // A plain message box with an OK button.
    virtual void message(const QString &text);
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString &question);
    // Status bar text ("Ready" when work ends).
    virtual void status(const QString &text);
    // The status bar's progress gauge: shown, set to a percentage, hidden.
    virtual void progressBegin();
    virtual void progressSet(int percent);
    virtual void progressEnd();
};

// The notifier in use; never null.
TNotifier *Notifier();

// Installs a notifier (not owned); nullptr restores the default. Returns the previous one so that
// a scope can put it back.
TNotifier *SetNotifier(TNotifier *notifier);
