// `skl info` and `skl from-equirect` on pictures: a picture known by its content, an ordinary
// photo refused in one sentence, a partial panorama whose edges land where its photo-sphere
// metadata says, and an initial heading that turns the face ahead towards it. The pictures are
// asymmetric (four quadrants of different colours), so a mirror or a flip shows.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "core/cubefaces.h"
#include "images/jpegdecoder.h"
#include "images/pngimage.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/support/images/image_files.h"
#include "tests/support/images/photo_sphere_files.h"
#include "tests/tools/sklrun.h"

namespace {

namespace fs = std::filesystem;
constexpr double pi = 3.14159265358979323846;

// The channels are ints, so quadrantPicture has to narrow each one with an explicit uint8_t inside
// its braced list.
struct Colour {
    int red, green, blue;
};
// What a face has to show in directions that a partial panorama doesn't cover.
constexpr Colour black{0, 0, 0};

// The colour of a direction by its quadrant: west of the centre column red above the horizon and
// blue below it, east green above and yellow below.
Colour quadrantColour(double longitude, double latitude) {
    // Exactly 0 counts as east, and as below the horizon. Pixel centres of an even-sized symmetric
    // picture never land there: at 64 columns over 360 degrees the two middle centres are at
    // -2.8125 and 2.8125.
    if (longitude < 0) return latitude > 0 ? Colour{200, 30, 30} : Colour{30, 30, 200};
    return latitude > 0 ? Colour{30, 200, 30} : Colour{220, 220, 30};
}

// An equirectangular picture `width` x `height` covering longitudes west..east and latitudes
// north..south (degrees), coloured by quadrantColour of each pixel's centre.
std::vector<uint8_t> quadrantPicture(int width, int height, double west, double east, double north, double south) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The half pixel samples the centre rather than the left edge. With 128 columns from
            // -90 to 90, column 0 is at -89.3, column 63 at -0.7 and column 64 at 0.7, so the
            // colour changes exactly between the two halves.
            double longitude = west + (x + 0.5) / width * (east - west);
            // south - north is negative, so latitude falls as y grows and row 0 is the
            // northernmost: 64 rows from 45 to -45 start at 44.3.
            double latitude = north + (y + 0.5) / height * (south - north);
            Colour c = quadrantColour(longitude, latitude);
            // Three bytes a pixel in the order red, green, blue, with no padding between rows; the
            // encoders receive the vector as it is.
            pixels.insert(pixels.end(), {uint8_t(c.red), uint8_t(c.green), uint8_t(c.blue)});
        }
    return pixels;
}

// Brings an angle into -180 (included) to 180 (excluded). fmod keeps the sign of its dividend, so
// a negative remainder needs another 360: 260 becomes 440, then 80, then -100, while -300 becomes
// -120, then 240, then 60. An input of 180 gives -180.
double wrapDegrees(double degrees) {
    degrees = std::fmod(degrees + 180, 360);
    if (degrees < 0) degrees += 360;
    return degrees - 180;
}

