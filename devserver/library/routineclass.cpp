// %Library.Routine: a routine opened by its name with extension, and its compile. Compiling a
// macro routine makes its intermediate code in ^ROUTINE; the intermediate code is parsed, and
// a routine without errors gets its object code mark ^rOBJ(name), a node with data alone.

#include "devserver/lang/datetime.h"
#include "devserver/lang/interpreter.h"
#include "devserver/lang/parser.h"
#include "devserver/lang/routinesource.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/library.h"
#include "devserver/limits.h"
#include "devserver/objects/object.h"
#include "devserver/store/collation.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

#include <stdexcept>
#include <string>

namespace devserver::library {

namespace {

class RoutineObject : public Object
{
public:
    using Object::Object;
    QByteArray name; // without extension
    QByteArray extension; // upper case: MAC, INT, INC, BAS
};

RoutineObject &routineOf(CallContext &ctx) { return static_cast<RoutineObject &>(*ctx.self); }

// Letters and digits, a '%' first, dots inside ("A.B" is a routine name).
bool isRoutineName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 63 || name.startsWith('.') || name.endsWith('.') || name.contains(".."))
        return false;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char c = name[k];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (k > 0 && c >= '0' && c <= '9')
            || (k == 0 && c == '%') || (k > 0 && c == '.');
        if (!ok)
            return false;
    }
    return true;
}

// Routines named with '%' live in %SYS, like the code that runs them.
QByteArray routineNamespace(Interpreter &i, const QByteArray &name)
{
    return name.startsWith('%') ? QByteArray("%SYS") : i.nameSpace();
}

RoutineSource readLines(const Store &store, const QByteArray &ns, const QByteArray &global, const QByteArray &name)
{
    return readRoutineSource(store, ns, global, name).value_or(RoutineSource());
}

// Clears a routine's source and stamps its time; the key its lines are stored below, each as
// that key followed by the encoded line number (0: the line count).
QByteArray startLines(Store &store, const QByteArray &ns, const QByteArray &global, const QByteArray &name)
{
    using collation::encode;
    store.kill(ns, global, encode({name}));
    store.set(ns, global, encode({name, "0"}), datetime::horolog());
    return encode({name, "0"});
}

void writeLines(Store &store, const QByteArray &ns, const QByteArray &global, const QByteArray &name,
                const RoutineSource &source)
{
    const QByteArray base = startLines(store, ns, global, name);
    for (const NumberedLine &l : source.lines)
        store.set(ns, global, base + collation::encode({QByteArray::number(l.number)}), l.text);
    store.set(ns, global, base + collation::encode({"0"}), QByteArray::number(source.count));
}

void writeLines(Store &store, const QByteArray &ns, const QByteArray &global, const QByteArray &name,
                const RoutineLines &lines)
{
    const QByteArray base = startLines(store, ns, global, name);
    qint64 count = 0;
    lines([&](QByteArrayView text) {
        store.set(ns, global, base + collation::encode({QByteArray::number(++count)}), text.toByteArray());
    });
    store.set(ns, global, base + collation::encode({"0"}), QByteArray::number(count));
}

// The intermediate code of a macro routine: preprocessor lines become comments so that line
// numbers stay those of the source.
RoutineSource expandMacroSource(RoutineSource source)
{
    for (NumberedLine &l : source.lines)
        if (l.text.trimmed().startsWith('#'))
            l.text = " ;" + l.text;
    return source;
}

// Labels a line calls within its own routine (DO, GOTO and $$ without a routine name).
void collectLocalLabels(const Expr *e, QList<QByteArray> &labels)
{
    if (!e)
        return;
    if (e->kind == ExprKind::Extrinsic && !e->text.isEmpty() && e->text2.isEmpty())
        labels.append(e->text);
    for (const ExprP &arg : e->args)
        collectLocalLabels(arg.get(), labels);
    collectLocalLabels(e->a.get(), labels);
    collectLocalLabels(e->b.get(), labels);
}

void collectLocalLabels(const CommandLine &line, QList<QByteArray> &labels)
{
    for (const Command &command : line.commands) {
        collectLocalLabels(command.postcondition.get(), labels);
        for (const CommandArg &arg : command.args) {
            if (!arg.label.isEmpty() && arg.routine.isEmpty() && !arg.indirect)
                labels.append(arg.label);
            collectLocalLabels(arg.expr.get(), labels);
            collectLocalLabels(arg.postcondition.get(), labels);
            for (const ExprP &target : arg.targets)
                collectLocalLabels(target.get(), labels);
            for (const ExprP &callArg : arg.callArgs)
                collectLocalLabels(callArg.get(), labels);
        }
        for (const ExprP &condition : command.conditions)
            collectLocalLabels(condition.get(), labels);
        for (const auto &block : command.blocks)
            for (const CommandLine &inner : block->lines)
                collectLocalLabels(inner, labels);
    }
}

