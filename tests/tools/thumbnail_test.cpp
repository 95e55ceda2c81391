// skl thumbnail: the start view's size and pixels, every file of the hostile corpus (a thumbnail
// of the face ahead where the viewer shows the file, status 1 and no file where it refuses it),
// and its usage errors.
#include <gtest/gtest.h>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include "core/cubefaces.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "tests/support/core/temp_dir.h"
#include "tests/tools/sklrun.h"
#include "tools/panoramafile.h"
#include "tools/thumbnail.h"

namespace {

namespace fs = std::filesystem;
using Colour = std::array<uint8_t, 3>;
// Built from the path the compiler was given for this source: two parent steps lead from
// tests/tools to tests, then down to corpus/hostile. The corpus is read in the source tree, so
// moving this file to another depth breaks the lookup.
const fs::path corpusDirectory = fs::path(__FILE__).parent_path().parent_path() / "corpus" / "hostile";
// Indexed by panorama face number, so entry 1 is the face ahead. Any two entries differ by at
// least 50 in some channel, well beyond the tolerance of 12 in expectColour, so a view of the
// wrong face cannot pass.
const Colour faceColours[6] = {{250, 0, 0}, {0, 200, 0}, {0, 0, 250}, {250, 250, 0}, {0, 250, 250}, {250, 0, 250}};
const Colour white = {255, 255, 255};

TDecodedImage readPng(const std::string& path) {
    std::string bytes = readFile(path);
    return decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path, 8192, false);
}

// A panorama of plain faces; the face ahead is white where it shows the upper right quarter of
// the start view (found through the face table, so a turned or mirrored face shows).
std::string colourPanorama(int width, int height) {
    std::vector<std::string> faces;
    for (int face = 0; face < 6; ++face) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The half pixel takes the direction at the pixel's centre: in a 64-pixel face,
                // column 0 is sampled at 0.5 / 64 and column 63 at 63.5 / 64, which keeps the
                // samples symmetric about the middle.
                TCADVec3 d = cubeDirection(face, (x + 0.5) / width, (y + 0.5) / height);
                // In the viewer's frame x points right and z up. The threshold of 0.1 instead of 0
                // leaves the middle lines of the view in the face's own colour, away from the
                // mark's border.
                bool marked = face == 1 && d.x > 0.1 && d.z > 0.1;
                const Colour& c = marked ? white : faceColours[face];
                pixels.insert(pixels.end(), c.begin(), c.end());
            }
        faces.push_back(encodeJpeg(pixels, width, height, 95, true));
    }
    // The order of the vector is the face numbering, so the loop above must push the faces from 0
    // to 5.
    return panoramaBytes(faces);
}

