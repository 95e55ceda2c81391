// The process's private temporary directory: made on first use inside TMPDIR (or /tmp when
// TMPDIR is not set) with mkdtemp, mode 0700, and checked on its descriptor to be a directory of
// this user's that nobody else may enter; removed with its files when the process ends, whether
// it returns from main, calls exit, or is stopped by SIGINT or SIGTERM (by its own handlers,
// unless the program handles those signals itself, see platform/stopsignal.h).
//
// A TMPDIR that other users may write to and that lacks the sticky bit would let them rename the
// directory away and put a symbolic link in its place, so it is refused with one sentence on
// standard error and the directory is made in $XDG_RUNTIME_DIR instead. The files in it are made
// and renamed through the directory's open descriptor (openat with O_CREAT | O_EXCL |
// O_NOFOLLOW, renameat, unlinkat), so nothing is ever written outside it.
#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// A temporary folder that cannot take the private files, said as one sentence that names the
// folder (never a file in it): "The temporary folder /tmp is full" or "The temporary folder /tmp
// cannot be written (Permission denied)". `folder` is the folder as the user set it.
class TemporaryFolderError : public std::runtime_error {
public:
    TemporaryFolderError(const std::string& sentence, std::string folderPath)
        : std::runtime_error(sentence), folder(std::move(folderPath)) {}
    const std::string folder;
};

// The sentence for the system error `error` met writing into `folder`.
std::string temporaryFolderProblem(const std::string& folder, int error);

// The directory's path with a trailing '/'. Creates it on the first call; throws
// TemporaryFolderError naming the folder it is made in when it cannot be made.
std::string privateTempDir();

// The folder the private directory is made in (TMPDIR, /tmp, or $XDG_RUNTIME_DIR when TMPDIR is
// refused); empty before the directory is made.
std::string temporaryFolder();

// Writes `count` bytes into a new file `name` (a plain name, no '/') of the private directory,
// made through the directory's descriptor and never through a symbolic link; a file of that name
// left there is removed first. Throws TemporaryFolderError when the file cannot be made or
// written (a full folder included); what was written of it is removed.
void writePrivateFile(const std::string& name, const char* bytes, size_t count);

// Renames the private directory's file `from` to `to` (both plain names), replacing `to`.
// Throws TemporaryFolderError when it cannot.
void renamePrivateFile(const std::string& from, const std::string& to);

// Removes the private directory's file `name` when it is there.
void removePrivateFile(const std::string& name);

// The same from a signal handler, with async-signal-safe calls only: removes the directory and
// the face files the panorama loader writes there.
void removePrivateTempDirInSignalHandler();

// Deletes the directory and everything in it; a later privateTempDir() makes a new one.
// Does nothing when there is none.
void removePrivateTempDir();

}  // namespace platform
