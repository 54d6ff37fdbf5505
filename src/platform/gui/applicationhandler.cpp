/*
 * Turns exceptions that escape Qt event delivery into a handled outcome, so they don't unwind
 * through the event loop. The notify override runs the base delivery through Guarded, which passes
 * what it catches to TCrashHandler. InstallExceptionHandling registers ShowUserException there, so
 * user errors end in a plain box and the rest in a crash report.
 */
#include "platform/gui/applicationhandler.h"

#include "listcodec/tolvanerror.h"
#include "platform/crashhandler.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"

TKestrinApplication::TKestrinApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    TComboEditNamer::Install(this);
}

bool TKestrinApplication::notify(QObject *receiver, QEvent *event)
{
    return Guarded([&] { return QApplication::notify(receiver, event); });
}

bool TKestrinApplication::Guarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TKestrinApplication::HandleException(std::exception_ptr exception) { TCrashHandler::HandleException(exception); }

bool TKestrinApplication::ShowUserException(std::exception_ptr exception)
{
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr, which must not be null
        // here.
        std::rethrow_exception(exception);
    } catch (const ETolvanException &e) {
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtCustom);
        return true;
    } catch (...) {
        return false;
    }
}

void TKestrinApplication::InstallExceptionHandling()
{
    TCrashHandler::Install();
    TCrashHandler::SetExceptionHandler(&TKestrinApplication::ShowUserException);
    TCrashHandler::SetReportShower([](const QString &path, const QString &details) {
        // An empty path means that no report file exists, so the box says that instead.
        const QString where = path.isEmpty() ? QStringLiteral("The crash report could not be written.")
                                             : QStringLiteral("A crash report was written to\n%1").arg(path);
        ShowMessageDialog(QStringLiteral("An unexpected error occurred:\n%1\n\n%2").arg(details, where),
                          QMessageBox::Ok, TMsgDlgType::mtError);
    });
}