std::string describe(const uint8_t* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// Compares the one pixel at the fractions u (from the left) and v (from the top) of the image,
// which must not be empty. In a 256-pixel image u = 0.75 reads column 192; u = 1 would give column
// 256, one past the end, so it is held at 255.
void expectColour(const TDecodedImage& image, double u, double v, const Colour& expected, const std::string& what) {
    int x = std::min(image.width - 1, int(u * image.width)), y = std::min(image.height - 1, int(v * image.height));
    const uint8_t* p = image.row(y) + size_t(x) * size_t(image.bytesPerPixel);
    // Only the first three channels count; the step by bytesPerPixel above lets the image carry a
    // further one. The tolerance leaves room for the loss of JPEG coding.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], expected[size_t(c)], 12) << what << " at " << u << ", " << v << ": expected "
                                                  << describe(expected.data()) << ", got " << describe(p);
}

TEST(SklThumbnail, IsSquareAtMostSizeAndShowsTheStartViewUpright) {
    std::string directory = testsupport::makeTempDir() + "/";
    // The expected side is the smaller of the size asked for and the face's larger side: 96 x 48
    // faces with -s 128 give 96, and 64 x 64 faces with -s 256 stay at 64.
    struct Case {
        int faceWidth, faceHeight, size, expectedSide;
    };
    // Faces larger than the thumbnail are reduced to it; smaller ones keep their larger side.
    const Case cases[] = {{512, 512, 256, 256}, {512, 512, 100, 100}, {512, 512, 8, 8},
                          {256, 256, 256, 256}, {64, 64, 256, 64},   {96, 48, 128, 96}};
    for (const Case& c : cases) {
        std::string what = std::to_string(c.faceWidth) + "x" + std::to_string(c.faceHeight) + " faces, -s " +
                           std::to_string(c.size);
        SCOPED_TRACE(what);
        writeFile(directory + "cube.skl", colourPanorama(c.faceWidth, c.faceHeight));
        ToolRun run = skl({"thumbnail", "-s", std::to_string(c.size), directory + "cube.skl", directory + "t.png"});
        // Each case writes over the same cube.skl and t.png. Stopping the test here keeps a failed
        // run from being judged by the thumbnail of the case before it.
        ASSERT_EQ(run.status, 0) << run.errors;
        TDecodedImage thumbnail = readPng(directory + "t.png");
        EXPECT_LE(thumbnail.width, c.size);
        EXPECT_EQ(thumbnail.width, c.expectedSide);
        EXPECT_EQ(thumbnail.height, thumbnail.width) << "a square view";
        // Of the cases above only -s 8 ends here, checked for its size alone.
        if (thumbnail.width < 32) continue;
        // The mark lies in one quarter only, so a wrong orientation moves it onto another sampled
        // point: mirrored left to right it would be at (0.25, 0.25), upside down at (0.75, 0.75).
        expectColour(thumbnail, 0.75, 0.25, white, "the mark, upper right");
        for (auto uv : {std::array<double, 2>{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.5, 0.6}})
            expectColour(thumbnail, uv[0], uv[1], faceColours[1], "the face ahead");
    }
}

TEST(SklThumbnail, ResizeByAreaAveragesAndRepeatsTheNearestWhenEnlarging) {
    // resizeByArea: a 4 x 2 image of two halves becomes two averaged pixels, and an enlargement
    // repeats the nearest pixel.
    TDecodedImage image;
    image.width = 4;
    image.height = 2;
    // Both rows are equal and each pixel is grey, so the columns 0, 100, 200, 40 alone decide the
    // results below.
    image.pixels = {0, 0, 0, 100, 100, 100, 200, 200, 200, 40, 40, 40,
                    0, 0, 0, 100, 100, 100, 200, 200, 200, 40, 40, 40};
    TDecodedImage half = resizeByArea(image, 2, 1);
    ASSERT_EQ(half.pixels.size(), 6u);
    // Each result pixel covers two source columns: (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
    // Index 3 is the first channel of the second pixel.
    EXPECT_EQ(half.pixels[0], 50);
    EXPECT_EQ(half.pixels[3], 120);
    TDecodedImage wide = resizeByArea(image, 8, 2);
    ASSERT_EQ(wide.pixels.size(), 48u);
    // Column x takes source column x / 2, with no blended value such as 150 between 100 and 200.
    // The height stays at 2, so only the width is enlarged.
    const int expected[8] = {0, 0, 100, 100, 200, 200, 40, 40};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.pixels[size_t(x) * 3], expected[x]) << "column " << x;
}

// One row of the manifest, its members in column order. For a file that is shown, ahead holds the
// expected colour as "r,g,b"; message starts with the file's name as the viewer was given it.
struct CorpusEntry {
    std::string file, expect, ahead, why, message;
};

// A manifest that cannot be opened gives an empty list and no error, so the caller has to check
// the number of entries.
std::vector<CorpusEntry> corpus() {
    std::vector<CorpusEntry> entries;
    std::ifstream in(corpusDirectory / "manifest.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        CorpusEntry entry;
        // A row with too few columns leaves the remaining members empty, since reading past the
        // end of the row stores nothing.
        std::getline(fields, entry.file, '\t');
        std::getline(fields, entry.expect, '\t');
        std::getline(fields, entry.ahead, '\t');
        std::getline(fields, entry.why, '\t');
        std::getline(fields, entry.message, '\t');
        entries.push_back(entry);
    }
    return entries;
}

