// The scheduling class of the program's own background threads.
#pragma once
#include <thread>

namespace platform {

// Runs `thread` only on time no other thread of the system wants (Linux SCHED_IDLE) when
// `idle`, or gives it the normal priority back otherwise (work the user now waits for).
// Returns the system's error number, 0 when it took effect.
int setThreadIdle(std::thread& thread, bool idle);

}  // namespace platform
