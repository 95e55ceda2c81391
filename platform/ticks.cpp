// Millisecond ticks from the monotonic clock, truncated to 32 bits.
#include "platform/ticks.h"
#include <time.h>

namespace platform {
uint32_t tickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t milliseconds = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(milliseconds);
}
}  // namespace platform
