// The texture cache and the two texture loaders against a real OpenGL context, with
// JPEG files written by the tests and the program's own PNG images.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include "gl/glextensions.h"
#include "materials/materialmanager.h"
#include "platform/resources.h"
#include "tests/support/images/test_images.h"
#include "tests/support/gl/texture_state.h"
#include "tests/support/platform/gl_test_context.h"

using namespace testimages;

namespace {

// Fixture shared by the tests below. materialManager() is reached the same way from each test, so
// its cache carries over from one test to the next unless it is released. The fixture therefore
// starts each test with an empty cache, texture 0 bound, texturing off and a temporary directory
// for the images the test writes. Tests inspect the manager through its public cache and the
// texture through GL queries, which mostly read whatever texture is bound at that moment.
class TextureTest : public ::testing::Test {
protected:
    // The context has to exist before releaseTextures(), because releasing deletes GL textures.
    // Unbinding and disabling afterwards gives a known state, so a test can tell whether a load
    // bound a texture or turned texturing on.
    void SetUp() override {
        testsupport::ensureGLContext();
        materialManager().releaseTextures();
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        directory = testsupport::makeTempDir();
    }
    // Releasing here as well as in SetUp keeps textures and cached names from outliving the test
    // that made them.
    void TearDown() override { materialManager().releaseTextures(); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // Red top half, blue bottom half.
    std::string redOverBlue(const std::string& name, int width = 16, int height = 16) {
        std::string file = path(name);
        // The split falls at height / 2: with the default 16 rows, rows 0 to 7 are red and 8 to 15
        // blue. The top and bottom differ, so a vertical flip shows in the pixels.
        writeJpeg(file, width, height, [height](int, int y) { return y < height / 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
        return file;
    }

    std::string directory;
};

::testing::AssertionResult near(const unsigned char* pixel, Rgb expected, int tolerance = 6) {
    // Copied into int so that the failure message prints numbers; streaming an unsigned char would
    // print a character instead.
    int got[3] = {pixel[0], pixel[1], pixel[2]};
    int want[3] = {expected.red, expected.green, expected.blue};
    for (int c = 0; c < 3; ++c) {
        // JPEG is lossy, so channels are compared with a tolerance, and the limit itself passes:
        // with 6, a channel wanted as 255 may read 249 but not 248. The first channel out of range
        // ends the comparison.
        if (std::abs(got[c] - want[c]) > tolerance) {
            return ::testing::AssertionFailure() << "expected about (" << want[0] << ", " << want[1] << ", " << want[2]
                                                 << "), got (" << got[0] << ", " << got[1] << ", " << got[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// An empty name is answered with -1 and no exception, unlike a non-empty resource name that does
// not exist, which throws in UnknownResourceRaisesAnErrorNamingIt.
TEST_F(TextureTest, EmptyNamesGiveNoTextureAndLeaveTheCacheEmpty) {
    EXPECT_EQ(materialManager().loadTextureFile("", true, true), -1);
    EXPECT_EQ(materialManager().loadTextureResource("", true, true), -1);
    EXPECT_TRUE(materialManager().textureCache.empty());
}

// Both loads ask for clamping, the mode in which a successful file load enables GL_TEXTURE_2D.
// Together with the zero binding from SetUp, this makes the two state checks at the end
// meaningful.
TEST_F(TextureTest, MissingFileGivesNoTextureAndTouchesNothing) {
    EXPECT_EQ(materialManager().loadTextureFile(path("absent.jpg"), false, true), -1);
    EXPECT_EQ(materialManager().loadTextureFile(directory, false, true), -1) << "a folder is not an image file";
    EXPECT_TRUE(materialManager().textureCache.empty());
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 0) << "nothing was bound";
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE) << "a clamped load of a missing file enables nothing";
}

// The cache is keyed by name alone, without the flags. The second call asks for the opposite of
// the first, alpha and repeating, so a rebuilt texture would show up as GL_REPEAT, GL_RGBA and a
// level 1 of width 8.
TEST_F(TextureTest, FirstFlagsWinForACachedName) {
    std::string file = redOverBlue("face.jpg");
    int first = materialManager().loadTextureFile(file, false, true);
    ASSERT_NE(first, -1);
    int second = materialManager().loadTextureFile(file, true, false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(materialManager().textureCache.size(), 1u);
    glBindTexture(GL_TEXTURE_2D, GLuint(first));
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "the second call must not build mipmaps";
}

// The same path is rewritten in another colour between the loads. A result kept from before the
// release would read red, while a fresh decode reads green.
TEST_F(TextureTest, ReleaseDeletesTexturesAndTheNextLoadDecodesAgain) {
    std::string file = path("changing.jpg");
    writeSolidJpeg(file, 8, 8, {255, 0, 0});
    int first = materialManager().loadTextureFile(file, false, true);
    ASSERT_NE(first, -1);
    materialManager().releaseTextures();
    EXPECT_TRUE(materialManager().textureCache.empty());
    EXPECT_FALSE(glIsTexture(GLuint(first)));

    writeSolidJpeg(file, 8, 8, {0, 255, 0});
    int second = materialManager().loadTextureFile(file, false, true);
    ASSERT_NE(second, -1);
    glBindTexture(GL_TEXTURE_2D, GLuint(second));
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGB);
    EXPECT_TRUE(near(&pixels[0], {0, 255, 0})) << "the file must be decoded again after a release";
}

// SetUp has already emptied the cache, so this is a second release in a row with nothing to
// delete.
TEST_F(TextureTest, ReleaseOfAnEmptyCacheIsHarmless) {
    materialManager().releaseTextures();
    EXPECT_TRUE(materialManager().textureCache.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One row of the loader table: resource, withAlpha and clamp are the inputs, and the remaining
// fields are the GL state expected after the load. mipmapped means that level 1 has an image, not
// that the min filter reads it.
struct ParameterCase {
    const char* label;
    bool resource;
    bool withAlpha;
    bool clamp;
    GLint wrap;
    GLint internalFormat;
    bool mipmapped;
    bool enablesTexturing;
};

// For files, clamp decides several things at once: GL_CLAMP with a single level and texturing
// enabled, or GL_REPEAT with mipmaps and texturing left off. Resources come out edge-clamped and
// mipmapped with either value of clamp. In both loaders withAlpha picks GL_RGBA or GL_RGB.
TEST_F(TextureTest, LoadersSetWrapFiltersFormatAndLevels) {
    const ParameterCase cases[] = {
        {"file clamped", false, false, true, GL_CLAMP, GL_RGB, false, true},
        {"file repeating", false, false, false, GL_REPEAT, GL_RGB, true, false},
        {"file clamped with alpha", false, true, true, GL_CLAMP, GL_RGBA, false, true},
        {"file repeating with alpha", false, true, false, GL_REPEAT, GL_RGBA, true, false},
        {"resource with alpha", true, true, true, GL_CLAMP_TO_EDGE, GL_RGBA, true, false},
        {"resource without alpha, clamp ignored", true, false, false, GL_CLAMP_TO_EDGE, GL_RGB, true, false},
    };
    // The width of 32 differs from the 64 of the "up_ico" resource, so the width check also tells
    // which loader produced the texture.
    std::string file = redOverBlue("params.jpg", 32, 16);
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The reset is needed per case. Without the release, the second file case would hit the
        // cache and get the first case's flags. The enable bit and the LOD bias belong to the
        // context rather than to the texture, so they would carry over from the previous case.
        materialManager().releaseTextures();
        glDisable(GL_TEXTURE_2D);
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
        int texture = c.resource ? materialManager().loadTextureResource("up_ico", c.withAlpha, c.clamp)
                                 : materialManager().loadTextureFile(file, c.withAlpha, c.clamp);
        ASSERT_NE(texture, -1);
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), texture) << "the new texture stays bound";
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), c.wrap);
        // GL_LINEAR is expected even where a mip chain exists. This filter samples the base level
        // alone, so those smaller levels are stored but not read.
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
        int width = levelParameter(0, GL_TEXTURE_WIDTH);
        EXPECT_EQ(width, c.resource ? 64 : 32);
        // GL reports width 0 for a level that has no image, which is how a missing mipmap is
        // detected here. With a chain, the file gives 32 / 2 = 16 and the resource 64 / 2 = 32.
        EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), c.mipmapped ? width / 2 : 0);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.enablesTexturing ? GL_TRUE : GL_FALSE);
        GLfloat bias = 0;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
        EXPECT_FLOAT_EQ(bias, -1.0f);
        EXPECT_EQ(integerState(GL_UNPACK_ALIGNMENT), 4) << "the unpack alignment is put back after the upload";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Both values of clamp are tried because they lead to different uploads, one single-level and one
// mipmapped, and each has to keep the row order.
TEST_F(TextureTest, FileRowsComeTopFirst) {
    for (bool clamp : {true, false}) {
        SCOPED_TRACE(clamp ? "clamped" : "mipmapped");
        materialManager().releaseTextures();
        int texture = materialManager().loadTextureFile(redOverBlue("rows.jpg"), false, clamp);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        int width = 0, height = 0;
        std::vector<unsigned char> pixels = boundTextureImage(GL_RGB, &width, &height);
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 16);
        EXPECT_TRUE(near(&pixels[0], {255, 0, 0})) << "first texture row is the picture's top";
        // Pixel (15, 15) of a 16 x 16 RGB image starts at byte (15 * 16 + 15) * 3 = 765, the last
        // pixel of 768 bytes. The two size assertions above keep this index in range.
        EXPECT_TRUE(near(&pixels[size_t(15 * 16 + 15) * 3], {0, 0, 255})) << "last texture row is the bottom";
    }
}

// Resources are uploaded upside down compared with files, whose first texture row is the picture's
// top. The embedded PNG is decoded separately here to serve as the reference for a byte-by-byte
// comparison.
TEST_F(TextureTest, ResourceRowsComeBottomFirstWithThePngsOwnAlpha) {
    const platform::EmbeddedResource* resource = platform::findResource("up_ico");
    ASSERT_NE(resource, nullptr);
    // The picture as libpng reads it, top row first.
    testimages::DecodedPng image = testimages::decodePngRgba(resource->data, resource->size);
    ASSERT_EQ(image.error, "") << "libpng cannot read the icon";
    const std::vector<unsigned char>& picture = image.rgba;
    int height = image.height, rowBytes = image.width * 4;

    int texture = materialManager().loadTextureResource("up_ico", true, true);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    std::vector<unsigned char> uploaded = boundTextureImage(GL_RGBA);
    // This must stop the test on a mismatch, since the loop below indexes both buffers with the
    // picture's dimensions.
    ASSERT_EQ(uploaded.size(), picture.size());
    int differing = 0, transparent = 0;
    for (int row = 0; row < height; ++row) {
        for (int byte = 0; byte < rowBytes; ++byte) {
            // Texture row 0 is compared with picture row height - 1, and the last texture row with
            // picture row 0. PNG is lossless, so the bytes must match exactly and no tolerance is
            // used.
            unsigned char want = picture[size_t(height - 1 - row) * rowBytes + byte];
            if (uploaded[size_t(row) * rowBytes + byte] != want) ++differing;
            // In RGBA data every fourth byte, at offsets 3, 7, 11 and so on, is alpha. Counting
            // the zeros among them proves that the comparison covered real transparency and not a
            // uniformly opaque image.
            if (byte % 4 == 3 && want == 0) ++transparent;
        }
    }
    EXPECT_EQ(differing, 0) << "texture row r must equal picture row H - 1 - r, alpha included";
    EXPECT_GT(transparent, 0) << "the icon has transparent pixels, so its own alpha was compared";
    EXPECT_NE(uploaded, picture) << "the icon is not symmetric top to bottom, so the flip was compared";
}

TEST_F(TextureTest, FileAlphaIsTheMeanOfRedGreenAndBlue) {
    std::string file = path("alpha.jpg");
    // Columns of 8 pixels: white, black, red, and a mid grey-blue.
    const Rgb columns[] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {90, 120, 200}};
    // Integer division maps x to a column: 0 to 7 give white, 8 to 15 black, 16 to 23 red and 24
    // to 31 the grey-blue.
    writeJpeg(file, 32, 8, [&](int x, int) { return columns[x / 8]; });
    int texture = materialManager().loadTextureFile(file, true, true);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGBA);
    for (size_t index = 0; index < pixels.size(); index += 4) {
        // The mean is taken from the colours read back, not from those written, so JPEG loss
        // cancels out and alpha can be compared exactly. The division truncates: 90, 120 and 200
        // would give 410 / 3 = 136.
        int expected = (pixels[index] + pixels[index + 1] + pixels[index + 2]) / 3;
        ASSERT_EQ(pixels[index + 3], expected) << "pixel " << index / 4;
    }
    // Samples come from the middle of a column: pixel 4 is white, 12 black and 20 red. Pure red
    // gives 255 / 3 = 85, with a small margin for JPEG loss in its channels.
    EXPECT_TRUE(near(&pixels[4 * 4], {255, 255, 255}));
    EXPECT_EQ(pixels[4 * 4 + 3], 255) << "white is opaque";
    EXPECT_EQ(pixels[12 * 4 + 3], 0) << "black is fully transparent";
    EXPECT_NEAR(pixels[20 * 4 + 3], 85, 2) << "red gets a third";
}

