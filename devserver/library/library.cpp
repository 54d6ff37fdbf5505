/*
 * Fills the process-wide class registry and routine table once, and takes library code from a
 * running interpreter to a dictionary context and from a value to the live object it names.
 */
#include "devserver/library/library.h"

#include "devserver/lang/interpreter.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/library/fileaccess.h"

#include <mutex>

namespace devserver::library {

void installLibrary()
{
    static std::once_flag once;
    // A caller on another thread waits here until the first has registered everything; later calls
    // return at once.
    std::call_once(once, [] {
        ClassRegistry &registry = ClassRegistry::global();
        registerStreamClasses(registry);
        registerDictionaryClasses(registry);
        registerQueryClasses(registry);
        registerProjectClasses(registry);
        registerProjectObjects(registry);
        registerRoutines(NativeRoutines::global());
        registerSubscriptions(NativeRoutines::global());
        registerGlobalDirectory(NativeRoutines::global());
        registerFileAccess(registry, NativeRoutines::global());
        registerSystemObj(registry);
        registerFormObjects(registry);
    });
}

bool isMappedFromSystem(const Interpreter &interpreter, const QByteArray &name)
{
    return name.startsWith('%') && interpreter.nameSpace().toUpper() != "%SYS";
}

dictionary::Context contextFor(Interpreter &interpreter)
{
    // The lambda holds the interpreter by reference, so the context must not outlive it.
    return {*interpreter.environment().store, interpreter.nameSpace(),
            [&interpreter](const ClassDef *cls) { return interpreter.newObject(cls); }};
}

std::shared_ptr<Object> objectOf(Interpreter &interpreter, const Value &value)
{
    if (value.object)
        return value.object;
    const qsizetype at = value.text.indexOf('@');
    // Refuses text without '@' and text with nothing before it.
    if (at <= 0)
        return nullptr;
    bool ok = false;
    const int oref = value.text.left(at).toInt(&ok);
    if (!ok)
        return nullptr;
    auto o = interpreter.objectByOref(oref);
    return o && o->className() == value.text.mid(at + 1) ? o : nullptr;
}

} // namespace devserver::library