TEST(SklThumbnail, HostileCorpusGivesTheFaceAheadOrStatusOneAndNoFile) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::vector<CorpusEntry> entries = corpus();
    // Ends the test when the manifest is not found or has been cut short; the loop below would
    // otherwise have little or nothing to check.
    ASSERT_GE(entries.size(), 30u) << "manifest " << (corpusDirectory / "manifest.tsv");
    int refused = 0;
    for (const CorpusEntry& entry : entries) {
        SCOPED_TRACE(entry.file);
        std::string input = (corpusDirectory / entry.file).string(), output = directory + "thumb.png";
        ToolRun run = skl({"thumbnail", "-s", "64", input, output});
        // Any other word in this column, an empty one included, counts as a refusal.
        if (entry.expect == "shown") {
            ASSERT_EQ(run.status, 0) << run.errors;
            TDecodedImage thumbnail = readPng(output);
            Colour ahead{};
            ASSERT_EQ(std::sscanf(entry.ahead.c_str(), "%hhu,%hhu,%hhu", &ahead[0], &ahead[1], &ahead[2]), 3);
            expectColour(thumbnail, 0.5, 0.5, ahead, "the face ahead");
            // All entries share one output path. A thumbnail left here would make the next refused
            // file fail its check that no file exists, and would be reported by the directory scan
            // at the end.
            fs::remove(output);
        } else {
            ++refused;
            EXPECT_EQ(run.status, 1) << run.errors;
            EXPECT_NE(run.errors.find(input), std::string::npos) << "expected the file named, got: " << run.errors;
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one message: " << run.errors;
            EXPECT_FALSE(fs::exists(output)) << "no thumbnail for a refused file";
            // A face that is empty or no JPEG image is said in the viewer's sentence, word for
            // word (the manifest names the file as the viewer was given it).
            const std::string sentence = entry.message.substr(std::min(entry.message.size(), entry.file.size()));
            // True when the sentence begins with ": face ". The sentence is the message without
            // its leading file name: for file "a.skl", "a.skl: face 2 is empty" becomes ": face 2
            // is empty". The min above keeps substr from throwing when a message is shorter than
            // the name, as an empty one is.
            const bool faceSentence = sentence.rfind(": face ", 0) == 0;
            if (faceSentence && (sentence.find(" is empty") != std::string::npos ||
                                 sentence.find(" is not a JPEG image") != std::string::npos))
                EXPECT_EQ(run.errors, "skl: " + input + sentence + "\n");
        }
    }
    EXPECT_GE(refused, 15) << "the corpus's broken files";
    // Shown thumbnails were removed and refused ones must not be made, so the directory has to be
    // empty; this also catches temporary files under other names.
    for (auto& file : fs::directory_iterator(directory)) ADD_FAILURE() << "left behind: " << file.path();
}

TEST(SklThumbnail, UnusableInputIsStatusOneNamingItAndWritesNothing) {
    std::string directory = testsupport::makeTempDir() + "/";
    fs::create_directory(directory + "folder.skl");
    writeFile(directory + "text.skl", "not a panorama at all, but long enough for a table");
    struct Case {
        std::string input, message;
    };
    // The third path goes through a regular file as if it were a directory, which the system
    // reports differently from a missing file. The last message stops after the name, so the
    // reason given for a malformed file is left open.
    const Case cases[] = {
        {directory + "missing.skl", directory + "missing.skl: cannot open: No such file or directory"},
        {directory + "folder.skl", directory + "folder.skl: is a directory, not a file"},
        {directory + "text.skl/inside.skl", directory + "text.skl/inside.skl: cannot open: Not a directory"},
        {directory + "text.skl", directory + "text.skl: "},
    };
    for (const Case& c : cases) {
        ToolRun run = skl({"thumbnail", "-s", "128", c.input, directory + "out.png"});
        EXPECT_EQ(run.status, 1) << c.input;
        // Searching backwards from position 0 can match only at the start, so this compares a
        // prefix and allows more text after it.
        EXPECT_EQ(run.errors.rfind("skl: " + c.message, 0), 0u) << "expected \"skl: " << c.message << "\", got \""
                                                                << run.errors << "\"";
        EXPECT_FALSE(fs::exists(directory + "out.png")) << c.input;
    }
}

