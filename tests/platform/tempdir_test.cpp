// The private temporary directory: made once per process with mode 0700 inside TMPDIR, and
// removed with the face files on every way out of the process (explicitly, at exit, on
// SIGINT and SIGTERM). The ways out run in child processes.
#include "platform/tempdir.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include "tests/support/core/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Makes the directory in the current TMPDIR, fills it with the six face files, and leaves its
// path in `record` (outside the directory) for the parent to check.
void makeAndFill(const std::string& record) {
    std::string directory = platform::privateTempDir();
    for (int i = 0; i < 6; ++i) std::ofstream(directory + "jjj" + std::to_string(i) + ".jpg") << "face";
    std::ofstream(record) << directory;
}

std::string recorded(const std::string& record) {
    std::ifstream in(record);
    std::string directory;
    std::getline(in, directory);
    return directory;
}

class PrivateTempDirExit : public ::testing::Test {
protected:
    // The child of a death test runs this again in a fresh process: it takes the parent's
    // directories from the environment instead of making new ones.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* inheritedParent = getenv("SKYLUMEN_TEST_TEMP_PARENT");
        const char* inheritedRecord = getenv("SKYLUMEN_TEST_TEMP_RECORD");
        if (inheritedParent && inheritedRecord) {
            parent = inheritedParent;
            record = inheritedRecord;
            return;
        }
        parent = testsupport::makeTempDir();
        record = testsupport::makeTempDir() + "/directory.txt";
        const char* old = getenv("TMPDIR");
        oldTmpdir = old ? old : "";
        hadTmpdir = old != nullptr;
        setenv("SKYLUMEN_TEST_TEMP_PARENT", parent.c_str(), 1);
        setenv("SKYLUMEN_TEST_TEMP_RECORD", record.c_str(), 1);
        setenv("TMPDIR", parent.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SKYLUMEN_TEST_TEMP_PARENT");
        unsetenv("SKYLUMEN_TEST_TEMP_RECORD");
        if (hadTmpdir) setenv("TMPDIR", oldTmpdir.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    void expectMadeAndRemoved() {
        std::string directory = recorded(record);
        ASSERT_FALSE(directory.empty()) << "the child did not make its directory";
        EXPECT_EQ(fs::path(directory).parent_path().parent_path(), fs::path(parent));
        EXPECT_FALSE(fs::exists(directory)) << directory << " is still there";
        EXPECT_TRUE(fs::is_empty(parent)) << "something is left in " << parent;
    }
    std::string parent, record, oldTmpdir;
    bool hadTmpdir = false;
};

TEST_F(PrivateTempDirExit, IsRemovedAtExit) {
    EXPECT_EXIT(
        {
            makeAndFill(record);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    expectMadeAndRemoved();
}

TEST_F(PrivateTempDirExit, IsRemovedOnSigterm) {
    EXPECT_EXIT(
        {
            makeAndFill(record);
            raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    expectMadeAndRemoved();
}

TEST_F(PrivateTempDirExit, IsRemovedOnSigint) {
    EXPECT_EXIT(
        {
            makeAndFill(record);
            raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
    expectMadeAndRemoved();
}

TEST_F(PrivateTempDirExit, IsPrivateAndRemovedOnRequestThenMadeAnew) {
    EXPECT_EXIT(
        {
            std::string first = platform::privateTempDir();
            struct stat info;
            if (stat(first.c_str(), &info) != 0 || (info.st_mode & 0777) != 0700) exit(3);
            if (platform::privateTempDir() != first) exit(4);
            std::ofstream(first + "jjj0.jpg") << "face";
            std::ofstream(first + "other file") << "anything";
            platform::removePrivateTempDir();
            if (fs::exists(first)) exit(5);
            platform::removePrivateTempDir();  // nothing left to remove
            makeAndFill(record);
            if (recorded(record) == first) exit(6);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    expectMadeAndRemoved();
}

TEST_F(PrivateTempDirExit, AnUnusableTemporaryDirectoryIsAnErrorNamingIt) {
    setenv("TMPDIR", (parent + "/missing").c_str(), 1);
    EXPECT_EXIT(
        {
            try {
                platform::privateTempDir();
            } catch (const std::runtime_error& error) {
                exit(std::string(error.what()).find(parent + "/missing") != std::string::npos ? 0 : 2);
            }
            exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PrivateTempDirExit, AFolderOthersMayWriteWithoutTheStickyBitIsRefusedForTheRuntimeFolder) {
    // TMPDIR writable by everyone and without the sticky bit: another user could rename the
    // private directory away and put a symbolic link to a folder of this user's in its place.
    // The directory goes to XDG_RUNTIME_DIR instead, said once on standard error; and even with
    // the directory's path swapped for such a link, the files are written into the directory
    // itself, never through the link: the file outside keeps its bytes.
    std::string open = parent + "/open", runtime = parent + "/runtime", victim = parent + "/victim";
    fs::create_directory(open);
    fs::create_directory(runtime);
    fs::create_directory(victim);
    chmod(open.c_str(), 0777);
    chmod(runtime.c_str(), 0700);
    std::ofstream(victim + "/jjj1.new.jpg") << "the user's own file";
    setenv("TMPDIR", open.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EXIT(
        {
            std::string directory = platform::privateTempDir();
            if (fs::path(directory).parent_path().parent_path() != fs::path(runtime)) exit(3);
            // The swap, done here by the test in the other user's place.
            std::string moved = runtime + "/moved";
            fs::rename(fs::path(directory).parent_path(), moved);
            fs::create_directory_symlink(victim, fs::path(directory).parent_path());
            platform::writePrivateFile("jjj1.new.jpg", "face", 4);
            platform::renamePrivateFile("jjj1.new.jpg", "jjj1.jpg");
            std::ifstream kept(victim + "/jjj1.new.jpg");
            std::string text;
            std::getline(kept, text);
            if (text != "the user's own file" || fs::exists(victim + "/jjj1.jpg")) exit(4);
            if (!fs::exists(moved + "/jjj1.jpg")) exit(5);
            fs::remove(fs::path(directory).parent_path());
            fs::rename(moved, fs::path(directory).parent_path());
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        "The temporary folder " + open + " can be written by other users and has no sticky bit, so they could "
        "replace the viewer's private files; they are kept in " + runtime + " instead.");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(fs::directory_iterator(runtime), fs::directory_iterator()) << "the directory was not removed";
    fs::remove_all(open);
    fs::remove_all(runtime);
    fs::remove_all(victim);
}

TEST_F(PrivateTempDirExit, AFullFolderIsNamedAsSuchNeverTheFileInIt) {
    EXPECT_EQ(platform::temporaryFolderProblem("/tmp", ENOSPC), "The temporary folder /tmp is full");
    EXPECT_EQ(platform::temporaryFolderProblem("/tmp", EACCES),
              "The temporary folder /tmp cannot be written (Permission denied)");
}

}  // namespace
