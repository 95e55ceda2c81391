// Floating-point exception masking through the C library's environment functions.
#include "platform/floatingpoint.h"
#include <fenv.h>

namespace platform {

void maskFloatingPointExceptions() { fedisableexcept(FE_ALL_EXCEPT); }

bool floatingPointExceptionsMasked() { return (fegetexcept() & FE_ALL_EXCEPT) == 0; }

}  // namespace platform