// A row of 3 RGB pixels takes 9 bytes. Under GL's default unpack alignment of 4, rows would be
// expected 12 bytes apart, so the second row would be read 3 bytes too late. The loader has to
// upload such rows as tightly packed.
TEST_F(TextureTest, RgbImageOfOddWidthUploadsUnshifted) {
    std::string file = path("narrow.jpg");
    const Rgb pattern[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}}};
    writeJpeg(file, 3, 2, [&](int x, int y) { return pattern[y][x]; });
    int texture = materialManager().loadTextureFile(file, false, true);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    int width = 0, height = 0;
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGB, &width, &height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The wide tolerance of 60 allows for colours bleeding into each other when so small
            // an image is compressed. It still tells the pixels apart, because any two pattern
            // colours differ by 255 in two channels.
            EXPECT_TRUE(near(&pixels[size_t(y * 3 + x) * 3], pattern[y][x], 60)) << "pixel " << x << ", " << y;
        }
    }
}

// The resource lookup ignores case while the cache key does not, so two spellings yield two
// textures with the same content. The second call also changes clamp, which a cache hit
// disregards.
TEST_F(TextureTest, ResourceNamesIgnoreCaseButAreSeparateCacheEntries) {
    int lower = materialManager().loadTextureResource("SGUI_bkg", true, false);
    int again = materialManager().loadTextureResource("SGUI_bkg", true, true);
    int upper = materialManager().loadTextureResource("SGUI_BKG", true, true);
    EXPECT_EQ(again, lower) << "a cache hit";
    EXPECT_NE(upper, lower) << "another spelling is another cache entry";
    EXPECT_EQ(materialManager().textureCache.size(), 2u);
    for (int texture : {lower, upper}) {
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(boundTextureImage(GL_RGBA).size(), 16u * 16u * 4u);
    }
    // The ids differ, so equality has to be checked on the pixels: the first image is read out
    // before the other texture is bound.
    glBindTexture(GL_TEXTURE_2D, GLuint(lower));
    std::vector<unsigned char> a = boundTextureImage(GL_RGBA);
    glBindTexture(GL_TEXTURE_2D, GLuint(upper));
    EXPECT_EQ(boundTextureImage(GL_RGBA), a) << "both spellings find the same image";
}

