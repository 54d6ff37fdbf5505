#pragma once

// What the studio reaches of files, routines and blobs: %Library.File over the file root,
// %Library.Routine (open, compile, object code in ^rOBJ), the listener's blob labels over ^BLOB,
// the page methods of the studio's project class, and rows sent by streamed functions.

namespace devserver {

class ClassRegistry;
class NativeRoutines;

namespace library {

// Registers all of the below. Runs after the project class is registered, which it extends.
void registerFileAccess(ClassRegistry &registry, NativeRoutines &routines);

void registerFileClass(ClassRegistry &registry);
void registerRoutineClass(ClassRegistry &registry);
void registerBlobRoutines(NativeRoutines &routines);
void registerCspMethods(ClassRegistry &registry);
// Send^%ZKVTRN(row): one row of a streamed function, from ObjectScript.
void registerRowStreaming(NativeRoutines &routines);

} // namespace library
} // namespace devserver
