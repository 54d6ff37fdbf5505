/*
 * Registers the library's native classes and routines in one call, handing each group's own
 * function the registry it fills.
 */
#include "devserver/library/fileaccess.h"

namespace devserver::library {

void registerFileAccess(ClassRegistry &registry, NativeRoutines &routines)
{
    registerFileClass(registry);
    registerRoutineClass(registry);
    registerBlobRoutines(routines);
    registerTransferRoutines(routines);
    registerCspMethods(registry);
    registerGlobalWalk(registry);
    registerRowStreaming(routines);
}

} // namespace devserver::library
