#pragma once

// ObjectScript values and local arrays.

#include "devserver/lang/number.h"

#include <QByteArray>

#include <map>
#include <memory>

namespace devserver {

class Object;

// A value is a string; numbers are strings in canonical form. A value may also carry an
// object reference, whose text is "N@Class" (so +oref is N).
struct Value
{
    QByteArray text;
    std::shared_ptr<Object> object;

    Value() = default;
    Value(const QByteArray &t) : text(t) {}
    Value(const char *t) : text(t) {}
    static Value number(const Number &n) { return Value(n.toText()); }
    static Value integer(qint64 v) { return Value(QByteArray::number(v)); }
    static Value boolean(bool b) { return Value(b ? QByteArray("1", 1) : QByteArray("0", 1)); }
    static Value fromObject(const std::shared_ptr<Object> &o);

    Number toNumber() const { return Number::parse(text); }
    bool isTrue() const;
    qint64 toInt() const { return toNumber().toInt64(); }
};

// One local variable: its nodes keyed by the encoded subscripts (collation.h); the key of the
// unsubscripted node is empty. Shared between a caller's variable and a by-reference formal.
struct LocalArray
{
    std::map<QByteArray, Value> nodes;
};
using LocalArrayP = std::shared_ptr<LocalArray>;

} // namespace devserver
