#pragma once

// The command line of kestrin-devserver.

#include "devserver/limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace devserver::wire {

struct ServerOptions
{
    quint16 port = 7000;
    QByteArray bindAddress = "127.0.0.1";
    QString dataDir; // default: defaultDataDir()
    QString usersFile; // empty: any login is accepted
    QByteArray serverVersion;
    QString logFile;
    int maxConnections = limits::MaxConnections; // --max-connections N: connections above it are refused
    QByteArray addUser; // --add-user NAME: write the user's hash to the users file and stop
    QList<QByteArray> namespaces; // --namespace NAME, repeatable: further namespaces (upper case)
    bool help = false;

    // Parses the arguments (without the program name); false with a reason.
    static bool parse(const QStringList &arguments, ServerOptions &options, QString *error);
    static QString usage();
    // $XDG_DATA_HOME/kestrin-devserver, or ~/.local/share/kestrin-devserver.
    static QString defaultDataDir();
};

} // namespace devserver::wire
