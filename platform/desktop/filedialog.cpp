// The open dialog and the error box, run as their own program ("skylumen-open-dialog", beside the viewer in the
// build tree, in the viewer's helper folder when installed):
// the toolkit, and everything it keeps from one dialog to the next, stays out of the viewer's
// process, so a long session does not grow with every dialog and a fault in the toolkit
// cannot take the viewer down. The program writes the chosen path to its standard output and
// ends with 0, ends with 1 when cancelled, and with another status and a message on its
// standard error when it cannot show a dialog. The viewer waits for it, as for a modal dialog,
// and keeps its own window painted meanwhile (the caller's WhileWaiting).
#include "platform/desktop/filedialog.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>
#include "platform/helperprogram.h"
#include "platform/stopsignal.h"

extern char** environ;

namespace platform {
namespace {

const char* const dialogProgramName = "skylumen-open-dialog";
// A path is a few KiB at most: more output than this is not an answer.
const size_t outputLimit = 1 << 20;

std::runtime_error dialogError(const std::string& reason) {
    return std::runtime_error("Cannot show the file dialog: " + reason);
}

// The program closes this descriptor when its window has been answered, before the window
// goes: input that reaches the viewer after that was meant for the viewer.
const int answeredDescriptor = 3;

// The read end of the running program's "answered" pipe, -1 when none runs; and whether it
// has been closed by the program (see helperAnswered).
int runningAnswerPipe = -1;
bool runningAnswered = false;

// How long one wait for the program's output lasts before the viewer looks at its own window.
const int waitTurnMilliseconds = 20;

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
    SpawnSettings(int input, int output, int errors, int answered) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
        posix_spawn_file_actions_adddup2(&actions, answered, answeredDescriptor);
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

// What the helper program gave: its wait status and both texts; `stopped` when the viewer was
// asked to stop (SIGINT, SIGTERM) meanwhile and ended the program instead of waiting for it.
struct HelperResult {
    int status = 0;
    std::string answer, message;
    bool stopped = false;
};

// Ends the program because the viewer stops: SIGTERM (its default action, see SpawnSettings),
// and the wait for its end, which comes at once.
int endForStop(pid_t child) {
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Collects the program's output and error text until it ends, and gives its wait status.
// The pipes are read without blocking, and the program's end is looked for as well as the
// pipes' ends: a helper process the toolkit started may hold the pipes open after the
// program itself ended. Stops early, with `tooLong` set and the program killed, when either
// text passes the limit, and with `result.stopped` set and the program ended when a stop signal
// came (the wait also wakes on the stop signal's pipe).
void collect(pid_t child, int output, int errors, HelperResult& result, bool& tooLong,
             const std::function<void()>& whileWaiting) {
    fcntl(output, F_SETFL, O_NONBLOCK);
    fcntl(errors, F_SETFL, O_NONBLOCK);
    struct pollfd watched[3] = {{output, POLLIN, 0}, {errors, POLLIN, 0}, {stopSignalDescriptor(), POLLIN, 0}};
    std::string* texts[2] = {&result.answer, &result.message};
    tooLong = false;
    while (true) {
        if (stopSignal()) {
            result.stopped = true;
            result.status = endForStop(child);
            return;
        }
        if (whileWaiting) whileWaiting();
        const bool pipesOpen = watched[0].fd >= 0 || watched[1].fd >= 0;
        // A descriptor of -1 is skipped by poll(2): the closed pipes, and the stop pipe before
        // the handlers are installed.
        const int waitFor = pipesOpen ? 3 : 0;
        if (pipesOpen && poll(watched, nfds_t(waitFor), waitTurnMilliseconds) < 0 && errno != EINTR)
            throw dialogError(std::strerror(errno));
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd >= 0 && watched[i].revents != 0 && !readSome(watched[i].fd, *texts[i])) watched[i].fd = -1;
        }
        if (result.answer.size() > outputLimit || result.message.size() > outputLimit) {
            tooLong = true;
            kill(child, SIGKILL);
        }
        int status = 0;
        // With the pipes closed the program is about to end; the window still gets its turns.
        if (!pipesOpen) poll(&watched[2], watched[2].fd >= 0 ? 1 : 0, waitTurnMilliseconds);
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended < 0 && errno != EINTR) throw dialogError(std::strerror(errno));
        if (ended == child) {
            // What the program wrote before it ended is still in the pipes.
            for (int i = 0; i < 2; ++i) {
                if (watched[i].fd >= 0) readSome(watched[i].fd, *texts[i]);
            }
            if (result.answer.size() > outputLimit || result.message.size() > outputLimit) tooLong = true;
            result.status = status;
            // A stop signal sent to the whole process group (Ctrl+C in a terminal) may end the
            // program before this loop looked at the request: it was ended for the stop all the same.
            result.stopped = stopSignal() != 0;
            return;
        }
    }
}

