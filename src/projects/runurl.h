#pragma once

// The web addresses Run opens, and the server's answers they are built from, without widgets.
//
// An address is the CSP root followed by a path: a CSP page's own path, the default application
// and a class's encoded name, or the URL a class declares. The text of the path comes from the
// server or a tab caption, so the joined address is parsed as a URL and kept only when it is
// http or https and still has the root's scheme, user, host and port; anything else is refused
// with the reason.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class TMConnect;

// A class name in a URL: letters, digits, '@' and ! $ ' ( ) * - . _ stay; a blank becomes '+';
// every other byte becomes '%' and two lower-case hexadecimal digits.
QByteArray UrlEncodeName(const QByteArray &name);

// The CSP root of a run is the setting as it stands, unless it is empty or still holds its
// default (a web server on the local machine): then it is the server's own web root.
bool CSPRootFromServer(const QString &setting, const QString &defaultSetting);
// "http://<server address>:<web port>".
QString ServerCSPRoot(const QString &serverAddress, int webPort);

// An address to open, or why there is none.
struct TRunUrl
{
    QUrl Url;
    QString Refusal;
    bool Valid() const { return Refusal.isEmpty(); }
};

// The root followed by path, checked as above.
TRunUrl JoinCSPUrl(const QString &root, const QByteArray &path);
// The address of a CSP page class: root, default application, '/', encoded name, ".cls".
TRunUrl CSPClassUrl(const QString &root, const QByteArray &defaultApp, const QByteArray &className);

// ---- The server's answers (server errors raise as the connection's checked calls do)
// "1" from $System.CSP.WebPage: the class extends the server page base.
bool IsCspPageClass(TMConnect &connection, const QByteArray &className);
// "1" from %Library.TLProject's IsTolvanForm: the class is a designed form.
bool IsTolvanForm(TMConnect &connection, const QByteArray &className);
// The path of the current namespace's default CSP application ("/csp/user").
QByteArray DefaultCSPApp(TMConnect &connection);
// The CSP URL a class declares in its parameter CSPURL; none when it declares none.
std::optional<QByteArray> DeclaredCSPUrl(TMConnect &connection, const QByteArray &className);
// The class the server generated for a compiled CSP page, by the page's path.
QByteArray CSPPageClassName(TMConnect &connection, const QByteArray &pagePath);
