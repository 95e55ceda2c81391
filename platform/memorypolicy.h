// Giving the allocator's free memory back to the system.
#pragma once

namespace platform {

// Gives the free pages inside the heap back to the system. Blocks freed between long-lived
// ones leave holes the heap cannot shrink past: after loads, the file dialog and new driver
// state these add up to megabytes that would stay resident for the rest of the session.
// Pages given back must be faulted in again when the heap reuses them, so this is for
// moments at rest, not for a path that is timed.
void returnFreeHeapToSystem();

// The memory one panorama may take, decoded and as textures: SKYLUMEN_MEMORY_BUDGET_MB mebibytes
// when that is a whole number above 0 (another value is named on standard error once and passed
// over), else half of the machine's memory. A file whose declared sizes need more is refused
// before anything of it is decoded.
unsigned long long memoryBudget();

// The machine's memory in bytes (0 when the system does not say).
unsigned long long physicalMemory();

}  // namespace platform
