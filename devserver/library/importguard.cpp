/*
 * Decides whether a global, a routine, a class or a single restored node may be loaded into a
 * namespace. The refusal checks answer an empty text to let the item through and otherwise a
 * message with the reason. Restored nodes get the finest check: scratch, blob and routine globals
 * are judged by their first subscript, and what remains falls back to the rule for whole globals.
 * Classes are also compared with those already defined in the namespace.
 */
#include "devserver/library/importguard.h"

#include "devserver/library/dictschema.h"
#include "devserver/library/namedblobs.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"
#include "listcodec/serverglobals.h"

#include <QHash>

#include <algorithm>

namespace devserver::library {

// The name comes without its '^', which the messages add; with it, the '%' test would miss system
// globals.
QByteArray refusedImportGlobal(const QByteArray &name)
{
    if (name.startsWith('%'))
        return "the global ^" + name + " belongs to the system; it is not loaded";
    if (IsScratchGlobal(name))
        return "the global ^" + name + " holds the scratch data of running jobs; it is not loaded";
    if (IsServerStoreGlobal(name))
        return "the global ^" + name + " holds code, class definitions or the server's working data; it is not loaded";
    return {};
}

QByteArray refusedImportRoutine(const QByteArray &name, const QByteArray &extension)
{
    if (name.startsWith('%'))
        return "the routine " + name + '.' + extension + " belongs to the system; it is not loaded";
    return {};
}

QByteArray refusedRestoreNode(Store &store, const QByteArray &nameSpace, int job, const QByteArray &global,
                              const QList<QByteArray> &subs)
{
    const QByteArray first = subs.value(0);
    // The studio restores a transfer aside into its own job's scratch node first.
    if (IsScratchGlobal(global)) {
        // For job 12, a node under subscript 12 passes; one under 13 or 012, or the unsubscripted
        // global, is refused.
        if (!subs.isEmpty() && first == QByteArray::number(job))
            return {};
        return "the global ^" + global + " holds the scratch data of running jobs; only the job's own node is loaded";
    }
    if (global == "BLOB") {
        // A blob id is a whole number without leading zeros: "17" passes, while "0", "017" and
        // "1.5" do not. The empty test must come first, as front() needs a character.
        const bool id = !first.isEmpty() && first.front() >= '1' && first.front() <= '9'
            && std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (id && first.size() <= 18) {
            // The blob must already exist and hold nothing, so a restore cannot overwrite the
            // content of another.
            const auto content = blobContent(store, nameSpace, first);
            if (content && content->isEmpty())
                return {};
        }
        return "the global ^BLOB holds the server's blobs; only a new, empty blob is loaded";
    }
    // The first subscript of these globals is taken as a routine name; the extension only goes
    // into the message.
    static const QHash<QByteArray, QByteArray> routineGlobals = {
        {"rMAC", "MAC"}, {"rINT", "INT"}, {"rINC", "INC"}, {"ROUTINE", "MAC"}, {"rOBJ", "OBJ"}, {"rINDEX", "MAC"}};
    if (const auto kind = routineGlobals.constFind(global); kind != routineGlobals.constEnd() && first.startsWith('%'))
        return refusedImportRoutine(first, *kind);
    return refusedImportGlobal(global);
}

// Goes through the class definitions until one equals name except for letter case: "User.menu" is
// a twin of "User.Menu". The exact name is skipped, so loading a class over itself is not refused.
// Empty when there is no twin.
QByteArray caseTwinClass(const Store &store, const QByteArray &nameSpace, const QByteArray &name)
{
    QByteArray child;
    while (auto next = store.order(nameSpace, dictionary::DefinitionGlobal, QByteArray(), child, 1)) {
        steps::step();
        child = *next;
        const QByteArray other = collation::decode(child).value(0);
        if (other != name && other.compare(name, Qt::CaseInsensitive) == 0)
            return other;
    }
    return {};
}

QByteArray refusedImportClass(const Store &store, const QByteArray &nameSpace, const QByteArray &name)
{
    if (name.startsWith('%') && nameSpace.toUpper() != "%SYS")
        return "class " + name + " belongs to %SYS and is not loaded here";
    if (const QByteArray twin = caseTwinClass(store, nameSpace, name); !twin.isEmpty())
        return "class " + name + " differs only in letter case from the class " + twin + "; it is not loaded";
    return {};
}

} // namespace devserver::library
