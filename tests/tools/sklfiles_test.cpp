// The panorama tool and what it is given in place of a panorama file: a named pipe, a device, a
// file whose size table claims a face far larger than its pixels can need (a sparse hole after a
// valid JPEG), an output that is its input, names after "--", names with control characters and
// output names of the longest length a folder takes. Each is refused at once in one sentence, or
// done, and the run stays small: the file is read through its size table, never whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include "core/panoramaface.h"
#include "tests/support/core/temp_dir.h"
#include "tests/tools/sklrun.h"
#include "tools/panoramafile.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space for its shadow: a cap on the address
// space stops the program before it starts. There the time cap alone bounds a run.
constexpr bool capMemory = false;
#else
constexpr bool capMemory = true;
#endif

namespace fs = std::filesystem;

// A panorama of 64-pixel faces whose face 1 claims about 2 GiB: its JPEG is followed by a hole of
// zeros that takes no room on disk, then come the other faces.
void writeSparsePanorama(const std::string& good, const std::string& path) {
    PanoramaContents contents = panoramaContentsOf(readFile(good));
    std::vector<std::string> faces;
    for (const FaceBytes& face : contents.faces) faces.push_back(face.bytes);
    int64_t claimed = int64_t(INT32_MAX) - 4096;
    std::string table;
    for (int i = 0; i < 6; ++i) {
        uint32_t size = i == 1 ? uint32_t(claimed) : uint32_t(faces[size_t(i)].size());
        for (int shift = 0; shift < 32; shift += 8) table += char((size >> shift) & 0xFF);
    }
    std::ofstream out(path, std::ios::binary);
    out << table << faces[0] << faces[1];
    out.seekp(std::streamoff(24 + faces[0].size() + claimed));
    for (int i = 2; i < 6; ++i) out << faces[size_t(i)];
}

// Runs the real program in a child with its address space limited to `megabytes` and a time
// limit of 20 s; the status and what it said (standard error included).
ToolRun runLimited(const std::string& command, int megabytes) {
    return shell((capMemory ? "ulimit -v " + std::to_string(megabytes * 1024) + "; " : std::string()) + "timeout -s KILL 20 " + command);
}

TEST(SklFiles, WhatIsNotAPanoramaFileIsRefusedAtOnceInOneSentence) {
    std::string directory = testsupport::makeTempDir() + "/";
    ASSERT_EQ(skl({"demo", "-o", directory + "good.skl", "--size", "64"}).status, 0);
    ASSERT_EQ(mkfifo((directory + "pipe.skl").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", directory + "zero.skl");
    writeSparsePanorama(directory + "good.skl", directory + "sparse.skl");
    struct Case {
        std::string file, sentence;
    };
    const Case cases[] = {
        {"pipe.skl", directory + "pipe.skl is not a regular file (it is a named pipe)"},
        {"zero.skl", directory + "zero.skl is not a regular file (it is a character device)"},
        {"sparse.skl", directory + "sparse.skl: face 1 (ahead) claims 2,147,479,551 bytes, far more than its 64 x 64 "
                                   "pixels can need"},
    };
    for (const Case& c : cases) {
        const std::string input = directory + c.file;
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"thumbnail", "-s", "32", input, directory + "out.png"},
              std::vector<std::string>{"unpack", input, "-o", directory + "faces"},
              std::vector<std::string>{"to-equirect", input, "-o", directory + "out.jpg"}}) {
            // In a child of the real program, capped in memory and time: a read of the whole
            // file or a blocked open would fail the cap, not pass.
            std::string command = sklProgram();
            for (const std::string& argument : arguments) command += " '" + argument + "'";
            ToolRun run = runLimited(command, 400);
            EXPECT_EQ(run.status, 1) << command << "\n" << run.out;
            EXPECT_NE(run.out.find("skl: " + c.sentence + "\n"), std::string::npos)
                << "expected \"" << c.sentence << "\", got: " << run.out;
        }
        EXPECT_FALSE(fs::exists(directory + "out.png")) << c.file;
        EXPECT_FALSE(fs::exists(directory + "faces/face0.jpg")) << c.file;
    }
    // info says the same, then that the viewer would not show the file.
    ToolRun info = runLimited(sklProgram() + " info " + directory + "sparse.skl", 400);
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find(cases[2].sentence + "\n"), std::string::npos) << info.out;
}

