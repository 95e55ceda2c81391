// Background work that must not slow what the user does runs in the idle scheduling class; a
// thread may go back from it to the normal class without privileges, as long as its nice value
// is one it could have set itself, which the idle class leaves untouched.
#include "platform/threadpriority.h"
#include <pthread.h>
#include <sched.h>

namespace platform {

int setThreadIdle(std::thread& thread, bool idle) {
    sched_param parameters{};
    parameters.sched_priority = 0;
    return pthread_setschedparam(thread.native_handle(), idle ? SCHED_IDLE : SCHED_OTHER, &parameters);
}

}  // namespace platform
