#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

// Runs kestrin-devserver on a free port of 127.0.0.1 for one test: `--port 0 --data DIR`, waiting
// for the start-up line that names the port ("listening on 127.0.0.1:<port>"). The one launcher
// of every suite and benchmark that talks to a development server.
class DevServer
{
public:
    DevServer() = default;
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // The program: $KESTRIN_DEVSERVER_BIN when set, else the one built beside the tests.
    static QString binaryPath();
    static bool available();
    // Whether tests may skip when the program is missing: only when a developer sets
    // KESTRIN_SKIP_WITHOUT_DEVSERVER=1. The test command and CI unset it, so that there a missing
    // server fails every test that needs one instead of passing it unseen.
    static bool skipAllowed();

    // Starts the server with its data in dataDir (a fresh temporary folder when empty). A
    // missing or empty folder first gets a copy of seededTemplate(), so that the server need not
    // seed it again. False, with error(), when it does not come up within timeoutMs.
    bool start(const QString &dataDir = {}, const QStringList &extraArgs = {}, int timeoutMs = 60000);
    // SIGTERM and wait; SIGKILL when it does not end.
    void stop();
    // Sends the signal and waits for the server to end by itself: its exit code, or -1 when it
    // crashed, did not run or did not end in time.
    int stopWith(int signal);
    // SIGKILL, as a crash or a power cut would end it.
    void kill();
    // Sends a signal (SIGSTOP freezes the server, SIGCONT lets it go on); after SIGSTOP, returns
    // once the server has stopped.
    void signal(int signalNumber);

    // SeededTemplate() of the program, seeded by running it on the folder until it listens.
    static QString seededTemplate();

    // Runs the program to its end with these arguments only and the text on its standard input;
    // its exit code, or -1 when it crashed or did not end in time.
    static int runToEnd(const QStringList &arguments, const QByteArray &input, QByteArray *out = nullptr,
                        QByteArray *err = nullptr);

    // The open-file limit the next start() gives the server (0: inherited).
    void setOpenFileLimit(int limit) { FOpenFileLimit = limit; }

    quint16 port() const { return FPort; }
    // The running server's process id (0 when none), for a signal from another thread.
    qint64 pid() const;
    QString dataDir() const { return FDataDir; }
    QString error() const { return FError; }
    // The start-up line that named the port, without its line end.
    QString startupLine() const { return FStartupLine; }
    // Everything the server wrote to stdout and stderr so far.
    QByteArray output();

private:
    std::unique_ptr<QTemporaryDir> FTempDir;
    std::unique_ptr<QProcess> FProcess;
    QString FDataDir;
    QString FError;
    QString FStartupLine;
    QByteArray FOutput;
    quint16 FPort = 0;
    int FOpenFileLimit = 0;
    bool FCopyTemplate = true; // false for the server that seeds the template
};

// A data folder seeded once per build of `program` (the program whose code seeds it) by
// seed(folder), shared by the suites that run side by side: the first makes it under a lock,
// beside the program's folder in devserver-seeded/<program name>/. Empty when it cannot be made.
// Never opened again: users copy it.
QString SeededTemplate(const QString &program, const std::function<bool(const QString &folder)> &seed);
// Copies SeededTemplate(program, seed) into dataDir when dataDir is missing or empty; false when
// the copy fails. Without a template, or for a folder with data, nothing is copied.
bool CopySeededTemplate(const QString &program, const std::function<bool(const QString &folder)> &seed,
                        const QString &dataDir);

// The port named by a start-up line "... listening on 127.0.0.1:<port>..."; 0 when none.
quint16 PortFromStartupLine(const QByteArray &line);

// In a test body or SetUp: when the development server is not built, fails the test (skips it
// when DevServer::skipAllowed()) and returns.
#define KESTRIN_REQUIRE_DEVSERVER()                                                                                    \
    do {                                                                                                               \
        if (!::testsupport::DevServer::available()) {                                                                  \
            if (::testsupport::DevServer::skipAllowed())                                                               \
                GTEST_SKIP() << "kestrin-devserver is not built at "                                                   \
                             << ::testsupport::DevServer::binaryPath().toStdString();                                  \
            FAIL() << "kestrin-devserver is not built at " << ::testsupport::DevServer::binaryPath().toStdString()     \
                   << " (KESTRIN_SKIP_WITHOUT_DEVSERVER=1 skips the tests that need it)";                              \
        }                                                                                                              \
    } while (false)

// In a test body or SetUp: KESTRIN_REQUIRE_DEVSERVER, then starts the server with start()'s
// arguments and fails the test when it does not come up.
#define KESTRIN_START_DEVSERVER(server, ...)                                                                           \
    do {                                                                                                               \
        KESTRIN_REQUIRE_DEVSERVER();                                                                                   \
        ASSERT_TRUE((server).start(__VA_ARGS__)) << (server).error().toStdString();                                    \
    } while (false)

} // namespace testsupport
