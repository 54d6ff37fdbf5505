#pragma once

// The development server's SQL: a small SELECT over the objects that classes with default
// storage keep under their data globals. What it reads:
//
//   SELECT column [, column ...]
//   FROM [schema.]table
//   [WHERE condition]
//   [ORDER BY column [ASC|DESC] [, ...]]
//
// A column is ID (or %ID), a property, an embedded object's property (Home_City) or a path
// through object references (Company->Name). Conditions compare with = <> != < <= > >=,
// %STARTSWITH and [ (contains), joined by AND, OR, NOT and parentheses; operands are columns,
// 'string' and numeric literals and host variables :name. Anything else is refused with an
// SQLError that names the construct: the subset never guesses.

#include <QByteArray>
#include <QHash>
#include <QList>

namespace devserver {

class Store;

namespace sql {

struct SqlError
{
    QByteArray message;
};

using Row = QList<QByteArray>;

// Runs a SELECT in a namespace. Host variables are looked up by name; a missing or empty one
// is NULL, as on the server. Values come back in their stored (logical) form.
QList<Row> select(Store &store, const QByteArray &nameSpace, const QByteArray &text,
                  const QHash<QByteArray, QByteArray> &hostVariables);

// The table a class is seen as: package dots become "_" in the schema, "User" is "SQLUser".
QByteArray tableName(const QByteArray &className);

// The names of a argument list ("a:%String,&b,c:%Integer=5"), each with its default
// value (unquoted) when it has one.
struct FormalArgument
{
    QByteArray name;
    QByteArray defaultValue;
};
QList<FormalArgument> formalArguments(const QByteArray &formalSpec);

} // namespace sql
} // namespace devserver
