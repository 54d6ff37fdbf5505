#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The studio's application object. An exception that escapes an event handler is caught at the
// event loop: the errors meant for the user (ETolvanException and its subclasses: user,
// connection and class access errors) are shown in a plain message box and the program goes
// on; anything else goes to the crash handler.
class TKestrinApplication : public QApplication
{
    Q_OBJECT
public:
    TKestrinApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs one delivery; an exception that escapes it goes to HandleException and the
    // delivery counts as not handled (false).
    static bool Guarded(const std::function<bool()> &deliver);

    // Installs the crash handler and registers ShowUserException with it as the handler that
    // sees every unhandled exception first, and a report shower that tells where a report went.
    static void InstallExceptionHandling();

    // Shows the message of an ETolvanException in a plain message box under the application
    // title and returns true; returns false for every other exception.
    static bool ShowUserException(std::exception_ptr exception);

    // What the event loop does with an escaped exception; start-up code outside the event
    // loop passes its exceptions here too.
    static void HandleException(std::exception_ptr exception);
};
