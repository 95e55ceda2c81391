// The main heap's resident size, and a fixture of freed heap pages that only giving them back
// to the system can make non-resident.
#pragma once
#include <vector>

namespace testsupport {

// Whether blocks come from the C library's heap: false under AddressSanitizer, whose allocator
// replaces it (and has no [heap] mapping to measure).
constexpr bool heapIsTheLibrarys() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// Resident KiB of the process's main heap, from /proc/self/smaps; -1 when there is none.
long heapResidentKib();

// Fills `megabytes` of the heap with small written blocks and frees all but the last, which
// pins the top so that the heap cannot simply shrink. free() it when done.
char* leaveFreedPagesInsideTheHeap(int megabytes);

}  // namespace testsupport
