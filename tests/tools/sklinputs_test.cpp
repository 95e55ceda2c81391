// The panorama tool as a new user meets it: equirectangular sources of each image kind and bit
// depth, the face size limits and the enlargement warning, plain errors for directories and
// unreadable paths, one-line usage errors, --version, joined output paths, and progress only on
// a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "tests/support/core/temp_dir.h"
#include "tests/support/images/image_files.h"
#include "tests/tools/sklrun.h"
#include "tools/demoscene.h"
#include "core/paths.h"
#include "tools/progress.h"
#include "skylumen_version.h"

namespace {

namespace fs = std::filesystem;

// Builds the text shown when a check fails. Each argument gets a space after it and no quotes, so
// the result is for reading and cannot be pasted back into a shell if a path holds spaces.
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& a : arguments) text += a + " ";
    return text;
}

// The search goes on one character after each match, not after its end, so overlapping matches
// count as well: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The alpha channel goes after decoding, so that two images can be compared byte by byte whether
// or not their files stored one.
TDecodedImage readPng(const std::string& path) {
    std::string bytes = testsupport::readBytes(path);
    TDecodedImage image =
        decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path, 8192, false);
    dropAlpha(image);
    return image;
}

// A size mismatch is recorded as a failure, but the sum still runs over the shorter length, so
// nothing is read past the end. Pixels {10, 20} against {13, 19} give (3 + 1) / 2 = 2. With
// nothing to compare the result is 1e9, so an empty image cannot pass as equal.
double meanDifference(const TDecodedImage& a, const TDecodedImage& b) {
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    double sum = 0;
    size_t n = std::min(a.pixels.size(), b.pixels.size());
    for (size_t i = 0; i < n; ++i) sum += std::fabs(double(a.pixels[i]) - double(b.pixels[i]));
    return n ? sum / double(n) : 1e9;
}

TEST(SklSources, EachImageKindAndDepthConvertsToTheFacesOfTheLosslessSource) {
    std::string directory = testsupport::makeTempDir() + "/";
    // Twice as wide as high, the shape of a full equirectangular picture. 512 / pi is about 163
    // pixels across a face, well above the 64 asked for below, so the enlargement warning must
    // stay away.
    const int width = 512, height = 256;
    std::vector<uint8_t> scene = renderDemoEquirect(width);
    struct Case {
        const char* name;
        std::string file, bytes;
        double bound;  // mean difference per channel from the faces of the 8-bit PNG source
    };
    // The 8-bit PNG has to stay first, because its faces become the reference for the cases after
    // it. A bound of 0.0 asks for identical pixels; JPEG loses detail, so that case is allowed a
    // small difference.
    const Case cases[] = {
        {"PNG 8-bit", "scene8.png", encodePng(scene, width, height, 3), 0.0},
        {"PNG 16-bit", "scene16.png", testsupport::png16(scene, width, height), 0.0},
        {"TIFF 8-bit strips", "scene8s.tif", testsupport::tiff(scene, width, height, 8, false), 0.0},
        {"TIFF 16-bit strips", "scene16s.tiff", testsupport::tiff(scene, width, height, 16, false), 0.0},
        {"TIFF 8-bit tiles", "scene8t.tif", testsupport::tiff(scene, width, height, 8, true), 0.0},
        {"TIFF 16-bit tiles", "scene16t.tif", testsupport::tiff(scene, width, height, 16, true), 0.0},
        {"JPEG", "scene.jpg", encodeJpeg(scene, width, height, 97, true), 2.0},
    };
    std::vector<TDecodedImage> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(directory + c.file, c.bytes);
        std::string faces = directory + c.file + "-faces";
        // The comparison reads the separate PNG faces asked for here, not the faces inside the
        // .skl file.
        ToolRun run = skl({"from-equirect", directory + c.file, "-o", directory + c.file + ".skl", "--size", "64",
                           "--png-faces", faces});
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "") << "no warning for 64-pixel faces from 512 pixels";
        for (int face = 0; face < 6; ++face) {
            TDecodedImage image = readPng(faces + "/face" + std::to_string(face) + ".png");
            ASSERT_EQ(image.width, 64);
            // During the first case the list grows from 0 to 6 and nothing is compared. From the
            // second case on it is full, so the index by face is valid. A failed ASSERT leaves the
            // whole test, so no later case meets a half-filled reference.
            if (reference.size() < 6) {
                reference.push_back(image);
                continue;
            }
            double difference = meanDifference(image, reference[size_t(face)]);
            EXPECT_LE(difference, c.bound) << "face " << face << ": expected a mean difference of at most "
                                           << c.bound << ", got " << difference;
        }
    }
    // The comparison can tell: two different faces of the scene differ far more than the bound.
    ASSERT_EQ(reference.size(), 6u);
    EXPECT_GT(meanDifference(reference[2], reference[3]), 10.0);
}

