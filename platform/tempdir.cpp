// The private temporary directory of the process, its files, and its clean-up on every way out.
#include "platform/tempdir.h"
#include "core/filebytes.h"
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// The state lives in plain variables so that the atexit handler and the signal handlers never
// meet a destroyed object, and so that the signal handlers need no allocation.
char directoryPath[PATH_MAX] = "";
char folderPath[PATH_MAX] = "";
volatile sig_atomic_t directoryExists = 0;
int directoryDescriptor = -1;
pid_t ownerProcess = 0;
bool handlersInstalled = false;

// The files the panorama loader writes (document/simpleproject.cpp): "jjj0.jpg" to "jjj5.jpg",
// and "jjj0.new.jpg" to "jjj5.new.jpg" while a panorama opens beside the one shown.
const char* const knownFiles[] = {"jjj0.jpg",     "jjj1.jpg",     "jjj2.jpg",     "jjj3.jpg",
                                  "jjj4.jpg",     "jjj5.jpg",     "jjj0.new.jpg", "jjj1.new.jpg",
                                  "jjj2.new.jpg", "jjj3.new.jpg", "jjj4.new.jpg", "jjj5.new.jpg"};

// Removes the known files and the directory, with async-signal-safe calls only.
void removeKnownFilesAndDirectory() {
    for (const char* name : knownFiles) unlinkat(directoryDescriptor, name, 0);
    rmdir(directoryPath);
}

