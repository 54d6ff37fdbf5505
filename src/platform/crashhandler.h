#pragma once

#include <QString>
#include <exception>
#include <functional>

// Last line of defence for failures nobody handled: writes a crash report to
// $XDG_STATE_HOME/Tolvan Developer/crash-<time>-<pid>.txt.
//
// Start-up registers an exception handler that sees every unhandled exception first and may
// mark it handled (the user errors are shown in a plain message box and the program goes on).
// What it leaves is reported here; a GUI registers a report shower that tells the user where
// the report is. Headless: no widgets here.
class TCrashHandler
{
public:
    // Gets the exception first; returns true when it dealt with it.
    using TExceptionHandler = std::function<bool(std::exception_ptr)>;
    // Told about every report written: its path and text.
    using TReportShower = std::function<void(const QString &path, const QString &report)>;

    // Installs std::set_terminate and handlers for the fatal signals (SIGSEGV, SIGBUS, SIGFPE,
    // SIGILL, SIGABRT). The report folder is fixed at this moment. Safe to call again.
    static void Install();

    static void SetExceptionHandler(TExceptionHandler handler);
    static void SetReportShower(TReportShower shower);

    // An exception nobody handled: the registered handler is asked first; when it does not mark
    // the exception handled, a report is written and shown. Returns true when the handler took it.
    static bool HandleException(std::exception_ptr exception);

    // Writes a report with the reason, the details and the current stack; returns its path
    // (empty when it could not be written).
    static QString WriteReport(const QString &reason, const QString &details);

    // $XDG_STATE_HOME/Tolvan Developer, ~/.local/state/Tolvan Developer without it.
    static QString ReportFolder();

    // Type name and message of an exception, for reports.
    static QString DescribeException(std::exception_ptr exception);
};
