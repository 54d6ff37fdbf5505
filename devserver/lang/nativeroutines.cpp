/*
 * Keeps routine entry points written in C++ in one process-wide table, filled through add and
 * searched by routine and label.
 */
#include "devserver/lang/nativeroutines.h"

#include "devserver/lang/interpreter.h"

namespace devserver {

NativeRoutines::NativeRoutines()
{
    // The studio reads the server's major version from the fourth word of this text.
    add("%apiOBJ", "GetVersion", [](Interpreter &i, MethodArgs &) {
        return Value("Kestrin Development Server " + i.environment().serverVersion + " (Linux)");
    });
}

NativeRoutines &NativeRoutines::global()
{
    static NativeRoutines routines;
    return routines;
}

void NativeRoutines::add(const QByteArray &routine, const QByteArray &label, NativeEntry entry)
{
    // The key reads as in code, "GetVersion^%apiOBJ"; adding the same pair again replaces its
    // entry.
    FEntries.insert(label + '^' + routine, std::move(entry));
    FRoutines[routine] += 1;
}

const NativeEntry *NativeRoutines::find(const QByteArray &routine, const QByteArray &label) const
{
    // The result points to the stored entry, not to a copy; nullptr means the label is unknown.
    auto it = FEntries.constFind(label + '^' + routine);
    return it == FEntries.constEnd() ? nullptr : &it.value();
}

bool NativeRoutines::hasRoutine(const QByteArray &routine) const { return FRoutines.contains(routine); }

} // namespace devserver