struct CompileResult
{
    QList<QByteArray> output;
    QList<QByteArray> errors;
};

CompileResult compileRoutine(Interpreter &i, const RoutineObject &r)
{
    Store &store = *i.environment().store;
    const QByteArray ns = routineNamespace(i, r.name);
    const QByteArray file = r.name + '.' + r.extension;
    CompileResult result;
    result.output.append("Compiling routine : " + file);
    if (r.extension == "INC") {
        result.output.append(file + " is an include file: it has no object code of its own");
        return result;
    }
    if (r.extension == "BAS") {
        result.errors.append(file + " : Basic routines cannot be compiled by this server");
    } else {
        RoutineSource code = readLines(store, ns, routineSourceGlobal(r.extension), r.name);
        if (r.extension == "MAC") {
            code = expandMacroSource(std::move(code));
            writeLines(store, ns, "ROUTINE", r.name, code);
        }
        const auto parsed = Parser::parseRoutine(r.name, code);
        for (const RoutineLine &line : parsed->lines) {
            QByteArray error = line.code.syntaxError;
            if (error.isEmpty()) {
                QList<QByteArray> called;
                collectLocalLabels(line.code, called);
                for (const QByteArray &label : called)
                    if (!parsed->labels.contains(label)) {
                        error = "Label '" + label + "' is not defined";
                        break;
                    }
            }
            if (error.isEmpty())
                continue;
            auto source = std::lower_bound(code.lines.begin(), code.lines.end(), line.number,
                                           [](const NumberedLine &l, qint64 n) { return l.number < n; });
            const QByteArray text =
                source != code.lines.end() && source->number == line.number ? source->text : QByteArray();
            result.errors.append(r.name + ".INT(" + QByteArray::number(line.number) + ") : " + error + " : "
                                 + text.trimmed());
        }
    }
    const QByteArray object = collation::encode({r.name});
    if (result.errors.isEmpty())
        store.set(ns, "rOBJ", object, datetime::horolog());
    else
        store.kill(ns, "rOBJ", object);
    result.output += result.errors;
    result.output.append("Compiled " + file + " with " + QByteArray::number(result.errors.size()) + " error(s)");
    return result;
}

// out(0) = count, out(n) = line n.
void fillArray(const LocalArrayP &array, const QList<QByteArray> &lines)
{
    if (!array)
        return;
    array->nodes.clear();
    array->nodes[collation::encode({"0"})] = Value::integer(lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n)
        array->nodes[collation::encode({QByteArray::number(n + 1)})] = Value(lines[n]);
}

// A routine's name and extension from "NAME.EXT"; false unless both are valid.
bool splitRoutineName(const QByteArray &full, QByteArray &name, QByteArray &extension)
{
    const qsizetype dot = full.lastIndexOf('.');
    name = dot < 0 ? QByteArray() : full.left(dot);
    extension = dot < 0 ? QByteArray() : full.mid(dot + 1).toUpper();
    return isRoutineName(name) && !routineSourceGlobal(extension).isEmpty();
}

// The studio's edit lock, shared by every job: taken with a zero time-out when an edit starts
// (flag 1, answers 1 when granted), given back with flag 0. Locks are counted, as LOCK + and
// LOCK - count them, and a job's locks go when the job ends.
Value editLock(Interpreter &i, const LockName &name, bool take)
{
    LockTable &locks = *i.environment().locks;
    if (take)
        return Value::boolean(locks.acquire(i.job(), {name}, 0));
    return Value::boolean(locks.release(i.job(), name));
}

} // namespace

