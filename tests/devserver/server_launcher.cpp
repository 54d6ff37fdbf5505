/*
 * Runs the server program as a child process and talks to it through its standard streams and
 * signals. start() replaces whatever process the object held, then waits for the first output line
 * to learn the port; stop() and kill() act on that same process, and the destructor ends one still
 * running. runToEnd() uses a process of its own and leaves the object's state alone.
 */
#include "server_launcher.h"

#include "support/devserver.h"

#include <csignal>
#include <sys/resource.h>

namespace kestrin_test {

namespace {
constexpr int StartTimeoutMs = 20000;
}

QString ServerLauncher::program()
{
    return testsupport::DevServer::binaryPath();
}

ServerLauncher::~ServerLauncher()
{
    kill();
}

bool ServerLauncher::start(const QStringList &extraArguments)
{
    kill();
    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(program());
    FProcess->setArguments(QStringList{"--port", "0", "--data", FDataDir} + extraArguments);
    if (FOpenFileLimit > 0) {
        const rlim_t limit = rlim_t(FOpenFileLimit);
        // The modifier runs in the child before the program is loaded, so the test process keeps
        // its own limit. Soft and hard limit are set alike, which keeps an unprivileged server
        // from raising it again.
        FProcess->setChildProcessModifier([limit] {
            const rlimit value{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &value);
        });
    }
    FProcess->start();
    if (!FProcess->waitForStarted(StartTimeoutMs))
        return false;
    // Output may arrive in pieces, so this waits for a whole line. The timeout applies to each
    // wait, not to their sum.
    while (!FProcess->canReadLine()) {
        if (!FProcess->waitForReadyRead(StartTimeoutMs))
            return false;
    }
    const QByteArray line = FProcess->readLine();
    FStartupLine = QString::fromLocal8Bit(line).trimmed();
    FPort = testsupport::PortFromStartupLine(line);
    return FPort != 0;
}

int ServerLauncher::runToEnd(const QStringList &arguments, const QByteArray &input, QByteArray *out,
                             QByteArray *err)
{
    QProcess process;
    process.start(program(), arguments);
    if (!process.waitForStarted(StartTimeoutMs))
        return -1;
    process.write(input);
    // Closing the channel gives the program its end of input; one that reads to the end would
    // otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(StartTimeoutMs * 3))
        return -1;
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray ServerLauncher::standardError()
{
    return FProcess ? FProcess->readAllStandardError() : QByteArray();
}

int ServerLauncher::stop(int signal)
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return -1;
    ::kill(pid_t(FProcess->processId()), signal);
    if (!FProcess->waitForFinished(StartTimeoutMs))
        return -1;
    return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
}

void ServerLauncher::kill()
{
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(StartTimeoutMs);
    }
}

} // namespace kestrin_test
