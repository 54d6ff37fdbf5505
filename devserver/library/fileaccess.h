#pragma once

// What the studio reaches of files, routines and blobs: %Library.File over the file root,
// %Library.Routine (open, compile, object code in ^rOBJ), the listener's blob labels over ^BLOB,
// the page methods of the studio's project class, and rows sent by streamed functions.

#include "devserver/library/queryrun.h"
#include "devserver/library/fileroot.h"

#include <QByteArrayView>

#include <functional>
#include <optional>

namespace devserver {

class ClassRegistry;
class Interpreter;
class NativeRoutines;

namespace library {

// Registers all of the below. Runs after the project class is registered, which it extends.
void registerFileAccess(ClassRegistry &registry, NativeRoutines &routines);

void registerFileClass(ClassRegistry &registry);
void registerRoutineClass(ClassRegistry &registry);
void registerBlobRoutines(NativeRoutines &routines);
// %ZGLEXIM: a global's or local's subtree into a blob and back (eximroutines.cpp).
void registerTransferRoutines(NativeRoutines &routines);
void registerCspMethods(ClassRegistry &registry);
// The file of a page URL below the folder of the application serving it; nullopt when none
// serves it, the URL is not a safe page path or the file would lie outside that folder.
std::optional<files::ServerPath> pageFile(Interpreter &i, const QByteArray &url);
// Whether name and extension (upper case: MAC, INT, INC, BAS) name a routine.
bool isRoutineFile(const QByteArray &name, const QByteArray &extension);
// A routine's source lines handed over one at a time, in order: lines(line) calls line(text) for
// each, so that a long routine is never held as a list of lines besides its text.
using RoutineLines = std::function<void(const std::function<void(QByteArrayView)> &line)>;
// Stores a routine's source lines as saving it does (a '%' name in %SYS); with check, compiles
// it as %Routine's Compile does, the compiler's lines appended to output. The number of errors.
// A line longer than the string limit refuses the routine before anything is written
// (std::runtime_error naming the line).
int loadRoutine(Interpreter &i, const QByteArray &name, const QByteArray &extension, const RoutineLines &lines,
                bool check, QList<QByteArray> &output);
// GlobalNodes of the project class: the nodes below a global reference, many per request.
void registerGlobalWalk(ClassRegistry &registry);
// The class queries of %CSP.Apps: the applications of the namespace (URL, namespace, server
// folder), and the entries of one application's folder (server path, "F" or "D", size).
QList<QueryRow> cspAppList(const QueryRun &run);
QList<QueryRow> cspFileSet(const QueryRun &run);
// The time a CSP page's file was last written, as $HOROLOG; empty when the URL has no file.
QByteArray pageStamp(Interpreter &i, const QByteArray &url);
// Send^%ZKVTRN(row): one row of a streamed function, from ObjectScript.
void registerRowStreaming(NativeRoutines &routines);

} // namespace library
} // namespace devserver
