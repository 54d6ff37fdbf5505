#pragma once

// Routines written in C++: "label^routine" entries that $$label^routine(...) and
// DO label^routine(...) reach before the routine globals are searched. The vendor routines the
// studio calls ($$GetVersion^%apiOBJ(), the compiler entries ...) are registered here.

#include "devserver/objects/object.h"

#include <QByteArray>
#include <QHash>

#include <functional>

namespace devserver {

using NativeEntry = std::function<Value(Interpreter &, MethodArgs &)>;

class NativeRoutines
{
public:
    static NativeRoutines &global();

    void add(const QByteArray &routine, const QByteArray &label, NativeEntry entry);
    const NativeEntry *find(const QByteArray &routine, const QByteArray &label) const;
    bool hasRoutine(const QByteArray &routine) const;

private:
    NativeRoutines();
    QHash<QByteArray, NativeEntry> FEntries; // "label^routine"
    QHash<QByteArray, int> FRoutines;
};

} // namespace devserver
