// The vendor routines the studio calls: Delete, Compile and CompileList of %apiOBJ (GetVersion
// is the language's own), RunQuery of the studio's support routine %ZKVLOS, and the listener's
// CallFunc, which runs the studio's query text as a function.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/library/classcompiler.h"
#include "devserver/library/classnames.h"
#include "devserver/library/classqueries.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/library.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

namespace devserver::library {

using namespace dictionary;

namespace {

QByteArray withoutExtension(const QByteArray &name)
{
    QByteArray n = name.trimmed();
    if (n.toLower().endsWith(".cls"))
        n.chop(4);
    return n;
}

// Compiler output goes to the terminal line by line, each line after CR LF.
Value compile(Interpreter &i, MethodArgs &a, const QByteArray &classList)
{
    ClassCompiler compiler(*i.environment().store, i.nameSpace(),
                           [&i](const QByteArray &line) { i.write("\r\n" + line); });
    const int errors = compiler.compileList(classList, a.text(1));
    a.setRef(2, Value::integer(errors));
    return Value(errors == 0 ? status::ok() : status::error(5030, "An error occurred while compiling class"));
}

// A routine name the compiler takes: letters and digits, a '%' first, no dots.
bool isPlainRoutineName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (int k = 0; k < name.size(); ++k) {
        const char c = name[k];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!(letter || (k > 0 && c >= '0' && c <= '9') || (k == 0 && c == '%')))
            return false;
    }
    return true;
}

} // namespace

void registerRoutines(NativeRoutines &routines)
{
    // A class mapped from the system (what CheckProtect answers 1 for) lies in a read-only
    // database: its delete fails as the write would, and the other classes of the list go.
    routines.add("%apiOBJ", "Delete", [](Interpreter &i, MethodArgs &a) {
        Store &store = *i.environment().store;
        QByteArray refused;
        for (const QByteArray &item : a.text(0).split(',')) {
            const QByteArray cls = fullClassName(withoutExtension(item));
            if (!isValidClassName(cls))
                continue;
            if (isMappedFromSystem(i, cls)) {
                const QByteArray sc = status::error(5002, "ObjectScript error: <PROTECT> ^oddDEF(\"" + cls + "\")");
                i.write("\r\n" + status::errorText(sc));
                refused = sc;
                continue;
            }
            store.kill(i.nameSpace(), DefinitionGlobal, collation::encode({cls}));
            store.kill(i.nameSpace(), CompiledGlobal, collation::encode({cls}));
        }
        return Value(refused.isEmpty() ? status::ok() : refused);
    });
    // $$CheckProtect^%qccServer(class): 1 when the class cannot be changed in this namespace.
    routines.add("%qccServer", "CheckProtect", [](Interpreter &i, MethodArgs &a) {
        return Value::boolean(isMappedFromSystem(i, fullClassName(a.text(0))));
    });
    routines.add("%apiOBJ", "Compile", [](Interpreter &i, MethodArgs &a) { return compile(i, a, a.text(0)); });
    routines.add("%apiOBJ", "CompileList", [](Interpreter &i, MethodArgs &a) { return compile(i, a, a.text(0)); });

    // Streams each row of a class query as one chunk, its columns joined by "~".
    routines.add("%ZKVLOS", "RunQuery", [](Interpreter &i, MethodArgs &a) {
        Store &store = *i.environment().store;
        const QByteArray cls = fullClassName(a.text(0));
        const QByteArray query = a.text(1);
        if (!isValidClassName(cls) || !classDefined(store, i.nameSpace(), cls))
            i.raise("<CLASS DOES NOT EXIST>", cls);
        auto q = ClassQueries::find(store, i.nameSpace(), cls, query);
        if (!q)
            i.raise("<METHOD DOES NOT EXIST>", query + ',' + cls);
        if (!q->run)
            i.raise("<UNIMPLEMENTED>", query + ',' + cls);
        QueryRun run{store, i.nameSpace(), cls, {}, i.environment().fileRoot};
        for (int n = 2; n < a.size(); ++n)
            run.args.append(a.text(n));
        QList<QueryRow> rows;
        try {
            rows = q->run(run);
        } catch (const QueryError &e) {
            i.raise(e.code, e.detail);
        }
        // A step per row: rows past the kept output go out between slices, and a long answer
        // is sent and freed without holding the server.
        for (const QueryRow &row : std::as_const(rows)) {
            steps::step();
            i.row(row.join('~'));
        }
        steps::releaseInSteps(rows);
        return Value("");
    });

    // $$CallFunc($na(MCode("N")),"N"): the variable holds "N()", LF and the body lines of a
    // function N; it runs once and is gone, and what it streams reaches the studio as rows.
    routines.add("%ZKVTRN", "CallFunc", [](Interpreter &i, MethodArgs &a) {
        const QByteArray name = a.text(1);
        if (!isPlainRoutineName(name))
            i.raise("<FUNCTION>", name);
        const auto text = i.get(i.parseReference(a.text(0)));
        if (!text)
            i.raise("<UNDEFINED>", a.text(0));
        QList<QByteArray> lines = text->text.split('\n');
        for (QByteArray &l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
        if (lines.isEmpty() || lines.first().trimmed() != name + "()")
            i.raise("<NOLINE>", name);
        return i.callTemporaryRoutine(name, lines);
    });
}

} // namespace devserver::library
