#pragma once

// What a class query's implementation is given and gives back: the run (the store, the
// namespace, the class asked and the arguments) and its rows. The queries themselves are in
// classqueries.h; the implementations are registered there.

#include <QByteArray>
#include <QList>
#include <QString>

namespace devserver {

class Store;

using QueryRow = QList<QByteArray>;

struct QueryRun
{
    Store &store;
    QByteArray nameSpace;
    QByteArray className; // the class the query was asked of (a subclass of the defining one)
    QList<QByteArray> args;
    QString fileRoot; // where the server's files are (queries over server pages)
};

} // namespace devserver
