#pragma once

#include "connection/formquestion.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class TMConnect;

// The small questions the windows ask the server about itself: whether a class exists, the web
// server's root and the class documentation page on it, and date conversions by the server's own
// functions. Each is one request on the connection; the answers are not kept.
class TServerInfo
{
public:
    explicit TServerInfo(TMConnect &connection) : FConnection(connection) {}

    // The server's name as the user gave it: the connection's address, or its host when the
    // address is empty.
    QString ServerName() const;

    // True when the compiled class exists on the server (the name is qualified for the server's
    // version first). A probe: a server that cannot answer the question (its dictionary has no
    // such class) has no such class; a reply that never came raises.
    bool ClassExists(const QByteArray &className);
    // True when the server holds a definition of the class, compiled or not (its node in the
    // class dictionary's global, the name qualified for the server's version): the one test of a
    // class definition's existence. An error answer raises.
    bool ClassDefined(const QByteArray &className);
    // Whether the server holds the class as a form of that kind. A probe: a server without the
    // form support class answers an error, and holds no forms then.
    bool IsForm(const QByteArray &className, TFormKind kind);

    // The port of the server's web server as stored on the server; 0 when none is set or it is
    // not a port number.
    int WebServerPort();
    // "http://<server>[:<web port>]": the root of the server's web applications.
    QUrl WebServerRoot();

    // The class documentation page of className (and of one member when member is not empty) in
    // the connection's namespace, on the server's web server.
    QUrl DocumentationUrl(const QString &className, const QString &member);
    // The same page for a given host, web server port (0: none), namespace, class and member.
    static QUrl DocumentationUrl(const QString &host, int port, const QString &library, const QString &className,
                                 const QString &member);

    // A server date and time ($H form) as "yyyy-mm-dd hh:mm:ss", and a date text the server
    // reads back into $H form; the text goes into the request as a quoted string. Probes: a value
    // the server cannot convert answers an error, and is no date (empty).
    QByteArray DateToText(const QByteArray &value);
    QByteArray TextToDate(const QByteArray &text);

private:
    TMConnect &FConnection;
};
