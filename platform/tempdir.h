// The process's private temporary directory: made on first use (mode 0700) inside TMPDIR,
// or /tmp when TMPDIR is not set, and removed with its files when the process ends,
// whether it returns from main, calls exit, or is stopped by SIGINT or SIGTERM (by its own
// handlers, unless the program handles those signals itself, see platform/stopsignal.h).
#pragma once
#include <string>

namespace platform {

// The directory's path with a trailing '/'. Creates it on the first call; throws
// std::runtime_error naming the parent directory when it cannot be made.
std::string privateTempDir();

// The same from a signal handler, with async-signal-safe calls only: removes the directory and
// the face files the panorama loader writes there.
void removePrivateTempDirInSignalHandler();

// Deletes the directory and everything in it; a later privateTempDir() makes a new one.
// Does nothing when there is none.
void removePrivateTempDir();

}  // namespace platform
