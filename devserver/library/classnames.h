#pragma once

// Class names and quick reads of the class dictionary that need no definition objects:
// whether a class is defined, one of its keywords, its superclasses and what it inherits.

#include <QByteArray>
#include <QList>

namespace devserver {

class Store;

namespace dictionary {

// Package-qualified names: dotted parts of letters and digits, each starting with a letter,
// the first part also with '%'. Such a name is safe inside a global name (^User.PersonD).
bool isValidClassName(const QByteArray &name);
// "%String" -> "%Library.String"; "Person" -> "<package>.Person" ("User" without a package).
QByteArray fullClassName(const QByteArray &name, const QByteArray &package = {});
QByteArray packageOf(const QByteArray &className);

bool classDefined(const Store &store, const QByteArray &ns, const QByteArray &className);
QByteArray classKeyword(const Store &store, const QByteArray &ns, const QByteArray &className, int node);
// The names in the class's Super keyword, resolved against its package.
QList<QByteArray> superclasses(const Store &store, const QByteArray &ns, const QByteArray &className);
// True when className is ancestor or inherits from it through any of its superclasses.
bool inherits(const Store &store, const QByteArray &ns, const QByteArray &className, const QByteArray &ancestor);
// The user's class name (short names qualified as fullClassName does) names a defined class that
// inherits from ancestor; false for a name outside the class-name grammar.
bool namedClassInherits(const Store &store, const QByteArray &ns, const QByteArray &className,
                        const QByteArray &ancestor);
// The class type the class sets or inherits through its first superclasses
// ("persistent", "serial", "datatype", ... or empty).
QByteArray effectiveClassType(const Store &store, const QByteArray &ns, const QByteArray &className);
// Every defined class, in collation order.
QList<QByteArray> definedClasses(const Store &store, const QByteArray &ns);

} // namespace dictionary
} // namespace devserver