void onTerminatingSignal(int signalNumber) {
    removePrivateTempDirInSignalHandler();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void onExit() { removePrivateTempDir(); }

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    atexit(onExit);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    // A program that handles the signals itself (platform/stopsignal.h) cleans up on its own
    // way out; an ignored signal stays ignored.
    for (int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_DFL) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether another user could rename or replace what this process makes in `folder`: it is
// writable by the group or by others, or owned by another user than this one or root, and has no
// sticky bit (which keeps others from renaming or removing what is not theirs).
bool othersMayReplaceEntries(const struct stat& facts) {
    if (facts.st_mode & S_ISVTX) return false;
    bool ownedSafely = facts.st_uid == geteuid() || facts.st_uid == 0;
    return (facts.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !ownedSafely;
}

// The folder to make the directory in: TMPDIR or /tmp, unless others may replace entries there;
// then $XDG_RUNTIME_DIR, which is said on standard error.
std::string chooseFolder() {
    const char* fromEnvironment = getenv("TMPDIR");
    std::string folder = withoutTrailingSlashes(fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp");
    struct stat facts {};
    // A folder that cannot be looked at is left to mkdtemp, which says why.
    if (stat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) || !othersMayReplaceEntries(facts)) return folder;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string fallback = runtime && *runtime ? withoutTrailingSlashes(runtime) : std::string();
    struct stat fallbackFacts {};
    bool usable = !fallback.empty() && fallback[0] == '/' && stat(fallback.c_str(), &fallbackFacts) == 0 &&
                  S_ISDIR(fallbackFacts.st_mode) && !othersMayReplaceEntries(fallbackFacts);
    std::string refusal = "The temporary folder " + folder +
                          " can be written by other users and has no sticky bit, so they could replace the viewer's "
                          "private files";
    if (!usable) throw TemporaryFolderError(refusal + ", and XDG_RUNTIME_DIR names no safe folder to use instead", folder);
    std::fprintf(stderr, "%s; they are kept in %s instead.\n", refusal.c_str(), fallback.c_str());
    std::fflush(stderr);
    return fallback;
}

// The name's problem for `folder` of the error `error`, thrown.
[[noreturn]] void throwFolderProblem(int error) {
    throw TemporaryFolderError(temporaryFolderProblem(folderPath, error), folderPath);
}

}  // namespace

std::string temporaryFolderProblem(const std::string& folder, int error) {
    if (error == ENOSPC || error == EDQUOT) return "The temporary folder " + folder + " is full";
    return "The temporary folder " + folder + " cannot be written (" + strerror(error) + ")";
}

std::string temporaryFolder() { return directoryExists && getpid() == ownerProcess ? folderPath : ""; }

std::string privateTempDir() {
    // A forked child does not share its parent's directory: it makes its own.
    if (directoryExists && getpid() == ownerProcess) return std::string(directoryPath) + "/";
    if (directoryDescriptor >= 0) {
        close(directoryDescriptor);
        directoryDescriptor = -1;
    }
    std::string folder = chooseFolder();
    std::string pattern = folder + "/skylumen-XXXXXX";
    // Room for the directory, a separator and the longest known file name.
    if (pattern.size() + 16 >= PATH_MAX) throw TemporaryFolderError("The temporary folder's path is too long: " + folder, folder);
    memcpy(folderPath, folder.c_str(), folder.size() + 1);
    memcpy(directoryPath, pattern.c_str(), pattern.size() + 1);
    if (!mkdtemp(directoryPath)) {  // mkdtemp makes it with mode 0700
        int error = errno;
        directoryPath[0] = '\0';
        throwFolderProblem(error);
    }
    // The directory as it is now, held open: its files are made through this descriptor, so a
    // rename of the path later changes nothing. It must be the directory just made: this user's,
    // closed to everyone else, and the very one the path names.
    int descriptor = open(directoryPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat held {}, named {};
    bool ours = descriptor >= 0 && fstat(descriptor, &held) == 0 && lstat(directoryPath, &named) == 0 &&
                S_ISDIR(held.st_mode) && held.st_uid == geteuid() && (held.st_mode & 0077) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (!ours) {
        int error = descriptor < 0 ? errno : EPERM;
        if (descriptor >= 0) close(descriptor);
        directoryPath[0] = '\0';
        throw TemporaryFolderError("The private directory made in the temporary folder " + folder +
                                       " was replaced before it could be used (" + strerror(error) + ")",
                                   folder);
    }
    directoryDescriptor = descriptor;
    ownerProcess = getpid();
    installHandlers();
    directoryExists = 1;
    return std::string(directoryPath) + "/";
}

void writePrivateFile(const std::string& name, const char* bytes, size_t count) {
    privateTempDir();
    // A file left under this name (by a load that was cut short) goes first: O_EXCL refuses it.
    if (unlinkat(directoryDescriptor, name.c_str(), 0) != 0 && errno != ENOENT) throwFolderProblem(errno);
    int file = openat(directoryDescriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) throwFolderProblem(errno);
    int error = writeAll(file, bytes, count);
    if (close(file) != 0 && !error) error = errno;
    if (error) {
        unlinkat(directoryDescriptor, name.c_str(), 0);
        throwFolderProblem(error);
    }
}

void renamePrivateFile(const std::string& from, const std::string& to) {
    privateTempDir();
    if (renameat(directoryDescriptor, from.c_str(), directoryDescriptor, to.c_str()) != 0) throwFolderProblem(errno);
}

void removePrivateFile(const std::string& name) {
    if (!directoryExists || getpid() != ownerProcess) return;
    unlinkat(directoryDescriptor, name.c_str(), 0);
}

void removePrivateTempDirInSignalHandler() {
    // A forked child inherits the handler but does not own the directory.
    if (directoryExists && getpid() == ownerProcess) removeKnownFilesAndDirectory();
}

void removePrivateTempDir() {
    if (!directoryExists || getpid() != ownerProcess) return;
    // Every file of the directory, through its descriptor: the directory's path is not followed.
    int listing = dup(directoryDescriptor);
    if (DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr) {
        while (struct dirent* entry = readdir(entries)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            if (unlinkat(directoryDescriptor, entry->d_name, 0) != 0 && errno == EISDIR)
                unlinkat(directoryDescriptor, entry->d_name, AT_REMOVEDIR);
        }
        closedir(entries);
    } else if (listing >= 0) {
        close(listing);
    }
    rmdir(directoryPath);
    close(directoryDescriptor);
    directoryDescriptor = -1;
    directoryExists = 0;
}

}  // namespace platform