// The GIF and BMP files hold a signature followed by zero bytes, so there is no picture to decode;
// the message has to come from recognising the kind. The text file matches no known kind and gets
// the more general message.
TEST(SklSources, OtherImageKindsAreRefusedByName) {
    std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "scene.gif", std::string("GIF89a") + std::string(30, '\0'));
    writeFile(directory + "scene.bmp", std::string("BM") + std::string(60, '\0'));
    writeFile(directory + "scene.txt", "a list of places");
    struct Case {
        std::string file, message;
    };
    const Case cases[] = {
        {"scene.gif", "scene.gif: is a GIF image; JPEG, PNG and TIFF images are read"},
        {"scene.bmp", "scene.bmp: is a BMP image; JPEG, PNG and TIFF images are read"},
        {"scene.txt", "scene.txt: not a JPEG, PNG or TIFF image"},
    };
    for (const Case& c : cases) {
        ToolRun run = skl({"from-equirect", directory + c.file, "-o", directory + "out.skl"});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.errors, "skl: " + directory + c.message + "\n");
        // The cases share one output name, so a file left behind by a refused source would be
        // noticed here and in the cases after it.
        EXPECT_FALSE(fs::exists(directory + "out.skl"));
    }
}

// A bad option value ends with status 2, while a source that cannot be read ends with status 1, as
// in the tests around this one. Scripts can tell the two apart by that number.
TEST(SklSources, FaceSizesOutsideWhatTheViewerShowsAreUsageErrors) {
    std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "scene.png", encodePng(renderDemoEquirect(64), 64, 32, 3));
    // 1, 2 and 4 are powers of two below the range, 32768 is one above it and 16385 is one past
    // the upper limit. 100 lies inside the range but is no power of two. -8 must be taken as the
    // value of --size, not as another option.
    for (const char* size : {"1", "2", "4", "16385", "32768", "100", "0", "-8"}) {
        ToolRun run = skl({"from-equirect", directory + "scene.png", "-o", directory + "out.skl", "--size", size});
        EXPECT_EQ(run.status, 2) << "--size " << size;
        EXPECT_EQ(run.errors, std::string("skl: --size takes a power of two from 8 to 16384 (the largest texture "
                                          "side the viewer shows), got ") +
                                  size + " (see skl from-equirect --help)\n");
    }
}

TEST(SklSources, AFaceLargerThanTheSourceHoldsIsMadeWithAWarning) {
    std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "scene.png", encodePng(renderDemoEquirect(256), 256, 128, 3));
    // 256 / pi is 81 pixels across a face.
    struct Case {
        const char* size;
        bool warned;
    };
    // 64 and 8 fit into the 81 pixels the source holds, so nothing is printed. 128 is more than
    // 81, so the faces are enlarged and the warning appears.
    for (const Case& c : {Case{"64", false}, Case{"128", true}, Case{"8", false}}) {
        ToolRun run = skl({"from-equirect", directory + "scene.png", "-o", directory + "out.skl", "--size", c.size});
        // The warning does not change the outcome: the status stays 0 and errors carries the
        // warning text alone.
        EXPECT_EQ(run.status, 0) << run.errors;
        std::string warning = "skl: warning: " + directory + "scene.png holds about 81 pixels across a face "
                              "(width / pi); faces of " + c.size + " pixels enlarge it and take longer\n";
        EXPECT_EQ(run.errors, c.warned ? warning : "") << "--size " << c.size;
    }
}

