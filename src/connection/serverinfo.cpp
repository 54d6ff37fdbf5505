/*
 * Turns small questions into ObjectScript expressions, sends them over the shared connection and
 * converts the replies to booleans, numbers, text or URLs. Questions that may fail harmlessly go
 * through ProbeValue, whose missing value counts as no or empty; the others use GetValue. The URL
 * builders combine the server's name with the web port read from the server.
 */
#include "connection/serverinfo.h"

#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "platform/codepage.h"

QString TServerInfo::ServerName() const
{
    return FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress();
}

namespace {

// Both names are qualified for the same server version. A probe without a value does not equal
// "1", so it reads as false.
bool ExistsIn(TMConnect &connection, const QByteArray &dictionaryClass, const QByteArray &className)
{
    const int version = connection.GetServerVersion();
    const QByteArray dictionary = FullClassName(dictionaryClass, version);
    const QByteArray name = FullClassName(className, version);
    return connection.ProbeValue("##class(" + dictionary + ").%ExistsId(\"" + DoubleQuotes(name) + "\")") == "1";
}

} // namespace

bool TServerInfo::ClassExists(const QByteArray &className)
{
    return ExistsIn(FConnection, "%CompiledClass", className);
}

bool TServerInfo::ClassDefined(const QByteArray &className)
{
    const QByteArray name = FullClassName(className, FConnection.GetServerVersion());
    const QByteArray defined = FConnection.GetValue("$d(^oddDEF(" + ObjectScriptString(name) + "))");
    // $d gives 0 for a node with neither value nor descendants and 1, 10 or 11 otherwise, so
    // anything but 0 counts as defined.
    return !defined.isEmpty() && defined != "0";
}

bool TServerInfo::IsForm(const QByteArray &className, TFormKind kind)
{
    return FConnection.ProbeValue(FormQuestion(kind, className)) == "1";
}

int TServerInfo::WebServerPort()
{
    bool numeric = false;
    const int port = FConnection.GetValue("$get(^%SYS(\"WebServer\",\"Port\"))").trimmed().toInt(&numeric);
    // Text that is not a number and values outside 1 to 65535 all become 0, which callers read as
    // no port: 70000 gives 0.
    return numeric && port > 0 && port <= 65535 ? port : 0;
}

QUrl TServerInfo::WebServerRoot()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(ServerName());
    // With port 0 the URL carries no port, which for http means the default, 80.
    if (const int port = WebServerPort())
        url.setPort(port);
    return url;
}

QUrl TServerInfo::DocumentationUrl(const QString &className, const QString &member)
{
    return DocumentationUrl(ServerName(), WebServerPort(), ToUnicode(FConnection.NameSpace()), className, member);
}

QUrl TServerInfo::DocumentationUrl(const QString &host, int port, const QString &library, const QString &className,
                                   const QString &member)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    if (port > 0)
        url.setPort(port);
    // DecodedMode takes the path literally, so the '%' in %CSP is a character of the name and not
    // the start of a percent escape.
    url.setPath(QStringLiteral("/csp/documatic/%CSP.Documatic.cls"), QUrl::DecodedMode);
    // Each value is percent-encoded whole: '%' (the system packages' prefix) becomes "%25", and an
    // '&', '=' or '#' in a value cannot start another parameter.
    const auto item = [](const char *key, const QString &value) {
        return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
    };
    const QByteArray query =
        item("LIBRARY", library) + '&' + item("CLASSNAME", className) + '&' + item("MEMBER", member);
    // The values are already encoded and pure ASCII, so Latin-1 loses nothing and StrictMode takes
    // the escapes as they stand.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QByteArray TServerInfo::DateToText(const QByteArray &value)
{
    // The value is quoted inside the expression, so its own quotes must be doubled or they would
    // end the literal early.
    return FConnection.ProbeValue("$zdt(\"" + DoubleQuotes(value) + "\",3)").value_or(QByteArray());
}

QByteArray TServerInfo::TextToDate(const QByteArray &text)
{
    return FConnection.ProbeValue("$zdth(\"" + DoubleQuotes(text) + "\",5)").value_or(QByteArray());
}
