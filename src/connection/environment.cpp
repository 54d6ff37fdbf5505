/*
 * Helpers around the running process and its system: application details as key=value lines,
 * appending to a file, a millisecond counter, running a program, and the login name. They share no
 * state. File errors raise, whereas a program that cannot start or a user that is not found gives
 * an empty result.
 */
#include "connection/environment.h"

#include "listcodec/tolvanerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVersionNumber>

#include <pwd.h>
#include <unistd.h>
#include <vector>

// ---- Environment

bool GetVersionInfoStrings(QStringList &list)
{
    list.clear();
    if (!QCoreApplication::instance() || QCoreApplication::applicationVersion().isEmpty())
        return false;
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const QString organization = QCoreApplication::organizationName();
    const QVersionNumber number = QVersionNumber::fromString(version);
    // Version "2.5.1" gives product version "2.5", while "7" has a single segment and is used as
    // it stands.
    const QString productVersion = number.segmentCount() >= 2
        ? QStringLiteral("%1.%2").arg(number.majorVersion()).arg(number.minorVersion())
        : version;
    const QString copyright =
        organization.isEmpty() ? QString() : QStringLiteral("Copyright \u00A9 %1").arg(organization);
    const std::pair<const char *, QString> entries[] = {
        {"CompanyName", organization},
        {"FileDescription", name},
        {"FileVersion", version},
        {"InternalName", name},
        {"LegalCopyright", copyright},
        {"LegalTradeMarks", QString()},
        {"OriginalFileName", QFileInfo(QCoreApplication::applicationFilePath()).fileName()},
        {"ProductName", name},
        {"ProductVersion", productVersion},
        {"Comments", QString()},
    };
    // Entries with no value are left out, so the list may be shorter than the table.
    for (const auto &[key, value] : entries)
        if (!value.isEmpty())
            list.append(QString::fromLatin1(key) + '=' + value);
    return true;
}

void AppendLineToFile(const QString &fileName, const QByteArray &line)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw ETolvanUserError(QStringLiteral("Cannot open file %1: %2").arg(fileName, file.errorString()));
    // The extra 1 is the line feed. Writes are buffered, so the flush is what brings a failure
    // such as a full disk to light here.
    if (file.write(line + '\n') != line.size() + 1 || !file.flush())
        throw ETolvanUserError(QStringLiteral("Cannot write file %1: %2").arg(fileName, file.errorString()));
}

quint32 TickCount()
{
    QElapsedTimer timer;
    timer.start();
    // Only the low 32 bits are kept, so the count wraps after about 49.7 days; compare two values
    // by unsigned subtraction, not by size.
    return quint32(timer.msecsSinceReference());
}

QString TickCountText() { return QString::number(TickCount()); }

void RunConsoleCommand(const QString &program, const QStringList &arguments, QByteArray &output, int timeoutMs)
{
    output.clear();
    QProcess process;
    // Error output joins standard output, so the single read at the end gets both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::rootPath());
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted())
        return;
    // No input: a program that reads would otherwise wait for ever.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        // A false wait does not prove a time-out, since the process may already have ended; only
        // one still running is killed. The second wait lets it finish before the object is
        // destroyed, and what it wrote until then is still returned.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    output = process.readAll();
}

QString CurrentLoginName()
{
    // The system may answer -1 when it has no fixed limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry is not an error to this call: it returns 0 and leaves the pointer
    // null, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // The name points into the local buffer and must be copied before returning.
    return QString::fromLocal8Bit(found->pw_name);
}