TEST(SklPaths, DirectoriesAndUnreadablePathsGetAPlainMessageOnce) {
    std::string directory = testsupport::makeTempDir() + "/";
    fs::create_directory(directory + "folder");
    writeFile(directory + "file", "x");
    // "file" is a regular file, so a path below it fails with the system's "Not a directory"
    // error. Unlike a file with its permissions removed, this also fails when the tests run as
    // root.
    const std::string folder = directory + "folder", inside = directory + "file/inside";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each command that reads a file is given a path it cannot read. pack gets the same folder six
    // times and must still report it once.
    const Case cases[] = {
        {{"info", folder}, folder + ": is a directory, not a file"},
        {{"info", inside}, inside + ": cannot open: Not a directory"},
        {{"unpack", folder, "-o", directory + "out"}, folder + ": is a directory, not a file"},
        {{"to-equirect", folder, "-o", directory + "out.jpg"}, folder + ": is a directory, not a file"},
        {{"from-equirect", folder, "-o", directory + "out.skl"}, folder + ": is a directory, not a file"},
        {{"from-equirect", inside, "-o", directory + "out.skl"}, inside + ": cannot open: Not a directory"},
        {{"render", folder, "-o", directory + "out.png"}, folder + ": is a directory, not a file"},
        {{"pack", folder, folder, folder, folder, folder, folder, "-o", directory + "out.skl"},
         folder + ": is a directory, not a file"},
    };
    for (const Case& c : cases) {
        ToolRun run = skl(c.arguments);
        EXPECT_EQ(run.status, 1) << joined(c.arguments);
        // The whole error text is compared, so a second message or a repeated line would fail as
        // well.
        EXPECT_EQ(run.errors, "skl: " + c.message + "\n") << joined(c.arguments);
    }
}

TEST(SklPaths, InfoSaysOnceThatTheViewerWouldNotShowAFile) {
    std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "short.skl", "0123");
    ToolRun run = skl({"info", directory + "short.skl"});
    EXPECT_EQ(run.status, 1);
    // Both streams are searched together, so the sentence may stand in the report or in the error,
    // but not in both.
    EXPECT_EQ(count(run.out + run.errors, "would not show"), 1u) << run.out << run.errors;
}

TEST(SklPaths, JoinPathPutsOneSlashBetween) {
    struct Case {
        const char* directory;
        const char* expected;
    };
    // Slashes at the end shrink to one, and a path of slashes alone stays the root. An empty
    // directory adds no slash, because that would turn a relative name into one at the root.
    // Slashes and ".." inside the path are kept as given.
    const Case cases[] = {{"faces", "faces/face0.jpg"},         {"faces/", "faces/face0.jpg"},
                          {"faces//", "faces/face0.jpg"},       {"/", "/face0.jpg"},
                          {"//", "/face0.jpg"},                 {"", "face0.jpg"},
                          {"a//b/../c/", "a//b/../c/face0.jpg"}, {"./", "./face0.jpg"}};
    for (const Case& c : cases)
        EXPECT_EQ(joinPath(c.directory, "face0.jpg"), c.expected) << "directory \"" << c.directory << "\"";
}

TEST(SklPaths, OutputDirectoriesGivenWithSlashesGiveCleanPaths) {
    std::string directory = testsupport::makeTempDir() + "/";
    // 8 is the smallest face size the tool accepts, which keeps these runs quick.
    ASSERT_EQ(skl({"demo", "-o", directory + "demo.skl", "--size", "8"}).status, 0);
    writeFile(directory + "scene.png", encodePng(renderDemoEquirect(64), 64, 32, 3));
    const std::vector<std::vector<std::string>> cases = {
        {"unpack", directory + "demo.skl", "-o", directory + "faces/"},
        {"unpack", directory + "demo.skl", "-o", directory + "faces2//"},
        {"demo", "--faces", directory + "exact/", "--size", "8"},
        {"from-equirect", directory + "scene.png", "-o", directory + "s.skl", "--size", "8", "--png-faces",
         directory + "png//"},
    };
    for (const auto& arguments : cases) {
        ToolRun run = skl(arguments);
        ASSERT_EQ(run.status, 0) << joined(arguments) << run.errors;
        // from-equirect reports the panorama and six PNG faces, which makes 7 lines; the other
        // commands report the six faces alone.
        EXPECT_EQ(count(run.out, "wrote "), arguments[0] == "from-equirect" ? 7u : 6u) << run.out;
        // This looks through the whole output, so it relies on the temporary directory's own path
        // having no double slash.
        EXPECT_EQ(run.out.find("//"), std::string::npos) << joined(arguments) << "\n" << run.out;
        // Faces are numbered from 0, so face5 is the last one. The search stops at the dot,
        // because some commands write .jpg and others .png.
        EXPECT_NE(run.out.find("/face5."), std::string::npos) << run.out;
    }
}

