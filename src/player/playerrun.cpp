/*
 * Turns the player's argument list into options, takes the password from a device, and does the
 * logon and reads whose result is a plain TPlayerShow. Control runs from ParsePlayerArguments
 * through ReadPassword to RunPlayer, which sets up the connection, activates it and then reads
 * either a form class or a project. An ETolvanException from the logon or the reads becomes a
 * title and lines instead of reaching the caller. The connection is not closed here: after a
 * successful logon the caller finds it active and has to end it.
 */
#include "player/playerrun.h"

#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/runurl.h"
#include "projects/tolvanproject.h"

#include <QIODevice>

#include <memory>

namespace {

// Keeps what the work below reports, so that the window shows it.
class TRecordingNotifier : public TNotifier
{
public:
    void message(const QString &text) override { Messages << text; }
    QStringList Messages;
};

bool ParseNumber(const QString &text, qint32 &value)
{
    bool ok = false;
    // Text that is no decimal 32-bit number sets value to 0 and answers false, so the caller must
    // test the answer and not the value.
    value = text.toInt(&ok);
    return ok;
}

} // namespace

std::optional<TPlayerOptions> ParsePlayerArguments(const QStringList &arguments, QString &error)
{
    TPlayerOptions options;
    bool named = false, password = false;
    for (const QString &argument : arguments) {
        // A switch is two characters with its value attached: "-t500" splits into "-t" and "500".
        // A bare "-t" leaves an empty value, which then fails as a number.
        const QString value = argument.mid(2);
        const QString start = argument.left(2);
        bool ok = true;
        if (argument == QLatin1String("-od"))
            options.DebugOutput = true;
        else if (start == QLatin1String("-g") || start == QLatin1String("-f")) {
            options.Run = start == QLatin1String("-g") ? TPlayerRun::Project : TPlayerRun::Form;
            options.Name = FromUnicode(value);
            // The last -g or -f wins, for the kind as well as the name. A later one without a name
            // clears the flag again, so "-gDemo -f" ends in the error below the loop.
            named = !value.isEmpty();
        } else if (start == QLatin1String("-n"))
            options.Logon.NameSpace = FromUnicode(value);
        else if (start == QLatin1String("-a"))
            options.Logon.ServerAddress = value;
        else if (start == QLatin1String("-t"))
            ok = ParseNumber(value, options.Logon.TimeOutMs);
        else if (start == QLatin1String("-p"))
            ok = ParseNumber(value, options.Logon.ServerPort);
        else if (start == QLatin1String("-h"))
            options.Logon.Host = value;
        else if (start == QLatin1String("-u"))
            options.Logon.UserName = FromUnicode(value);
        else if (start == QLatin1String("-w")) {
            if (value != QLatin1String(PasswordOnStandardInput)) {
                // Unlike the other messages of this loop, this one does not quote the argument, so
                // a password typed after -w is not repeated in the output.
                error = QStringLiteral("The password is read from standard input only: start the player with \"-w-\".");
                return std::nullopt;
            }
            password = true;
        } else {
            error = QStringLiteral("Unknown switch \"%1\".").arg(argument);
            return std::nullopt;
        }
        if (!ok) {
            error = QStringLiteral("\"%1\" needs a number.").arg(argument);
            return std::nullopt;
        }
    }
    // The required switches are tested after the loop, which lets them come in any order.
    if (!named) {
        error = QStringLiteral("Name a project with -g or a form class with -f.");
        return std::nullopt;
    }
    if (!password) {
        error = QStringLiteral("Start the player with \"-w-\" and the password on standard input.");
        return std::nullopt;
    }
    return options;
}

