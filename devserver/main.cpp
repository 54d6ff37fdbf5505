// kestrin-devserver: a stand-in for the class server on this machine.

#include "devserver/lang/job.h"
#include "devserver/library/fileroot.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/locktable.h"
#include "devserver/seed/seeder.h"
#include "devserver/store/store.h"
#include "devserver/wire/jobhandler.h"
#include "devserver/wire/listener.h"
#include "devserver/wire/serveroptions.h"
#include "devserver/wire/usertable.h"
#include "devserver/wire/wirelog.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace devserver;
using namespace devserver::wire;

namespace {

// Lets the signal handler reach the listener that lives on main's stack. It stays null until the
// listener is listening, and the handler does nothing while it is null.
Listener *g_listener = nullptr;

// Runs in signal context, so Listener::stop must keep to async-signal-safe work: taking a lock or
// allocating memory there could deadlock with the thread that was interrupted.
void onStopSignal(int)
{
    if (g_listener)
        g_listener->stop();
}

void printError(const QString &text) { std::fprintf(stderr, "kestrin-devserver: %s\n", qPrintable(text)); }

// One line from stdin; on a terminal without echo.
bool readLine(const char *prompt, bool terminal, std::string &line)
{
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        // The saved settings stay untouched for the restore; only the copy loses ECHO. TCSAFLUSH
        // also discards input typed before the prompt, so stray keys do not become part of the
        // password.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = bool(std::getline(std::cin, line));
    if (terminal) {
        // Restored before the result of getline is looked at, so end of input does not leave the
        // terminal without echo. The newline replaces the user's Enter, which was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    // getline removes only the line feed, so a piped "abc" with a CRLF ending arrives with a
    // trailing carriage return that would otherwise count as part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return ok;
}

// Returns the process exit code. Piped input is read as a single line without confirmation; on a
// terminal the password is asked for twice and both entries must match. An empty password is
// refused before the users file is touched.
int addUser(const ServerOptions &options)
{
    const bool terminal = isatty(STDIN_FILENO);
    std::string password;
    if (!readLine("Password: ", terminal, password) || password.empty()) {
        printError(QStringLiteral("no password given"));
        return 1;
    }
    if (terminal) {
        std::string again;
        if (!readLine("Password again: ", terminal, again) || again != password) {
            printError(QStringLiteral("the passwords differ"));
            return 1;
        }
    }
    QString error;
    if (!UserTable::addUser(options.usersFile, options.addUser, QByteArray::fromStdString(password), &error)) {
        printError(error);
        return 1;
    }
    std::printf("user %s written to %s\n", options.addUser.constData(), qPrintable(options.usersFile));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServerOptions options;
    QString error;
    // mid(1) drops the program name. Bad arguments exit with 2, while failures later in the start
    // exit with 1, so a calling script can tell them apart.
    if (!ServerOptions::parse(app.arguments().mid(1), options, &error)) {
        printError(error);
        std::fprintf(stderr, "%s", qPrintable(ServerOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::printf("%s", qPrintable(ServerOptions::usage()));
        return 0;
    }
    if (!options.addUser.isEmpty())
        return addUser(options);

    // The listener receives plain pointers to users and log, and env one to the store and the
    // locks. All are declared before the listener, so they are destroyed after it; keep that
    // order.
    UserTable users;
    if (!options.usersFile.isEmpty() && !users.load(options.usersFile, &error)) {
        printError(QStringLiteral("cannot read users file %1: %2").arg(options.usersFile, error));
        return 1;
    }
    WireLog log;
    if (!options.logFile.isEmpty() && !log.open(options.logFile, &error)) {
        printError(QStringLiteral("cannot open log %1: %2").arg(options.logFile, error));
        return 1;
    }

    // Made absolute once, so the store and the file root name the same place: started in /srv with
    // "dev", the data is in /srv/dev and the files in /srv/dev/files.
    const QString dataDir = QDir(options.dataDir).absolutePath();
    std::unique_ptr<Store> store;
    try {
        store = openSeededStore(dataDir);
    } catch (const std::exception &e) {
        printError(QStringLiteral("cannot open the data in %1: %2").arg(dataDir, QString::fromLocal8Bit(e.what())));
        return 1;
    }
    // Done before the listener exists, so no client connects while namespaces are being added, and
    // a failure ends the start without opening the port.
    try {
        for (const QByteArray &ns : options.namespaces)
            Seeder::addNamespace(*store, ns);
    } catch (const std::exception &e) {
        printError(QStringLiteral("cannot add a namespace: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
    LockTable locks;
    Environment env;
    env.store = store.get();
    env.locks = &locks;
    if (!options.serverVersion.isEmpty())
        env.serverVersion = options.serverVersion;
    env.fileRoot = dataDir + QStringLiteral("/files");
    // Like the jobs' scratch in the store (seedStore), the files of imports the last run did not
    // end are cleared before anyone logs on.
    files::clearUploadLeftovers(env.fileRoot);

    Listener::Options listenerOptions;
    listenerOptions.bindAddress = options.bindAddress;
    listenerOptions.port = options.port;
    listenerOptions.factory = JobHandler::factory(env);
    // Null when no users file was given; the start message then says that any login is accepted.
    listenerOptions.users = options.usersFile.isEmpty() ? nullptr : &users;
    listenerOptions.log = options.logFile.isEmpty() ? nullptr : &log;
    listenerOptions.maxConnections = options.maxConnections;
    Listener listener(listenerOptions);
    if (!listener.listen(&error)) {
        printError(error);
        return 1;
    }

    // Set before the handlers are installed, so a signal they catch finds the listener. Until then
    // SIGTERM and SIGINT keep the disposition the process started with.
    g_listener = &listener;
    // The empty initialiser leaves sa_flags at 0, without SA_RESTART, so a blocking system call
    // interrupted by the signal can return with EINTR instead of being resumed.
    struct sigaction stopAction
    {};
    stopAction.sa_handler = onStopSignal;
    sigemptyset(&stopAction.sa_mask);
    sigaction(SIGTERM, &stopAction, nullptr);
    sigaction(SIGINT, &stopAction, nullptr);
    // Writing to a connection the client has closed would otherwise end the whole process;
    // ignored, the write fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("kestrin-devserver listening on %s:%u, data in %s%s\n", listener.address().constData(),
                unsigned(listener.port()), qPrintable(dataDir),
                options.usersFile.isEmpty() ? ", any login accepted" : "");
    // stdout is fully buffered when it is a pipe or a file, so without the flush a program waiting
    // for this line would not see it while run() is working.
    std::fflush(stdout);

    listener.run();
    if (listener.unfinishedConnections() > 0) {
        // A job still inside a request uses the store; its open transaction is simply not
        // committed. Leave without tearing down what it uses.
        printError(QStringLiteral("%1 job(s) did not end; leaving").arg(listener.unfinishedConnections()));
        // _Exit runs no destructors and need not flush stdio, so buffered output has to be written
        // out first.
        std::fflush(stdout);
        std::_Exit(0);
    }
    // Cleared before the listener is destroyed on return, so a late signal does not reach a dead
    // object.
    g_listener = nullptr;
    return 0;
}
