/*
 * Locates the player program, turns a connection's logon into command-line switches and launches
 * the player as a detached process. A caller passes the path from FindPlayer and the list from
 * PlayerArguments to StartPlayer, which takes the password separately because TPlayerLogon has no
 * field for it. The functions share no state.
 */
#include "projects/playerlaunch.h"

#include "connection/mconnect.h"
#include "platform/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

TPlayerLogon PlayerLogonOf(const TMConnect &connection)
{
    TPlayerLogon logon;
    logon.NameSpace = connection.NameSpace();
    logon.ServerAddress = connection.ServerAddress();
    logon.TimeOutMs = connection.TimeOut();
    logon.ServerPort = connection.ServerPort();
    logon.Host = connection.Host();
    logon.UserName = connection.Authorization().UserName;
    return logon;
}

QStringList PlayerArguments(TPlayerRun run, const QByteArray &name, const TPlayerLogon &logon)
{
    // An empty value still leaves its switch in the list: a project "Shop" with no Host gives
    // "-gShop" and a bare "-h".
    return {
        (run == TPlayerRun::Project ? QStringLiteral("-g") : QStringLiteral("-f")) + ToUnicode(name),
        QStringLiteral("-n") + ToUnicode(logon.NameSpace),
        QStringLiteral("-a") + logon.ServerAddress,
        QStringLiteral("-t") + QString::number(logon.TimeOutMs),
        QStringLiteral("-p") + QString::number(logon.ServerPort),
        QStringLiteral("-h") + logon.Host,
        QStringLiteral("-u") + ToUnicode(logon.UserName),
        QStringLiteral("-w") + QLatin1String(PasswordOnStandardInput),
        QStringLiteral("-od"),
    };
}

QString FindPlayer(const QStringList &folders)
{
    for (const QString &folder : folders) {
        // QDir takes an empty path as the current directory, so without this test the player could
        // be picked up from wherever the studio was started.
        if (folder.isEmpty())
            continue;
        const QFileInfo file(QDir(folder).filePath(QLatin1String(PlayerProgramName)));
        // A folder can carry the execute permission too, hence the isFile test.
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}

QStringList DefaultPlayerFolders()
{
    // A variable set to an empty text counts as unset. Otherwise its folder is the whole list,
    // with no fallback to PATH.
    if (const QString named = qEnvironmentVariable(PlayerFolderVariable); !named.isEmpty())
        return {named};
    QStringList folders{QCoreApplication::applicationDirPath()};
    folders += qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return folders;
}

bool StartPlayer(const QString &program, const QStringList &arguments, const QByteArray &password, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    // The player's standard input is a pipe of ours: the password goes through it, never through
    // the command line or a file.
    int ends[2];
    // O_CLOEXEC keeps the raw pipe ends out of the player. If it inherited the write end, it would
    // never see the end of its own input.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const auto closeBoth = [&ends] {
        ::close(ends[0]);
        if (ends[1] >= 0)
            ::close(ends[1]);
    };
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(ends[0]));
    // The player outlives the studio: it holds none of the studio's output channels open.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached(pid)) {
        closeBoth();
        return false;
    }
    // A password fits the pipe's buffer: the write does not wait for the player to read it.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    // The read end stays open here until the write is over, so a player that exits early cannot
    // cause a SIGPIPE in the studio.
    const QByteArray line = password + '\n';
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(ends[1], line.constData() + written, size_t(line.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    closeBoth();
    return true;
}
