// The server operations of TCacheClass: versions, the class variable, object status checks and
// the design text.

#include "cacheclass.h"
#include "classloader.h"
#include "classrequests.h"
#include "classsaver.h"
#include "connection/servernames.h"

#include "connection/delimitedtext.h"
#include "connection/mconnect.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"

namespace {

TMConnect &ConnectionOf(const TCacheClass &cls)
{
    if (!cls.Connection)
        throw ETolvanUserError(QStringLiteral("There is no connection to the server."));
    return *cls.Connection;
}

} // namespace

int TCacheClass::GetCacheVersion()
{
    return CacheVersion != -1 ? CacheVersion : ConnectionOf(*this).GetServerVersion();
}

TServerVersion TCacheClass::GetVersion()
{
    return ServerVersion.Known() ? ServerVersion : ConnectionOf(*this).ServerVersion();
}

QByteArray TCacheClass::GetObjectVarName() const
{
    CheckClassName(Name);
    QByteArray var = ReplaceChar(ReplaceChar(Name, ' ', 'a'), '.', 'a');
    const qsizetype percent = var.indexOf('%');
    if (percent >= 0)
        var.remove(percent, 1);
    return "CClass" + var;
}

void TCacheClass::CloseObject(const QByteArray &VarName, QByteArray &Reply)
{
    TClassRequests requests(Connection);
    requests.CloseObject(VarName, GetCacheVersion(), Reply);
}

void TCacheClass::SaveObject(const QByteArray &VarName, QByteArray &Reply)
{
    TClassRequests requests(Connection);
    requests.SaveObject(VarName, Reply);
}

bool TCacheClass::FormAnswer(TFormQuestion Question,
                             const std::function<std::optional<QByteArray>(const QByteArray &Expression)> &Ask)
{
    std::optional<bool> &kept = FFormAnswers[int(Question)];
    if (Loaded && kept)
        return *kept;
    const std::optional<QByteArray> value = Ask(::FormQuestion(Question, Name));
    const bool yes = value && *value == "1";
    if (Loaded && value)
        kept = yes;
    return yes;
}

void TCacheClass::ExtractDesignDefinition()
{
    HoldsForm = false;
    TClassRequests requests(Connection);
    TClassLoader loader(*this, requests);
    loader.ExtractDesignLines();
    if (GetMethod("DesignDefinition") && loader.AskHoldsForm())
        HoldsForm = true;
}

void TCacheClass::SplitLongMethod(TCacheMethod &Method, bool Wrap)
{
    TClassSaver::SplitLongMethod(*this, Method, Wrap);
}