QByteArray ReadPassword(QIODevice &input)
{
    QByteArray line = input.readLine();
    // Handles both line ends: "abc\r\n" and "abc\n" give "abc". Blanks are kept, since they may
    // belong to the password, and input without a line gives an empty one.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

TPlayerShow RunPlayer(const TPlayerOptions &options, const QByteArray &password, TMConnect &connection)
{
    TRecordingNotifier notifier;
    connection.SetNotifier(&notifier);
    // A scope guard, not an owner: its deleter takes the notifier off the connection on every way
    // out. The connection outlives this function and the notifier does not; being declared after
    // the notifier, the guard runs before the notifier is destroyed.
    const std::unique_ptr<TMConnect, void (*)(TMConnect *)> restore(&connection,
                                                                    [](TMConnect *c) { c->SetNotifier(nullptr); });
    TPlayerShow show;
    // Lines read so far are replaced by the recorded messages, and the error is added unless the
    // notifier already recorded the same text, so it does not show twice. LoggedOn stays as it
    // was.
    const auto failed = [&show, &notifier](const QString &title, const QString &error) {
        show.Title = title;
        show.Lines = notifier.Messages;
        if (!error.isEmpty() && !show.Lines.contains(error))
            show.Lines << error;
        return show;
    };
    try {
        const TPlayerLogon &logon = options.Logon;
        connection.SetServerAddress(logon.ServerAddress);
        connection.SetHost(logon.Host);
        connection.SetServerPort(logon.ServerPort);
        connection.SetNameSpace(logon.NameSpace);
        // A time-out of zero or less leaves the connection's own setting in place.
        if (logon.TimeOutMs > 0)
            connection.SetTimeOutMilliseconds(logon.TimeOutMs);
        // The address and authorization must be complete before SetActive(true), which performs
        // the logon with them.
        TMAuthorization &authorization = connection.Authorization();
        authorization.UserName = logon.UserName;
        authorization.Password = password;
        authorization.Application = PlayerProgramName;
        authorization.Active = true;
        connection.SetActive(true);
    } catch (const ETolvanException &e) {
        return failed(QStringLiteral("Logon failed"), e.message());
    }
    // Activation can also end without an exception and without a connection; that counts as a
    // failed logon too.
    if (!connection.Active())
        return failed(QStringLiteral("Logon failed"), QStringLiteral("The server refused the logon."));
    // Set before the reads, so that a class or project that cannot be read is still told apart
    // from a failed logon.
    show.LoggedOn = true;
    const QString name = ToUnicode(options.Name);
    try {
        if (options.Run == TPlayerRun::Form) {
            if (!IsTolvanForm(connection, options.Name))
                return failed(QStringLiteral("Form %1").arg(name), QStringLiteral("%1 is not a form class.").arg(name));
            show.Title = QStringLiteral("Form %1").arg(name);
            show.Lines << QStringLiteral("Form class: %1").arg(name);
            return show;
        }
        TTolvanProject project(&connection, options.Name, false);
        project.Open();
        show.Title = QStringLiteral("Project %1").arg(name);
        show.Lines << QStringLiteral("Main form: %1")
                          .arg(project.MainForm.isEmpty() ? QStringLiteral("(none)") : ToUnicode(project.MainForm));
        QStringList forms;
        // An entry pairs a class with a variable: "Demo.Main=main" is shown as "Demo.Main (main)",
        // and "Demo.Main=" as the class alone.
        for (const QByteArray &line : project.AUTO) {
            const qsizetype equals = line.indexOf('=');
            const QByteArray cls = line.left(equals), variable = equals < 0 ? QByteArray() : line.mid(equals + 1);
            forms << (variable.isEmpty() ? ToUnicode(cls)
                                         : QStringLiteral("%1 (%2)").arg(ToUnicode(cls), ToUnicode(variable)));
        }
        show.Lines << QStringLiteral("Start-up forms: %1")
                          .arg(forms.isEmpty() ? QStringLiteral("(none)") : forms.join(QStringLiteral(", ")));
    } catch (const ETolvanException &e) {
        // Reached when the server fails during the reads; the title still names what was asked
        // for, and a "Main form" line already added is dropped by failed.
        return failed(QStringLiteral("%1 %2").arg(
                          options.Run == TPlayerRun::Form ? QStringLiteral("Form") : QStringLiteral("Project"), name),
                      e.message());
    }
    return show;
}