// Checks every face pixel of the faces written by --png-faces against `expected`, given the
// pixel's direction as longitude and latitude in degrees (longitude 0 ahead, east to the right);
// `expected` returns nothing where the pixel lies too near an edge of the picture to say.
void expectFaces(const std::string& directory, int size,
                 const std::function<std::optional<Colour>(double, double)>& expected) {
    // Counts the pixels that were really compared, over all six faces, so that an `expected` which
    // declines nearly everywhere can't let the check pass.
    int checked = 0;
    for (int face = 0; face < 6; ++face) {
        std::string bytes = testsupport::readBytes(directory + "/face" + std::to_string(face) + ".png");
        TDecodedImage image =
            decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "face", 4096, false);
        // A failed assertion returns from this helper alone; the test that called it carries on
        // with its next statement.
        ASSERT_EQ(image.width, size);
        int wrong = 0;
        std::string first;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The face position is given as fractions from 0 to 1, taken at the pixel's centre
                // just as quadrantPicture samples its own pixels.
                TCADVec3 d = cubeDirection(face, (x + 0.5) / size, (y + 0.5) / size);
                // x points east, y ahead and z up, so the arguments are in this order to put
                // longitude 0 on +y and +90 on +x. atan2 depends on ratios alone, so the direction
                // needn't have unit length.
                double longitude = std::atan2(d.x, d.y) * 180 / pi;
                // The height is set against the horizontal length, which keeps latitude within -90
                // to 90. The direction (-0.5, 1, 0.5) has longitude -26.6 and latitude 24.1.
                double latitude = std::atan2(d.z, std::hypot(d.x, d.y)) * 180 / pi;
                std::optional<Colour> want = expected(longitude, latitude);
                if (!want) continue;
                ++checked;
                const unsigned char* p = image.row(y) + size_t(x) * image.bytesPerPixel;
                // Each channel may differ by up to 8, which leaves room for JPEG loss and
                // resampling yet is far below the gap of at least 170 in some channel between any
                // two quadrant colours.
                if (std::abs(p[0] - want->red) > 8 || std::abs(p[1] - want->green) > 8 ||
                    std::abs(p[2] - want->blue) > 8) {
                    // The first mismatch alone is described, but the increment in the condition
                    // counts them all.
                    if (wrong++ == 0)
                        first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") at longitude " +
                                std::to_string(longitude) + ", latitude " + std::to_string(latitude) + ": expected " +
                                std::to_string(want->red) + "," + std::to_string(want->green) + "," +
                                std::to_string(want->blue) + ", got " + std::to_string(p[0]) + "," +
                                std::to_string(p[1]) + "," + std::to_string(p[2]);
                }
            }
        // A non-fatal check, so one wrong face doesn't hide the state of the faces after it.
        EXPECT_EQ(wrong, 0) << "face " << face << ": " << wrong << " pixels off, the first " << first;
    }
    // With faces of 64 pixels this asks for more than 12288 of the 24576 pixels.
    EXPECT_GT(checked, 6 * size * size / 2) << "most pixels are away from the picture's edges";
}

// Degrees kept clear of an edge: several source and face pixels, beyond the filter's reach.
constexpr double margin = 8;

// The comparison is strict and knows nothing of wrapping: -179 isn't near 180. Callers therefore
// pass the absolute value when an edge exists on both sides.
bool near(double value, double edge) { return std::fabs(value - edge) < margin; }

