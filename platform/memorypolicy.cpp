// Giving free heap pages back (glibc's malloc_trim; elsewhere nothing to do).
#include "platform/memorypolicy.h"
// Any C library header defines __GLIBC__ when the library is glibc.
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