TEST(SklFiles, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
    std::string directory = testsupport::makeTempDir() + "/";
    const std::string input = directory + "pano.skl";
    ASSERT_EQ(skl({"demo", "-o", input, "--size", "64"}).status, 0);
    const std::string before = readFile(input);
    fs::create_symlink(input, directory + "link.skl");
    const std::string sentence = "skl: the output would replace the input " + input + "\n";
    struct Case {
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {{"thumbnail", "-s", "32", input, input}},
        {{"thumbnail", "-s", "32", input, directory + "link.skl"}},
        {{"thumbnail", "-s", "32", input, directory + "./pano.skl"}},
        {{"fix", input, "-o", input}},
        {{"render", input, "-o", directory + "link.skl", "--size", "16x16"}},
    };
    for (const Case& c : cases) {
        ToolRun run = skl(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments.back();
        EXPECT_EQ(run.errors, sentence) << c.arguments.back();
        EXPECT_EQ(readFile(input), before) << "the input was changed";
        EXPECT_TRUE(fs::is_symlink(directory + "link.skl"));
    }
}

TEST(SklFiles, NamesAfterTheEndOfOptionsAndWithControlCharactersAndOfTheLongestLength) {
    std::string directory = testsupport::makeTempDir() + "/";
    ASSERT_EQ(skl({"demo", "-o", directory + "-dash.skl", "--size", "64"}).status, 0);
    fs::current_path(directory);
    // "--" ends the options: a name that starts with '-' is a file.
    ToolRun dashed = skl({"thumbnail", "-s", "32", "--", "-dash.skl", "-out.png"});
    EXPECT_EQ(dashed.status, 0) << dashed.errors;
    EXPECT_TRUE(fs::exists(directory + "-out.png"));
    ToolRun unknown = skl({"thumbnail", "-s", "32", "-dash.skl", "out.png"});
    EXPECT_EQ(unknown.status, 2) << "without --, -dash.skl is an option";

    // A name with a newline and an escape is shown quoted on one line, in errors and in output.
    const std::string odd = directory + "a\nb\x1b[2J.skl";
    ToolRun missing = skl({"info", odd});
    EXPECT_EQ(missing.errors, "skl: \"" + directory + "a\\nb\\x1b[2J.skl\": cannot open: No such file or directory\n");
    const std::string oddOutput = directory + "t\tx.png";
    ToolRun wrote = skl({"thumbnail", "-s", "32", "-dash.skl", "--", oddOutput});
    EXPECT_EQ(wrote.status, 2) << "options come before --";
    wrote = skl({"thumbnail", "-s", "32", "--", "-dash.skl", oddOutput});
    EXPECT_EQ(wrote.out, "wrote \"" + directory + "t\\tx.png\"\n");
    EXPECT_TRUE(fs::exists(oddOutput));

    // Output names of 245 to 255 bytes, the most a folder takes: the temporary file beside the
    // target has a short name of its own.
    for (size_t length : {245u, 250u, 255u}) {
        std::string name = std::string(length - 4, 'n') + ".png";
        ToolRun run = skl({"thumbnail", "-s", "32", "--", "-dash.skl", name});
        EXPECT_EQ(run.status, 0) << length << ": " << run.errors;
        EXPECT_TRUE(fs::exists(directory + name)) << length;
    }
    fs::current_path("/");
}

TEST(SklFiles, AFaceEndsAtItsEndMarkerAndItsSizeIsBoundByItsPixels) {
    std::string directory = testsupport::makeTempDir() + "/";
    ASSERT_EQ(skl({"demo", "-o", directory + "good.skl", "--size", "64"}).status, 0);
    PanoramaContents good = panoramaContentsOf(readFile(directory + "good.skl"));
    const std::string face = good.faces[1].bytes;
    ASSERT_GT(face.size(), 100u);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t size;
        size_t expectedBytes;
        bool oversized;
    };
    const std::string padded = face + std::string(5000, '\0');
    const Case cases[] = {
        {"exactly the image", face, int32_t(face.size()), face.size(), false},
        {"zeros after the end marker", padded, int32_t(padded.size()), face.size(), false},
        {"a size no 64 x 64 image needs", padded, 2 << 20, 0, true},
        {"not a JPEG image", "this is text", 12, 12, false},
    };
    for (const Case& c : cases) {
        FaceBytes read = readFaceBytes(0, c.size, [&](int64_t offset, char* into, size_t count) {
            if (offset >= int64_t(c.bytes.size())) return size_t(0);
            return c.bytes.copy(into, count, size_t(offset));
        });
        EXPECT_EQ(read.oversized, c.oversized) << c.what;
        if (!c.oversized) EXPECT_EQ(read.bytes.size(), c.expectedBytes) << c.what;
        if (c.oversized) EXPECT_EQ(read.width, 64) << c.what;
    }
}

}  // namespace