TEST(SklThumbnail, UsageErrorsAreOneLineWithStatusTwo) {
    // 7 is one below the size of 8 accepted in the first test. The later rows leave out -s, the
    // output or the value of -s, or give one path too many. in.skl is not created here, so status
    // 2 instead of 1 shows that the arguments are judged before the input.
    const std::vector<std::vector<std::string>> cases = {
        {"thumbnail", "-s", "7", "in.skl", "out.png"},
        {"thumbnail", "-s", "4097", "in.skl", "out.png"},
        {"thumbnail", "-s", "0", "in.skl", "out.png"},
        {"thumbnail", "-s", "big", "in.skl", "out.png"},
        {"thumbnail", "-s", "-5", "in.skl", "out.png"},
        {"thumbnail", "in.skl", "out.png"},
        {"thumbnail", "-s", "64", "in.skl"},
        {"thumbnail", "-s", "64", "in.skl", "out.png", "more.png"},
        {"thumbnail", "-s"},
    };
    for (const auto& arguments : cases) {
        std::string joined;
        for (const auto& a : arguments) joined += a + " ";
        ToolRun run = skl(arguments);
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << joined << ": " << run.errors;
        EXPECT_NE(run.errors.find("(see skl thumbnail --help)"), std::string::npos) << joined << ": " << run.errors;
        EXPECT_FALSE(fs::exists("out.png"));
    }
}

}  // namespace

namespace {

// A panorama over the memory budget gets no thumbnail, and the one sentence the viewer gives,
// told from its headers; to-equirect refuses it alike and info says it.
TEST(SklThumbnail, APanoramaOverTheMemoryBudgetIsStatusOneWithTheViewersSentence) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::vector<std::string> faces(6, encodeJpeg(std::vector<uint8_t>(512 * 512 * 3, 80), 512, 512, 90));
    writeFile(directory + "large.skl", panoramaBytes(faces));
    // Set for the three runs below and cleared before the checks, so that the last run of this
    // test and the tests after it work without this limit.
    setenv("SKYLUMEN_MEMORY_BUDGET_MB", "2", 1);
    // The figure can be followed by hand: 512 × 512 pixels at four bytes are 1 MiB, a third more
    // with mipmaps. Face 0 alone takes 1.33 MiB and fits; face 1 brings the sum to 2.67, printed
    // as 2.7, so it is the one named.
    const std::string sentence = "skl: " + directory +
                                 "large.skl: face 1 (ahead) of 512 × 512 pixels brings the faces to 2.7 MiB as "
                                 "textures, more than the memory budget of 2.0 MiB\n";
    ToolRun thumbnail = skl({"thumbnail", "-s", "128", directory + "large.skl", directory + "out.png"});
    ToolRun equirect = skl({"to-equirect", directory + "large.skl", "-o", directory + "out.jpg"});
    ToolRun info = skl({"info", directory + "large.skl"});
    unsetenv("SKYLUMEN_MEMORY_BUDGET_MB");
    EXPECT_EQ(info.status, 1);
    // info reports the problem on its standard output, without the "skl: " prefix; substr(5) drops
    // those five characters.
    EXPECT_NE(info.out.find("problems:\n" + sentence.substr(5)), std::string::npos)
        << "expected info to name the refusal, got \"" << info.out << "\"";
    EXPECT_EQ(thumbnail.status, 1);
    EXPECT_EQ(thumbnail.errors, sentence);
    EXPECT_FALSE(fs::exists(directory + "out.png"));
    EXPECT_EQ(equirect.status, 1);
    EXPECT_EQ(equirect.errors, sentence);
    EXPECT_FALSE(fs::exists(directory + "out.jpg"));
    // Within the budget it is made.
    EXPECT_EQ(skl({"thumbnail", "-s", "128", directory + "large.skl", directory + "out.png"}).status, 0);
}

}  // namespace
