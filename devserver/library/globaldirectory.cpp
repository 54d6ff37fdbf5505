// The global directory routines the studio calls: Fetch^%GD fills ^%utility($j,"^name") with the
// globals a mask selects; GetDirNSP^%SYS.GD and GetDir^%GD fill a local array, named by their
// second argument, with the globals of a namespace as subscripts.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/library/library.h"
#include "devserver/store/store.h"

#include <algorithm>

namespace devserver::library {

namespace {

QByteArray literal(const QByteArray &text)
{
    QByteArray out = text;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

// '*' any run, '?' one character, over the whole name.
bool matches(const QByteArray &name, const QByteArray &mask, qsizetype n = 0, qsizetype m = 0)
{
    while (m < mask.size()) {
        if (mask[m] == '*') {
            for (qsizetype k = n; k <= name.size(); ++k)
                if (matches(name, mask, k, m + 1))
                    return true;
            return false;
        }
        if (n >= name.size() || (mask[m] != '?' && mask[m] != name[n]))
            return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

// The globals a namespace sees: its own, and the '%' globals of %SYS.
QList<QByteArray> visibleGlobals(Interpreter &i, const QByteArray &nameSpace)
{
    Store &store = *i.environment().store;
    const QByteArray ns = store.canonicalNamespace(nameSpace);
    if (ns.isEmpty())
        i.raise("<NAMESPACE>", nameSpace);
    QList<QByteArray> names = store.globals(ns);
    if (ns != "%SYS")
        for (const QByteArray &g : store.globals("%SYS"))
            if (g.startsWith('%') && !names.contains(g))
                names.append(g);
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the local array named by target with the names as subscripts; a name outside the
// grammar of locals is refused.
Value fillLocal(Interpreter &i, const QByteArray &nameSpace, const QByteArray &target)
{
    bool ok = !target.isEmpty() && target.size() <= 31;
    for (qsizetype k = 0; ok && k < target.size(); ++k) {
        const char c = target[k];
        ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (k > 0 && c >= '0' && c <= '9') || (k == 0 && c == '%');
    }
    if (!ok)
        i.raise("<ILLEGAL VALUE>", target);
    for (const QByteArray &g : visibleGlobals(i, nameSpace))
        i.set(i.parseReference(target + '(' + literal(g) + ')'), Value(""));
    return Value("");
}

} // namespace

void registerGlobalDirectory(NativeRoutines &routines)
{
    routines.add("%GD", "Fetch", [](Interpreter &i, MethodArgs &a) {
        const QByteArray mask = a.size() > 0 && !a.text(0).isEmpty() ? a.text(0) : QByteArray("*");
        const QByteArray job = QByteArray::number(i.job());
        for (const QByteArray &g : visibleGlobals(i, i.nameSpace()))
            if (matches(g, mask))
                i.set(i.parseReference("^%utility(" + job + ',' + literal('^' + g) + ')'), Value(""));
        return Value("");
    });
    routines.add("%SYS.GD", "GetDirNSP",
                 [](Interpreter &i, MethodArgs &a) { return fillLocal(i, a.text(0), a.text(1)); });
    routines.add("%GD", "GetDir", [](Interpreter &i, MethodArgs &a) { return fillLocal(i, a.text(0), a.text(1)); });
}

} // namespace devserver::library
