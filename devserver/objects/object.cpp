/*
 * Implements the object side of native classes: argument access, status values, the built-in
 * classes and the registry that resolves names. The registry fills itself with the built-in
 * classes when it is first used, and lookups then climb from a class to its superclass by name
 * until something matches. Methods are lambdas that get a CallContext and the arguments and return
 * a Value; failures that travel as data use the status encoding, which the status class and the
 * exception class share. Class definitions are handed out as pointers into the registry's own
 * table, and objects keep such a pointer.
 */
#include "devserver/objects/object.h"

#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"

#include <algorithm>

namespace devserver {

Value Value::fromObject(const std::shared_ptr<Object> &o)
{
    Value v(o->referenceText());
    v.object = o;
    return v;
}

QByteArray Object::referenceText() const { return QByteArray::number(FOref) + '@' + FClass->name; }

Value MethodArgs::value(int i) const
{
    if (i < 0 || i >= size() || args[size_t(i)].omitted)
        return Value();
    return args[size_t(i)].value;
}

// Updates the method's own copy and, for a by-reference argument, the caller's variable. The empty
// key is the root node; subscripted nodes of the caller's array are left alone.
void MethodArgs::setRef(int i, const Value &v)
{
    if (i < 0 || i >= size())
        return;
    Arg &a = args[size_t(i)];
    a.value = v;
    if (a.ref)
        a.ref->nodes[QByteArray()] = v;
}

// ---- statuses ----------------------------------------------------------------------------

namespace status {

QByteArray ok() { return "1"; }

QByteArray error(int code, const QByteArray &text)
{
    // Two levels of list: code and text form one error, and that error is wrapped as a single
    // element of the outer list. errorText unpacks the same two levels, so both must change
    // together.
    const QByteArray inner = serverlist::element(QByteArray::number(code)) + serverlist::element(text);
    return "0 " + serverlist::element(inner);
}

bool isOk(const QByteArray &sc) { return !Value(sc).toNumber().isZero(); }

QByteArray errorText(const QByteArray &sc)
{
    if (isOk(sc))
        return {};
    QByteArray out;
    // mid(2) skips the leading "0 ". When the rest is not a readable list, the whole status is
    // returned as it came behind "ERROR: ".
    auto outer = serverlist::items(sc.mid(2));
    if (!outer)
        return "ERROR: " + sc;
    // One line per error, with CRLF only between lines; elements that are not lists or are empty
    // are skipped. error(5002, "abc") comes back as "ERROR #5002: abc".
    for (const auto &item : *outer) {
        auto inner = serverlist::items(item.value);
        if (!inner || inner->empty())
            continue;
        if (!out.isEmpty())
            out += "\r\n";
        out += "ERROR #" + (*inner)[0].value + ": " + (inner->size() > 1 ? (*inner)[1].value : QByteArray());
    }
    return out;
}

} // namespace status

// ---- the registry and the classes every job has ------------------------------------------

namespace {

// Called from the registry's constructor, so it must use reg: calling global() here would re-enter
// the initialisation of its static. The lambdas may call global() because they run later.
void addCoreClasses(ClassRegistry &reg)
{
    {
        ClassDef c;
        c.name = "%Library.RegisteredObject";
        c.classMethods.insert("%ClassName", [](CallContext &ctx, MethodArgs &a) {
            const QByteArray full = ctx.cls.name;
            if (a.value(0).isTrue())
                return Value(full);
            // Without a true argument only the part after the last dot is returned:
            // "%Library.RegisteredObject" gives "RegisteredObject".
            const qsizetype dot = full.lastIndexOf('.');
            return Value(dot < 0 ? full : full.mid(dot + 1));
        });
        c.classMethods.insert("%IsA", [](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(ClassRegistry::global().isA(&ctx.cls, a.text(0)));
        });
        c.classMethods.insert("%Extends", [](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(ClassRegistry::global().isA(&ctx.cls, a.text(0)));
        });
        c.methods.insert("%Close", [](CallContext &, MethodArgs &) { return Value(status::ok()); });
        c.methods.insert("%OnNew", [](CallContext &, MethodArgs &) { return Value(status::ok()); });
        reg.add(std::move(c));
    }
    {
        ClassDef c;
        c.name = "%SYSTEM.Status";
        c.classMethods.insert("OK", [](CallContext &, MethodArgs &) { return Value(status::ok()); });
        c.classMethods.insert("IsOK",
                              [](CallContext &, MethodArgs &a) { return Value::boolean(status::isOk(a.text(0))); });
        c.classMethods.insert("IsError",
                              [](CallContext &, MethodArgs &a) { return Value::boolean(!status::isOk(a.text(0))); });
        c.classMethods.insert("Error", [](CallContext &, MethodArgs &a) {
            return Value(status::error(int(a.value(0).toInt()), a.text(1)));
        });
        c.classMethods.insert("GetErrorText",
                              [](CallContext &, MethodArgs &a) { return Value(status::errorText(a.text(0))); });
        reg.add(std::move(c));
    }
    {
        ClassDef c;
        c.name = "%SYSTEM.Encryption";
        c.classMethods.insert("Base64Encode", [](CallContext &, MethodArgs &a) { return Value(a.text(0).toBase64()); });
        // With its default options fromBase64 skips invalid characters, so malformed input yields
        // some bytes rather than an error.
        c.classMethods.insert("Base64Decode",
                              [](CallContext &, MethodArgs &a) { return Value(QByteArray::fromBase64(a.text(0))); });
        reg.add(std::move(c));
    }
    {
        // What CATCH receives: Name ("<UNDEFINED>"), Code, Location and Data.
        ClassDef c;
        c.name = "%Exception.SystemException";
        c.super = "%Library.RegisteredObject";
        // Empty definitions make these plain properties, whose values live in Object::properties,
        // where the methods below read them directly.
        for (const char *p : {"Name", "Code", "Location", "Data"})
            c.properties.insert(p, PropertyDef{});
        c.methods.insert("%OnNew", [](CallContext &ctx, MethodArgs &a) {
            ctx.self->properties.insert("Name", a.value(0));
            ctx.self->properties.insert("Code", a.value(1));
            ctx.self->properties.insert("Location", a.value(2));
            ctx.self->properties.insert("Data", a.value(3));
            return Value(status::ok());
        });
        c.methods.insert("DisplayString", [](CallContext &ctx, MethodArgs &) {
            const auto &p = ctx.self->properties;
            // Name "<UNDEFINED>", Location "run+3^Demo" and Data "x" give "<UNDEFINED> run+3^Demo
            // *x"; without Data the last part is left out.
            QByteArray s = p.value("Name").text + ' ' + p.value("Location").text;
            if (!p.value("Data").text.isEmpty())
                s += " *" + p.value("Data").text;
            return Value(s);
        });
        c.methods.insert("AsStatus", [](CallContext &ctx, MethodArgs &) {
            const auto &p = ctx.self->properties;
            // The status code is 5002 whatever the Code property holds; Name and Location are
            // joined without a space, and Data is not carried over.
            return Value(status::error(5002, p.value("Name").text + p.value("Location").text));
        });
        reg.add(std::move(c));
    }
}

} // namespace

ClassRegistry::ClassRegistry() { addCoreClasses(*this); }

// A function-local static: built on the first call, and the language guarantees that threads
// arriving together get one fully built registry.
ClassRegistry &ClassRegistry::global()
{
    static ClassRegistry registry;
    return registry;
}

// A definition with a name already registered replaces the earlier one. Add classes before
// pointers from find are kept, since QHash does not promise that they survive an insertion.
void ClassRegistry::add(ClassDef def)
{
    if (def.super.isEmpty() && def.name != "%Library.RegisteredObject")
        def.super = "%Library.RegisteredObject";
    // Copied because def is moved from in the same call that needs its name as the key.
    const QByteArray name = def.name;
    FClasses.insert(name, std::move(def));
}

const ClassDef *ClassRegistry::find(const QByteArray &name) const
{
    auto it = FClasses.constFind(name);
    if (it != FClasses.constEnd())
        return &it.value();
    // The exact name has priority, and only a name without a dot is expanded, so "%SYSTEM.Status"
    // must be given in full.
    if (!name.contains('.')) {
        const QByteArray full = name.startsWith('%') ? "%Library." + name.mid(1) : "User." + name;
        it = FClasses.constFind(full);
        if (it != FClasses.constEnd())
            return &it.value();
    }
    return nullptr;
}

const NativeMethod *ClassRegistry::method(const ClassDef *cls, const QByteArray &name, bool *instance) const
{
    // The nearest class wins, and within one class an instance method hides a class method of the
    // same name. The depth limit ends the walk if superclasses form a circle; a superclass that is
    // not registered ends it too. instance is written only when a method is found.
    for (int depth = 0; cls && depth < 64; ++depth) {
        for (const bool onInstance : {true, false}) {
            const QHash<QByteArray, NativeMethod> &table = onInstance ? cls->methods : cls->classMethods;
            auto it = table.constFind(name);
            if (it != table.constEnd()) {
                if (instance)
                    *instance = onInstance;
                return &it.value();
            }
        }
        cls = cls->super.isEmpty() ? nullptr : find(cls->super);
    }
    return nullptr;
}

// Climbs like method(), so a subclass's property hides an inherited one of the same name.
const PropertyDef *ClassRegistry::property(const ClassDef *cls, const QByteArray &name) const
{
    for (int depth = 0; cls && depth < 64; ++depth) {
        auto it = cls->properties.constFind(name);
        if (it != cls->properties.constEnd())
            return &it.value();
        cls = cls->super.isEmpty() ? nullptr : find(cls->super);
    }
    return nullptr;
}

bool ClassRegistry::isA(const ClassDef *cls, const QByteArray &name) const
{
    // Resolving the name first lets a short form match: "%RegisteredObject" finds
    // "%Library.RegisteredObject" in the chain. The name comparison also covers a definition that
    // is not the registered copy. A class counts as its own kind.
    const ClassDef *target = find(name);
    for (int depth = 0; cls && depth < 64; ++depth) {
        if (cls == target || cls->name == name)
            return true;
        cls = cls->super.isEmpty() ? nullptr : find(cls->super);
    }
    return false;
}

QList<const ClassDef *> ClassRegistry::classes() const
{
    QList<const ClassDef *> all;
    for (const ClassDef &c : FClasses)
        all.append(&c);
    // QHash has no defined order, so sorting by name makes the listing repeatable. The pointers
    // still refer to the registry's entries.
    std::sort(all.begin(), all.end(), [](const ClassDef *a, const ClassDef *b) { return a->name < b->name; });
    return all;
}

} // namespace devserver