TEST(SklUsageLine, UsageErrorsAreOneLinePointingToHelp) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // Without a known command the hint names the general help; once the command is known it names
    // that command's own. The file names here are never created, so the arguments have to be
    // checked before a file is opened.
    const Case cases[] = {
        {{}, "skl: no command (see skl --help)"},
        {{"frobnicate"}, "skl: unknown command frobnicate (see skl --help)"},
        {{"info"}, "skl: info takes one panorama file (see skl info --help)"},
        {{"unpack", "a.skl"}, "skl: no output (-o) (see skl unpack --help)"},
        {{"render", "a.skl", "-o", "v.png", "--fov", "180"},
         "skl: --fov takes degrees from 1 to 179, got 180 (see skl render --help)"},
        {{"demo", "-o", "x.skl", "--colour", "red"}, "skl: unknown option --colour for demo (see skl demo --help)"},
        {{"to-equirect", "a.skl", "-o"}, "skl: -o needs a value (see skl to-equirect --help)"},
    };
    for (const Case& c : cases) {
        ToolRun run = skl(c.arguments);
        EXPECT_EQ(run.status, 2) << joined(c.arguments);
        EXPECT_EQ(run.errors, c.line + "\n") << joined(c.arguments);
        EXPECT_EQ(run.out, "");
    }
}

TEST(SklUsageLine, VersionPrintsTheVersion) {
    ToolRun run = skl({"--version"});
    EXPECT_EQ(run.status, 0);
    // The expected text is built from the version header, so a new version needs no change here.
    EXPECT_EQ(run.out, std::string("skl ") + SKYLUMEN_VERSION + "\n");
    EXPECT_EQ(run.errors, "");
}

TEST(SklProgress, ShownOnATerminalOnly) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. grantpt and unlockpt must come before the other end is opened, or that open fails.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::string path = testsupport::makeTempDir() + "/log";
    int file = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(showsProgress(terminal)) << "a pseudo-terminal";
    // Index 1 is the end of the pipe that is written to, which is what a program's error stream
    // would be when piped.
    EXPECT_FALSE(showsProgress(pipeEnds[1])) << "a pipe";
    EXPECT_FALSE(showsProgress(file)) << "a file";
    for (int descriptor : {terminal, master, pipeEnds[0], pipeEnds[1], file}) close(descriptor);
}

TEST(SklProgress, TheLineCountsUpInPlaceAndEndsOnce) {
    // The stream is read after the inner block closes, because the line break that ends the
    // progress line is written when the Progress object is destroyed.
    std::ostringstream stream;
    {
        Progress progress(&stream, "from-equirect", "faces", 6);
        progress.update(0.10, 0, "resampled");
        progress.update(0.101, 0, "resampled");  // the same percent: not written again
        progress.update(0.5, 3, "resampled");
        progress.update(1.0, 6, "coded");
    }
    // Each update starts with a carriage return and overwrites the line before it. The last text
    // is shorter: "coded" has four letters fewer than "resampled" and "100%" one character more
    // than "50%", so three spaces are needed to wipe out the rest of the old line.
    EXPECT_EQ(stream.str(), "\rskl: from-equirect: 10% (0 of 6 faces resampled)"
                            "\rskl: from-equirect: 50% (3 of 6 faces resampled)"
                            "\rskl: from-equirect: 100% (6 of 6 faces coded)   \n");
    std::ostringstream silent;
    {
        // A null stream turns the progress off, so neither the update nor the end of the object's
        // life may write through it.
        Progress progress(nullptr, "to-equirect", "faces", 6);
        progress.update(0.5, 3, "decoded");
    }
    EXPECT_EQ(silent.str(), "");
}

TEST(SklProgress, TheProgramShowsItOnAPseudoTerminalAndNotInAPipe) {
    std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "scene.png", encodePng(renderDemoEquirect(256), 256, 128, 3));
    // The paths stand in single quotes, so the whole command can be put between double quotes for
    // `script` further down.
    std::string command = "'" + sklProgram() + "' from-equirect '" + directory + "scene.png' -o '" + directory +
                          "out.skl' --size 64";
    ToolRun piped = shell(command);
    ASSERT_EQ(piped.status, 0) << piped.out;
    // Each progress line holds a percent sign, so finding none shows that no progress was written.
    EXPECT_EQ(piped.out.find('%'), std::string::npos) << "no progress in a pipe: " << piped.out;
    // `script` runs the command on a pseudo-terminal and copies what it shows.
    ToolRun onTerminal = shell("script -qec \"" + command + "\" /dev/null");
    // The e in -qec makes `script` return the status of the command it ran, so this checks the
    // tool and not `script` itself.
    ASSERT_EQ(onTerminal.status, 0) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("skl: from-equirect: 100% (6 of 6 faces coded)"), std::string::npos)
        << onTerminal.out;
    // No count is named here, because which steps get printed depends on how the work advances.
    EXPECT_NE(onTerminal.out.find("of 6 faces resampled)"), std::string::npos) << onTerminal.out;
}

}  // namespace
