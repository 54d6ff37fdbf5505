#pragma once

// The server library: the native classes and routines the studio calls beyond the language
// itself (class dictionary, compiler, class queries, the studio's support class and routines).
// installLibrary() registers all of it in the class registry and the native routines; it is
// idempotent and runs before the first store opens (see devserver/seed/seeder.cpp).

#include "devserver/library/dictobject.h"

namespace devserver {

class ClassRegistry;
class Interpreter;
class NativeRoutines;
class Store;

namespace library {

void installLibrary();

// The dictionary as the running request sees it: its namespace, objects made through the
// interpreter.
dictionary::Context contextFor(Interpreter &interpreter);
// The object a value refers to ("3@%Dictionary.MethodDefinition" or a held reference), or null.
std::shared_ptr<Object> objectOf(Interpreter &interpreter, const Value &value);

// Classes and routines whose names begin with '%' belong to %SYS: seen from another namespace
// they are mapped from there and cannot be changed (what CheckProtect answers).
bool isMappedFromSystem(const Interpreter &interpreter, const QByteArray &name);

// The global a routine's source lives in, by its extension in upper case ("MAC": rMAC, "INC":
// rINC, "INT" and "BAS": ROUTINE); empty for any other. Node (name,0) holds the $HOROLOG of its
// last save.
QByteArray routineSourceGlobal(const QByteArray &extension);

// Stores the lines of a routine's source (global "rMAC", "rINC" or "ROUTINE") as saving it does.
void writeRoutineSource(Store &store, const QByteArray &nameSpace, const QByteArray &global, const QByteArray &name,
                        const QList<QByteArray> &lines);

void registerDictionaryClasses(ClassRegistry &registry);
void registerQueryClasses(ClassRegistry &registry);
void registerProjectClasses(ClassRegistry &registry);
// The project class's objects and stored projects (after registerStreamClasses).
void registerProjectObjects(ClassRegistry &registry);
void registerRoutines(NativeRoutines &routines);
void registerSubscriptions(NativeRoutines &routines);
void registerSystemObj(ClassRegistry &registry);
void registerFormObjects(ClassRegistry &registry);
void registerGlobalDirectory(NativeRoutines &routines);

} // namespace library
} // namespace devserver
