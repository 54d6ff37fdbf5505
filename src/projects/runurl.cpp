/*
 * Builds the web addresses that a run opens and refuses those that stray from their root. The
 * server helpers evaluate expressions through GetValue, and the yes-or-no ones take the reply "1"
 * as yes. CSPClassUrl joins an application path and an encoded class name and hands them to
 * JoinCSPUrl, which parses the root and the joined text separately and returns a TRunUrl with
 * either Url or Refusal filled.
 */
#include "projects/runurl.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/serverinfo.h"
#include "platform/codepage.h"

namespace {

bool KeptInName(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("@!$'()*-._").contains(c);
}

bool WebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QByteArray UrlEncodeName(const QByteArray &name)
{
    // Indexed by half byte: '/' is 0x2F and becomes "%2f". The uchar cast below keeps bytes from
    // 0x80 up from giving a negative index.
    static const char digits[] = "0123456789abcdef";
    QByteArray out;
    for (const char c : name) {
        if (KeptInName(c))
            out += c;
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray(1, digits[uchar(c) >> 4]) + digits[uchar(c) & 15];
    }
    return out;
}

bool CSPRootFromServer(const QString &setting, const QString &defaultSetting)
{
    return setting.trimmed().isEmpty() || setting.trimmed() == defaultSetting.trimmed();
}

QString ServerCSPRoot(const QString &serverAddress, int webPort)
{
    return QStringLiteral("http://%1:%2").arg(serverAddress).arg(webPort);
}

TRunUrl JoinCSPUrl(const QString &root, const QByteArray &path)
{
    TRunUrl result;
    const QUrl base(root, QUrl::StrictMode);
    if (!base.isValid() || !WebScheme(base) || base.host().isEmpty()) {
        result.Refusal =
            QStringLiteral("The CSP root \"%1\" is no http or https address: nothing is opened.").arg(root);
        return result;
    }
    const QString text = root + ToUnicode(path);
    const QUrl url(text, QUrl::StrictMode);
    // The path may only add to the root: a text that moves the address to another scheme,
    // user, host or port is not the server's page.
    if (!url.isValid() || url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(base.host(), Qt::CaseInsensitive) != 0 || url.port() != base.port()
        || url.userInfo() != base.userInfo()) {
        result.Refusal = QStringLiteral("\"%1\" does not lead to a page of the CSP root \"%2\": nothing is opened.")
                             .arg(ToUnicode(path), root);
        return result;
    }
    result.Url = url;
    return result;
}

TRunUrl CSPClassUrl(const QString &root, const QByteArray &defaultApp, const QByteArray &className)
{
    return JoinCSPUrl(root, defaultApp + '/' + UrlEncodeName(className) + ".cls");
}

bool IsCspPageClass(TMConnect &connection, const QByteArray &className)
{
    return connection.GetValue("$System.CSP.WebPage(" + ObjectScriptString(className) + ')') == "1";
}

bool IsTolvanForm(TMConnect &connection, const QByteArray &className)
{
    return connection.GetValue(FormQuestion(TFormKind::DesignedForm, className)) == "1";
}

QByteArray DefaultCSPApp(TMConnect &connection) { return connection.GetValue("$System.CSP.GetDefaultApp($zu(5))"); }

std::optional<QByteArray> DeclaredCSPUrl(TMConnect &connection, const QByteArray &className)
{
    const QByteArray node = "^oddDEF(" + ObjectScriptString(className) + ",\"p\",\"CSPURL\",22)";
    // $d answers 1 for a node that has a value and no descendants. Asking first keeps a parameter
    // declared as empty text apart from one not declared.
    if (connection.GetValue("$d(" + node + ')') != "1")
        return std::nullopt;
    return connection.GetValue(node);
}

QByteArray CSPPageClassName(TMConnect &connection, const QByteArray &pagePath)
{
    // The result stays in the server variable CspClass until the next call reads it, so both calls
    // must use the same connection, in this order.
    connection.Execute(" s CspClass=$System.CSP.GetClassName(\"" + DoubleQuotes(pagePath) + "\")   ");
    return connection.GetValue("CspClass");
}
