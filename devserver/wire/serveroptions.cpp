/*
 * Turns the server's argument list into a filled ServerOptions, or stops with a reason at the
 * first argument it cannot take. One loop reads each option with its value, given after '=' or as
 * the next argument, and checks it before storing it. The rule that ties two options together and
 * the default data directory wait until the loop has ended, so --add-user may come before --users.
 * Nothing here opens a file or acts on help or addUser; that is left to the caller.
 */
#include "devserver/wire/serveroptions.h"

#include <QDir>

namespace devserver::wire {

QString ServerOptions::usage()
{
    // The defaults are typed into this text, so a change to those in ServerOptions or limits must
    // be repeated here.
    return QStringLiteral("usage: kestrin-devserver [--port N] [--bind ADDR] [--data DIR] [--users FILE]\n"
                          "                         [--server-version TEXT] [--log FILE] [--max-connections N]\n"
                          "                         [--namespace NAME]...\n"
                          "       kestrin-devserver --users FILE --add-user NAME\n"
                          "  --port N               listen on port N (default 7000; 0 picks a free port)\n"
                          "  --bind ADDR            listen on ADDR (default 127.0.0.1; others need --users)\n"
                          "  --data DIR             keep the globals in DIR\n"
                          "  --users FILE           check logons against FILE; without it any login is accepted\n"
                          "  --server-version TEXT  the version the server reports\n"
                          "  --log FILE             append every request and reply to FILE (passwords and\n"
                          "                         session keys masked; a new file is readable by its owner only)\n"
                          "  --max-connections N    serve at most N connections at once (default 256)\n"
                          "  --namespace NAME       also serve namespace NAME (repeatable): the system classes,\n"
                          "                         without the demo\n"
                          "  --add-user NAME        read NAME's password and write its hash to the users file\n");
}

QString ServerOptions::defaultDataDir()
{
    // A relative path would depend on the directory the server was started from, so it is ignored
    // just like an unset variable: with "data" the result is still under ~/.local/share.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/kestrin-devserver");
}

bool ServerOptions::parse(const QStringList &arguments, ServerOptions &options, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Values from an earlier use of options are dropped. After a failure it holds whatever was
    // read before the bad argument.
    options = ServerOptions();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool inlineValue = false;
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            // Parsing goes on after help, so a bad argument behind it still fails.
            options.help = true;
            continue;
        }
        if (!name.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("unexpected argument '%1'").arg(name));
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        // The first '=' splits, so a value may hold more of them: "--data=/srv/a=b" gives "--data"
        // and "/srv/a=b".
        if (eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        // A new option needs an entry here and a branch below; without its own branch its value
        // would land in addUser, the final else.
        static const QStringList known = {"--port",           "--bind", "--data",     "--users",
                                          "--server-version", "--log",  "--add-user", "--max-connections",
                                          "--namespace"};
        if (!known.contains(name))
            return fail(QStringLiteral("unknown option '%1'").arg(name));
        if (!inlineValue) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a value").arg(name));
            // The next argument is taken as the value whatever it looks like, and the loop then
            // skips it.
            value = arguments[++i];
        }
        // The two numeric options come before the test for an empty value, since an empty text
        // fails their conversion and gets the message with the range.
        if (name == QLatin1String("--port")) {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            if (!ok || port > 65535)
                return fail(QStringLiteral("--port needs a number from 0 to 65535, not '%1'").arg(value));
            options.port = quint16(port);
        } else if (name == QLatin1String("--max-connections")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < 1)
                return fail(QStringLiteral("--max-connections needs a number of 1 or more, not '%1'").arg(value));
            options.maxConnections = n;
        } else if (value.isEmpty()) {
            return fail(QStringLiteral("%1 needs a value").arg(name));
        } else if (name == QLatin1String("--namespace")) {
            // A letter, then letters, digits, '_' or '-': the name becomes a table and a directory
            // key of the store.
            const QByteArray ns = value.toLatin1().toUpper();
            // The size test must come first, as it keeps at(0) from reading an empty name. Lower
            // case has already been raised, so "my-app" passes as "MY-APP", while "1app" fails on
            // its first character.
            bool valid = !ns.isEmpty() && ns.size() <= 64 && ns.at(0) >= 'A' && ns.at(0) <= 'Z';
            for (const char c : ns)
                valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
            if (!valid || ns == "%SYS")
                return fail(QStringLiteral("--namespace needs a name of letters, digits, '_' and '-', not '%1'").arg(value));
            // Compared in upper case, so "demo" and "DEMO" give one entry.
            if (!options.namespaces.contains(ns))
                options.namespaces.append(ns);
        } else if (name == QLatin1String("--bind")) {
            options.bindAddress = value.toLocal8Bit();
        } else if (name == QLatin1String("--data")) {
            options.dataDir = value;
        } else if (name == QLatin1String("--users")) {
            options.usersFile = value;
        } else if (name == QLatin1String("--server-version")) {
            options.serverVersion = value.toLocal8Bit();
        } else if (name == QLatin1String("--log")) {
            options.logFile = value;
        } else {
            options.addUser = value.toLocal8Bit();
        }
    }
    if (!options.addUser.isEmpty() && options.usersFile.isEmpty())
        return fail(QStringLiteral("--add-user needs --users FILE to write to"));
    if (options.dataDir.isEmpty())
        options.dataDir = defaultDataDir();
    return true;
}

} // namespace devserver::wire