// A reload does not restore the flags of the original load; it uses fixed ones for each kind. The
// loads here pick the opposite of those, a repeating file with alpha and a resource without alpha,
// so each check below sees a real change.
TEST_F(TextureTest, ReloadBringsFilesBackAsFilesAndResourcesAsResources) {
    std::string file = redOverBlue("reload.jpg");
    ASSERT_NE(materialManager().loadTextureFile(file, true, false), -1);
    ASSERT_NE(materialManager().loadTextureResource("zoomin", false, true), -1);
    // Times are whole seconds, so the reload time is bracketed between a reading before and one
    // after, rather than compared with a single value.
    int before = int(std::time(nullptr));
    materialManager().reloadTextures();
    int after = int(std::time(nullptr));
    EXPECT_GE(textureReloadTime, before);
    EXPECT_LE(textureReloadTime, after);
    ASSERT_EQ(materialManager().textureCache.size(), 2u);

    // Textures are looked up by name after a reload, because ids returned by the earlier loads may
    // no longer be valid.
    glBindTexture(GL_TEXTURE_2D, GLuint(materialManager().textureCache.at(file)));
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP) << "files come back clamped";
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB) << "files come back without alpha";
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "files come back single-level";
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGB);
    EXPECT_TRUE(near(&pixels[0], {255, 0, 0})) << "still top row first";

    glBindTexture(GL_TEXTURE_2D, GLuint(materialManager().textureCache.at("zoomin")));
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE) << "resources come back as resources";
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA) << "resources come back with alpha";
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 16) << "resources come back mipmapped";
}

