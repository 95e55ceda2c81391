// The private temporary directory of the process and its clean-up on every way out.
#include "platform/tempdir.h"
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace platform {
namespace {

// The state lives in plain arrays so that the atexit handler and the signal handlers never
// meet a destroyed object, and so that the signal handlers need no allocation.
constexpr int knownFileCount = 12;
char directoryPath[PATH_MAX] = "";
char knownFilePaths[knownFileCount][PATH_MAX];
volatile sig_atomic_t directoryExists = 0;
pid_t ownerProcess = 0;
bool handlersInstalled = false;

// Removes the files the panorama loader writes ("jjj0.jpg" to "jjj5.jpg", and "jjj0.new.jpg" to
// "jjj5.new.jpg" while a panorama opens beside the one shown) and the directory,
// with async-signal-safe calls only.
void removeKnownFilesAndDirectory() {
    for (int i = 0; i < knownFileCount; ++i) unlink(knownFilePaths[i]);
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

std::string parentDirectory() {
    const char* fromEnvironment = getenv("TMPDIR");
    std::string parent = fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp";
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    return parent;
}

}  // namespace

std::string privateTempDir() {
    // A forked child does not share its parent's directory: it makes its own.
    if (directoryExists && getpid() == ownerProcess) return std::string(directoryPath) + "/";
    std::string parent = parentDirectory();
    std::string pattern = parent + "/skylumen-XXXXXX";
    // Room for the directory, a separator and the longest known file name.
    if (pattern.size() + 16 >= PATH_MAX) throw std::runtime_error("The temporary directory's path is too long: " + parent);
    memcpy(directoryPath, pattern.c_str(), pattern.size() + 1);
    if (!mkdtemp(directoryPath)) {  // mkdtemp makes it with mode 0700
        int error = errno;
        directoryPath[0] = '\0';
        throw std::runtime_error("Cannot create a temporary directory in " + parent + ": " + strerror(error));
    }
    for (int i = 0; i < knownFileCount; ++i) {
        // jjjN.jpg: the face files the panorama loader (document/simpleproject.cpp) writes here;
        // jjjN.new.jpg: those of a panorama being opened, until they replace them.
        std::string file = std::string(directoryPath) + "/jjj" + std::to_string(i % 6) + (i < 6 ? ".jpg" : ".new.jpg");
        memcpy(knownFilePaths[i], file.c_str(), file.size() + 1);
    }
    ownerProcess = getpid();
    installHandlers();
    directoryExists = 1;
    return std::string(directoryPath) + "/";
}

void removePrivateTempDirInSignalHandler() {
    // A forked child inherits the handler but does not own the directory.
    if (directoryExists && getpid() == ownerProcess) removeKnownFilesAndDirectory();
}

void removePrivateTempDir() {
    if (!directoryExists || getpid() != ownerProcess) return;
    std::error_code ignored;
    std::filesystem::remove_all(directoryPath, ignored);
    directoryExists = 0;
}

}  // namespace platform