void registerRoutineClass(ClassRegistry &registry)
{
    {
        // CSP pages by their URL; the lock is the namespace's, as the page belongs to it.
        ClassDef c;
        c.name = "%CSP.Routine";
        c.classMethods.insert("LockRoutine", [](CallContext &ctx, MethodArgs &a) {
            const QByteArray url = a.text(0);
            if (url.isEmpty())
                return Value("0");
            return editLock(ctx.interpreter, LockName{ctx.interpreter.nameSpace(), "^CSP", collation::encode({url})},
                            a.value(1).isTrue());
        });
        registry.add(std::move(c));
    }
    ClassDef c;
    c.name = "%Library.Routine";
    c.create = [](const ClassDef &cls) { return std::make_shared<RoutineObject>(&cls); };
    // %New("NAME.EXT") opens an existing routine; a name that is not one gives "".
    c.methods.insert("%OnNew", [](CallContext &ctx, MethodArgs &a) {
        const QByteArray full = a.text(0);
        const qsizetype dot = full.lastIndexOf('.');
        const QByteArray name = dot < 0 ? QByteArray() : full.left(dot);
        const QByteArray extension = dot < 0 ? QByteArray() : full.mid(dot + 1).toUpper();
        const QByteArray global = routineSourceGlobal(extension);
        if (!isRoutineName(name) || global.isEmpty())
            return Value(status::error(5001, "Invalid routine name '" + full + "'"));
        Interpreter &i = ctx.interpreter;
        if (!i.environment().store->get(routineNamespace(i, name), global, collation::encode({name, "0", "0"})))
            return Value(status::error(5001, "Routine '" + full + "' does not exist"));
        RoutineObject &r = routineOf(ctx);
        r.name = name;
        r.extension = extension;
        return Value(status::ok());
    });
    c.properties.insert("Name",
                        PropertyDef{[](CallContext &ctx) {
                                        RoutineObject &r = routineOf(ctx);
                                        return Value(r.name + '.' + r.extension);
                                    },
                                    {}});
    // Compile() writes its messages to the terminal, a line each; Compile(.output,.errors) fills
    // the two arrays instead.
    c.methods.insert("Compile", [](CallContext &ctx, MethodArgs &a) {
        const CompileResult result = compileRoutine(ctx.interpreter, routineOf(ctx));
        if (a.ref(0) || a.ref(1)) {
            fillArray(a.ref(0), result.output);
            fillArray(a.ref(1), result.errors);
        } else {
            for (const QByteArray &line : result.output)
                ctx.interpreter.write("\r\n" + line);
        }
        return Value(result.errors.isEmpty() ? status::ok()
                                             : status::error(5475, "Routine " + routineOf(ctx).name + " has errors"));
    });
    c.methods.insert("%Close", [](CallContext &, MethodArgs &) { return Value(status::ok()); });
    // LockRoutine("NAME.EXT", flag): the lock is on the routine name, so its MAC and its INT
    // (which compiling the MAC rewrites) are one object.
    c.classMethods.insert("LockRoutine", [](CallContext &ctx, MethodArgs &a) {
        QByteArray name, extension;
        if (!splitRoutineName(a.text(0), name, extension))
            return Value("0");
        Interpreter &i = ctx.interpreter;
        return editLock(i, LockName{routineNamespace(i, name), "^ROUTINE", collation::encode({name})},
                        a.value(1).isTrue());
    });
    c.classMethods.insert("CheckProtect", [](CallContext &ctx, MethodArgs &a) {
        QByteArray name, extension;
        return Value::boolean(splitRoutineName(a.text(0), name, extension)
                              && isMappedFromSystem(ctx.interpreter, name));
    });
    c.classMethods.insert("Exists", [](CallContext &ctx, MethodArgs &a) {
        const QByteArray full = a.text(0);
        const qsizetype dot = full.lastIndexOf('.');
        const QByteArray name = dot < 0 ? QByteArray() : full.left(dot);
        const QByteArray global = routineSourceGlobal(dot < 0 ? QByteArray() : full.mid(dot + 1).toUpper());
        Interpreter &i = ctx.interpreter;
        return Value::boolean(
            isRoutineName(name) && !global.isEmpty()
            && i.environment().store->get(routineNamespace(i, name), global, collation::encode({name, "0", "0"})));
    });
    registry.add(std::move(c));
}

bool isRoutineFile(const QByteArray &name, const QByteArray &extension)
{
    return isRoutineName(name) && !routineSourceGlobal(extension).isEmpty();
}

int loadRoutine(Interpreter &i, const QByteArray &name, const QByteArray &extension, const RoutineLines &lines,
                bool check, QList<QByteArray> &output)
{
    // A line no string can hold would be stored and then fail every read: the routine is refused
    // before its old source is replaced.
    qint64 number = 0, tooLong = 0;
    lines([&](QByteArrayView text) {
        ++number;
        if (!tooLong && text.size() > limits::MaxStringLength)
            tooLong = number;
    });
    if (tooLong)
        throw std::runtime_error("line " + std::to_string(tooLong) + " is longer than "
                                 + std::to_string(limits::MaxStringLength) + " bytes; the routine is not loaded");
    writeLines(*i.environment().store, routineNamespace(i, name), routineSourceGlobal(extension), name, lines);
    if (!check)
        return 0;
    RoutineObject routine(nullptr);
    routine.name = name;
    routine.extension = extension;
    const CompileResult result = compileRoutine(i, routine);
    output += result.output;
    return int(result.errors.size());
}

void writeRoutineSource(Store &store, const QByteArray &nameSpace, const QByteArray &global, const QByteArray &name,
                        const QList<QByteArray> &lines)
{
    writeLines(store, nameSpace, global, name, RoutineSource::fromLines(lines));
}

QByteArray routineSourceGlobal(const QByteArray &extension)
{
    if (extension == "MAC")
        return "rMAC";
    if (extension == "INC")
        return "rINC";
    if (extension == "INT" || extension == "BAS")
        return "ROUTINE";
    return {};
}

} // namespace devserver::library
