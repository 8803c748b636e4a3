#include "platform/heap_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapTuning::apply()
{
#if defined(__GLIBC__)
    // Calls into the native core run on short-lived worker threads, and glibc gives each new
    // thread an arena of its own (up to eight per core) that outlives it. The workers allocate
    // little, so two arenas serve them without contention and without the idle pages.
    mallopt(M_ARENA_MAX, 2);
    // glibc raises its mapping threshold to the size of every mapped block that is freed, so
    // after the first page transition or blurred backdrop the window-sized pictures come from the
    // heap instead; freed there, they leave holes that small allocations pin. A fixed threshold
    // keeps large pictures in mappings of their own, returned to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void HeapTuning::releaseFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
