// SIGINT and SIGTERM as a request to stop: the first one only sets the request and wakes the
// self-pipe; the dialog program's wait ends at once; a second signal ends the process with the
// temporary directory removed; and the end after clean-up is by the signal itself. Each case
// runs in a child process, since the request cannot be taken back.
#include "platform/stopsignal.h"
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include "platform/desktop/filedialog.h"
#include "platform/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process; gives its wait status. The child ends with the body's
// result (0 for success, else the number of the failed check) unless a signal ends it.
int inChild(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool readable(int descriptor) {
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
}

std::string scratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "skylumen-stopsignal-test-XXXXXX").string();
    const char* made = mkdtemp(&pattern[0]);
    return made ? made : "";
}

TEST(StopSignal, TheFirstSignalOnlyAsksAndWakesThePipe) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        int status = inChild([signalNumber] {
            if (platform::stopSignalDescriptor() != -1) return 1;
            platform::installStopSignals();
            platform::installStopSignals();  // a second call changes nothing
            if (platform::stopSignal() != 0) return 2;
            if (platform::stopSignalDescriptor() < 0 || readable(platform::stopSignalDescriptor())) return 3;
            raise(signalNumber);
            if (platform::stopSignal() != signalNumber) return 4;
            if (!readable(platform::stopSignalDescriptor())) return 5;
            return 0;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "signal " << signalNumber << ": expected the process to live on and the request noted, got status "
            << status << " (an exit value names the failed check)";
    }
}

TEST(StopSignal, AnIgnoredSignalStaysIgnored) {
    int status = inChild([] {
        signal(SIGINT, SIG_IGN);
        platform::installStopSignals();
        raise(SIGINT);
        return platform::stopSignal() == 0 ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "got status " << status;
}

TEST(StopSignal, ASecondSignalEndsTheProcessAtOnceWithTheTemporaryDirectoryRemoved) {
    std::string folder = scratchFolder();
    ASSERT_FALSE(folder.empty());
    std::string record = folder + "/record";
    int status = inChild([&] {
        setenv("TMPDIR", folder.c_str(), 1);
        platform::installStopSignals();
        std::string directory = platform::privateTempDir();
        for (int i = 0; i < 6; ++i) std::ofstream(directory + "jjj" + std::to_string(i) + ".jpg") << "face";
        std::ofstream(record) << directory;
        raise(SIGTERM);
        raise(SIGTERM);
        return 10;  // not reached
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "expected the end by SIGTERM, got status " << status;
    std::ifstream in(record);
    std::string directory;
    std::getline(in, directory);
    ASSERT_FALSE(directory.empty());
    EXPECT_FALSE(fs::exists(directory)) << directory << " was left behind";
    fs::remove_all(folder);
}

TEST(StopSignal, EndIfStoppedCleansUpAndEndsByTheSignalButReturnsWithoutOne) {
    std::string folder = scratchFolder();
    ASSERT_FALSE(folder.empty());
    std::string record = folder + "/record";
    int status = inChild([&] {
        setenv("TMPDIR", folder.c_str(), 1);
        platform::installStopSignals();
        std::ofstream(record) << platform::privateTempDir();
        platform::endIfStopped();  // nothing asked: returns
        raise(SIGINT);
        platform::endIfStopped();
        return 10;  // not reached
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "expected the end by SIGINT, got " << status;
    std::ifstream in(record);
    std::string directory;
    std::getline(in, directory);
    ASSERT_FALSE(directory.empty());
    EXPECT_FALSE(fs::exists(directory)) << directory << " was left behind";
    fs::remove_all(folder);
}

TEST(StopSignal, TheDialogProgramsWaitEndsWithTheProgramEnded) {
    std::string folder = scratchFolder();
    ASSERT_FALSE(folder.empty());
    // A dialog program that never answers: it records its process id and sleeps.
    const std::string program = folder + "/never-answers";
    std::ofstream(program) << "#!/bin/sh\necho $$ > " << folder << "/pid\nexec sleep 300\n";
    chmod(program.c_str(), 0700);
    int status = inChild([&] {
        platform::installStopSignals();
        const auto began = std::chrono::steady_clock::now();
        int turns = 0;
        auto whileWaiting = [&] {
            // The signal comes once the program runs.
            if (++turns == 1 || !std::ifstream(folder + "/pid")) return;
            if (!platform::stopSignal()) raise(SIGTERM);
        };
        platform::OpenDialog dialog;
        dialog.Program = program;
        dialog.WhileWaiting = whileWaiting;
        if (dialog.Execute()) return 1;  // as if cancelled
        turns = 0;
        // The error box's wait returns as well (the request stays, so it returns at once).
        platform::showHelperMessage("Title", "Text", 0, whileWaiting, program);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return seconds < 60 ? 0 : 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "got status " << status;
    std::ifstream in(folder + "/pid");
    pid_t dialogProcess = 0;
    in >> dialogProcess;
    ASSERT_GT(dialogProcess, 0) << "the stand-in dialog program did not run";
    EXPECT_NE(kill(dialogProcess, 0), 0) << "the dialog program " << dialogProcess << " still runs";
    fs::remove_all(folder);
}

TEST(StopSignal, ADialogProgramEndedByTheSameSignalIsNoFailure) {
    // Ctrl+C in a terminal reaches the viewer and its dialog program at once: the program's end
    // by SIGINT is the stop, not a dialog that could not be shown.
    std::string folder = scratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string program = folder + "/never-answers";
    std::ofstream(program) << "#!/bin/sh\necho $$ > " << folder << "/pid\nexec sleep 300\n";
    chmod(program.c_str(), 0700);
    int status = inChild([&] {
        platform::installStopSignals();
        platform::OpenDialog dialog;
        dialog.Program = program;
        dialog.WhileWaiting = [&] {
            std::ifstream in(folder + "/pid");
            pid_t dialogProcess = 0;
            if (!(in >> dialogProcess) || platform::stopSignal()) return;
            kill(dialogProcess, SIGINT);
            raise(SIGINT);
        };
        try {
            return dialog.Execute() ? 1 : 0;
        } catch (const std::exception&) {
            return 2;
        }
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "expected the dialog to end as cancelled (0), got status " << status
        << " (1: a file was chosen, 2: an error was thrown)";
    fs::remove_all(folder);
}

}  // namespace
