#include "devserver/library/importguard.h"

#include "devserver/library/dictschema.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

namespace devserver::library {

QByteArray refusedImportGlobal(const QByteArray &name)
{
    static const QList<QByteArray> working = {"rMAC",   "rINC",   "rINT", "ROUTINE",   "rOBJ",   "rINDEX",
                                              "oddDEF", "oddCOM", "BLOB", "TLProject", "import", "mtempTolvanProject"};
    if (name.startsWith('%'))
        return "the global ^" + name + " belongs to the system; it is not loaded";
    if (working.contains(name))
        return "the global ^" + name + " holds code, class definitions or the server's working data; it is not loaded";
    return {};
}

QByteArray refusedImportRoutine(const QByteArray &name, const QByteArray &extension)
{
    if (name.startsWith('%'))
        return "the routine " + name + '.' + extension + " belongs to the system; it is not loaded";
    return {};
}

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
