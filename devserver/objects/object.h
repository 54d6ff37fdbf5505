#pragma once

// Objects of native C++ classes, reached from ObjectScript through ##class(Pkg.Cls).Method(),
// obj.Method(), obj.Prop and $zobjref. Classes are registered in a ClassRegistry as a name,
// a superclass and tables of methods and properties over Values.

#include "devserver/lang/value.h"

#include <QByteArray>
#include <QHash>
#include <QMap>

#include <functional>
#include <memory>
#include <vector>

namespace devserver {

class Interpreter;
struct ClassDef;

// The arguments of one call. A by-reference argument (.var) carries the caller's variable,
// which the method may read and write through ref().
class MethodArgs
{
public:
    struct Arg
    {
        Value value;
        LocalArrayP ref; // set for a by-reference argument
        bool omitted = true;
    };
    std::vector<Arg> args;

    int size() const { return int(args.size()); }
    // 0-based; an omitted or missing argument reads as the empty string.
    bool has(int i) const { return i < size() && !args[size_t(i)].omitted; }
    Value value(int i) const;
    QByteArray text(int i) const { return value(i).text; }
    // Writes the root value of a by-reference argument; nothing when it was passed by value.
    void setRef(int i, const Value &v);
    LocalArrayP ref(int i) const { return i < size() ? args[size_t(i)].ref : nullptr; }
};

class Object;

struct CallContext
{
    Interpreter &interpreter;
    std::shared_ptr<Object> self; // null for a class method
    const ClassDef &cls;
};

using NativeMethod = std::function<Value(CallContext &, MethodArgs &)>;

struct PropertyDef
{
    // Both null: a plain property kept in the object.
    std::function<Value(CallContext &)> get;
    std::function<void(CallContext &, const Value &)> set;
};

struct ClassDef
{
    QByteArray name; // full name: "%Library.File", "%SYSTEM.Status"
    QByteArray super; // full name of the superclass, empty for none
    // Instance methods: they run on an object (CallContext::self is set), and a call through
    // ##class() without one answers <NO CURRENT OBJECT> before the method runs.
    QHash<QByteArray, NativeMethod> methods;
    // Class methods: they run with or without an object and never read CallContext::self.
    QHash<QByteArray, NativeMethod> classMethods;
    QHash<QByteArray, PropertyDef> properties;
    // Makes a new instance for %New; null means a plain Object.
    std::function<std::shared_ptr<Object>(const ClassDef &)> create;
};

class Object
{
public:
    explicit Object(const ClassDef *cls) : FClass(cls) {}
    virtual ~Object() = default;

    const ClassDef *classDef() const { return FClass; }
    QByteArray className() const { return FClass->name; }
    int oref() const { return FOref; }
    void setOref(int oref) { FOref = oref; }
    // "N@Class", the text form of a reference.
    QByteArray referenceText() const;

    // Values of plain properties.
    QMap<QByteArray, Value> properties;

private:
    const ClassDef *FClass;
    int FOref = 0;
};

class ClassRegistry
{
public:
    // The registry of the process: native classes are the same for every job.
    static ClassRegistry &global();

    void add(ClassDef def);
    // Finds a class by full or short name ("%File" is "%Library.File", "Person" "User.Person").
    const ClassDef *find(const QByteArray &name) const;
    // Looks a method or property up through the superclasses. instance, when given, tells
    // whether the method found is an instance method.
    const NativeMethod *method(const ClassDef *cls, const QByteArray &name, bool *instance = nullptr) const;
    const PropertyDef *property(const ClassDef *cls, const QByteArray &name) const;
    bool isA(const ClassDef *cls, const QByteArray &name) const;
    // Every class, by full name.
    QList<const ClassDef *> classes() const;

private:
    ClassRegistry();
    QHash<QByteArray, ClassDef> FClasses;
};

// %Status values: "1" for success; an error is "0 " followed by a list of error lists, as the
// server makes it, so that $system.Status.GetErrorText reads it back.
namespace status {
QByteArray ok();
QByteArray error(int code, const QByteArray &text);
bool isOk(const QByteArray &sc);
QByteArray errorText(const QByteArray &sc);
} // namespace status

} // namespace devserver
