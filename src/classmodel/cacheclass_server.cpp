// The server operations of TCacheClass: versions, the class variable, object status checks, blobs,
// delete and compile, and the entry points of loading and saving.

#include "cacheclass.h"
#include "classloader.h"
#include "classrequests.h"
#include "classsaver.h"
#include "connection/servernames.h"

#include "connection/blob.h"
#include "connection/delimitedtext.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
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

void TCacheClass::DeleteBlob(const QByteArray &Key)
{
    TMConnect &connection = ConnectionOf(*this);
    const qint32 id = NamedBlobId(connection, Key);
    // A blob whose lock is held elsewhere is left alone (the connection answers -1).
    if (id != -1)
        connection.DeleteBlob(id);
}

void TCacheClass::DeleteBlobs()
{
    const QByteArray n = !ServerName.isEmpty() && ServerName != Name ? ServerName : Name;
    const QByteArray prefix = n + '.';
    QByteArray key = prefix;
    for (;;) {
        key = ConnectionOf(*this).GetValue(Cmd("$o(^BLOB(\"%s\"))", Lit(key)));
        if (!key.startsWith(prefix))
            break;
        DeleteBlob(key);
    }
}

void TCacheClass::DeleteFromServer(bool WithBlobs)
{
    const QByteArray n = !ServerName.isEmpty() && ServerName != Name ? ServerName : Name;
    CheckClassName(n);
    if (IsForm() && WithBlobs) {
        DeleteBlobs();
        DeleteBlob(Name);
    }
    // A refused delete raises: the class is still there.
    ConnectionOf(*this).Execute(Cmd("d Delete^%%apiOBJ(\"%s\")", Lit(n)));
}

bool TCacheClass::CompileClassList(TMConnect &Connection, const QByteArray &ClassList, const QByteArray &Flags)
{
    // The names travel inside a literal, but only names of classes are let through.
    for (const QByteArray &name : ClassList.split(','))
        CheckClassName(name.trimmed());
    Connection.ExecuteTerminal(
        Cmd("d CompileList^%%apiOBJ(\"%s\",\"%s\",.%s)", Lit(ClassList), Lit(Flags), "MArCompileResult"));
    const QByteArray result = Connection.GetValue("MArCompileResult");
    Connection.KillVar("MArCompileResult");
    return result == "0";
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

void TCacheClass::LoadMethod(const QByteArray &VarName)
{
    TClassRequests requests(Connection);
    TClassLoader loader(*this, requests);
    GetCacheVersion();
    loader.LoadMethod(VarName);
}

bool TCacheClass::LoadMethodFromDictionary(TCacheClass &Class, const QByteArray &MethodName)
{
    if (!Class.Connection)
        return false;
    TClassRequests requests(Class.Connection);
    return TClassLoader(Class, requests).LoadMethodById(MethodName);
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
