#pragma once

// The process's allocator settings, set once at the top of main(), and the hand-back of free heap
// pages to the system. Both do nothing where the C library is not glibc.
class HeapTuning
{
public:
    // Call before any thread starts.
    static void apply();
    // Returns the free pages inside the heaps to the system (after a burst of passing
    // allocations, so that the resting client does not keep them).
    static void releaseFreePages();
};
