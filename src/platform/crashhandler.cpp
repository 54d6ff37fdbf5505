/*
 * Turns failures into report files along three paths. A fatal signal goes to FatalSignal, which
 * keeps to plain buffers and low-level calls because the heap may be broken. An exception that
 * nobody catches ends in Terminate, and one the program did catch is passed to HandleException,
 * which asks the registered handler before reporting. The last two write through WriteReport.
 * Install must have run for the first two to take effect.
 */
#include "platform/crashhandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>

namespace {

QMutex handlerMutex;
TCrashHandler::TExceptionHandler exceptionHandler;
TCrashHandler::TReportShower reportShower;

// The signal handler may not allocate: the folder is kept as a plain buffer set at Install.
char signalReportFolder[4096];
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Serves the exception reports, where allocating is allowed. It takes at most 64 frames and prints
// "?" for each when the symbols could not be had. The strings share one block with the array, so a
// single free releases them.
QString StackText()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QString text;
    for (int i = 0; i < count; ++i)
        text +=
            QStringLiteral("  #%1 %2\n").arg(i).arg(symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("?"));
    free(symbols);
    return text;
}

// --- async-signal-safe helpers ---

void AppendText(char *buffer, size_t size, const char *text)
{
    // buffer must already hold a terminated string. Text that does not fit is cut, and the
    // terminator is set after each character: with size 8 and "crash" in place, adding "-123"
    // gives "crash-1".
    const size_t used = strlen(buffer);
    for (size_t i = 0; text[i] && used + i + 1 < size; ++i) {
        buffer[used + i] = text[i];
        buffer[used + i + 1] = '\0';
    }
}

// Digits come out lowest first and are then reversed: 305 is gathered as 5, 0, 3. The do loop
// makes 0 print as "0", and a 64-bit value has at most 20 digits, so the buffers suffice.
void AppendNumber(char *buffer, size_t size, unsigned long long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value && n < 23);
    char text[24];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    AppendText(buffer, size, text);
}

void WriteAll(int fd, const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        // write may take only part of the text, so the loop goes on with the rest. A failure ends
        // it quietly.
        const ssize_t written = write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

const char *SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "signal";
    }
}

void FatalSignal(int sig)
{
    // Install leaves the folder empty when its path is too long. Then no report is written, but
    // the signal still ends the process.
    if (signalReportFolder[0]) {
        // Zeroed because AppendText starts from the string already in the buffer.
        char path[4200] = {0};
        AppendText(path, sizeof path, signalReportFolder);
        AppendText(path, sizeof path, "/crash-");
        AppendNumber(path, sizeof path, (unsigned long long)time(nullptr));
        AppendText(path, sizeof path, "-");
        AppendNumber(path, sizeof path, (unsigned long long)getpid());
        AppendText(path, sizeof path, ".txt");
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            WriteAll(fd, "Kestrin crash report\nReason: fatal signal ");
            WriteAll(fd, SignalName(sig));
            WriteAll(fd, "\nStack:\n");
            void *frames[64];
            backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
            close(fd);
            WriteAll(STDERR_FILENO, "Kestrin: a crash report was written to ");
            WriteAll(STDERR_FILENO, path);
            WriteAll(STDERR_FILENO, "\n");
        }
    }
    // Let the default action end the process with the same signal.
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so the raised one is delivered when this
    // function returns.
    raise(sig);
}

[[noreturn]] void Terminate()
{
    // abort() below must not write a second report through the SIGABRT handler.
    signal(SIGABRT, SIG_DFL);
    // An uncaught exception counts as handled once terminate is called, so it can be fetched here.
    // It is null when std::terminate was called directly.
    const std::exception_ptr current = std::current_exception();
    const QString details = current ? TCrashHandler::DescribeException(current)
                                    : QStringLiteral("std::terminate called without an active exception");
    const QString path = TCrashHandler::WriteReport(QStringLiteral("unhandled exception, the program ends"), details);
    if (!path.isEmpty())
        fprintf(stderr, "Kestrin: a crash report was written to %s\n", qPrintable(path));
    std::abort();
}

} // namespace