TEST_F(TextureTest, ReloadOfAnEmptyCacheOnlySetsTheTime) {
    // Cleared first so that a time left by an earlier reload cannot satisfy the check below.
    textureReloadTime = 0;
    materialManager().reloadTextures();
    EXPECT_TRUE(materialManager().textureCache.empty());
    // The margin of one second covers the clock ticking over between the reload and this reading.
    EXPECT_GE(textureReloadTime, int(std::time(nullptr)) - 1);
}

// The prefixes a_ and b_ put the deleted file first in name order, and the test counts on the
// reload reaching it before the other. After the failure neither name is in the cache, although
// the second file still exists.
TEST_F(TextureTest, ReloadStopsAtANameThatIsNeitherFileNorResource) {
    std::string gone = path("a_gone.jpg");
    std::string kept = path("b_kept.jpg");
    writeSolidJpeg(gone, 8, 8, {10, 20, 30});
    writeSolidJpeg(kept, 8, 8, {10, 20, 30});
    ASSERT_NE(materialManager().loadTextureFile(gone, false, true), -1);
    ASSERT_NE(materialManager().loadTextureFile(kept, false, true), -1);
    std::remove(gone.c_str());
    // An arbitrary marker: it survives only if the time is set after the textures have been
    // re-created, not before.
    textureReloadTime = 12345;
    EXPECT_THROW(materialManager().reloadTextures(), std::runtime_error);
    EXPECT_EQ(textureReloadTime, 12345) << "a failed reload keeps the old time";
    EXPECT_EQ(materialManager().textureCache.count(kept), 0u) << "names after the failing one are not re-created";
    EXPECT_EQ(materialManager().textureCache.count(gone), 0u) << "the failing name is not kept";
}