TEST(SklPictures, AnOrdinaryPhotoIsRefusedInOneSentence) {
    std::string directory = testsupport::makeTempDir() + "/";
    // One flat grey at 4:3. It has neither the 2:1 shape nor the metadata that would make it a
    // panorama, so both grounds for acceptance are absent.
    writeFile(directory + "holiday.jpg", encodeJpeg(std::vector<uint8_t>(64 * 48 * 3, 90), 64, 48, 90));
    const std::string sentence =
        "skl: " + directory + "holiday.jpg is not a 360° panorama: 64 × 48 pixels and no photo-sphere metadata\n";
    ToolRun info = skl({"info", directory + "holiday.jpg"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.errors, sentence);
    ToolRun convert = skl({"from-equirect", directory + "holiday.jpg", "-o", directory + "holiday.skl"});
    EXPECT_EQ(convert.status, 1);
    EXPECT_EQ(convert.errors, sentence);
    // The refusal has to come before any output is created, or at least leave none behind.
    EXPECT_FALSE(fs::exists(directory + "holiday.skl"));
}

TEST(SklPictures, InfoSaysAPictureCutShortInTheViewersSentence) {
    const std::string directory = testsupport::makeTempDir() + "/";
    const int width = 512, height = 256;
    std::vector<uint8_t> pixels = quadrantPicture(width, height, -180, 180, 90, -90);
    // Halving makes room for the noise: the largest channel, 220, becomes 110, and with at most 96
    // added stays at 206, within a byte. Flat quadrants would compress to very little; the noise
    // gives the file enough pixel data for cuts at a percentage to fall inside it.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(pixels[i] / 2 + (i * 7919 % 97));
    const std::string baseline = encodeJpeg(pixels, width, height, 90);
    // Same pixels and quality, with the last argument choosing progressive coding.
    const std::string progressive = encodeJpeg(pixels, width, height, 90, false, true);
    // Multiplies before dividing, so the percentage isn't lost to integer division: 30 percent of
    // 1001 bytes is 300.
    auto cut = [](const std::string& bytes, int percent) { return bytes.substr(0, bytes.size() * size_t(percent) / 100); };
    // Cuts early, late and almost at the end must all be noticed. The case with FF D9 appended
    // finishes with a proper end marker, so the absence of that marker can't be what gives the cut
    // away.
    struct Case {
        const char* name;
        std::string bytes;
        // False for the progressive file: its scans each refine the picture as a whole, so the
        // point where the data stops doesn't correspond to one row, and the sentence is expected
        // without a row.
        bool rowKnown;
    } cases[] = {
        {"cut at 30 %", cut(baseline, 30), true},
        {"cut at 75 %", cut(baseline, 75), true},
        {"cut at 98 %", cut(baseline, 98), true},
        {"an end-of-image marker at 60 %", cut(baseline, 60) + "\xFF\xD9", true},
        {"progressive, cut at 70 %", cut(progressive, 70), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, which works because writeFile truncates it first.
        const std::string path = directory + "sphere.jpg";
        writeFile(path, c.bytes);
        // The row the decoder names, checked against the pixels in the decoder's own tests.
        std::string words = "the file is cut short";
        if (c.rowKnown) {
            // The row depends on how the encoder laid out the bytes, so it is taken from the
            // decoder rather than written down here. If it reports row 80, the words end in "its
            // data ends before row 80 of 256". Decoding without an exception fails the test.
            try {
                checkJpegDecodes(c.bytes, 65500, 1);
                FAIL() << "expected the decoder to find the file cut short";
            } catch (const JpegCutShort& error) {
                // Row 0 or the full height would mean that the cut missed the pixel data, and the
                // case would no longer test a partly readable picture.
                ASSERT_GT(error.row, 0);
                ASSERT_LT(error.row, height);
                words += ": its data ends before row " + std::to_string(error.row) + " of " + std::to_string(height);
            }
        }
        // Kept without the "skl: " prefix, which both comparisons below add.
        const std::string sentence = path + ": the picture cannot be decoded (" + words + ")";
        ToolRun info = skl({"info", path});
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.errors, "skl: " + sentence + "\n");
        // rfind with position 0 can match at the very start alone, so this is a starts-with test.
        // The header survives the cut, so the picture's description is still printed although the
        // command exits with 1.
        EXPECT_EQ(info.out.rfind(path + ": a JPEG picture of 512 × 256 pixels", 0), 0u) << info.out;
        // The viewer's load, which skl render goes through, says the same.
        ToolRun render = shell("'" + sklProgram() + "' render '" + path + "' -o '" + directory + "view.png' --size 64x32");
        EXPECT_EQ(render.status, 1);
        // shell merges standard error into its output, so the message is looked for in `out`, not
        // in `errors`. The comparison is exact: nothing else may be printed.
        EXPECT_EQ(render.out, "skl: " + sentence + "\n");
        EXPECT_FALSE(fs::exists(directory + "view.png"));
    }
    // The control: the same baseline bytes uncut must pass silently, which shows that the failures
    // above come from the cuts and not from the noisy picture.
    writeFile(directory + "whole.jpg", baseline);
    ToolRun whole = skl({"info", directory + "whole.jpg"});
    EXPECT_EQ(whole.status, 0) << whole.errors;
    EXPECT_EQ(whole.errors, "");
}

TEST(SklPictures, InfoSaysAPngOrTiffCutShortAsTheViewerDoes) {
    const std::string directory = testsupport::makeTempDir() + "/";
    const int width = 128, height = 64;
    std::vector<uint8_t> pixels = quadrantPicture(width, height, -180, 180, 90, -90);
    // As in the JPEG test, noise keeps the compressed PNG from shrinking to almost nothing, so
    // that 60 percent of it ends among the pixels.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(pixels[i] / 2 + (i * 7919 % 97));
    const std::string png = encodePng(pixels, width, height, 3);
    // A TIFF may keep its directory anywhere in the file. At the end it would be the part a cut
    // removes, and the case would no longer be one cut in its strip.
    const std::string tiff = testsupport::directoryFirstTiff(pixels, width, height);
    struct Case {
        const char* name;
        std::string file, bytes;
        // Also selects the checks: 0 means that info must accept the file without a word, 1 that
        // info and render must both report it.
        int status;
    } cases[] = {
        {"a PNG cut in its pixels", "sphere.png", png.substr(0, png.size() * 6 / 10), 1},
        {"a TIFF cut in its strip", "sphere.tif", tiff.substr(0, tiff.size() * 6 / 10), 1},
        {"a whole PNG", "whole.png", png, 0},
        {"a whole TIFF", "whole.tif", tiff, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory + c.file;
        writeFile(path, c.bytes);
        ToolRun info = skl({"info", path});
        EXPECT_EQ(info.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(info.errors, "");
            continue;
        }
        // No row is named for these formats, unlike for a baseline JPEG.
        const std::string sentence = "skl: " + path + ": the picture cannot be decoded (the file is cut short)\n";
        EXPECT_EQ(info.errors, sentence);
        ToolRun render = shell("'" + sklProgram() + "' render '" + path + "' -o '" + directory + "view.png' --size 64x32");
        EXPECT_EQ(render.status, 1);
        // A warning of the probe may come first (exiv2 cannot read a PNG cut short either).
        ASSERT_GE(render.out.size(), sentence.size()) << render.out;
        // Compares the tail of the output. The size check before it matters, because the unsigned
        // subtraction would wrap if the output were shorter than the sentence, and substr would
        // throw.
        EXPECT_EQ(render.out.substr(render.out.size() - sentence.size()), sentence)
            << "the viewer's load says the same, got " << render.out;
    }
}

TEST(SklPictures, AnInconsistentCroppedAreaIsAWarningAndTheWholeSphere) {
    std::string directory = testsupport::makeTempDir() + "/";
    // The left position of -8 is the single odd value; the sizes agree with each other and with
    // the 64 × 32 picture, so the warning can have no other cause.
    std::string packet = testsupport::photoSphereXmp({{"ProjectionType", "equirectangular"},
                                                      {"FullPanoWidthPixels", "64"},
                                                      {"FullPanoHeightPixels", "32"},
                                                      {"CroppedAreaLeftPixels", "-8"},
                                                      {"CroppedAreaTopPixels", "0"},
                                                      {"CroppedAreaImageWidthPixels", "64"},
                                                      {"CroppedAreaImageHeightPixels", "32"}},
                                                     true);
    writeFile(directory + "odd.png",
              testsupport::pngWithXmp(encodePng(quadrantPicture(64, 32, -180, 180, 90, -90), 64, 32, 3), packet));
    // Faces of 8 pixels keep the conversion small, as the test looks at the status, the warning
    // and the existence of the file, not at the colours.
    ToolRun run = skl({"from-equirect", directory + "odd.png", "-o", directory + "odd.skl", "--size", "8"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "skl: warning: " + directory +
                              "odd.png: the photo-sphere metadata's cropped area (64 × 32 pixels at left -8, top 0 of "
                              "a full panorama of 64 × 32 pixels) has a negative position; the picture is shown over "
                              "the whole sphere\n");
    EXPECT_TRUE(fs::exists(directory + "odd.skl"));
}

TEST(SklPictures, InfoKnowsAPictureByItsContentAndSaysWhyItIsAPanorama) {
    std::string directory = testsupport::makeTempDir() + "/";
    // The expected text follows from these numbers. Left 128 of 512 is 128 / 512 * 360 - 180 =
    // -90, and 256 columns span 180 degrees, up to 90. Top 64 of 256 is 90 - 64 / 256 * 180 = 45,
    // and 128 rows reach -45. The start heading is relative to the picture's centre: 100 - 10 =
    // 90.
    std::string packet = testsupport::photoSphereXmp({{"ProjectionType", "equirectangular"},
                                                      {"FullPanoWidthPixels", "512"},
                                                      {"FullPanoHeightPixels", "256"},
                                                      {"CroppedAreaLeftPixels", "128"},
                                                      {"CroppedAreaTopPixels", "64"},
                                                      {"CroppedAreaImageWidthPixels", "256"},
                                                      {"CroppedAreaImageHeightPixels", "128"},
                                                      {"PoseHeadingDegrees", "10"},
                                                      {"InitialViewHeadingDegrees", "100"},
                                                      {"InitialViewPitchDegrees", "-20"},
                                                      {"InitialHorizontalFOVDegrees", "75"}},
                                                     false);
    std::vector<uint8_t> pixels = quadrantPicture(256, 128, -90, 90, 45, -45);
    // Named .skl: the content, not the name, makes it a picture (the size table would be nonsense).
    writeFile(directory + "photo.skl", testsupport::jpegWithXmp(encodeJpeg(pixels, 256, 128, 90), packet));
    ToolRun run = skl({"info", directory + "photo.skl"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, directory + "photo.skl: a JPEG picture of 256 × 128 pixels, 8 bits a sample\n"
                       "a 360° panorama: 256 × 128 pixels with photo-sphere metadata of an equirectangular projection\n"
                       "projection: equirectangular (GPano:ProjectionType)\n"
                       "covers: longitudes -90° to 90°, latitudes 45° to -45° (256 × 128 pixels at left 128, top 64 "
                       "of a full panorama of 512 × 256 pixels); the rest is black\n"
                       "start view: heading 90° (clockwise from the centre column), pitch -20°, horizontal field of "
                       "view 75° (GPano:InitialView)\n");

    // Without metadata, by its shape; a cropped area that makes no sense is a warning.
    writeFile(directory + "plain.png", encodePng(quadrantPicture(64, 32, -180, 180, 90, -90), 64, 32, 3));
    run = skl({"info", directory + "plain.png"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, directory + "plain.png: a PNG picture of 64 × 32 pixels, 8 bits a sample\n"
                       "a 360° panorama: 64 × 32 pixels, twice as wide as high, and no photo-sphere metadata\n"
                       "projection: equirectangular (from its shape)\n"
                       "covers: the whole sphere\n"
                       "start view: the picture's centre, level\n");
}

TEST(SklPictures, APartialPanoramaLandsWhereItsMetadataSays) {
    std::string directory = testsupport::makeTempDir() + "/";
    // Longitudes -90..90 and latitudes 45..-45 of a 256 x 128 full panorama, in 128 x 64 pixels.
    std::string packet = testsupport::photoSphereXmp({{"ProjectionType", "equirectangular"},
                                                      {"FullPanoWidthPixels", "256"},
                                                      {"FullPanoHeightPixels", "128"},
                                                      {"CroppedAreaLeftPixels", "64"},
                                                      {"CroppedAreaTopPixels", "32"},
                                                      {"CroppedAreaImageWidthPixels", "128"},
                                                      {"CroppedAreaImageHeightPixels", "64"}},
                                                     true);
    const int width = 128, height = 64;
    writeFile(directory + "partial.png",
              testsupport::pngWithXmp(encodePng(quadrantPicture(width, height, -90, 90, 45, -45), width, height, 3),
                                      packet));
    // More than the output's size: expectFaces needs the same number to turn pixels back into
    // directions.
    const int size = 64;
    ToolRun run = skl({"from-equirect", directory + "partial.png", "-o", directory + "partial.skl", "--size",
                       std::to_string(size), "--png-faces", directory + "faces"});
    // Fatal, since without a successful run there are no face files to read.
    ASSERT_EQ(run.status, 0) << run.errors;
    expectFaces(directory + "faces", size, [](double longitude, double latitude) -> std::optional<Colour> {
        // Leaves out 8 degrees on either side of the picture's edges and of the colour borders at
        // 0, where filtering may blend two colours. Longitude 85 is skipped, and so is -95.
        if (near(std::fabs(longitude), 90) || near(std::fabs(latitude), 45) || near(longitude, 0) ||
            near(latitude, 0))
            return std::nullopt;
        // Past the margins the answer is certain: longitude 60 at latitude 20 is green, but at
        // latitude 70 it lies above the picture and must be black.
        if (std::fabs(longitude) > 90 || std::fabs(latitude) > 45) return black;
        return quadrantColour(longitude, latitude);
    });
}

TEST(SklPictures, TheFaceAheadLooksAtTheInitialHeading) {
    std::string directory = testsupport::makeTempDir() + "/";
    // Heading 120 from a pose of 30: the face ahead looks 90 degrees east of the picture's centre.
    std::string packet = testsupport::photoSphereXmp(
        {{"ProjectionType", "equirectangular"}, {"PoseHeadingDegrees", "30"}, {"InitialViewHeadingDegrees", "120"}},
        false);
    const int width = 256, height = 128;
    // Quality 98 and full colour resolution (the last argument) keep the JPEG's colours within the
    // tolerance of expectFaces.
    writeFile(directory + "turned.jpg",
              testsupport::jpegWithXmp(
                  encodeJpeg(quadrantPicture(width, height, -180, 180, 90, -90), width, height, 98, true), packet));
    const int size = 64;
    ToolRun run = skl({"from-equirect", directory + "turned.jpg", "-o", directory + "turned.skl", "--size",
                       std::to_string(size), "--png-faces", directory + "faces"});
    ASSERT_EQ(run.status, 0) << run.errors;
    expectFaces(directory + "faces", size, [](double longitude, double latitude) -> std::optional<Colour> {
        // The faces are turned, the picture isn't, so a face direction needs the 90 degrees added
        // to find its source. Ahead (0) reads longitude 90; 120 to the right gives 210, which
        // wraps to -150, in the western half.
        double pictureLongitude = wrapDegrees(longitude + 90);
        // The colours also change at the back, where longitude 180 meets -180; the absolute value
        // covers both sides of that seam. Above 80 degrees of latitude the meridians draw
        // together, and a few pixels span both halves.
        if (near(pictureLongitude, 0) || near(std::fabs(pictureLongitude), 180) || near(latitude, 0) ||
            std::fabs(latitude) > 80)
            return std::nullopt;
        return quadrantColour(pictureLongitude, latitude);
    });
    // The same seen on one pixel: the direction north-west of ahead (left and up by about 27
    // degrees) looks at picture longitudes 45 to 90, north: green (unturned it would be the red of
    // longitudes -90 to -45, and mirrored the yellow or blue of the other side).
    std::string bytes = testsupport::readBytes(directory + "faces/face1.png");
    TDecodedImage ahead =
        decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "face1", 4096, false);
    // Starts at a value that is no face, so the assertion below can't pass unless cubeFaceAt sets
    // it.
    int face = -1;
    double s = 0, t = 0;
    // The direction has longitude -26.6 and latitude 24.1; the turn brings it to picture longitude
    // 63.4, well inside the green quadrant.
    cubeFaceAt(TCADVec3{-0.5, 1, 0.5}, face, s, t);
    ASSERT_EQ(face, 1);
    // Truncating the fraction times the size picks the pixel that contains the point, the reverse
    // of the (x + 0.5) / size in expectFaces. A fraction of 0.25 would give pixel 16 of 64.
    const unsigned char* northWest = ahead.row(int(t * size)) + size_t(s * size) * ahead.bytesPerPixel;
    // Looser than the tolerance of 8 but enough to tell the quadrants apart: red and yellow fail
    // on the first channel, blue on the other two.
    EXPECT_TRUE(northWest[0] < 80 && northWest[1] > 150 && northWest[2] < 80)
        << "expected green, got " << int(northWest[0]) << "," << int(northWest[1]) << "," << int(northWest[2]);
}

}  // namespace
