// The panorama probe of pictures: a table of photo-sphere metadata cases read from real JPEG,
// PNG and TIFF files (XMP in attribute and element form, missing fields, bad and absurd values,
// the shape rule), and the sentences for pictures that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "images/jpegencoder.h"
#include "images/panoramapicture.h"
#include "images/pngimage.h"
#include "tests/support/core/temp_dir.h"
#include "tests/support/images/image_files.h"
#include "tests/support/images/photo_sphere_files.h"

namespace {

using testsupport::XmpFields;

// The stream is a temporary, so the file is flushed and closed when this statement ends and a
// probe on the next line sees all of it. The length is passed explicitly because the pictures hold
// zero bytes, and truncation lets a later case reuse the name of an earlier, longer file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Three bytes a pixel, each 128: 16 x 8 gives 384 bytes. The cast comes first so that the whole
// product is computed as size_t and not as int.
std::vector<uint8_t> grey(int width, int height) { return std::vector<uint8_t>(size_t(width) * height * 3, 128); }

// A flat picture is enough here, since the tests look at sizes and metadata and never at pixels.
std::string jpegOf(int width, int height) { return encodeJpeg(grey(width, height), width, height, 80); }

// The JPEG with its frame header (SOF0) declaring another size.
std::string withDeclaredSize(std::string jpeg, int width, int height) {
    // In a JPEG frame header the two marker bytes are followed by a two-byte length and one byte
    // of precision, so the height stands at offsets 5 and 6 and the width at 7 and 8.
    size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    // Both numbers are stored high byte first in 16 bits, so neither may pass 65535. A height of
    // 32500 becomes 7E F4 and a width of 65000 becomes FD E8. The compressed data stays that of
    // the small picture.
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// Every line gets its newline, the last one too, and an empty list gives "". A case can therefore
// expect text that runs over two successive warnings by writing "\n" between them.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A valid area that the cases spoil one field at a time: a rectangle of 400 x 200 at left 200, top
// 100 of a full panorama of 800 x 400. It ends at column 600 and row 300, inside the full size,
// and 800 is exactly twice 400. Changing a number here changes the coverage and warnings expected
// in several tests.
const XmpFields partialArea = {{"ProjectionType", "equirectangular"}, {"FullPanoWidthPixels", "800"},
                               {"FullPanoHeightPixels", "400"},       {"CroppedAreaLeftPixels", "200"},
                               {"CroppedAreaTopPixels", "100"},       {"CroppedAreaImageWidthPixels", "400"},
                               {"CroppedAreaImageHeightPixels", "200"}};

// The partial area with one field replaced (or removed when `value` is empty).
XmpFields partialWith(const std::string& name, const std::string& value) {
    // Builds a new list, so the shared `partialArea` stays as it is. A name that is not in the
    // area gives back an unchanged copy, and since an empty value means removal, a field that is
    // present but empty cannot be made this way.
    XmpFields fields;
    for (const auto& field : partialArea) {
        if (field.first != name) {
            fields.push_back(field);
        } else if (!value.empty()) {
            fields.push_back({name, value});
        }
    }
    return fields;
}

// One row of the metadata table: what to write into the JPEG, then what the probe must say of it.
// The rows are filled by position, so a member added or moved here means changing the rows too.
struct MetadataCase {
    const char* name;
    int width, height;
    bool hasXmp;  // false: the JPEG carries no XMP at all
    // Used only when `hasXmp` is true; the rows without XMP leave it empty.
    XmpFields fields;
    // True writes the fields as XML elements, false as attributes. Both spellings must lead to the
    // same answer.
    bool elements;
    bool isPanorama;
    // Compared in full, including the size it begins with, so a change of wording in the probe has
    // to be carried over here.
    std::string reason;
    SphereCoverage coverage;  // expected; {0...} means the whole picture
    // True only where an initial view is given: a row with just PoseHeadingDegrees 45 expects
    // false and a heading of 0.
    bool startFromMetadata;
    // The heading is the initial view's less the pose's, brought near zero: 120 with a pose of 30
    // gives 90, and 350 without a pose gives -10 rather than 350.
    double heading, pitch, fov;  // fov 0: none
    std::string warning;         // a part every warning line together must contain ("" none at all)
};

// Each row is built into a real JPEG, written out, probed and compared field by field. Rows that
// must become a panorama through metadata alone use 300 x 200, which fails the shape rule; rows
// whose metadata must prevent it use 400 x 200, which passes. That way the shape cannot bring
// about the expected answer by itself.
TEST(PanoramaPicture, MetadataTableDecidesCoverageAndStartView) {
    const std::string directory = testsupport::makeTempDir() + "/";
    // The shape rule allows one pixel either way: 401 and 399 by 200 pass, 402 does not. The full
    // panorama gets the same margin: 799 x 400 is accepted, 800 x 300 is not. A left of 401 puts
    // the right edge at 801, one past the full width of 800. A field whose value is ignored then
    // counts as missing, so "1e300" for the full width gives two warnings, and the coverage falls
    // back to the whole sphere while the picture stays a panorama.
    const MetadataCase cases[] = {
        {"attribute form", 300, 200, true, {{"ProjectionType", "equirectangular"}, {"UsePanoramaViewer", "True"}},
         false, true, "300 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0,
         0, ""},
        {"element form", 300, 200, true, {{"ProjectionType", "equirectangular"}, {"UsePanoramaViewer", "True"}}, true,
         true, "300 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0, ""},
        {"projection in other letter case", 300, 200, true, {{"ProjectionType", " EquiRectangular "}}, true, true,
         "300 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0, ""},
        {"UsePanoramaViewer False", 400, 200, true,
         {{"ProjectionType", "equirectangular"}, {"UsePanoramaViewer", "False"}}, false, false,
         "400 × 200 pixels and photo-sphere metadata that asks not to show it as a panorama "
         "(GPano:UsePanoramaViewer False)",
         {}, false, 0, 0, 0, ""},
        {"cylindrical projection", 400, 200, true, {{"ProjectionType", "cylindrical"}}, true, false,
         "400 × 200 pixels and photo-sphere metadata of a \"cylindrical\" projection; only equirectangular "
         "pictures are shown as panoramas",
         {}, false, 0, 0, 0, ""},
        {"no XMP, 2:1", 400, 200, false, {}, false, true,
         "400 × 200 pixels, twice as wide as high, and no photo-sphere metadata", {}, false, 0, 0, 0, ""},
        {"no XMP, 4:3", 400, 300, false, {}, false, false, "400 × 300 pixels and no photo-sphere metadata", {}, false,
         0, 0, 0, ""},
        {"no XMP, one pixel wider", 401, 200, false, {}, false, true,
         "401 × 200 pixels, twice as wide as high, and no photo-sphere metadata", {}, false, 0, 0, 0, ""},
        {"no XMP, one pixel narrower", 399, 200, false, {}, false, true,
         "399 × 200 pixels, twice as wide as high, and no photo-sphere metadata", {}, false, 0, 0, 0, ""},
        {"no XMP, two pixels wider", 402, 200, false, {}, false, false,
         "402 × 200 pixels and no photo-sphere metadata", {}, false, 0, 0, 0, ""},
        {"GPano fields without a projection", 400, 200, true, {{"PoseHeadingDegrees", "30"}}, false, true,
         "400 × 200 pixels, twice as wide as high, and photo-sphere metadata without a projection", {}, false, 0, 0,
         0, ""},
        {"partial panorama, element form", 400, 200, true, partialArea, true, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {800, 400, 200, 100, 400, 200},
         false, 0, 0, 0, ""},
        {"partial panorama, attribute form", 400, 200, true, partialArea, false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {800, 400, 200, 100, 400, 200},
         false, 0, 0, 0, ""},
        {"cropped area missing a field", 400, 200, true, partialWith("CroppedAreaTopPixels", ""), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "gives only part of the cropped area (no GPano:CroppedAreaTopPixels); the picture is shown over the whole "
         "sphere"},
        {"negative left", 400, 200, true, partialWith("CroppedAreaLeftPixels", "-5"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "cropped area (400 × 200 pixels at left -5, top 100 of a full panorama of 800 × 400 pixels) has a negative "
         "position; the picture is shown over the whole sphere"},
        {"zero width", 400, 200, true, partialWith("CroppedAreaImageWidthPixels", "0"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "has a size of zero or less"},
        {"rectangle outside the full panorama", 400, 200, true, partialWith("CroppedAreaLeftPixels", "401"), true,
         true, "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "has a rectangle outside the full panorama"},
        {"full panorama not 2:1", 400, 200, true, partialWith("FullPanoHeightPixels", "300"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "has a full panorama not twice as wide as high"},
        {"full panorama 2:1 less one pixel", 400, 200, true, partialWith("FullPanoWidthPixels", "799"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {799, 400, 200, 100, 400, 200},
         false, 0, 0, 0, ""},
        {"absurd size", 400, 200, true, partialWith("FullPanoWidthPixels", "1e300"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "GPano:FullPanoWidthPixels is \"1e300\", beyond any picture's size; it is ignored\n"
         "the photo-sphere metadata gives only part of the cropped area (no GPano:FullPanoWidthPixels)"},
        {"huge whole number", 400, 200, true, partialWith("CroppedAreaTopPixels", "99999999999999999999"), true, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "GPano:CroppedAreaTopPixels is \"99999999999999999999\", beyond any picture's size; it is ignored"},
        {"not a number", 400, 200, true, partialWith("CroppedAreaLeftPixels", "left"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "GPano:CroppedAreaLeftPixels is \"left\", not a whole number of pixels; it is ignored"},
        {"fraction of a pixel", 400, 200, true, partialWith("CroppedAreaLeftPixels", "2.5"), false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "GPano:CroppedAreaLeftPixels is \"2.5\", not a whole number of pixels"},
        {"initial view from the pose", 400, 200, true,
         {{"ProjectionType", "equirectangular"},
          {"PoseHeadingDegrees", "30"},
          {"InitialViewHeadingDegrees", "120"},
          {"InitialViewPitchDegrees", "-15.5"},
          {"InitialHorizontalFOVDegrees", "75"}},
         true, true, "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, true, 90,
         -15.5, 75, ""},
        {"initial heading across north", 400, 200, true,
         {{"ProjectionType", "equirectangular"}, {"InitialViewHeadingDegrees", "350"}}, false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, true, -10, 0, 0, ""},
        {"pose without an initial view", 400, 200, true,
         {{"ProjectionType", "equirectangular"}, {"PoseHeadingDegrees", "45"}}, false, true,
         "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0, ""},
        {"absurd angles", 400, 200, true,
         {{"ProjectionType", "equirectangular"},
          {"InitialViewHeadingDegrees", "1e300"},
          {"InitialViewPitchDegrees", "NaN"},
          {"InitialHorizontalFOVDegrees", "0"},
          {"UsePanoramaViewer", "maybe"}},
         true, true, "400 × 200 pixels with photo-sphere metadata of an equirectangular projection", {}, false, 0, 0, 0,
         "GPano:UsePanoramaViewer is \"maybe\", neither True nor False; it is ignored\n"
         "GPano:InitialViewHeadingDegrees is \"1e300\", outside -360 to 360 degrees; it is ignored\n"
         "GPano:InitialViewPitchDegrees is \"NaN\", not a number of degrees; it is ignored\n"
         "GPano:InitialHorizontalFOVDegrees is \"0\", outside 0 to 360 degrees; it is ignored\n"},
    };
    for (const MetadataCase& c : cases) {
        // Names the row in any failure below, as all rows share the same assertions.
        SCOPED_TRACE(c.name);
        std::string jpeg = jpegOf(c.width, c.height);
        // Rows without XMP keep the encoder's JPEG untouched, which differs from a JPEG whose
        // metadata merely lacks a projection: the two give different reasons.
        if (c.hasXmp) jpeg = testsupport::jpegWithXmp(jpeg, testsupport::photoSphereXmp(c.fields, c.elements));
        std::string path = directory + "picture.jpg";
        writeFile(path, jpeg);
        PanoramaPictureInfo info = probePanoramaPicture(path);
        EXPECT_EQ(info.format, PictureFormat::Jpeg);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bitsPerSample, 8);
        // Every row with XMP carries at least one photo-sphere field. That matters because a
        // packet without such fields reads as `hasXmp` false, as a later test shows.
        EXPECT_EQ(info.metadata.hasXmp, c.hasXmp);
        EXPECT_EQ(info.isPanorama, c.isPanorama);
        EXPECT_EQ(info.reason, c.reason);
        SphereCoverage expected = c.coverage;
        // A full width of 0 cannot be a real expectation, so it marks rows that expect the picture
        // to cover everything: 300 x 200 becomes a full size of 300 x 200, left 0, top 0, and the
        // same width and height. This holds for rows that are no panorama as well.
        if (expected.fullWidth == 0) expected = SphereCoverage{c.width, c.height, 0, 0, c.width, c.height};
        const SphereCoverage& got = info.coverage;
        // The six numbers are compared as one list, so a failure prints all of them side by side
        // instead of only the first that is wrong.
        EXPECT_EQ(std::vector<int>({got.fullWidth, got.fullHeight, got.left, got.top, got.width, got.height}),
                  std::vector<int>({expected.fullWidth, expected.fullHeight, expected.left, expected.top,
                                    expected.width, expected.height}))
            << "coverage: full, left, top, width, height";
        EXPECT_EQ(info.startView.fromMetadata, c.startFromMetadata);
        EXPECT_DOUBLE_EQ(info.startView.heading, c.heading);
        EXPECT_DOUBLE_EQ(info.startView.pitch, c.pitch);
        // A missing field of view reads as 0 here. It cannot be confused with a stated one,
        // because a value of 0 in the metadata is refused as out of range, which the row of absurd
        // angles covers.
        EXPECT_EQ(info.startView.horizontalFov.value_or(0), c.fov);
        std::string warnings = joined(info.warnings);
        // The empty case needs its own check: searching for "" succeeds in any text, so unwanted
        // warnings would go unnoticed.
        if (c.warning.empty()) {
            EXPECT_EQ(warnings, "") << "expected no warning";
        } else {
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << "expected the warning \"" << c.warning
                                                                   << "\", got:\n" << warnings;
        }
        // The probe of the bytes in memory says the same as the probe of the file.
        PanoramaPictureInfo fromBytes = probePanoramaPictureBytes(jpeg, path);
        // The path given with the bytes takes the place of the file name; nothing else about the
        // two calls differs, so the sentences have to match exactly.
        EXPECT_EQ(fromBytes.reason, info.reason);
        EXPECT_EQ(joined(fromBytes.warnings), warnings);
    }
}

// The same packet goes into four files of two formats and two sample depths, and the answer may
// differ only in format and bits.
TEST(PanoramaPicture, PngAndTiffOfSixteenBitsCarryTheirMetadata) {
    const std::string directory = testsupport::makeTempDir() + "/";
    // 300 x 200 is no panorama by its shape: only the metadata makes it one.
    const int width = 300, height = 200;
    // The packet describes a cropped area of 400 x 200 while the pictures are 300 x 200. The test
    // expects no warning for that: coverage is counted in the metadata's pixels, not the file's.
    std::string packet = testsupport::photoSphereXmp(partialArea, true);
    struct Case {
        const char* file;
        std::string bytes;
        PictureFormat format;
        int bits;
    };
    // The grey input has eight bits a sample in each case; the helpers for the sixteen-bit files
    // take the same bytes. The names also cover both spellings of the TIFF extension.
    const Case cases[] = {
        {"eight.png", testsupport::pngWithXmp(encodePng(grey(width, height), width, height, 3), packet),
         PictureFormat::Png, 8},
        {"sixteen.png", testsupport::pngWithXmp(testsupport::png16(grey(width, height), width, height), packet),
         PictureFormat::Png, 16},
        {"sixteen.tif", testsupport::tiff(grey(width, height), width, height, 16, false, packet), PictureFormat::Tiff,
         16},
        {"eight.tiff", testsupport::tiff(grey(width, height), width, height, 8, true, packet), PictureFormat::Tiff, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(directory + c.file, c.bytes);
        PanoramaPictureInfo info = probePanoramaPicture(directory + c.file);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, width);
        EXPECT_EQ(info.height, height);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_TRUE(info.isPanorama) << info.reason;
        // Left 200 and full width 800 can come only from the packet. Without it the coverage would
        // be the picture itself, with left 0 and full width 300.
        EXPECT_EQ(info.coverage.left, 200);
        EXPECT_EQ(info.coverage.fullWidth, 800);
        EXPECT_EQ(joined(info.warnings), "");
    }
}

// The contents decide what a file is, not its name: text and a GIF, both named .jpg, are each
// refused for what they hold. Every failure must arrive as a std::runtime_error whose text starts
// with the path.
TEST(PanoramaPicture, BadPicturesGiveOneSentence) {
    const std::string directory = testsupport::makeTempDir() + "/";
    const std::string good = jpegOf(64, 32);
    std::string png = encodePng(grey(8, 8), 8, 8, 3);
    struct Case {
        const char* file;
        std::string bytes;
        // Compared as the beginning of the error's text, so a case can stop early. The TIFF one
        // ends at "(" and leaves the library's own words open.
        std::string message;  // after the path
    };
    // A PNG has 8 bytes of signature, then the length and type of IHDR, so the width fills bytes
    // 16 to 19 and the height 20 to 23. Cutting at 20 leaves the size incomplete; putting four
    // zero bytes at 16 makes the width 0 and keeps the height of 8. The zero bytes are built with
    // a count because a plain literal would end at the first one.
    const Case cases[] = {
        {"empty.jpg", "", ": is an empty file"},
        {"text.jpg", "a list of places\n", ": not a JPEG, PNG or TIFF image"},
        {"animation.jpg", std::string("GIF89a") + std::string(30, '\0'),
         ": is a GIF image; JPEG, PNG and TIFF images are read"},
        {"cut.jpg", good.substr(0, 100),
         ": is a JPEG picture whose header cannot be read (JPEG datastream contains no image)"},
        {"cut.png", png.substr(0, 20), ": is a PNG picture cut short or damaged before its size (no IHDR chunk)"},
        {"zero.png", png.substr(0, 16) + std::string(4, '\0') + png.substr(20),
         ": declares a size of 0 × 8 pixels, which no picture has"},
        {"cut.tif", testsupport::tiff(grey(8, 8), 8, 8, 8, false).substr(0, 6),
         ": is a TIFF picture whose header cannot be read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = directory + c.file;
        writeFile(path, c.bytes);
        // The first pass probes the file and the second the same bytes in memory, with the path as
        // their name. Both must fail with the same sentence.
        for (int fromBytes = 0; fromBytes < 2; ++fromBytes) {
            try {
                // Reaching the line after this one means that nothing was thrown, and that is
                // recorded as a failure. The result itself is of no interest.
                fromBytes ? probePanoramaPictureBytes(c.bytes, path) : probePanoramaPicture(path);
                ADD_FAILURE() << "expected the error \"" << path + c.message << "\"";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()).substr(0, path.size() + c.message.size()), path + c.message);
            }
        }
    }
    // There are no bytes to hand over for a missing file, a pipe or a folder, so these three stand
    // outside the table and go through the path alone. Their sentences are compared in full.
    try {
        probePanoramaPicture(directory + "missing.jpg");
        ADD_FAILURE() << "a missing file probed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), directory + "missing.jpg: cannot open: No such file or directory");
    }
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. A probe that opened it that way would hang the test instead of failing it. The
    // assertion is fatal because without the pipe the next check would meet a missing file.
    ASSERT_EQ(mkfifo((directory + "pipe.jpg").c_str(), 0600), 0);
    try {
        probePanoramaPicture(directory + "pipe.jpg");
        ADD_FAILURE() << "a pipe probed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), directory + "pipe.jpg: is not a regular file");
    }
    // `directory` ends in a slash, and the sentence repeats the path just as it was given, slash
    // included.
    try {
        probePanoramaPicture(directory);
        ADD_FAILURE() << "a folder probed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), directory + ": is a directory, not a file");
    }
}

// Covers the smallest and largest sizes. The expected size comes from the row, not from the
// encoder, which is what allows one row to declare far more pixels than its data holds.
TEST(PanoramaPicture, SizesFromTheHeaderAloneIncludingTinyAndHugeOnes) {
    const std::string directory = testsupport::makeTempDir() + "/";
    struct Case {
        int width, height;
        std::string bytes;
        bool isPanorama;
        std::string reason;
    };
    // Follows "pixels" directly in the reason, in place of the words about shape and metadata.
    const std::string tooSmall = ", too small to look around in (a panorama has at least 16 × 8 pixels)";
    // The shape is judged before the minimum size. 3 x 1 is one pixel off 2:1 and is called too
    // small, whereas 1 x 2 would have to be about 4 wide, fails the shape rule and gets the
    // ordinary reason although it is just as tiny. 16 x 8 is the smallest size that passes.
    const Case cases[] = {
        // 1 x 1 is within a pixel of twice as wide as high.
        {1, 1, jpegOf(1, 1), false, "1 × 1 pixels" + tooSmall},
        {1, 2, jpegOf(1, 2), false, "1 × 2 pixels and no photo-sphere metadata"},
        {2, 1, jpegOf(2, 1), false, "2 × 1 pixels" + tooSmall},
        {3, 1, jpegOf(3, 1), false, "3 × 1 pixels" + tooSmall},
        {16, 8, jpegOf(16, 8), true, "16 × 8 pixels, twice as wide as high, and no photo-sphere metadata"},
        // A few hundred bytes declaring two thousand megapixels: the probe reads only the header.
        {65000, 32500, withDeclaredSize(jpegOf(16, 8), 65000, 32500), true,
         "65000 × 32500 pixels, twice as wide as high, and no photo-sphere metadata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        writeFile(directory + "p.jpg", c.bytes);
        PanoramaPictureInfo info = probePanoramaPicture(directory + "p.jpg");
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.isPanorama, c.isPanorama);
        EXPECT_EQ(info.reason, c.reason);
    }
}

// Damaged metadata must not stop the probe: it adds one warning and leaves the decision to the
// shape, with the reason worded as if there were no metadata.
TEST(PanoramaPicture, XmpThatIsNotWellFormedIsAWarningAndTheShapeDecides) {
    const std::string directory = testsupport::makeTempDir() + "/";
    std::string packet = testsupport::photoSphereXmp({{"ProjectionType", "equirectangular"}}, true);
    // Cutting before the closing tag leaves the projection's text in place but its element, and
    // those around it, unclosed. This needs the element form: in the attribute form there is no
    // such tag, the search would find nothing and the packet would stay whole.
    std::string broken = packet.substr(0, packet.find("</GPano:ProjectionType>"));
    // 64 x 48 is not twice as wide as high, so if the projection read before the break were still
    // used, the picture would wrongly become a panorama and the next check would show it.
    writeFile(directory + "broken.jpg", testsupport::jpegWithXmp(jpegOf(64, 48), broken));
    PanoramaPictureInfo info = probePanoramaPicture(directory + "broken.jpg");
    EXPECT_FALSE(info.isPanorama);
    EXPECT_EQ(info.reason, "64 × 48 pixels and no photo-sphere metadata");
    EXPECT_EQ(joined(info.warnings), "its XMP metadata is not well formed and is ignored\n");

    // From the text alone: nothing, other namespaces, and the two forms alike.
    EXPECT_FALSE(parsePhotoSphereXmp("").hasXmp);
    EXPECT_TRUE(parsePhotoSphereXmp("").warnings.empty());
    // Well-formed XMP with only a field of another namespace. `hasXmp` therefore tells whether
    // photo-sphere fields were found, not whether a packet exists, and their absence is no reason
    // for a warning.
    PhotoSphereMetadata other = parsePhotoSphereXmp(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/>"
        "</rdf:RDF></x:xmpmeta>");
    EXPECT_FALSE(other.hasXmp);
    EXPECT_TRUE(other.warnings.empty());
    for (bool elements : {false, true}) {
        PhotoSphereMetadata m = parsePhotoSphereXmp(testsupport::photoSphereXmp(partialArea, elements));
        EXPECT_TRUE(m.hasXmp);
        // The fallbacks "" and 0 differ from the expected values, so a field that was not read
        // fails the comparison.
        EXPECT_EQ(m.projectionType.value_or(""), "equirectangular");
        EXPECT_EQ(m.croppedHeight.value_or(0), 200);
        EXPECT_EQ(m.fullWidth.value_or(0), 800);
        // A field absent from the packet stays without a value instead of becoming 0, which would
        // be a real heading.
        EXPECT_FALSE(m.initialHeading.has_value());
    }
}

// The viewer probes a folder's pictures on a thread of its own while it opens one: probes on
// several threads at once give each its own answer.
TEST(PanoramaPicture, ProbesOnSeveralThreadsAtOnceAgree) {
    const std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "partial.jpg",
              testsupport::jpegWithXmp(jpegOf(400, 200), testsupport::photoSphereXmp(partialArea, true)));
    // A left edge of "x" gives two warnings, one for the value that is ignored and one for the
    // area that is now incomplete, and coverage of the whole picture. The two files thus differ in
    // both things the threads check.
    writeFile(directory + "broken.jpg",
              testsupport::jpegWithXmp(jpegOf(400, 200),
                                       testsupport::photoSphereXmp(partialWith("CroppedAreaLeftPixels", "x"), false)));
    // One counter for each thread: they write to separate elements, so no lock is needed.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Neighbouring threads start on different files and each alternates: at i = 0,
                // threads 0 and 2 take partial.jpg while 1 and 3 take broken.jpg. State shared
                // between probes would then be likely to mix the two answers.
                bool partial = (i + t) % 2 == 0;
                PanoramaPictureInfo info = probePanoramaPicture(directory + (partial ? "partial.jpg" : "broken.jpg"));
                bool right = partial ? info.coverage.left == 200 && info.warnings.empty()
                                     : info.coverage.whole() && info.warnings.size() == 2;
                if (!right) ++wrong[size_t(t)];
            }
        });
    // The threads hold references to `directory` and `wrong`, so they must have ended before the
    // counters are read and before these go out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0)) << "probes per thread that gave another picture's answer";
}

// Only the text of the path is looked at; none of these files exist.
TEST(PanoramaPicture, PictureExtensions) {
    // Letter case does not matter, and a dot in a folder's name does not disturb the extension
    // after it.
    for (const char* path : {"a.jpg", "b.JPEG", "dir.x/c.Png", "d.tif", "e.TIFF"})
        EXPECT_TRUE(hasPictureExtension(path)) << path;
    // A bare "jpg" has no dot, in "dir.jpg/file" the dot belongs to the folder, and in
    // "e.tiff.txt" only the last extension counts.
    for (const char* path : {"a.skl", "b.gif", "jpg", "dir.jpg/file", "e.tiff.txt"})
        EXPECT_FALSE(hasPictureExtension(path)) << path;
}

}  // namespace
