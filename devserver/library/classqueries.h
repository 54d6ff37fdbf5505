#pragma once

// Class queries: a query is defined in the dictionary (a class's query, maybe inherited) and
// run by a native implementation registered for the class that defines it. Its row
// specification is the query's ROWSPEC parameter, or the implementation's own.

#include "devserver/library/queryrun.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace devserver {

// A query that cannot run here; `code` is the error's name ("<SQL ERROR>", "<UNIMPLEMENTED>").
struct QueryError
{
    QByteArray code;
    QByteArray detail;
};

struct ResolvedQuery
{
    QByteArray className; // as asked
    QByteArray definedIn; // the class whose definition holds the query
    QByteArray name;
    QByteArray rowSpec; // "Name:%String,Super:%String"
    bool containId = false;
    // Null: no implementation here. May throw QueryError.
    std::function<QList<QueryRow>(const QueryRun &)> run;
};

class ClassQueries
{
public:
    // The query of a class or of one of its superclasses; nullopt when neither defines it.
    static std::optional<ResolvedQuery> find(const Store &store, const QByteArray &ns, const QByteArray &className,
                                             const QByteArray &queryName);
    // The column names of a row specification.
    static QList<QByteArray> columns(const QByteArray &rowSpec);
};

} // namespace devserver
