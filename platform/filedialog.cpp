// The open dialog, run as its own program ("skylumen-open-dialog", beside the viewer in the
// build tree, in the viewer's helper folder when installed):
// the toolkit, and everything it keeps from one dialog to the next, stays out of the viewer's
// process, so a long session does not grow with every dialog and a fault in the toolkit
// cannot take the viewer down. The program writes the chosen path to its standard output and
// ends with 0, ends with 1 when cancelled, and with another status and a message on its
// standard error when it cannot show a dialog. The viewer waits for it, as for a modal dialog.
#include "platform/filedialog.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include "platform/helperprogram.h"

extern char** environ;

namespace platform {
namespace {

const char* const dialogProgramName = "skylumen-open-dialog";
// A path is a few KiB at most: more output than this is not an answer.
const size_t outputLimit = 1 << 20;

std::runtime_error dialogError(const std::string& reason) {
    return std::runtime_error("Cannot show the file dialog: " + reason);
}

// Both ends of a pipe, closed when it goes out of scope; close-on-exec, so that only the
// descriptors the child is given on purpose reach it.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        if (pipe2(ends, O_CLOEXEC) != 0) throw dialogError(std::strerror(errno));
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int which) {
        if (ends[which] >= 0) close(ends[which]);
        ends[which] = -1;
    }
};

struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSettings(int input, int output, int errors) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
        // The program starts with no blocked signals and the default action for the ones
        // the viewer handles itself.
        posix_spawnattr_init(&attributes);
        sigset_t none, handled;
        sigemptyset(&none);
        sigemptyset(&handled);
        for (int number : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&handled, number);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &handled);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Appends what can be read from the non-blocking pipe `source` now. False at the pipe's end.
bool readSome(int source, std::string& text) {
    char buffer[4096];
    while (true) {
        ssize_t count = read(source, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, size_t(count));
            if (text.size() > outputLimit) return true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        return count < 0 && errno == EAGAIN;
    }
}

// Collects the program's output and error text until it ends, and gives its wait status.
// The pipes are read without blocking, and the program's end is looked for as well as the
// pipes' ends: a helper process the toolkit started may hold the pipes open after the
// program itself ended. Stops early, with `tooLong` set and the program killed, when either
// text passes the limit.
int collect(pid_t child, int output, int errors, std::string& outputText, std::string& errorText, bool& tooLong) {
    fcntl(output, F_SETFL, O_NONBLOCK);
    fcntl(errors, F_SETFL, O_NONBLOCK);
    struct pollfd watched[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
    std::string* texts[2] = {&outputText, &errorText};
    tooLong = false;
    while (true) {
        const bool pipesOpen = watched[0].fd >= 0 || watched[1].fd >= 0;
        if (pipesOpen && poll(watched, 2, 100) < 0 && errno != EINTR) throw dialogError(std::strerror(errno));
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd >= 0 && watched[i].revents != 0 && !readSome(watched[i].fd, *texts[i])) watched[i].fd = -1;
        }
        if (outputText.size() > outputLimit || errorText.size() > outputLimit) {
            tooLong = true;
            kill(child, SIGKILL);
        }
        int status = 0;
        pid_t ended = waitpid(child, &status, pipesOpen ? WNOHANG : 0);
        if (ended < 0 && errno != EINTR) throw dialogError(std::strerror(errno));
        if (ended == child) {
            // What the program wrote before it ended is still in the pipes.
            for (int i = 0; i < 2; ++i) {
                if (watched[i].fd >= 0) readSome(watched[i].fd, *texts[i]);
            }
            if (outputText.size() > outputLimit || errorText.size() > outputLimit) tooLong = true;
            return status;
        }
    }
}

std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

bool OpenDialog::Execute() {
    std::string program = Program.empty() ? helperProgramPath(dialogProgramName) : Program;
    if (program.empty() || access(program.c_str(), X_OK) != 0)
        throw dialogError("its program \"" + (program.empty() ? std::string(dialogProgramName) : program) +
                          "\" cannot be run.");

    // The viewer keeps the write end of the program's input open while it waits; when the
    // viewer ends, however it ends, the program sees its input close and cancels.
    Pipe input, output, errors;
    SpawnSettings settings(input.ends[0], output.ends[1], errors.ends[1]);
    std::string titleOption = "--title", filterOption = "--filter";
    char* arguments[] = {&program[0], &titleOption[0], &Title[0], &filterOption[0], &Filter[0], nullptr};
    pid_t child = 0;
    int spawnError = posix_spawn(&child, program.c_str(), &settings.actions, &settings.attributes, arguments, environ);
    if (spawnError != 0) throw dialogError(program + ": " + std::strerror(spawnError));
    input.closeEnd(0);
    output.closeEnd(1);
    errors.closeEnd(1);

    std::string answer, message;
    bool tooLong = false;
    int status = collect(child, output.ends[0], errors.ends[0], answer, message, tooLong);
    if (tooLong) throw dialogError("its program wrote far more than a file name.");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (answer.empty()) throw dialogError("its program gave no file name.");
        FileName = answer;
        return true;
    }
    if (WIFSIGNALED(status))
        throw dialogError("its program was ended by signal " + std::to_string(WTERMSIG(status)) + ".");
    // The program's own message already says what could not be shown.
    if (!lastLine(message).empty()) throw std::runtime_error(lastLine(message));
    throw dialogError("its program ended with status " + std::to_string(WEXITSTATUS(status)) + ".");
}

}  // namespace platform
