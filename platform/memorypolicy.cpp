// Giving free heap pages back (glibc's malloc_trim; elsewhere nothing to do), and the memory
// budget of a panorama.
#include "platform/memorypolicy.h"
// Any C library header defines __GLIBC__ when the library is glibc.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void returnFreeHeapToSystem() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace platform

namespace platform {

unsigned long long physicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return (unsigned long long)pages * (unsigned long long)pageSize;
}

unsigned long long memoryBudget() {
    constexpr unsigned long long mebibyte = 1024ULL * 1024ULL;
    if (const char* text = std::getenv("SKYLUMEN_MEMORY_BUDGET_MB")) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(text, &end, 10);
        if (*text && end && *end == '\0' && value > 0 && value < (1ULL << 40)) return value * mebibyte;
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "SKYLUMEN_MEMORY_BUDGET_MB=\"%s\" is not a whole number of mebibytes above 0; the "
                         "memory budget stays half of the machine's memory\n", text);
        }
    }
    unsigned long long machine = physicalMemory();
    // A system that does not say gets the budget of a machine of 8 GiB.
    return machine ? machine / 2 : 4096ULL * mebibyte;
}

}  // namespace platform
