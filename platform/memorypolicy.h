// Giving the allocator's free memory back to the system.
#pragma once

namespace platform {

// Gives the free pages inside the heap back to the system. Blocks freed between long-lived
// ones leave holes the heap cannot shrink past: after loads, the file dialog and new driver
// state these add up to megabytes that would stay resident for the rest of the session.
// Pages given back must be faulted in again when the heap reuses them, so this is for
// moments at rest, not for a path that is timed.
void returnFreeHeapToSystem();

}  // namespace platform
