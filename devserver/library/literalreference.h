#pragma once

// Literal variable references, as code that takes a reference as text (the transfer routine, the
// XML loader) accepts them: '^' and a global name, or a local name, with subscripts that are
// string literals (quotes doubled) or canonical numbers. Nothing in them is evaluated.

#include "devserver/lang/interpreter.h"

#include <QByteArray>

#include <optional>

namespace devserver::library {

// The reference in nameSpace (for a global); nullopt outside the grammar.
std::optional<Ref> literalReference(const QByteArray &text, const QByteArray &nameSpace);

} // namespace devserver::library
