/*
 * Resolves class names to their full form and reads the class dictionary's global directly,
 * without building definition objects. Short names are qualified first, because the full name is
 * the subscript under which a class is stored. The Super keyword, split and qualified, feeds both
 * inheritance walks: one visits all superclasses, the other follows just the first of each class.
 * Nothing is cached, so each call sees the store as it is then.
 */
#include "devserver/library/classnames.h"
#include "devserver/store/steps.h"

#include "devserver/library/dictschema.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <QSet>

namespace devserver::dictionary {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bounds the walk in effectiveClassType, which keeps no set of visited classes: a cycle of first
// superclasses ends after 64 steps with an empty type.
constexpr int MaxInheritanceDepth = 64;

} // namespace

bool isValidClassName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 220)
        return false;
    const QList<QByteArray> parts = name.split('.');
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray &p = parts[i];
        // An empty part comes from a leading, trailing or doubled dot, as in "A..B", and must be
        // refused before p[0] is read.
        if (p.isEmpty())
            return false;
        const char first = p[0];
        if (!isLetter(first) && !(first == '%' && i == 0))
            return false;
        for (int j = 1; j < p.size(); ++j)
            if (!isLetter(p[j]) && !isDigit(p[j]))
                return false;
    }
    return true;
}

QByteArray fullClassName(const QByteArray &name, const QByteArray &package)
{
    const QByteArray n = name.trimmed();
    if (n.isEmpty() || n.contains('.'))
        return n;
    // Tested before the package is applied, so a short system name means the same class from every
    // package.
    if (n.startsWith('%'))
        return "%Library." + n.mid(1);
    return (package.isEmpty() ? QByteArray("User") : package) + '.' + n;
}

QByteArray packageOf(const QByteArray &className)
{
    const qsizetype dot = className.lastIndexOf('.');
    return dot < 0 ? QByteArray() : className.left(dot);
}

bool classDefined(const Store &store, const QByteArray &ns, const QByteArray &className)
{
    if (className.isEmpty())
        return false;
    // Only the low bit counts: a node that merely has descendants, with no value of its own, is
    // not a defined class.
    return (store.data(ns, DefinitionGlobal, collation::encode({className})) & 1) != 0;
}

QByteArray classKeyword(const Store &store, const QByteArray &ns, const QByteArray &className, int node)
{
    if (className.isEmpty())
        return {};
    return store.get(ns, DefinitionGlobal, collation::encode({className, QByteArray::number(node)}))
        .value_or(QByteArray());
}

QList<QByteArray> superclasses(const Store &store, const QByteArray &ns, const QByteArray &className)
{
    QList<QByteArray> out;
    const QByteArray package = packageOf(className);
    // For App.Sub.Item with Super "Base,%Persistent" this yields App.Sub.Base and
    // %Library.Persistent. An empty keyword splits into one empty piece, which is dropped below.
    for (const QByteArray &s : classKeyword(store, ns, className, node::Super).split(',')) {
        const QByteArray full = fullClassName(s, package);
        if (!full.isEmpty())
            out.append(full);
    }
    return out;
}

bool namedClassInherits(const Store &store, const QByteArray &ns, const QByteArray &className,
                        const QByteArray &ancestor)
{
    const QByteArray cls = fullClassName(className);
    return isValidClassName(cls) && classDefined(store, ns, cls) && inherits(store, ns, cls, fullClassName(ancestor));
}

bool inherits(const Store &store, const QByteArray &ns, const QByteArray &className, const QByteArray &ancestor)
{
    QList<QByteArray> todo{className};
    QSet<QByteArray> seen;
    // Breadth first. The seen set ends cycles and keeps a shared superclass from being expanded
    // twice; the size limit bounds the walk.
    while (!todo.isEmpty() && seen.size() < 4096) {
        const QByteArray c = todo.takeFirst();
        if (c == ancestor)
            return true;
        if (seen.contains(c))
            continue;
        seen.insert(c);
        todo += superclasses(store, ns, c);
    }
    return false;
}

QByteArray effectiveClassType(const Store &store, const QByteArray &ns, const QByteArray &className)
{
    QByteArray c = className;
    for (int depth = 0; depth < MaxInheritanceDepth && !c.isEmpty(); ++depth) {
        const QByteArray type = classKeyword(store, ns, c, node::ClassType);
        if (!type.isEmpty())
            return type;
        const QList<QByteArray> supers = superclasses(store, ns, c);
        c = supers.isEmpty() ? QByteArray() : supers.first();
    }
    return {};
}

QList<QByteArray> definedClasses(const Store &store, const QByteArray &ns)
{
    QList<QByteArray> out;
    QByteArray child;
    while (auto next = store.order(ns, DefinitionGlobal, QByteArray(), child, 1)) {
        steps::step();
        child = *next;
        int pos = 0;
        QByteArray name;
        // The child is still an encoded subscript and must be decoded before it can serve as a
        // name.
        if (collation::decodeNext(child, pos, name) && classDefined(store, ns, name))
            out.append(name);
    }
    return out;
}

} // namespace devserver::dictionary
