#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Runs kestrin-devserver on a free port of 127.0.0.1 for one test: `--port 0 --data DIR`, waiting
// for the start-up line that names the port ("listening on 127.0.0.1:<port>").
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

    // Starts the server with its data in dataDir (a fresh temporary folder when empty). False,
    // with error(), when it does not come up within timeoutMs.
    bool start(const QString &dataDir = {}, const QStringList &extraArgs = {}, int timeoutMs = 20000);
    // SIGTERM and wait; SIGKILL when it does not end.
    void stop();
    // SIGKILL, as a crash would end it.
    void kill();
    // Sends a signal and returns at once (SIGSTOP freezes the server, SIGCONT lets it go on).
    void signal(int signalNumber);

    quint16 port() const { return FPort; }
    QString dataDir() const { return FDataDir; }
    QString error() const { return FError; }
    // Everything the server wrote to stdout and stderr so far.
    QByteArray output();

private:
    std::unique_ptr<QTemporaryDir> FTempDir;
    std::unique_ptr<QProcess> FProcess;
    QString FDataDir;
    QString FError;
    QByteArray FOutput;
    quint16 FPort = 0;
};

// The port named by a start-up line "... listening on 127.0.0.1:<port>..."; 0 when none.
quint16 PortFromStartupLine(const QByteArray &line);

} // namespace testsupport
