/*
 * Builds lists of server names for picking and narrows them by a filter text. TPickListSource
 * walks the first subscripts of a global or local, one request per name, and the free functions
 * decide which names stay. Projects, routines and globals all go through the same walk.
 */
#include "projects/picklists.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "listcodec/serverglobals.h"
#include "platform/codepage.h"

namespace {

bool Contains(const QByteArray &text, const QString &filter)
{
    return ToUnicode(text).toLower().contains(filter.toLower());
}

// The local the global directory call fills.
const QByteArray GlobalDirectoryLocal = "lvn";

} // namespace

// An empty filter hides names with '%', but a typed one is the only test, so typing "%" brings
// them up.
bool PickListKeeps(const QByteArray &name, const QString &filter)
{
    return filter.isEmpty() ? !name.contains('%') : Contains(name, filter);
}

// The description counts only under a typed filter, so it cannot bring back a '%' name that the
// empty filter hides.
bool ProjectPickListKeeps(const QByteArray &name, const QByteArray &description, const QString &filter)
{
    return PickListKeeps(name, filter) || (!filter.isEmpty() && Contains(description, filter));
}

QList<QByteArray> FilterPickList(const QList<QByteArray> &names, const QString &filter)
{
    QList<QByteArray> kept;
    for (const QByteArray &name : names)
        if (PickListKeeps(name, filter))
            kept.append(name);
    return kept;
}

QList<QByteArray> TPickListSource::Subscripts(const QByteArray &variable)
{
    QList<QByteArray> names;
    QByteArray key;
    for (;;) {
        // $O of an empty key gives the first subscript and after the last one gives an empty
        // string, which ends the loop.
        key = FConnection.GetValue("$O(" + variable + '(' + ObjectScriptString(key) + "))");
        if (key.isEmpty())
            return names;
        names.append(key);
    }
}

QList<QByteArray> TPickListSource::ProjectNames() { return Subscripts("^TLProject"); }

QByteArray TPickListSource::ProjectDescription(const QByteArray &name)
{
    return FConnection.GetValue("$g(^TLProject(" + ObjectScriptString(name) + ",\"Description\"),\"\")");
}

QList<QByteArray> TPickListSource::FilteredProjectNames(const QString &filter)
{
    QList<QByteArray> kept;
    // Without a filter the description cannot matter, so its request per project is saved.
    for (const QByteArray &name : ProjectNames())
        if (ProjectPickListKeeps(name, filter.isEmpty() ? QByteArray() : ProjectDescription(name), filter))
            kept.append(name);
    return kept;
}

QList<QByteArray> TPickListSource::RoutineNames(const std::optional<QString> &filter)
{
    QList<QByteArray> names;
    const auto offered = [&filter](const QByteArray &name) { return !filter || PickListKeeps(name, *filter); };
    for (const QByteArray &name : Subscripts("^rMAC"))
        if (offered(name))
            names.append(name + ".MAC");
    for (const QByteArray &name : Subscripts("^ROUTINE")) {
        if (!offered(name))
            continue;
        // $G turns a missing LANG into an empty string, so such a routine is listed; only "9" is
        // left out.
        if (FConnection.GetValue("$G(^ROUTINE(" + ObjectScriptString(name) + ",\"LANG\"))") != "9")
            names.append(name + ".INT");
    }
    return names;
}

QList<QByteArray> TPickListSource::GlobalNames()
{
    // Clears leftovers from the connection's local, which would otherwise be listed as globals.
    FConnection.KillVar(GlobalDirectoryLocal);
    FConnection.Execute("Do GetDirNSP^%SYS.GD($ZU(5)," + ObjectScriptString(GlobalDirectoryLocal) + ')');
    QList<QByteArray> names;
    for (const QByteArray &name : Subscripts(GlobalDirectoryLocal))
        if (!IsServerStoreGlobal(name))
            names.append('^' + name);
    FConnection.KillVar(GlobalDirectoryLocal);
    return names;
}
