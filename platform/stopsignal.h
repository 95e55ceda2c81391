// SIGINT and SIGTERM as a request to stop that the program's own loop carries out: the handler
// only notes the signal and writes one byte to a pipe (a self-pipe), so that a loop sleeping in
// poll(2) wakes up at once, whether it waits for the display, a dialog program or a load.
#pragma once

namespace platform {

// Installs the handlers for SIGINT and SIGTERM; safe to call more than once. From then on a
// first signal only sets the request; a second one, when the first was not carried out, ends
// the process at once with the signal's default action, after the private temporary directory
// (platform/tempdir.h) was removed.
void installStopSignals();

// The signal that asked the program to stop (SIGINT or SIGTERM), 0 while none came.
int stopSignal();

// The read end of the self-pipe, readable once a stop was asked for (for poll(2)); -1 before
// installStopSignals.
int stopSignalDescriptor();

// Ends the process after a stop signal, once the program has cleaned up: removes the private
// temporary directory, then raises the signal again with its default action, so that the parent
// sees the process ended by that signal. Returns at once when no stop was asked for.
void endIfStopped();

}  // namespace platform
