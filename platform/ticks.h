// The millisecond tick count of the monotonic clock: an unsigned 32-bit number that wraps
// after about 49.7 days, so intervals are taken as differences of two counts (which stay
// right across the wrap).
#pragma once
#include <cstdint>

namespace platform {
uint32_t tickCount();
}