TEST_F(TextureTest, DamagedJpegRaisesLibjpegsMessageAndLeavesNothingBehind) {
    std::string good = redOverBlue("good.jpg");
    std::vector<unsigned char> valid = readBytes(good);
    std::vector<unsigned char> zeroSize = valid;
    // Zero the height and width of the frame header (SOF0: FF C0, length, precision, height, width).
    for (size_t i = 0; i + 8 < zeroSize.size(); ++i) {
        if (zeroSize[i] == 0xFF && zeroSize[i + 1] == 0xC0) {
            // Counted from FF at offset 0, the length is at 2 and 3, the precision at 4, the
            // height at 5 and 6 and the width at 7 and 8. Offsets 5 to 8 are therefore cleared.
            for (size_t k = 5; k < 9; ++k) zeroSize[i + k] = 0;
            break;
        }
    }
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"text.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}, "Not a JPEG file"},
        {"zerosize.jpg", zeroSize, "Empty JPEG image"},
        {"empty.jpg", {}, "Empty input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path(c.name);
        writeBytes(file, c.bytes);
        try {
            materialManager().loadTextureFile(file, false, true);
            // Reached only if the load returns normally. ADD_FAILURE records the failure without
            // throwing, so the cache checks after the catch still run.
            ADD_FAILURE() << "expected a std::runtime_error";
        } catch (const std::runtime_error& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message;
            EXPECT_NE(message.find(file), std::string::npos) << "the message names the file; got: " << message;
        }
        EXPECT_EQ(materialManager().textureCache.count(file), 0u) << "a failed decode leaves no cache entry";
        EXPECT_THROW(materialManager().loadTextureFile(file, false, true), std::runtime_error)
            << "a second request fails again instead of returning an empty texture";
    }
    // The process goes on: a good image still loads.
    int texture = materialManager().loadTextureFile(good, false, true);
    ASSERT_NE(texture, -1);
    // No bind is needed, because a successful load leaves its texture bound.
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGB);
    EXPECT_TRUE(near(&pixels[0], {255, 0, 0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The image is cut to two thirds of its bytes, which leaves the headers and the first rows intact.
// The load must then give a texture of the full declared size, unlike the damaged files in the
// previous test, which are refused.
TEST_F(TextureTest, TruncatedJpegStillLoads) {
    std::string file = path("cut.jpg");
    // Coordinates run to 63, so the largest channel value is 63 * 4 = 252 and stays within a byte.
    writeJpeg(file, 64, 64, [](int x, int y) { return Rgb{x * 4, y * 4, 128}; });
    std::vector<unsigned char> bytes = readBytes(file);
    bytes.resize(bytes.size() * 2 / 3);
    writeBytes(file, bytes);
    int texture = materialManager().loadTextureFile(file, false, true);
    ASSERT_NE(texture, -1) << "corrupt data that libjpeg recovers from does not abort the decode";
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 64);
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGB);
    EXPECT_TRUE(near(&pixels[0], {0, 0, 128}, 10)) << "the rows before the damage are decoded";
}

// Every file here holds valid JPEG data, so the name alone decides the outcome. Case is ignored,
// and only the last extension counts: "dotted.jpg.txt" is refused although it contains ".jpg".
TEST_F(TextureTest, ExtensionPicksTheDecoder) {
    const char* accepted[] = {"upper.JPG", "long.jpeg", "mixed.JpEg"};
    for (const char* name : accepted) {
        SCOPED_TRACE(name);
        std::string file = path(name);
        writeSolidJpeg(file, 8, 8, {0, 0, 255});
        EXPECT_NE(materialManager().loadTextureFile(file, false, true), -1);
    }
    const char* refused[] = {"picture.bmp", "picture.png", "noextension", "dotted.jpg.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        std::string file = path(name);
        writeSolidJpeg(file, 8, 8, {0, 0, 255});
        try {
            materialManager().loadTextureFile(file, false, true);
            ADD_FAILURE() << "expected a std::runtime_error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << "got: " << error.what();
        }
        EXPECT_EQ(materialManager().textureCache.count(file), 0u);
    }
}

// The failed lookup must leave no cache entry, and the loader must remain usable for a resource
// that does exist.
TEST_F(TextureTest, UnknownResourceRaisesAnErrorNamingIt) {
    try {
        materialManager().loadTextureResource("no_such_image", true, true);
        ADD_FAILURE() << "expected a std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no_such_image"), std::string::npos) << "got: " << error.what();
    }
    EXPECT_TRUE(materialManager().textureCache.empty());
    EXPECT_NE(materialManager().loadTextureResource("zoomin", true, true), -1) << "other resources still load";
}

