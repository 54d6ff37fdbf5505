/*
 * Creates objects, finds them again by reference number or by text, and runs methods and property
 * accesses on them for the interpreter. Evaluation of a member or class method enters at
 * evalMember or evalClassMethod, which build the arguments and pass them to callMethod or
 * callClassMethod; those look the name up in the class registry and run the native function with a
 * CallContext. Plain property values and the nodes of multidimensional properties live together in
 * the object's properties map. Failures leave through raise.
 */
#include "devserver/lang/interpreterparts.h"

#include "devserver/objects/object.h"
#include "devserver/store/collation.h"

#include <algorithm>

namespace devserver {

// ---- objects -----------------------------------------------------------------------------

std::shared_ptr<Object> Interpreter::newObject(const ClassDef *cls)
{
    std::shared_ptr<Object> o = cls->create ? cls->create(*cls) : std::make_shared<Object>(cls);
    giveReference(o);
    return o;
}

// An object gets its number once; 0 means it has none yet. FObjects holds weak pointers, so being
// listed there does not keep an object alive.
void Interpreter::giveReference(const std::shared_ptr<Object> &o)
{
    if (!o || o->oref() != 0)
        return;
    const int oref = FNextOref++;
    o->setOref(oref);
    FObjects.insert(oref, o);
    if (FObjects.size() > FSweepObjectsAt) {
        // Drops the entries of objects that are gone. The next sweep waits until the table passes
        // twice the surviving size, or 4096, so that the cost is spread over many creations.
        for (auto it = FObjects.begin(); it != FObjects.end();)
            it = it.value().expired() ? FObjects.erase(it) : std::next(it);
        FSweepObjectsAt = std::max<qsizetype>(4096, 2 * FObjects.size());
    }
}

std::shared_ptr<Object> Interpreter::objectByOref(int oref) const
{
    auto it = FObjects.find(oref);
    return it == FObjects.end() ? nullptr : it.value().lock();
}

std::shared_ptr<Object> Interpreter::objectOf(const Value &v) const
{
    if (v.object)
        return v.object;
    // A reference passed around as text ("3@%Library.File") still names the object.
    const int at = int(v.text.indexOf('@'));
    if (at > 0) {
        bool ok = false;
        const int oref = v.text.left(at).toInt(&ok);
        if (ok) {
            // The class name has to match as well, so text with a live number but another class is
            // rejected.
            auto o = objectByOref(oref);
            if (o && o->className() == v.text.mid(at + 1))
                return o;
        }
    }
    raise("<INVALID OREF>");
}

LocalArrayP Interpreter::byRefArray(const Expr &e)
{
    // Only a whole local variable can be passed by reference, not a global or a subscripted node.
    Ref r = resolve(e);
    if (r.global || !r.subs.isEmpty())
        raise("<SYNTAX>");
    // Creates the array when the variable is undefined, so that what the callee stores lands in
    // the caller's variable.
    LocalArrayP &a = FLocals[r.name];
    if (!a)
        a = std::make_shared<LocalArray>();
    return a;
}

void Interpreter::buildArgs(const std::vector<ExprP> &args, MethodArgs &out)
{
    out.args.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const Expr &a = *args[i];
        MethodArgs::Arg &arg = out.args[i];
        // The slot stays in place, so later arguments keep their positions.
        if (a.kind == ExprKind::Omitted)
            continue;
        arg.omitted = false;
        if (a.kind == ExprKind::ByRef) {
            arg.ref = byRefArray(*a.a);
            // The node with the empty key is the variable's own value. It is copied into arg.value
            // for methods that read just the value; an undefined one leaves arg.value as it was.
            auto root = arg.ref->nodes.find(QByteArray());
            if (root != arg.ref->nodes.end())
                arg.value = root->second;
        } else {
            arg.value = eval(a);
        }
    }
}

