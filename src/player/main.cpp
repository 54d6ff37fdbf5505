// The player: logs on with the studio's values and shows the project or form class it was asked
// to run. The password comes on standard input ("-w-").
#include "connection/mconnect.h"
#include "platform/memorypolicy.h"
#include "player/playerrun.h"
#include "player/view/playerwindow.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    ApplyMemoryPolicy();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(PlayerProgramName));
    QString error;
    const std::optional<TPlayerOptions> options = ParsePlayerArguments(application.arguments().mid(1), error);
    QTextStream out(stdout);
    if (!options) {
        QTextStream(stderr) << error << '\n';
        return 2;
    }
    QFile input;
    QByteArray password;
    if (input.open(stdin, QIODevice::ReadOnly))
        password = ReadPassword(input);
    TMConnect connection;
    const TPlayerShow show = RunPlayer(*options, password, connection);
    password.fill('\0');
    // What the window shows, also on standard output for whoever started the player.
    out << show.Title << '\n';
    for (const QString &line : show.Lines)
        out << line << '\n';
    out.flush();
    TPlayerWindow window(show);
    window.show();
    const int code = application.exec();
    if (connection.Active())
        connection.SetActive(false);
    return code;
}
