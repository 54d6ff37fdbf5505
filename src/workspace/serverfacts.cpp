#include "serverfacts.h"

#include "connection/mconnect.h"
#include "connection/serverinfo.h"

TServerFacts::TServerFacts(TMConnect &connection) : FConnection(connection) {}

void TServerFacts::FollowLogon()
{
    if (FLogon == FConnection.LogonCount())
        return;
    FLogon = FConnection.LogonCount();
    FVersionAnswer.clear();
    FFormSupport.reset();
    FWebPort.reset();
}

QByteArray TServerFacts::VersionAnswer()
{
    FollowLogon();
    if (FVersionAnswer.isEmpty()) {
        const QByteArray answer = FConnection.GetValueRaw("$$GetVersion^%apiOBJ()");
        // An error answer or none is not the server's word: asked again next time.
        if (FConnection.LastReplyKind() != TReplyKind::rkValue)
            return answer;
        FVersionAnswer = answer;
        // The layers below read it from the connection instead of asking.
        FConnection.KeepServerVersionAnswer(answer);
    }
    return FVersionAnswer;
}

TServerVersion TServerFacts::Version() { return TServerVersion::FromAnswer(VersionAnswer()); }

int TServerFacts::MajorVersion() { return TMConnect::VersionFromText(VersionAnswer()); }

bool TServerFacts::HasFormSupportClass()
{
    FollowLogon();
    if (!FFormSupport) {
        // The class name is qualified for the version: the version kept for this logon serves.
        VersionAnswer();
        const bool exists = TServerInfo(FConnection).ClassExists(FormSupportClass);
        // An error answer or none is not the server's word: asked again next time.
        if (FConnection.LastReplyKind() != TReplyKind::rkValue)
            return exists;
        FFormSupport = exists;
    }
    return *FFormSupport;
}

int TServerFacts::WebPort()
{
    FollowLogon();
    if (!FWebPort) {
        const int port = TServerInfo(FConnection).WebServerPort();
        if (FConnection.LastReplyKind() != TReplyKind::rkValue)
            return port;
        FWebPort = port;
    }
    return *FWebPort;
}

QUrl TServerFacts::WebRoot()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(TServerInfo(FConnection).ServerName());
    if (const int port = WebPort())
        url.setPort(port);
    return url;
}

void TServerFacts::Forget()
{
    FConnection.KeepServerVersionAnswer({});
    FLogon = -1;
    FollowLogon();
}
