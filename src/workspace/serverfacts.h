#pragma once

#include "connection/serverversion.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

class TMConnect;

// What the studio knows about the server it is logged on to, asked once per logon and handed to
// whoever needs it: the version, whether the server has the class the form support stands on
// (%Library.TLProject: it tells form classes and keeps the studio's time stamps), and the web
// server's port and root. A new logon of the connection drops every answer, so a reconnect to
// another server never sees the old one's facts.
//
// The version is the one fact the layers below need too: the connection keeps its answer for the
// logon (TMConnect::ServerVersionAnswer), and these read it there, so it is asked once whoever
// asks first.
class TServerFacts
{
public:
    explicit TServerFacts(TMConnect &connection);
    TServerFacts(const TServerFacts &) = delete;
    TServerFacts &operator=(const TServerFacts &) = delete;

    // The class %Library.TLProject, as the connection's work names it.
    static constexpr const char *FormSupportClass = "%TLProject";

    // Compared as (major, minor): 4.10 is above 4.2. Unknown ({0, 0}) when the answer holds none.
    TServerVersion Version();
    // The major version as the version-dependent class names need it: 4 when the answer holds
    // no version.
    int MajorVersion();
    // The versions when they were asked for this logon, without asking: 4 and unknown until then.
    int KnownMajorVersion() const;
    TServerVersion KnownVersion() const;
    bool HasFormSupportClass();
    // The last answer HasFormSupportClass had, without asking: false until it was first asked.
    // The window asks at each logon it makes; a command's enabled rule reads this.
    bool KnownFormSupportClass() const { return FKnownFormSupport; }
    // The web server's port as stored on the server; 0 when none is set.
    int WebPort();
    // "http://<server>[:<web port>]".
    QUrl WebRoot();

private:
    void FollowLogon();

    TMConnect &FConnection;
    int FLogon = -1;
    std::optional<bool> FFormSupport;
    bool FKnownFormSupport = false;
    std::optional<int> FWebPort;
};
