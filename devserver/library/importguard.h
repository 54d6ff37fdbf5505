#pragma once

// What an import (an XML document, a transfer blob of globals) may not write: the system's own
// objects and the server's working data. Each answer is the reason, for the item's error line,
// or empty when the item may be written.

#include <QByteArray>
#include <QList>

namespace devserver {

class Store;

namespace library {

// A global by its name without '^': '%' globals, the server's own globals (the class dictionary,
// routine and compiled code, blobs, projects, uploads) and every job's scratch globals.
QByteArray refusedImportGlobal(const QByteArray &name);
// A routine or include file: '%' names belong to the system.
QByteArray refusedImportRoutine(const QByteArray &name, const QByteArray &extension);
// A class: '%' classes belong to the system, and a class whose name differs only in letter case
// from one already defined in the namespace is refused.
QByteArray refusedImportClass(const Store &store, const QByteArray &nameSpace, const QByteArray &name);

// A global node a transfer blob is restored into ($$ImportFromBLOB^%ZGLEXIM), by the global's name
// without '^' and its subscripts, for the job `job` in nameSpace: what refusedImportGlobal refuses
// and '%' routines and include files by their routine global, except the two places the studio
// restores into: the job's own node of a scratch global (^mtempTolvanProject(job),
// ^mtempKestrinTransfer(job)) and a new, empty blob ^BLOB(id). The answer depends on the global and the first subscript only: one item each.
QByteArray refusedRestoreNode(Store &store, const QByteArray &nameSpace, int job, const QByteArray &global,
                              const QList<QByteArray> &subs);

// The defined class whose name differs from name only in letter case, or empty.
QByteArray caseTwinClass(const Store &store, const QByteArray &nameSpace, const QByteArray &name);

} // namespace library
} // namespace devserver
