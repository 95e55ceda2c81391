// The floating-point environment of the process.
#pragma once

namespace platform {

// Masks every floating-point exception (invalid, divide by zero, overflow, underflow,
// inexact), so that drivers and maths give special values instead of trapping.
void maskFloatingPointExceptions();

// True when no floating-point exception would trap.
bool floatingPointExceptionsMasked();

}  // namespace platform
