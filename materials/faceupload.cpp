// Slice-by-slice face textures (see materials/faceupload.h).
#include "materials/faceupload.h"
#include <GL/gl.h>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include "gl/glcapabilities.h"
#include "gl/glextensions.h"
#include "images/mipchain.h"
#include "platform/glprocaddress.h"

namespace {

// The GL_TEXTURE_MAX_LEVEL of a texture with its chain: as far as the chain goes.
constexpr GLint allLevels = 1000;

int chainLength(int width, int height) {
    int count = 0;
    while (width > 1 || height > 1) {
        width = halvedSide(width);
        height = halvedSide(height);
        ++count;
    }
    return count;
}

// The anisotropy a face gets: the context's largest, at most 16; 1 (none) without the
// extension.
float faceAnisotropy() {
    if (!hasGLExtension("GL_EXT_texture_filter_anisotropic") && !hasGLExtension("GL_ARB_texture_filter_anisotropic"))
        return 1.0f;
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return largest < 16.0f ? largest : 16.0f;
}

GLenum formatOf(const TDecodedImage& image) { return image.bytesPerPixel == 4 ? GL_RGBA : GL_RGB; }

// Binds a texture for the length of a scope and puts the one bound before back.
struct BoundTexture {
    GLint previous = 0;
    explicit BoundTexture(GLuint texture) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~BoundTexture() { glBindTexture(GL_TEXTURE_2D, GLuint(previous)); }
};

// Tightly packed rows for the length of a scope: the default alignment of 4 would misread RGB
// rows whose length is not a multiple of 4.
struct PackedRows {
    GLint previous = 4;
    PackedRows() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~PackedRows() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous); }
};

}  // namespace

FaceUpload::FaceUpload(const TDecodedImage& image, std::vector<TDecodedImage> givenChain, const FaceFiltering& filtering)
    : base(&image),
      chain(std::move(givenChain)),
      filterHere(false),
      baseWidth(image.width),
      baseHeight(image.height),
      bytesPerPixel(image.bytesPerPixel) {
    makeTexture(image, filtering);
}

FaceUpload::FaceUpload(TDecodedImage&& image, const FaceFiltering& filtering)
    : ownedBase(std::move(image)),
      base(&ownedBase),
      filterHere(false),
      baseWidth(ownedBase.width),
      baseHeight(ownedBase.height),
      bytesPerPixel(ownedBase.bytesPerPixel) {
    makeTexture(ownedBase, filtering);
}

void FaceUpload::makeTexture(const TDecodedImage& image, const FaceFiltering& filtering) {
    if (filtering.mipmapped) {
        levels = 1 + chainLength(image.width, image.height);
        filterHere = chain.empty();
        if (!filterHere && int(chain.size()) != levels - 1)
            throw std::logic_error("a face's chain was given with " + std::to_string(chain.size()) + " levels instead of " +
                                   std::to_string(levels - 1));
        if (filterHere) chain.resize(size_t(levels - 1));
    } else {
        chain.clear();
    }
    glGenTextures(1, &name);
    BoundTexture bound(name);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, filtering.lodBias);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A driver that sizes a texture's storage when its base level is given (Mesa does) makes
    // room for the whole chain only when the filtering then asks for one; otherwise the first
    // chain level would make it copy the base level into new storage, in one long call.
    if (levels > 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, allLevels);
    }
    GLenum format = formatOf(image);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image.width, image.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // Until finish(), the base level alone is read, so the texture is complete and drawable
    // while its chain is still being made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (levels > 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

FaceUpload::~FaceUpload() {
    if (name != 0) glDeleteTextures(1, &name);
}

size_t FaceUpload::step() {
    if (done()) return 0;
    if (level == 1 && row == 0 && baseInTextureOnly) readBaseBack();
    const TDecodedImage* above = level == 1 ? base : level >= 2 ? &chain[size_t(level - 2)] : nullptr;
    if (level > 0 && row == 0 && filterHere) chain[size_t(level - 1)] = halvedImageOf(*above);
    const TDecodedImage& source = level == 0 ? *base : chain[size_t(level - 1)];
    BoundTexture bound(name);
    PackedRows packed;
    GLenum format = formatOf(source);
    if (level > 0 && row == 0)
        glTexImage2D(GL_TEXTURE_2D, level, GLint(format), source.width, source.height, 0, format, GL_UNSIGNED_BYTE,
                     nullptr);
    const size_t rowBytes = size_t(source.width) * size_t(source.bytesPerPixel);
    const int rows = std::min(source.height - row, int(std::max<size_t>(1, sliceBytes / rowBytes)));
    if (level > 0 && filterHere) halveRows(*above, chain[size_t(level - 1)], row, rows);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, row, source.width, rows, format, GL_UNSIGNED_BYTE, source.row(row));
    row += rows;
    if (row == source.height) {
        row = 0;
        // A level is needed once uploaded only to filter the one below it.
        if (level >= 2) chain[size_t(level - 2)] = TDecodedImage();
        if (level >= 1 && !filterHere) chain[size_t(level - 1)] = TDecodedImage();
        ++level;
        // With its chain given, the base image is not read again: the caller may free it.
        if (level == 1 && !filterHere) base = nullptr;
        // A base taken is let go once uploaded (see the constructor); a chain made here reads
        // it back from the texture.
        if (level == 1 && base == &ownedBase) {
            ownedBase.pixels = std::vector<unsigned char>();
            baseInTextureOnly = filterHere && !done();
        }
        // The base read back for the first chain level goes once that level is made.
        if (level == 2 && filterHere && base == &ownedBase) {
            base = nullptr;
            ownedBase = TDecodedImage();
        }
        if (done()) chain.clear();
    }
    return size_t(rows) * rowBytes;
}

void FaceUpload::readBaseBack() {
    allocatePixels(ownedBase, std::string("a face texture read back"));
    BoundTexture bound(name);
    GLint previous = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previous);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, formatOf(ownedBase), GL_UNSIGNED_BYTE, ownedBase.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previous);
    baseInTextureOnly = false;
}

size_t FaceUpload::nextStepBytes() const {
    if (done()) return 0;
    int width = baseWidth, height = baseHeight;
    for (int i = 0; i < level; ++i) {
        width = halvedSide(width);
        height = halvedSide(height);
    }
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    return size_t(std::min(height - row, int(std::max<size_t>(1, sliceBytes / rowBytes)))) * rowBytes;
}

bool FaceUpload::advance(size_t bytes) {
    size_t uploaded = 0;
    do {
        uploaded += step();
    } while (!done() && uploaded + nextStepBytes() <= bytes);
    return !done();
}

void FaceUpload::finish() {
    if (!done()) throw std::logic_error("a face texture was finished before its levels were all uploaded");
    if (levels <= 1) return;
    BoundTexture bound(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, allLevels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    float anisotropy = faceAnisotropy();
    if (anisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

int FaceUpload::release() { return int(std::exchange(name, 0u)); }

void finishWithDriverChain(int texture) {
    using GenerateMipmap = void (*)(GLenum);
    static GenerateMipmap generate =
        glVersionAtLeast(3, 0) ? reinterpret_cast<GenerateMipmap>(platform::glProcAddress("glGenerateMipmap")) : nullptr;
    if (!generate) return;
    BoundTexture bound{GLuint(texture)};
    // A texture whose base level was never given (its upload was given up) has no chain to make.
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    if (width <= 0) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, allLevels);
    generate(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    float anisotropy = faceAnisotropy();
    if (anisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}