// Decoded as RGB, 65500 x 65500 pixels would need about 12.9 billion bytes, so the refusal has to
// follow from the header alone. libjpeg itself accepts sides up to 65500, so the error must come
// from the loader's own size check.
TEST_F(TextureTest, OverLargeDeclaredSizeIsRefusedBeforeDecoding) {
    // A tiny file whose frame header declares 65500 x 65500 pixels.
    std::string file = path("bomb.jpg");
    writeSolidJpeg(file, 8, 8, {1, 2, 3});
    std::vector<unsigned char> bytes = readBytes(file);
    bool patched = false;
    for (size_t i = 0; i + 8 < bytes.size() && !patched; ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // FF DC is 255 * 256 + 220 = 65500 in the big-endian order of JPEG headers, written
            // first as the height and then as the width.
            bytes[i + 5] = 0xFF;
            bytes[i + 6] = 0xDC;
            bytes[i + 7] = 0xFF;
            bytes[i + 8] = 0xDC;
            patched = true;
        }
    }
    // Without this check, an encoder that wrote another kind of frame header would leave the file
    // a normal 8 x 8 image, and the failure below would be misleading.
    ASSERT_TRUE(patched);
    writeBytes(file, bytes);
    // Both modes are tried, since the clamped and the mipmapped load each need the limit.
    for (bool clamp : {true, false}) {
        try {
            materialManager().loadTextureFile(file, false, clamp);
            ADD_FAILURE() << "expected a std::runtime_error";
        } catch (const std::runtime_error& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("65500 x 65500"), std::string::npos) << "got: " << message;
            EXPECT_NE(message.find("too large"), std::string::npos) << "refused by the size check; got: " << message;
        }
    }
    EXPECT_TRUE(materialManager().textureCache.empty());
}

TEST_F(TextureTest, SideAboveTheMaximumTextureSizeIsRefused) {
    // The limit depends on the driver, so it is queried. With a limit of 16384, for example, the
    // image is 16385 x 8 and the message must contain "16385 x 8". The small height keeps the file
    // small.
    int largest = integerState(GL_MAX_TEXTURE_SIZE);
    ASSERT_GT(largest, 0);
    std::string file = path("wide.jpg");
    writeSolidJpeg(file, largest + 1, 8, {9, 9, 9});
    try {
        materialManager().loadTextureFile(file, false, true);
        ADD_FAILURE() << "expected a std::runtime_error";
    } catch (const std::runtime_error& error) {
        std::string size = std::to_string(largest + 1) + " x 8";
        EXPECT_NE(std::string(error.what()).find(size), std::string::npos) << "got: " << error.what();
    }
}

TEST_F(TextureTest, GreyJpegBecomesRgb) {
    std::string file = path("grey.jpg");
    // The expected values below count on the red channel being written as the grey sample. The
    // step at x = 8 lies on a JPEG block boundary, so each 8 x 8 block is uniform and a tolerance
    // of 3 is enough.
    writeJpeg(file, 16, 8, [](int x, int) { return Rgb{x < 8 ? 40 : 200, 0, 0}; }, JCS_GRAYSCALE);
    int texture = materialManager().loadTextureFile(file, false, true);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    std::vector<unsigned char> pixels = boundTextureImage(GL_RGB);
    EXPECT_TRUE(near(&pixels[0], {40, 40, 40}, 3));
    EXPECT_TRUE(near(&pixels[15 * 3], {200, 200, 200}, 3));
}

}  // namespace

namespace {

// The largest anisotropy the context offers, at most 16; 1 when it offers none.
float expectedAnisotropy() {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The leading underscore without a vendor prefix matches both the EXT and the ARB name of the
    // extension. The string can be null, for instance in a core profile, and then no anisotropy is
    // expected.
    if (!extensions || !std::strstr(extensions, "_texture_filter_anisotropic")) return 1.0f;
    // Starts at 1 so that a failed query, which leaves the variable untouched, still gives a valid
    // factor.
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return std::min(largest, 16.0f);
}

// One filtering with the state expected once completeFaceChains() has run. Before that call every
// face has GL_LINEAR and one level, so minFilter and levels do not apply yet.
struct FaceCase {
    const char* label;
    FaceFiltering filtering;
    GLint minFilter;
    int levels;  // levels with an image: 32 x 16 down to 1 x 1 is six
};

}  // namespace

