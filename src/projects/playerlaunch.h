#pragma once

// Starting the player program that runs a designed project or form, without widgets.
//
// The player is a program of its own ("KPlayer") that logs on to the studio's namespace with the
// studio's logon and shows the forms. It is started with an argument list, one switch per
// argument and no shell between, so that no name can add switches of its own; the password never
// reaches the command line (other local users read command lines): the player is told "-w-" and
// reads the password from its standard input, which the studio writes and closes at once.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TMConnect;

// The program's file name, looked for in the studio's own folder and then on PATH.
inline constexpr const char *PlayerProgramName = "KPlayer";
// Shown when the player cannot be found or started.
inline constexpr const char *PlayerStartFailure = "Cannot run Tolvan player. Check KPlayer.exe available in PATH.";
// The password switch's value that says the password follows on standard input.
inline constexpr const char *PasswordOnStandardInput = "-";

enum class TPlayerRun {
    Project, // "-g": a project by its name
    Form // "-f": one form class
};

// The connection values the player logs on with (the studio's own, password aside).
struct TPlayerLogon
{
    QByteArray NameSpace;
    QString ServerAddress;
    qint32 TimeOutMs = 0;
    qint32 ServerPort = 0;
    QString Host;
    QByteArray UserName;
};

TPlayerLogon PlayerLogonOf(const TMConnect &connection);

// "-g<name>" (or "-f<name>"), "-n<namespace>", "-a<address>", "-t<ms>", "-p<port>", "-h<host>",
// "-u<user>", "-w-", "-od": each value right after its switch, as it stands.
QStringList PlayerArguments(TPlayerRun run, const QByteArray &name, const TPlayerLogon &logon);

// The player's path: the first executable PlayerProgramName in folders, in order; empty when
// none holds one.
QString FindPlayer(const QStringList &folders);
// The environment variable that names the player's folder: when set, the player is looked for
// there only.
inline constexpr const char *PlayerFolderVariable = "KESTRIN_PLAYER_DIR";
// Where the studio looks: the folder PlayerFolderVariable names, or else its own folder and
// then the folders of PATH.
QStringList DefaultPlayerFolders();

// Starts program detached with arguments, writes password and a line end to its standard input
// and closes it; does not wait. False when it could not be started. pid, when given, receives
// the process id.
bool StartPlayer(const QString &program, const QStringList &arguments, const QByteArray &password,
                 qint64 *pid = nullptr);
