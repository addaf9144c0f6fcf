#include "platform/MemoryRelease.h"

// <cstdlib> brings the C library's feature macros, __GLIBC__ among them.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

namespace {

#if defined(__GLIBC__)
// Blocks this large get their own mapping, returned whole when freed. A fixed value also fixes the trim
// threshold: glibc otherwise raises both after each large free (up to 32 and 64 MiB) and keeps that much
// freed memory on top of its heap. Not lower: the window's evaluations allocate and free lists of several
// hundred KiB many times a second, and a mapping each would cost fresh zeroed pages every time (a list's
// first paint took twice as long at 256 KiB).
constexpr int mmapThresholdBytes = 4 * 1024 * 1024;
constexpr int trimThresholdBytes = 128 * 1024;
#endif

} // namespace

void configureMemoryRelease()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    // Returns the free pages inside the arena and the free top of its heap.
    malloc_trim(0);
#endif
}

} // namespace velmora