// Faces are made in two steps: loadPanoramaFace() uploads the base level, and completeFaceChains()
// later adds the mip levels, the final min filter and the anisotropy. The checks follow that
// order, first the loaded state, then the pending flag, then the completed state.
TEST_F(TextureTest, PanoramaFacesGetTheirFilteringAndClampToTheirEdges) {
    const FaceCase cases[] = {
        {"viewer's trilinear with a mip chain", FaceFiltering{}, GL_LINEAR_MIPMAP_LINEAR, 6},
        {"trilinear with bias 0", FaceFiltering{true, 0.0f}, GL_LINEAR_MIPMAP_LINEAR, 6},
        {"bilinear from the full image", FaceFiltering{false, -1.0f}, GL_LINEAR, 1},
    };
    std::string file = redOverBlue("face.jpg", 32, 16);
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        materialManager().releaseTextures();
        // Starting from 5 instead of GL's initial 0 lets the case that asks for bias 0 prove that
        // the bias was really set.
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 5.0f);
        int texture = materialManager().loadPanoramaFace(file, c.filtering);
        ASSERT_NE(texture, -1);
        // Loaded: the base level only, read linearly, whatever the filtering asked for.
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "right after the load";
        // A face that is to get a chain holds to its one level until then; one that is not
        // keeps the initial max level, its one level being all it has anyway.
        EXPECT_EQ(texParameter(GL_TEXTURE_MAX_LEVEL), c.filtering.mipmapped ? 0 : 1000) << "right after the load";
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 32) << "right after the load";
        EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "right after the load";
        GLfloat loadedAnisotropy = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &loadedAnisotropy);
        EXPECT_FLOAT_EQ(loadedAnisotropy, 1.0f) << "right after the load";
        // Must be asked before completeFaceChains(), which returns true when it made something and
        // clears the pending state.
        EXPECT_EQ(materialManager().faceChainsPending(), c.filtering.mipmapped);
        EXPECT_EQ(materialManager().completeFaceChains(), c.filtering.mipmapped)
            << "only a mipmapped face awaits its chain";
        EXPECT_FALSE(materialManager().faceChainsPending());
        EXPECT_FALSE(materialManager().completeFaceChains()) << "a second call has nothing left to make";
        // Completed: the face's final state.
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), texture);
        EXPECT_EQ(texParameter(GL_TEXTURE_MAX_LEVEL), 1000);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        // The chain is 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1. At level 5 the shift 16 >> 5
        // gives 0, hence the lower limit of 1. The loop runs one level past the longest chain to
        // show that it ends there.
        for (int level = 0; level < 7; ++level) {
            int width = level < c.levels ? std::max(32 >> level, 1) : 0;
            int height = level < c.levels ? std::max(16 >> level, 1) : 0;
            EXPECT_EQ(levelParameter(level, GL_TEXTURE_WIDTH), width) << "level " << level;
            EXPECT_EQ(levelParameter(level, GL_TEXTURE_HEIGHT), height) << "level " << level;
        }
        GLfloat anisotropy = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_FLOAT_EQ(anisotropy, c.filtering.mipmapped ? expectedAnisotropy() : 1.0f);
        GLfloat bias = 0;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
        EXPECT_FLOAT_EQ(bias, c.filtering.lodBias);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Each level 2 texel covers 4 x 4 base texels lying wholly in one half, so the colours stay pure.
