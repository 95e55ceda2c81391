// A face texture made a slice at a time, against a real OpenGL context: each step stays within
// its slice, the base level is exactly the image, the chain is the box-filtered one and close to
// what the driver's glGenerateMipmap makes, the texture reads its base level alone until it is
// finished, and an unfinished upload deletes its texture.
#include "materials/faceupload.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "images/decodedimage.h"
#include "images/mipchain.h"
#include "platform/glprocaddress.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/support/gl/texture_state.h"
#include "tests/support/images/test_images.h"

using namespace testimages;

namespace {

// A smooth picture with some detail: gradients across both sides plus a fine checker.
TDecodedImage pictureOf(int width, int height) {
    TDecodedImage image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = 3;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = image.row(y) + size_t(x) * 3;
            int checker = ((x / 3 + y / 3) % 2) * 40;
            pixel[0] = static_cast<unsigned char>(x * 200 / width + checker);
            pixel[1] = static_cast<unsigned char>(y * 200 / height + checker);
            pixel[2] = static_cast<unsigned char>((x + y) * 100 / (width + height) + 60);
        }
    return image;
}

std::vector<unsigned char> levelImage(GLuint texture, int level) {
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> pixels(size_t(levelParameter(level, GL_TEXTURE_WIDTH)) *
                                      size_t(levelParameter(level, GL_TEXTURE_HEIGHT)) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

int largestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// The same image given to the driver at once, with its chain made by glGenerateMipmap.
GLuint driverTexture(const TDecodedImage& image) {
    using Generate = void (*)(GLenum);
    auto generate = reinterpret_cast<Generate>(platform::glProcAddress("glGenerateMipmap"));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (generate) generate(GL_TEXTURE_2D);
    return texture;
}

class FaceUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
};

TEST_F(FaceUploadTest, UploadsInSlicesTheExactImageThenAChainCloseToTheDrivers) {
    // Power-of-two sides take each level's pixels from 2 x 2 texels, as the driver does, but
    // each level is made from the rounded level above it and the two round differently (the
    // box filter to the nearest step, the driver's blit its own way), so the difference may
    // grow by a step per level: level k within k steps of the driver's. Other sides: the driver
    // filters the odd column and row in, the box filter leaves them out; with this picture's
    // 3-pixel checker that moves a level's pixels by up to `oddTolerance` beyond that.
    struct Case {
        int width, height;
        int oddTolerance;
    } cases[] = {{2048, 1024, 0}, {256, 256, 0}, {300, 200, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TDecodedImage image = pictureOf(c.width, c.height);
        GLuint bound = 0;
        glGenTextures(1, &bound);
        glBindTexture(GL_TEXTURE_2D, bound);
        FaceUpload upload(image, {}, FaceFiltering{});
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), GLint(bound)) << "the bound texture stays";
        size_t total = 0;
        int steps = 0;
        while (!upload.done()) {
            size_t bytes = upload.step();
            ASSERT_GT(bytes, 0u);
            EXPECT_LE(bytes, FaceUpload::sliceBytes) << "step " << steps;
            total += bytes;
            ++steps;
            if (upload.baseUploaded() && !upload.done()) {
                // Drawable meanwhile: the base level alone, read bilinearly.
                glBindTexture(GL_TEXTURE_2D, GLuint(upload.texture()));
                EXPECT_EQ(texParameter(GL_TEXTURE_MAX_LEVEL), 0);
                EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
                glBindTexture(GL_TEXTURE_2D, bound);
            }
        }
        EXPECT_EQ(upload.step(), 0u) << "nothing is left";
        size_t expected = image.pixels.size();
        for (const TDecodedImage& level : boxFilteredChain(image, 2)) expected += level.pixels.size();
        EXPECT_EQ(total, expected) << "every level uploaded once";
        EXPECT_GE(size_t(steps), expected / FaceUpload::sliceBytes);
        upload.finish();
        GLuint texture = GLuint(upload.texture());
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(texParameter(GL_TEXTURE_MAX_LEVEL), 1000);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_TRUE(levelImage(texture, 0) == image.pixels) << "expected the base level to be the image exactly";
        std::vector<TDecodedImage> chain = boxFilteredChain(image, 2);
        GLuint driver = driverTexture(image);
        for (size_t level = 1; level <= chain.size(); ++level) {
            EXPECT_TRUE(levelImage(texture, int(level)) == chain[level - 1].pixels) << "level " << level << " is the box filter's";
            int difference = largestDifference(levelImage(texture, int(level)), levelImage(driver, int(level)));
            int tolerance = int(level) + c.oddTolerance;
            EXPECT_LE(difference, tolerance) << "expected level " << level << " within " << tolerance
                                             << " of the driver's, got " << difference;
        }
        glDeleteTextures(1, &driver);
        glDeleteTextures(1, &bound);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// The picture with alpha 255 added: the layout the panorama's faces are decoded to.
TDecodedImage opaqueRgbaOf(const TDecodedImage& rgb) {
    TDecodedImage image = rgb;
    addOpaqueAlpha(image);
    return image;
}

TEST_F(FaceUploadTest, ABaseItTakesIsLetGoOnceUploadedAndItsChainFilteredFromTheTextureAfterwards) {
    // The face's pixels are handed over and let go after the base level; the chain is then
    // filtered from the base read back from the texture, and must be the box filter of the
    // image exactly. RGBA rows as the faces come, and RGB rows of a side whose rows are not a
    // multiple of 4 bytes (the read must not pad them).
    const TDecodedImage cases[] = {opaqueRgbaOf(pictureOf(512, 256)), pictureOf(301, 203)};
    for (const TDecodedImage& image : cases) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height) + ", " +
                     std::to_string(image.bytesPerPixel) + " bytes a pixel");
        GLuint bound = 0;
        glGenTextures(1, &bound);
        glBindTexture(GL_TEXTURE_2D, bound);
        FaceUpload upload(TDecodedImage(image), FaceFiltering{});
        while (!upload.baseUploaded()) upload.step();
        while (!upload.done()) {
            upload.step();
            EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), GLint(bound)) << "the bound texture stays";
        }
        upload.finish();
        GLuint texture = GLuint(upload.texture());
        const GLenum format = image.bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
        auto level = [&](int index) {
            glBindTexture(GL_TEXTURE_2D, texture);
            std::vector<unsigned char> pixels(size_t(levelParameter(index, GL_TEXTURE_WIDTH)) *
                                              size_t(levelParameter(index, GL_TEXTURE_HEIGHT)) * size_t(image.bytesPerPixel));
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, index, format, GL_UNSIGNED_BYTE, pixels.data());
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            return pixels;
        };
        EXPECT_TRUE(level(0) == image.pixels) << "expected the base level to be the image exactly";
        const std::vector<TDecodedImage> chain = boxFilteredChain(image, 2);
        for (size_t index = 1; index <= chain.size(); ++index)
            EXPECT_EQ(largestDifference(level(int(index)), chain[index - 1].pixels), 0)
                << "expected level " << index << " to be the box filter of the image";
        glDeleteTextures(1, &bound);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(FaceUploadTest, AGivenChainIsUploadedAsGivenAndFreedAsItGoes) {
    TDecodedImage image = pictureOf(64, 32);
    std::vector<TDecodedImage> chain = boxFilteredChain(image, 1);
    std::vector<TDecodedImage> given = chain;
    given[0].pixels.assign(given[0].pixels.size(), 7);  // not what the box filter gives
    FaceUpload upload(image, given, FaceFiltering{true, 0.0f});
    while (upload.step() > 0) {
    }
    upload.finish();
    GLuint texture = GLuint(upload.texture());
    EXPECT_TRUE(levelImage(texture, 1) == given[0].pixels) << "level 1 is the chain given";
    EXPECT_TRUE(levelImage(texture, 2) == chain[1].pixels);
    EXPECT_THROW(FaceUpload(image, std::vector<TDecodedImage>(2), FaceFiltering{}), std::logic_error)
        << "a chain of the wrong length";
}

TEST_F(FaceUploadTest, WithoutAChainOneLevelIsUploadedAndAnUnfinishedUploadDeletesItsTexture) {
    TDecodedImage image = pictureOf(40, 24);
    GLuint texture = 0;
    {
        FaceUpload upload(image, {}, FaceFiltering{false, -1.0f});
        texture = GLuint(upload.texture());
        EXPECT_FALSE(upload.mipmapped());
        upload.step();
        EXPECT_TRUE(upload.done());
        upload.finish();
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0);
        EXPECT_TRUE(glIsTexture(texture));
    }
    EXPECT_FALSE(glIsTexture(texture)) << "an upload not released deletes its texture";
    {
        FaceUpload upload(image, {}, FaceFiltering{});
        upload.step();
        EXPECT_TRUE(upload.baseUploaded());
        EXPECT_FALSE(upload.done());
        EXPECT_THROW(upload.finish(), std::logic_error) << "finished before its chain is there";
        texture = GLuint(upload.release());
    }
    EXPECT_TRUE(glIsTexture(texture)) << "a released texture is the caller's";
    glDeleteTextures(1, &texture);
}

}  // namespace
