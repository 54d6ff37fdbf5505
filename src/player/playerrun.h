#pragma once

// The player program's work without widgets: its argument list, its logon and what its window
// shows.
//
// The studio starts the player with one switch per argument: "-g<project>" or "-f<form class>",
// "-n<namespace>", "-a<address>", "-t<time-out ms>", "-p<port>", "-h<host>", "-u<user>", "-w-"
// and "-od". "-w-" says the password follows on standard input (one line); a password on the
// command line is refused, since every local user reads command lines.

#include "projects/playerlaunch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;
class TMConnect;

struct TPlayerOptions
{
    TPlayerRun Run = TPlayerRun::Project;
    // The project's or the form class's name.
    QByteArray Name;
    TPlayerLogon Logon;
    bool DebugOutput = false; // "-od"
};

// The options, or why the argument list is not the player's (error).
std::optional<TPlayerOptions> ParsePlayerArguments(const QStringList &arguments, QString &error);

// The password: the first line of input, without its line end.
QByteArray ReadPassword(QIODevice &input);

// What the player's window shows.
struct TPlayerShow
{
    bool LoggedOn = false;
    QString Title; // "Project Demo", "Form Demo.PersonForm", or "Logon failed"
    QStringList Lines; // the main form and the forms created at start, or the error
};

// Logs connection on with the options and password and reads what the window shows: the
// project's main form and the forms it creates at start (from the project's stored nodes), or
// the form class after the server confirms it is a form. Errors of the logon or the reads are
// shown, never raised.
TPlayerShow RunPlayer(const TPlayerOptions &options, const QByteArray &password, TMConnect &connection);
