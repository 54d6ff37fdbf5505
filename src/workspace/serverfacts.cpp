/*
 * Keeps the server answers fetched through TServerInfo in optionals that FollowLogon, called
 * before either is read, empties once the connection's logon count has moved, while version
 * questions go straight to the connection.
 */
#include "serverfacts.h"

#include "connection/mconnect.h"
#include "connection/serverinfo.h"

TServerFacts::TServerFacts(TMConnect &connection) : FConnection(connection) {}

void TServerFacts::FollowLogon()
{
    if (FLogon == FConnection.LogonCount())
        return;
    FLogon = FConnection.LogonCount();
    FFormSupport.reset();
    FWebPort.reset();
}

TServerVersion TServerFacts::Version() { return FConnection.ServerVersion(); }

int TServerFacts::MajorVersion() { return FConnection.GetServerVersion(); }

int TServerFacts::KnownMajorVersion() const { return FConnection.KeptServerMajorVersion(); }

TServerVersion TServerFacts::KnownVersion() const
{
    return TServerVersion::FromAnswer(FConnection.KeptServerVersionAnswer());
}

bool TServerFacts::HasFormSupportClass()
{
    FollowLogon();
    if (!FFormSupport) {
        // A reply that never came raises and is asked again next time.
        FFormSupport = TServerInfo(FConnection).ClassExists(FormSupportClass);
        FKnownFormSupport = *FFormSupport;
    }
    return *FFormSupport;
}

int TServerFacts::WebPort()
{
    FollowLogon();
    // An empty optional means not asked yet, so a stored port of 0 counts as an answer and is not
    // asked for again.
    if (!FWebPort) {
        // An error answer or none raises, and is asked again next time.
        FWebPort = TServerInfo(FConnection).WebServerPort();
    }
    return *FWebPort;
}

QUrl TServerFacts::WebRoot()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(TServerInfo(FConnection).ServerName());
    // Port 0 stays out of the URL, while 8080 is appended as :8080.
    if (const int port = WebPort())
        url.setPort(port);
    return url;
}