QString TCrashHandler::ReportFolder()
{
    // A relative path is ignored, as the XDG base directory rules ask.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(base).filePath(QStringLiteral("Tolvan Developer"));
}

void TCrashHandler::Install()
{
    const QString folder = ReportFolder();
    QDir().mkpath(folder);
    const QByteArray local = QFile::encodeName(folder);
    // Emptied first because AppendText adds to what is there, and a second Install would double
    // the path. The 64 bytes held back are room for the file name.
    signalReportFolder[0] = '\0';
    if (size_t(local.size()) < sizeof signalReportFolder - 64)
        AppendText(signalReportFolder, sizeof signalReportFolder, local.constData());
    // backtrace() loads its unwinder lazily; do that now, not inside a signal handler.
    void *frame[1];
    backtrace(frame, 1);
    for (int sig : fatalSignals) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = FatalSignal;
        sigemptyset(&action.sa_mask);
        // The default action returns on entry, so a second fault of the same kind inside the
        // handler ends the process instead of looping.
        action.sa_flags = SA_RESETHAND;
        sigaction(sig, &action, nullptr);
    }
    std::set_terminate(Terminate);
}

void TCrashHandler::SetExceptionHandler(TExceptionHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    exceptionHandler = std::move(handler);
}

void TCrashHandler::SetReportShower(TReportShower shower)
{
    QMutexLocker lock(&handlerMutex);
    reportShower = std::move(shower);
}

bool TCrashHandler::HandleException(std::exception_ptr exception)
{
    if (!exception)
        return false;
    TExceptionHandler handler;
    TReportShower shower;
    {
        // The callbacks are copied under the lock and called after it is released, so one of them
        // may register another without a deadlock.
        QMutexLocker lock(&handlerMutex);
        handler = exceptionHandler;
        shower = reportShower;
    }
    if (handler) {
        try {
            if (handler(exception))
                return true;
        } catch (...) {
            // A handler that fails itself must not hide the original exception.
        }
    }
    const QString details = DescribeException(exception);
    const QString path = WriteReport(QStringLiteral("unhandled exception"), details);
    // path is empty when the report could not be written, and the shower is called all the same.
    if (shower)
        shower(path, details);
    else
        fprintf(stderr, "Kestrin: unhandled exception (%s); report: %s\n", qPrintable(details), qPrintable(path));
    return false;
}

// Rethrowing is the way to learn what an exception_ptr holds, which must not be null; both callers
// here check that first. Catching by reference keeps the dynamic type, so typeid names the derived
// class.
QString TCrashHandler::DescribeException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString type = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
        // The demangled name is allocated with malloc and is the caller's to free; free accepts
        // null.
        free(name);
        return QStringLiteral("%1: %2").arg(type, QString::fromUtf8(e.what()));
    } catch (...) {
        // Something not derived from std::exception has no message, so its type name has to do.
        const std::type_info *info = abi::__cxa_current_exception_type();
        int status = 0;
        char *name = info ? abi::__cxa_demangle(info->name(), nullptr, nullptr, &status) : nullptr;
        const QString type = name && status == 0 ? QString::fromLatin1(name) : QStringLiteral("unknown exception");
        free(name);
        return type;
    }
}

QString TCrashHandler::WriteReport(const QString &reason, const QString &details)
{
    const QString folder = ReportFolder();
    if (!QDir().mkpath(folder))
        return QString();
    const QDateTime now = QDateTime::currentDateTime();
    const QString base = QStringLiteral("crash-%1-%2")
                             .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                             .arg(QCoreApplication::applicationPid());
    QString path = QDir(folder).filePath(base + QStringLiteral(".txt"));
    // A report whose name is already taken gets "-2", then "-3", so an earlier one is not
    // overwritten.
    for (int n = 2; QFile::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.txt").arg(base).arg(n));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString text = QStringLiteral("Kestrin crash report\nTime: %1\nProcess: %2\nReason: %3\nDetails: %4\nStack:\n")
                       .arg(now.toString(Qt::ISODateWithMs))
                       .arg(QCoreApplication::applicationPid())
                       .arg(reason, details);
    text += StackText();
    file.write(text.toUtf8());
    return file.error() == QFile::NoError ? path : QString();
}
