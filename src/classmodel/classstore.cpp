#include "classstore.h"

#include "cacheclass.h"
#include "classloader.h"
#include "classrequests.h"
#include "classsaver.h"

#include "connection/blob.h"
#include "connection/delimitedtext.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/servernames.h"

namespace {

// The name the server holds the class under: the one it was last loaded or saved as.
QByteArray ServerNameOf(const TCacheClass &Class)
{
    return !Class.ServerName.isEmpty() && Class.ServerName != Class.Name ? Class.ServerName : Class.Name;
}

// The blob indexed under Key. One whose lock is held elsewhere is left alone (the connection
// answers -1).
void DeleteBlob(TMConnect &Connection, const QByteArray &Key)
{
    const qint32 id = NamedBlobId(Connection, Key);
    if (id != -1)
        Connection.DeleteBlob(id);
}

} // namespace

TClassStore::TClassStore(TMConnect &Connection) : FConnection(Connection) {}

bool TClassStore::Load(TCacheClass &Class, bool KeywordsOnly) const
{
    // A class read for its keywords alone fetches a method's body when it is first asked for.
    if (!Class.MethodLoader)
        Class.MethodLoader = MethodLoader();
    TClassRequests requests(&FConnection);
    return TClassLoader(Class, requests).Load(KeywordsOnly);
}

bool TClassStore::Save(TCacheClass &Class) const
{
    TClassRequests requests(&FConnection);
    if (!TClassSaver(Class, requests).Save())
        return false;
    Class.ExistsOnServer = true;
    return true;
}

QByteArray TClassStore::TimeCreated(const QByteArray &Name) const
{
    CheckClassName(Name);
    // A probe: a class the server does not hold has no creation time.
    return FConnection
        .ProbeValue("##class(%Dictionary.ClassDefinition).%OpenId(" + ObjectScriptString(Name) + ").TimeCreated")
        .value_or(QByteArray());
}

void TClassStore::Delete(const TCacheClass &Class, bool WithBlobs) const
{
    const QByteArray n = ServerNameOf(Class);
    CheckClassName(n);
    if (Class.IsForm() && WithBlobs) {
        // The form's resources ("Name.x") and then its design.
        const QByteArray prefix = n + '.';
        QByteArray key = prefix;
        for (;;) {
            key = FConnection.GetValue(Cmd("$o(^BLOB(\"%s\"))", Lit(key)));
            if (!key.startsWith(prefix))
                break;
            DeleteBlob(FConnection, key);
        }
        DeleteBlob(FConnection, Class.Name);
    }
    FConnection.Execute(Cmd("d Delete^%%apiOBJ(\"%s\")", Lit(n)));
}

bool TClassStore::Compile(const QByteArray &ClassList, const QByteArray &Flags) const
{
    // The names travel inside a literal, but only names of classes are let through.
    for (const QByteArray &name : ClassList.split(','))
        CheckClassName(name.trimmed());
    FConnection.ExecuteTerminal(
        Cmd("d CompileList^%%apiOBJ(\"%s\",\"%s\",.%s)", Lit(ClassList), Lit(Flags), "MArCompileResult"));
    const QByteArray result = FConnection.GetValue("MArCompileResult");
    FConnection.KillVar("MArCompileResult");
    return result == "0";
}

void TClassStore::ExtractDesignDefinition(TCacheClass &Class) const
{
    Class.HoldsForm = false;
    TClassRequests requests(&FConnection);
    TClassLoader loader(Class, requests);
    loader.ExtractDesignLines();
    if (Class.GetMethod("DesignDefinition") && loader.AskHoldsForm())
        Class.HoldsForm = true;
}

bool TClassStore::LoadMethod(TCacheClass &Class, const QByteArray &MethodName) const
{
    TClassRequests requests(&FConnection);
    return TClassLoader(Class, requests).LoadMethodById(MethodName);
}

TMethodLoader TClassStore::MethodLoader() const
{
    TMConnect *connection = &FConnection;
    return [connection](TCacheClass &Class, const QByteArray &MethodName) {
        return TClassStore(*connection).LoadMethod(Class, MethodName);
    };
}
