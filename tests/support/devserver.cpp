/*
 * Starts the development server as a child process, learns its port from the line it prints, and
 * ends it again in several ways. To save time, start fills an empty data folder from a template
 * that is seeded once per build of the server and kept near the binary. Making that template uses
 * the same class: a second server object seeds a staging folder and is stopped cleanly. A lock
 * file and a final rename let test programs that run in parallel share the result.
 */
#include "support/devserver.h"

#include <csignal>
#include <sys/resource.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>

#ifndef KESTRIN_DEVSERVER_BIN
#define KESTRIN_DEVSERVER_BIN ""
#endif

namespace testsupport {

quint16 PortFromStartupLine(const QByteArray &line)
{
    static const QRegularExpression re(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d{1,5})\\b"));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
    if (!m.hasMatch())
        return 0;
    const uint port = m.captured(1).toUInt();
    return port > 0 && port <= 65535 ? quint16(port) : 0;
}

namespace {

// Copies the files below `from` into `to` (which exists); false when one cannot be copied.
bool CopyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    // Only files are visited, so empty folders are not carried over. QFile::copy does not
    // overwrite, so a file already present in the target makes the copy fail.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + source.relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// A folder the server would start with nothing in: missing or empty.
bool IsFreshFolder(const QString &path)
{
    const QDir dir(path);
    return !dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Returns the template folder, or an empty string when there is no program, no lock or the seeding
// failed; callers then go on without a template.
QString SeededTemplate(const QString &program, const std::function<bool(const QString &folder)> &seed)
{
    const QFileInfo binary(program);
    if (!binary.isFile())
        return {};
    // One template per build of the program: a rebuilt program may seed other data.
    const QByteArray identity = binary.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(binary.size()) + '\n'
                                + QByteArray::number(binary.lastModified().toMSecsSinceEpoch());
    const QString key = QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(16));
    // For a program /b/bin/srv the templates lie under /b/devserver-seeded/srv, each in a folder
    // named by the key.
    const QString root =
        QDir::cleanPath(binary.absolutePath() + QStringLiteral("/../devserver-seeded/") + binary.fileName());
    const QString folder = root + u'/' + key;
    // This check needs no lock, because the folder only ever gets its final name by the rename
    // below, when it is complete.
    if (QFileInfo::exists(folder))
        return folder;
    if (!QDir().mkpath(root))
        return {};
    // The suites run side by side: the first one seeds, the others wait for it.
    QLockFile lock(root + QStringLiteral("/seeding.lock"));
    lock.setStaleLockTime(0); // stale only when its holder is gone, however long seeding takes
    if (!lock.lock())
        return {};
    // Looked up again under the lock: another process may have finished the seeding while this one
    // waited.
    if (QFileInfo::exists(folder))
        return folder;
    // Templates of earlier builds go; the folder appears whole or not at all.
    for (const QString &old : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(root + u'/' + old).removeRecursively();
    // Staging lies in the same parent as the final folder, so the rename needs no copying. One
    // left behind by an interrupted run was removed by the loop above.
    const QString staging = folder + QStringLiteral(".seeding");
    if (!seed(staging) || !QDir().rename(staging, folder)) {
        QDir(staging).removeRecursively();
        return {};
    }
    return folder;
}

// True also when there was nothing to do: the folder already holds data, or no template could be
// made. Only a failed copy gives false.
bool CopySeededTemplate(const QString &program, const std::function<bool(const QString &folder)> &seed,
                        const QString &dataDir)
{
    if (!IsFreshFolder(dataDir))
        return true;
    const QString seeded = SeededTemplate(program, seed);
    return seeded.isEmpty() || (QDir().mkpath(dataDir) && CopyFolder(seeded, dataDir));
}

QString DevServer::seededTemplate()
{
    // The program seeds the store before it listens, and closes it cleanly when stopped.
    return SeededTemplate(binaryPath(), [](const QString &folder) {
        DevServer seeder;
        // Without this, start would ask for the template again and wait for the lock that this
        // very call is holding.
        seeder.FCopyTemplate = false;
        // Only an exit code of 0 makes the folder a template; a crash or a time-out gives -1 and
        // the staging folder is thrown away.
        return seeder.start(folder, {}, 300000) && seeder.stopWith(SIGTERM) == 0;
    });
}

DevServer::~DevServer() { stop(); }

QString DevServer::binaryPath()
{
    const QString fromEnv = qEnvironmentVariable("KESTRIN_DEVSERVER_BIN");
    return fromEnv.isEmpty() ? QStringLiteral(KESTRIN_DEVSERVER_BIN) : fromEnv;
}

bool DevServer::skipAllowed() { return qEnvironmentVariable("KESTRIN_SKIP_WITHOUT_DEVSERVER") == QLatin1String("1"); }

bool DevServer::available()
{
    const QFileInfo info(binaryPath());
    return info.isFile() && info.isExecutable();
}

bool DevServer::start(const QString &dataDir, const QStringList &extraArgs, int timeoutMs)
{
    // A running server is stopped first, since replacing the temporary folder below deletes the
    // old one together with its data.
    stop();
    FError.clear();
    FStartupLine.clear();
    FOutput.clear();
    FPort = 0;
    if (dataDir.isEmpty()) {
        FTempDir = std::make_unique<QTemporaryDir>();
        FDataDir = FTempDir->path();
    } else {
        FDataDir = dataDir;
    }
    // A fresh folder gets a copy of data seeded once per build: seeding a new store takes most
    // of a short test's time. Without a template the server seeds the folder itself.
    if (FCopyTemplate && IsFreshFolder(FDataDir)) {
        // The new temporary folder exists but is empty, so it counts as fresh and is filled too.
        const QString seeded = seededTemplate();
        if (!seeded.isEmpty() && !(QDir().mkpath(FDataDir) && CopyFolder(seeded, FDataDir))) {
            FError = QStringLiteral("cannot copy the seeded data of %1 to %2").arg(seeded, FDataDir);
            return false;
        }
    }
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 asks for a free port, so servers running side by side do not collide; the real number
    // comes from the start-up line.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), FDataDir};
    args += extraArgs;
    if (FOpenFileLimit > 0) {
        const rlim_t limit = rlim_t(FOpenFileLimit);
        // The modifier runs in the child before the server program is loaded, so the limit does
        // not touch the test process itself.
        FProcess->setChildProcessModifier([limit] {
            const rlimit value{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &value);
        });
    }
    FProcess->start(binaryPath(), args);
    if (!FProcess->waitForStarted(timeoutMs)) {
        FError = QStringLiteral("cannot start %1: %2").arg(binaryPath(), FProcess->errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    while (clock.elapsed() < timeoutMs) {
        // Waits in short slices, so that the end of the process and the deadline are noticed even
        // while no output comes.
        if (!FProcess->canReadLine())
            FProcess->waitForReadyRead(100);
        while (FProcess->canReadLine()) {
            const QByteArray line = FProcess->readLine();
            FOutput += line;
            if (const quint16 port = PortFromStartupLine(line)) {
                FPort = port;
                FStartupLine = QString::fromLocal8Bit(line).trimmed();
                return true;
            }
        }
        if (FProcess->state() == QProcess::NotRunning) {
            FOutput += FProcess->readAllStandardError();
            FError = QStringLiteral("the server ended before listening: %1").arg(QString::fromLocal8Bit(FOutput));
            return false;
        }
    }
    // Standard error has to be collected before stop, which destroys the process object and its
    // unread output.
    FOutput += FProcess->readAllStandardError();
    FError = QStringLiteral("no start-up line within %1 ms: %2").arg(timeoutMs).arg(QString::fromLocal8Bit(FOutput));
    stop();
    return false;
}

// Adds what has arrived since the last call to what start collected. Standard output goes before
// standard error each time, so the order between the two streams is not kept.
QByteArray DevServer::output()
{
    if (FProcess) {
        FOutput += FProcess->readAllStandardOutput();
        FOutput += FProcess->readAllStandardError();
    }
    return FOutput;
}

void DevServer::stop()
{
    if (!FProcess)
        return;
    if (FProcess->state() != QProcess::NotRunning) {
        // SIGTERM first, to let the server close its store. A server halted by SIGSTOP does not
        // act on it and is killed after the ten seconds.
        FProcess->terminate();
        if (!FProcess->waitForFinished(10000)) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
    FProcess.reset();
}

// Gives the exit code, or -1 when nothing runs, the wait times out or the process crashed. The
// process object stays, so output can still be read afterwards.
int DevServer::stopWith(int signal)
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return -1;
    ::kill(pid_t(FProcess->processId()), signal);
    if (!FProcess->waitForFinished(20000))
        return -1;
    return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
}

// Uses a process of its own, independent of a server started by start. Closing the write channel
// gives the program its end of input; `out` and `err` stay untouched when it does not start or
// finish in time.
int DevServer::runToEnd(const QStringList &arguments, const QByteArray &input, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.start(binaryPath(), arguments);
    if (!process.waitForStarted(20000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return -1;
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Ends the server with no chance to close its store, unlike stop. Output not yet read is lost with
// the process object.
void DevServer::kill()
{
    if (!FProcess)
        return;
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(5000);
    }
    FProcess.reset();
}

qint64 DevServer::pid() const
{
    return FProcess && FProcess->state() != QProcess::NotRunning ? FProcess->processId() : 0;
}

void DevServer::signal(int signalNumber)
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return;
    const pid_t pid = pid_t(FProcess->processId());
    ::kill(pid, signalNumber);
    if (signalNumber != SIGSTOP)
        return;
    // The stop takes effect a moment later: until then the server may still answer a request.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QElapsedTimer clock;
    clock.start();
    // Gives up after two seconds and returns without reporting it.
    while (clock.elapsed() < 2000) {
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            stat.close();
            // "pid (name) S ...": the state follows the name's closing parenthesis.
            const qsizetype close = line.lastIndexOf(')');
            // The last parenthesis is the one to look for, as the name may contain some itself: in
            // "812 (a) b) T" the state T stands two places after it.
            if (close >= 0 && line.mid(close + 2, 1) == "T")
                return;
        }
        QThread::msleep(2);
    }
}

} // namespace testsupport
