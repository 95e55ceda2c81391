// The dialog program's side in the viewer: how it runs the program for the open dialog and the
// error box and reads its answer (stand-in programs written by the test give each kind of
// answer), the real program's failure when no display can be opened, and the error when the
// program is in none of the places the viewer looks.
#include "platform/desktop/filedialog.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "platform/helperprogram.h"
#include "tests/support/core/temp_dir.h"

namespace {

// Writes an executable shell script and gives its path.
std::string writeProgram(const std::string& directory, const std::string& name, const std::string& body) {
    std::string path = directory + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Answer {
    const char* name;
    const char* body;
    bool chosen;
    const char* fileName;  // when chosen
    const char* error;     // a part of the exception's message, when it must throw
};

TEST(OpenDialog, ReadsEachKindOfAnswerFromTheDialogProgram) {
    const std::string directory = testsupport::makeTempDir();
    const Answer answers[] = {
        {"chosen", "printf '/home/an example/Ansicht \\303\\274ber.skl\\n'; exit 0", true,
         "/home/an example/Ansicht \xc3\xbc" "ber.skl\n", nullptr},
        {"cancelled", "exit 1", false, nullptr, nullptr},
        {"failed", "echo 'starting' >&2; echo 'Cannot show the file dialog: no screen.' >&2; exit 2", false, nullptr,
         "Cannot show the file dialog: no screen."},
        {"silent failure", "exit 3", false, nullptr, "ended with status 3"},
        {"no name", "exit 0", false, nullptr, "gave no file name"},
        {"flood", "head -c 3000000 /dev/zero; exit 0", false, nullptr, "wrote far more than a file name"},
        {"error flood", "head -c 3000000 /dev/zero >&2; exit 2", false, nullptr, "wrote far more than a file name"},
        {"killed after warnings", "echo 'a warning' >&2; kill -9 $$", false, nullptr, "ended by signal 9"},
    };
    for (const Answer& answer : answers) {
        platform::OpenDialog dialog;
        dialog.FileName = "before";
        dialog.Program = writeProgram(directory, "answer", answer.body);
        if (answer.error) {
            try {
                dialog.Execute();
                ADD_FAILURE() << answer.name << ": expected an error with \"" << answer.error << "\", got none";
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find(answer.error), std::string::npos)
                    << answer.name << ": expected \"" << answer.error << "\", got \"" << error.what() << "\"";
            }
            EXPECT_EQ(dialog.FileName, "before") << answer.name;
            continue;
        }
        bool chosen = false;
        EXPECT_NO_THROW(chosen = dialog.Execute()) << answer.name;
        EXPECT_EQ(chosen, answer.chosen) << answer.name;
        EXPECT_EQ(dialog.FileName, answer.chosen ? answer.fileName : "before") << answer.name;
    }
}

TEST(OpenDialog, GivesTitleAndFilterAsTheyAreAndRunsInTheWorkingDirectory) {
    const std::string directory = testsupport::makeTempDir();
    const std::string record = directory + "/arguments";
    platform::OpenDialog dialog;
    dialog.Title = "Open a panorama; $(not run)";
    dialog.Filter = "Panoramas (*.skl)|*.skl;*.SKL|All files|*";
    dialog.Program = writeProgram(directory, "record",
                                  "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" + record +
                                      "'; pwd >> '" + record + "'; exit 1");
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    bool chosen = dialog.Execute();
    ASSERT_EQ(chdir(previous), 0);
    std::free(previous);
    EXPECT_FALSE(chosen);
    char* resolved = realpath(directory.c_str(), nullptr);
    const std::string expected = "--title\nOpen a panorama; $(not run)\n--filter\nPanoramas (*.skl)|*.skl;*.SKL|All files|*\n" +
                                 std::string(resolved) + "\n";
    std::free(resolved);
    EXPECT_EQ(readFile(record), expected);
}

// The parent window goes to the program as --parent, and the caller's WhileWaiting runs while
// the program is open (it is how the viewer keeps its window painted).
TEST(OpenDialog, GivesTheParentWindowAndCallsWhileWaitingUntilTheProgramEnds) {
    const std::string directory = testsupport::makeTempDir();
    const std::string record = directory + "/arguments";
    platform::OpenDialog dialog;
    dialog.Title = "Open";
    dialog.Filter = "*.skl|*.skl";
    dialog.Parent = 0x2a00007;
    int turns = 0;
    // The program runs until the third call of WhileWaiting makes the release file.
    const std::string release = directory + "/release";
    dialog.Program = writeProgram(directory, "record",
                                  "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" + record +
                                      "'; while [ ! -e '" + release + "' ]; do sleep 0.01; done; exit 1");
    dialog.WhileWaiting = [&turns, &release] {
        if (++turns == 3) std::ofstream(release) << "go";
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(readFile(record), "--title\nOpen\n--filter\n*.skl|*.skl\n--parent\n" + std::to_string(0x2a00007) + "\n");
    EXPECT_GE(turns, 3) << "expected WhileWaiting called until the program ended, got " << turns << " calls";
}

struct MessageAnswer {
    const char* name;
    const char* body;
    const char* error;  // the exception's message; null when the box counts as shown
};

// The error box through the same program: --message TITLE TEXT [--parent XID]; it ends with 0
// (or 1) when closed, and its failures come back as "Cannot show the error box: ...".
TEST(ErrorBox, RunsTheDialogProgramWithTheMessageAndReadsItsAnswer) {
    const std::string directory = testsupport::makeTempDir();
    const std::string record = directory + "/arguments";
    const std::string recordArguments =
        "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" + record + "'; ";
    const MessageAnswer answers[] = {
        {"closed", "exit 0", nullptr},
        {"closed by its window", "exit 1", nullptr},
        {"failed", "echo 'Cannot show the error box: no screen.' >&2; exit 2", "Cannot show the error box: no screen."},
        {"silent failure", "exit 3", "Cannot show the error box: its program ended with status 3."},
        {"killed", "kill -9 $$", "Cannot show the error box: its program was ended by signal 9."},
    };
    for (const MessageAnswer& answer : answers) {
        const std::string program = writeProgram(directory, "box", recordArguments + answer.body);
        std::string got = "no error";
        try {
            platform::showHelperMessage("Skylumen", "hall.skl: face 3 (left) is empty", 77, nullptr, program);
        } catch (const std::runtime_error& error) {
            got = error.what();
        }
        EXPECT_EQ(got, answer.error ? answer.error : "no error") << answer.name;
        EXPECT_EQ(readFile(record), "--message\nSkylumen\nhall.skl: face 3 (left) is empty\n--parent\n77\n") << answer.name;
    }
}

// A process the dialog program started may keep its output open after the program ended: the
// answer counts when the program ends, not when the last holder lets go of the pipe.
TEST(OpenDialog, AnswersWhenTheProgramEndsThoughAProcessItStartedHoldsItsOutput) {
    const std::string directory = testsupport::makeTempDir();
    const std::string record = directory + "/holder";
    platform::OpenDialog dialog;
    dialog.Program = writeProgram(directory, "answer", "sleep 60 & echo $! > '" + record + "'; printf '/a.skl'; exit 0");
    bool chosen = false;
    EXPECT_NO_THROW(chosen = dialog.Execute());
    const pid_t holder = pid_t(std::atol(readFile(record).c_str()));
    ASSERT_GT(holder, 0);
    EXPECT_EQ(kill(holder, 0), 0) << "the process holding the output had ended before the answer was taken";
    kill(holder, SIGKILL);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName, "/a.skl");
}

TEST(OpenDialog, AMissingProgramIsAnError) {
    platform::OpenDialog dialog;
    dialog.Program = testsupport::makeTempDir() + "/no-such-program";
    try {
        dialog.Execute();
        FAIL() << "expected an error, got none";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be run"), std::string::npos) << "got \"" << error.what() << "\"";
    }
}

// Points DISPLAY at a display that does not exist and hides WAYLAND_DISPLAY, for the scope.
class DisplayThatDoesNotExist {
public:
    DisplayThatDoesNotExist() {
        setenv("DISPLAY", ":4999", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    ~DisplayThatDoesNotExist() {
        restore("DISPLAY", display);
        restore("WAYLAND_DISPLAY", wayland);
    }

private:
    struct Saved {
        bool set;
        std::string value;
    };
    static Saved saved(const char* name) {
        const char* value = std::getenv(name);
        return {value != nullptr, value ? value : ""};
    }
    static void restore(const char* name, const Saved& value) {
        if (value.set) setenv(name, value.value.c_str(), 1);
        else unsetenv(name);
    }
    Saved display = saved("DISPLAY");
    Saved wayland = saved("WAYLAND_DISPLAY");
};

// The real dialog program, pointed at a display that does not exist.
TEST(OpenDialog, TheDialogProgramSaysWhenTheDisplayCannotBeOpened) {
    DisplayThatDoesNotExist noDisplay;
    platform::OpenDialog dialog;
    dialog.Program = SKYLUMEN_OPEN_DIALOG_PROGRAM;
    std::string message = "no error";
    try {
        dialog.Execute();
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Cannot show the file dialog: the display cannot be opened.");
}

TEST(ErrorBox, TheDialogProgramSaysWhenTheDisplayCannotBeOpened) {
    DisplayThatDoesNotExist noDisplay;
    std::string message = "no error";
    try {
        platform::showHelperMessage("Skylumen", "a text", 0, nullptr, SKYLUMEN_OPEN_DIALOG_PROGRAM);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Cannot show the error box: the display cannot be opened.");
}

// This test program lies where neither place holds the dialog program, so the open dialog
// gives the error the viewer shows when its helper is missing.
TEST(HelperProgram, TheOpenDialogSaysWhenItsProgramIsInNeitherPlace) {
    const std::string helperName = "skylumen-open-dialog";
    ASSERT_EQ(platform::helperProgramPath(helperName), "")
        << "this test needs a test program with no " << helperName << " beside it or in its helper folder";
    platform::OpenDialog dialog;
    std::string message = "no error";
    try {
        dialog.Execute();
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Cannot show the file dialog: its program \"" + helperName + "\" cannot be run.");
}

}  // namespace

// The program says it was answered by closing descriptor 3 before its window goes; the viewer
// asks helperAnswered() while it waits, after taking the display's events, to keep the input
// that follows the answer. A program that has not closed it is not answered, and nothing runs
// after it ended.
TEST(OpenDialog, TellsWhenTheProgramWasAnsweredBeforeItEnds) {
    struct Case {
        const char* name;
        const char* answer;  // shell run before the program waits for the release
        bool answered;
    };
    for (const Case& example : {Case{"answered", "exec 3>&-; ", true}, Case{"still open", "", false}}) {
        SCOPED_TRACE(example.name);
        const std::string directory = testsupport::makeTempDir();
        const std::string release = directory + "/release";
        const std::string answeredMark = directory + "/answered";
        platform::OpenDialog dialog;
        // The program marks that its answer (if any) is given, then waits for the release.
        dialog.Program = writeProgram(directory, "answer", std::string(example.answer) + ": > '" + answeredMark +
                                                               "'; while [ ! -e '" + release + "' ]; do sleep 0.01; done; exit 1");
        // Read once, while the program certainly runs: once released it ends, and its end
        // closes the descriptor too.
        bool seen = false, asked = false;
        dialog.WhileWaiting = [&] {
            if (asked || access(answeredMark.c_str(), F_OK) != 0) return;
            asked = true;
            seen = platform::helperAnswered();
            std::ofstream(release) << "go";
        };
        EXPECT_FALSE(dialog.Execute());
        EXPECT_TRUE(asked) << "expected the program to mark that it runs";
        EXPECT_EQ(seen, example.answered) << "expected helperAnswered() " << example.answered << " while the program ran, got "
                                          << seen;
        EXPECT_FALSE(platform::helperAnswered()) << "expected no program answered once it ended";
    }
}
