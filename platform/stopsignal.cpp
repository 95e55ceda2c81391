// The stop signals' handler and self-pipe. Only async-signal-safe calls run in the handler.
#include "platform/stopsignal.h"
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include "platform/tempdir.h"

namespace platform {
namespace {

volatile sig_atomic_t requested = 0;
int pipeEnds[2] = {-1, -1};

void onStopSignal(int signalNumber) {
    const int savedErrno = errno;
    if (requested) {
        // The first request was not carried out (the program is stuck somewhere): end now,
        // leaving nothing behind.
        removePrivateTempDirInSignalHandler();
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        errno = savedErrno;
        return;
    }
    requested = signalNumber;
    const char byte = char(signalNumber);
    // The pipe is non-blocking: when it is full a wake-up is pending already.
    ssize_t written = write(pipeEnds[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

}  // namespace

void installStopSignals() {
    if (pipeEnds[0] >= 0) return;
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "skylumen: cannot make the pipe for stop signals (%s); SIGINT and SIGTERM end the "
                             "viewer at once\n", strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal go on; poll(2) still returns (it is never restarted).
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM}) {
        // A signal the program was started to ignore (SIGINT of a job started in the
        // background) stays ignored.
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

int stopSignal() { return requested; }

int stopSignalDescriptor() { return pipeEnds[0]; }

void endIfStopped() {
    const int signalNumber = requested;
    if (!signalNumber) return;
    std::fprintf(stderr, "skylumen: stopped by %s\n", signalNumber == SIGINT ? "SIGINT" : "SIGTERM");
    std::fflush(stderr);
    removePrivateTempDir();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace platform