// Each level 4 texel covers 16 x 16, eight red rows and eight blue, giving about (128, 0, 128).
TEST_F(TextureTest, AFacesMipChainIsFilteredFromItsImage) {
    // Red over blue, 32 x 16: level 2 (8 x 4) keeps red in its top row and blue in its bottom
    // row, and level 4 (2 x 1) is the even mix of both.
    std::string file = redOverBlue("chain.jpg", 32, 16);
    ASSERT_NE(materialManager().loadPanoramaFace(file, FaceFiltering{}), -1);
    ASSERT_TRUE(materialManager().completeFaceChains());
    std::vector<unsigned char> level2(8 * 4 * 3), level4(2 * 1 * 3);
    // The buffers have no room for row padding: level 4 has 6 bytes per row, which an alignment of
    // 4 would round up to 8. The default is put back afterwards because pack state belongs to the
    // context.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the face through the current binding, which the load set and completeFaceChains()
    // leaves in place.
    glGetTexImage(GL_TEXTURE_2D, 2, GL_RGB, GL_UNSIGNED_BYTE, level2.data());
    glGetTexImage(GL_TEXTURE_2D, 4, GL_RGB, GL_UNSIGNED_BYTE, level4.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_TRUE(near(&level2[0], {255, 0, 0}, 12)) << "top row of level 2";
    // Row 3 of 8 RGB pixels starts at byte 3 * 8 * 3 = 72 of 96.
    EXPECT_TRUE(near(&level2[3 * 8 * 3], {0, 0, 255}, 12)) << "bottom row of level 2";
    EXPECT_TRUE(near(&level4[0], {128, 0, 128}, 12)) << "level 4";
}

// Unlike plain files, whose flags are replaced on reload, faces keep the filtering they were
// loaded with. One mipmapped and one single-level face show that it is remembered for each name.
TEST_F(TextureTest, ReloadBringsFacesBackWithTheirFiltering) {
    std::string mipmapped = redOverBlue("a_face.jpg", 32, 16);
    std::string single = redOverBlue("b_face.jpg", 32, 16);
    ASSERT_NE(materialManager().loadPanoramaFace(mipmapped, FaceFiltering{}), -1);
    ASSERT_NE(materialManager().loadPanoramaFace(single, FaceFiltering{false, -1.0f}), -1);
    ASSERT_TRUE(materialManager().completeFaceChains());
    // Taken after the chains are made, since that also changes the generation; the difference seen
    // below is then due to the reload alone.
    unsigned generation = materialManager().textureGeneration;
    materialManager().reloadTextures();
    ASSERT_EQ(materialManager().textureCache.size(), 2u);
    EXPECT_NE(materialManager().textureGeneration, generation);
    // A reload makes faces as a load does: the mipmapped one awaits its chain again.
    ASSERT_EQ(materialManager().facesAwaitingChains, std::vector<std::string>{mipmapped});
    glBindTexture(GL_TEXTURE_2D, GLuint(materialManager().textureCache.at(mipmapped)));
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "before the chain is made again";
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "before the chain is made again";
    // Read again so that the next comparison isolates the change made by completeFaceChains().
    generation = materialManager().textureGeneration;
    ASSERT_TRUE(materialManager().completeFaceChains());
    EXPECT_NE(materialManager().textureGeneration, generation) << "made chains are a change of texture contents";
    glBindTexture(GL_TEXTURE_2D, GLuint(materialManager().textureCache.at(mipmapped)));
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 16);
    glBindTexture(GL_TEXTURE_2D, GLuint(materialManager().textureCache.at(single)));
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0);
}

// The waiting list holds names in load order and is emptied by one call, or by a release. Had a
// release left names behind, the next completion would refer to textures that no longer exist.
TEST_F(TextureTest, OneCallMakesTheChainsOfAllAwaitingFacesAndAReleaseForgetsThem) {
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) files.push_back(redOverBlue("face" + std::to_string(i) + ".jpg", 32, 16));
    for (const std::string& file : files) ASSERT_NE(materialManager().loadPanoramaFace(file, FaceFiltering{}), -1);
    EXPECT_EQ(materialManager().facesAwaitingChains, files) << "every mipmapped face awaits its chain, in load order";
    // An unrelated texture is bound to show that completeFaceChains() puts the previous binding
    // back, whereas a load leaves its own texture bound.
    GLuint unrelated = 0;
    glGenTextures(1, &unrelated);
    glBindTexture(GL_TEXTURE_2D, unrelated);
    ASSERT_TRUE(materialManager().completeFaceChains());
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), GLint(unrelated)) << "the bound texture is kept";
    // Deleting the bound texture returns the binding to 0, so the loop below binds each face
    // itself.
    glDeleteTextures(1, &unrelated);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        glBindTexture(GL_TEXTURE_2D, GLuint(materialManager().textureCache.at(file)));
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(levelParameter(5, GL_TEXTURE_WIDTH), 1) << "the chain goes down to 1 x 1";
    }

    // A new face is needed here because the three above already have their chains and no longer
    // wait for anything.
    ASSERT_NE(materialManager().loadPanoramaFace(redOverBlue("late.jpg"), FaceFiltering{}), -1);
    ASSERT_TRUE(materialManager().faceChainsPending());
    materialManager().releaseTextures();
    EXPECT_FALSE(materialManager().faceChainsPending()) << "a released face awaits nothing";
    EXPECT_FALSE(materialManager().completeFaceChains());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
