#pragma once

// Starts kestrin-devserver as its own process for end-to-end tests: on port 0 in a data
// folder the test owns, reading the port from the start-up line.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrin_test {

class ServerLauncher
{
public:
    explicit ServerLauncher(QString dataDir) : FDataDir(std::move(dataDir)) {}
    ~ServerLauncher();

    // Starts the server with --port 0 --data DIR and the extra arguments; true once it printed
    // its start-up line.
    bool start(const QStringList &extraArguments = {});
    // Runs the program to its end with the arguments (and stdin text); returns its exit code.
    static int runToEnd(const QStringList &arguments, const QByteArray &input, QByteArray *out,
                        QByteArray *err);

    // The open-file limit the next start() gives the server (0: inherited).
    void setOpenFileLimit(int limit) { FOpenFileLimit = limit; }

    quint16 port() const { return FPort; }
    const QString &startupLine() const { return FStartupLine; }
    QByteArray standardError();

    // Sends the signal and waits for the process to end; the exit code, -1 when it crashed or
    // did not end in time.
    int stop(int signal);
    // SIGKILL, as a crash or a power cut would end it.
    void kill();

    static QString program();

private:
    QString FDataDir;
    std::unique_ptr<QProcess> FProcess;
    QString FStartupLine;
    quint16 FPort = 0;
    int FOpenFileLimit = 0;
};

} // namespace kestrin_test
