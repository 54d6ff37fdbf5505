#include "platform/memorypolicy.h"

#include <cstdlib> // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ApplyMemoryPolicy()
{
#if defined(__GLIBC__)
    // Setting either value turns the allocator's own adjustment of both off.
    mallopt(M_MMAP_THRESHOLD, int(OwnMappingThreshold));
    mallopt(M_TRIM_THRESHOLD, int(KeptFreeMemory));
#endif
}