Value Interpreter::callClassMethod(const QByteArray &className, const QByteArray &method, MethodArgs &args)
{
    ClassRegistry &reg = ClassRegistry::global();
    const ClassDef *cls = reg.find(className);
    if (!cls)
        raise("<CLASS DOES NOT EXIST>", className);
    // Handled before the method lookup, so a class need not define %New itself.
    if (method == "%New") {
        std::shared_ptr<Object> o = newObject(cls);
        if (const NativeMethod *m = reg.method(cls, "%OnNew")) {
            CallContext ctx{*this, o, *cls};
            // The object already has its reference number while %OnNew runs. If the returned
            // status is an error, the caller gets an empty string and this function's hold on the
            // object ends.
            const Value sc = (*m)(ctx, args);
            if (!status::isOk(sc.text))
                return Value("");
        }
        return Value::fromObject(o);
    }
    bool instance = false;
    const NativeMethod *m = reg.method(cls, method, &instance);
    if (!m)
        raise("<METHOD DOES NOT EXIST>", method + ',' + cls->name);
    // An instance method needs its object: every native one reads CallContext::self.
    if (instance)
        raise("<NO CURRENT OBJECT>");
    CallContext ctx{*this, nullptr, *cls};
    return (*m)(ctx, args);
}

Value Interpreter::callMethod(const std::shared_ptr<Object> &obj, const QByteArray &method, MethodArgs &args)
{
    ClassRegistry &reg = ClassRegistry::global();
    const ClassDef *cls = obj->classDef();
    // Does not ask whether the method is an instance method, so a class method can be called
    // through an object too.
    const NativeMethod *m = reg.method(cls, method);
    if (!m)
        raise("<METHOD DOES NOT EXIST>", method + ',' + cls->name);
    CallContext ctx{*this, obj, *cls};
    return (*m)(ctx, args);
}

Value Interpreter::property(const std::shared_ptr<Object> &obj, const QByteArray &name)
{
    const ClassDef *cls = obj->classDef();
    const PropertyDef *p = ClassRegistry::global().property(cls, name);
    if (!p)
        raise("<PROPERTY DOES NOT EXIST>", name + ',' + cls->name);
    // A getter takes precedence over a stored value; without one, a property that was not set
    // yields a default Value.
    if (p->get) {
        CallContext ctx{*this, obj, *cls};
        return p->get(ctx);
    }
    return obj->properties.value(name);
}

void Interpreter::setProperty(const std::shared_ptr<Object> &obj, const QByteArray &name, const Value &v)
{
    const ClassDef *cls = obj->classDef();
    const PropertyDef *p = ClassRegistry::global().property(cls, name);
    if (!p)
        raise("<PROPERTY DOES NOT EXIST>", name + ',' + cls->name);
    if (p->set) {
        CallContext ctx{*this, obj, *cls};
        p->set(ctx, v);
        return;
    }
    // A getter without a setter makes the property read-only. This test has to follow the setter
    // branch, or properties with both could not be set.
    if (p->get)
        raise("<CANNOT SET THIS PROPERTY>", name + ',' + cls->name);
    obj->properties.insert(name, v);
}

QByteArray Interpreter::propertyNodeKey(const std::shared_ptr<Object> &obj, const Expr &e)
{
    const ClassDef *cls = obj->classDef();
    if (!ClassRegistry::global().property(cls, e.text2))
        raise("<PROPERTY DOES NOT EXIST>", e.text2 + ',' + cls->name);
    // The node's subscripts in collation form after the property's name: no name holds a NUL.
    QByteArray key = e.text2 + '\0';
    // Subscripts are evaluated from left to right. The NUL keeps node keys apart from the plain
    // name, under which the property's simple value is stored.
    for (const ExprP &sub : e.args)
        collation::appendSubscript(key, eval(*sub).text);
    return key;
}

void Interpreter::setPropertyNode(const std::shared_ptr<Object> &obj, const Expr &e, const Value &v)
{
    obj->properties.insert(propertyNodeKey(obj, e), v);
}

Value Interpreter::evalClassMethod(const Expr &e)
{
    MethodArgs args;
    buildArgs(e.args, args);
    return callClassMethod(e.text, e.text2, args);
}

Value Interpreter::evalMember(const Expr &e)
{
    // The base is evaluated and turned into an object before the arguments are, so a bad reference
    // raises before they have side effects.
    const Value base = eval(*e.a);
    std::shared_ptr<Object> obj = objectOf(base);
    if (e.text == "#")
        raise("<PROPERTY DOES NOT EXIST>", '#' + e.text2 + ',' + obj->className());
    if (!e.call)
        return property(obj, e.text2);
    // A class without the method may hold a multidimensional property of that name.
    if (!ClassRegistry::global().method(obj->classDef(), e.text2)
        && ClassRegistry::global().property(obj->classDef(), e.text2))
        return obj->properties.value(propertyNodeKey(obj, e));
    MethodArgs args;
    buildArgs(e.args, args);
    return callMethod(obj, e.text2, args);
}

} // namespace devserver