std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// Runs the helper `program` with `options` and waits for it (see collect). `error` makes the
// exceptions of this use ("Cannot show the file dialog: ...").
HelperResult runHelper(std::string program, std::vector<std::string> options, const std::function<void()>& whileWaiting,
                       const std::function<std::runtime_error(const std::string&)>& error) {
    if (program.empty()) program = helperProgramPath(dialogProgramName);
    if (program.empty() || access(program.c_str(), X_OK) != 0)
        throw error("its program \"" + (program.empty() ? std::string(dialogProgramName) : program) + "\" cannot be run.");

    // The viewer keeps the write end of the program's input open while it waits; when the
    // viewer ends, however it ends, the program sees its input close and cancels.
    Pipe input, output, errors, answered;
    SpawnSettings settings(input.ends[0], output.ends[1], errors.ends[1], answered.ends[1]);
    std::vector<char*> arguments{&program[0]};
    for (std::string& option : options) arguments.push_back(&option[0]);
    arguments.push_back(nullptr);
    pid_t child = 0;
    int spawnError = posix_spawn(&child, program.c_str(), &settings.actions, &settings.attributes, arguments.data(), environ);
    if (spawnError != 0) throw error(program + ": " + std::strerror(spawnError));
    input.closeEnd(0);
    output.closeEnd(1);
    errors.closeEnd(1);
    answered.closeEnd(1);
    fcntl(answered.ends[0], F_SETFL, O_NONBLOCK);
    struct Running {
        explicit Running(int pipe) {
            runningAnswerPipe = pipe;
            runningAnswered = false;
        }
        ~Running() {
            runningAnswerPipe = -1;
            runningAnswered = false;
        }
    } running(answered.ends[0]);

    HelperResult result;
    bool tooLong = false;
    collect(child, output.ends[0], errors.ends[0], result, tooLong, whileWaiting);
    if (result.stopped) return result;
    if (tooLong) throw error("its program wrote far more than a file name.");
    if (WIFSIGNALED(result.status))
        throw error("its program was ended by signal " + std::to_string(WTERMSIG(result.status)) + ".");
    return result;
}

// The failure of a program that ended with a status other than the ones it answers with:
// its own message, which already says what could not be shown, or the status.
std::runtime_error helperFailure(const HelperResult& result,
                                 const std::function<std::runtime_error(const std::string&)>& error) {
    if (!lastLine(result.message).empty()) return std::runtime_error(lastLine(result.message));
    return error("its program ended with status " + std::to_string(WEXITSTATUS(result.status)) + ".");
}

std::vector<std::string> parentOption(unsigned long parent) {
    if (parent == 0) return {};
    return {"--parent", std::to_string(parent)};
}

}  // namespace

bool helperAnswered() {
    if (runningAnswerPipe < 0) return false;
    if (!runningAnswered) {
        char byte = 0;
        ssize_t count = read(runningAnswerPipe, &byte, 1);
        while (count < 0 && errno == EINTR) count = read(runningAnswerPipe, &byte, 1);
        // The program closes its end once answered (or ends): end of file then.
        runningAnswered = count == 0;
    }
    return runningAnswered;
}

bool OpenDialog::Execute() {
    std::vector<std::string> options{"--title", Title, "--filter", Filter};
    for (const std::string& option : parentOption(Parent)) options.push_back(option);
    if (!InitialFolder.empty()) {
        options.push_back("--folder");
        options.push_back(InitialFolder);
    }
    HelperResult result = runHelper(Program, options, WhileWaiting, dialogError);
    // Asked to stop: as if cancelled; the viewer closes next.
    if (result.stopped) return false;
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == 1) return false;
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) {
        if (result.answer.empty()) throw dialogError("its program gave no file name.");
        FileName = result.answer;
        return true;
    }
    throw helperFailure(result, dialogError);
}

void showHelperMessage(const std::string& title, const std::string& text, unsigned long parent,
                       const std::function<void()>& whileWaiting, const std::string& program) {
    auto boxError = [](const std::string& reason) { return std::runtime_error("Cannot show the error box: " + reason); };
    std::vector<std::string> options{"--message", title, text};
    for (const std::string& option : parentOption(parent)) options.push_back(option);
    HelperResult result = runHelper(program, options, whileWaiting, boxError);
    if (result.stopped) return;
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) <= 1) return;
    throw helperFailure(result, boxError);
}

}  // namespace platform
