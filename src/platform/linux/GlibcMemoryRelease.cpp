#include "platform/MemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    // Freed blocks stay in glibc's arenas until trimmed; this returns every whole free page of every arena.
    malloc_trim(0);
#endif
}

} // namespace velmora
