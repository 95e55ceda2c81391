// The millisecond tick count: an unsigned 32-bit number that wraps, like the system tick it replaces.
#pragma once
#include <cstdint>

namespace platform {
uint32_t tickCount();
}
