// The one material manager: flat-colour and textured materials by key, and the texture
// cache that turns image files (JPEG) and the program's PNG images into OpenGL textures.
#include "materials/materialmanager.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/stat.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>
#include <stdexcept>
#include <vector>
#include "gl/glcapabilities.h"
#include "gl/glextensions.h"
#include "images/imagefile.h"
#include "images/mipchain.h"
#include "core/parallel.h"
#include "materials/faceupload.h"
#include "images/pngimage.h"
#include "materials/materialambientdiffusespecular.h"
#include "materials/materialflatcolor.h"
#include "platform/resources.h"

int textureReloadTime = 0;

namespace {

// Nearest double to 1/255, so that byte 255 becomes exactly 1.0.
const double byteToUnit = 0.00392156862745098;

bool isReadableFile(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The largest texture side the current context accepts; images above it are refused
// before they are decoded.
int maxTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    // Without a current context nothing can be uploaded anyway; the floor every OpenGL
    // implementation supports keeps the guard meaningful.
    return side > 0 ? int(side) : 64;
}

// Binds the new texture and sets what both loaders set first.
void bindNewTexture(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, -1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void upload(const TDecodedImage& image, bool mipmapped) {
    GLenum format = image.bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    // Rows are tightly packed, which the default alignment of 4 would misread for RGB
    // rows whose length is not a multiple of 4.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmapped) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(format), image.width, image.height, format, GL_UNSIGNED_BYTE,
                          image.pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                     image.pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

}  // namespace

TMaterialManager& materialManager() {
    static TMaterialManager* manager = nullptr;
    if (!manager) manager = new TMaterialManager();
    return *manager;
}

TMaterialPtr TMaterialManager::flatColorMaterial(int packedColor) {
    auto found = colorMaterials.find(packedColor);
    if (found != colorMaterials.end()) return found->second;
    unsigned key = unsigned(packedColor);
    TCADVec4 color(double(key & 0xFF) * byteToUnit, double((key >> 8) & 0xFF) * byteToUnit,
                   double((key >> 16) & 0xFF) * byteToUnit, double((key >> 24) & 0xFF) * byteToUnit);
    TMaterialPtr material = std::make_shared<TMaterialFlatColor>(color);
    colorMaterials[packedColor] = material;
    return material;
}

TMaterialPtr TMaterialManager::texturedMaterial(const std::string& textureName) {
    auto found = textureMaterials.find(textureName);
    if (found != textureMaterials.end()) return found->second;
    int texture = loadTextureFile(textureName, false, false);
    TMaterialPtr material = std::make_shared<TMaterialAmbientDiffuseSpecular>(
        TCADVec3(0.75, 0.75, 0.75), texture, TCADVec3(0, 0, 0), 0.0, 0.0, TCADVec3(1, 1, 1), 0.0);
    material->name = textureName;
    textureMaterials[textureName] = material;
    return material;
}

int TMaterialManager::loadTextureFile(std::string path, bool withAlpha, bool clamp) {
    if (path.empty()) return -1;
    auto cached = textureCache.find(path);
    if (cached != textureCache.end()) return cached->second;
    if (!isReadableFile(path)) return -1;

    return cacheNewTexture(path, [&] {
        if (clamp) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            glEnable(GL_TEXTURE_2D);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        // The decoder's RGB rows, top row first, are already the upload layout; alpha is
        // added in place when asked for.
        TDecodedImage& image = decodeBuffer;
        decodeImageFile(path, maxTextureSide(), withAlpha ? 4 : 3, image);
        if (withAlpha) addAlphaFromBrightness(image);
        upload(image, !clamp);
    });
}

int TMaterialManager::loadPanoramaFace(const std::string& path, const FaceFiltering& filtering) {
    if (path.empty()) return -1;
    auto cached = textureCache.find(path);
    if (cached != textureCache.end()) return cached->second;
    if (!isReadableFile(path)) return -1;
    // RGBA rows, which the driver copies as they are (RGB ones it converts, much more slowly).
    decodeImageFile(path, maxTextureSide(), 4, decodeBuffer, true);
    return uploadPanoramaFace(path, decodeBuffer, filtering);
}

int TMaterialManager::uploadPanoramaFace(const std::string& path, const TDecodedImage& image,
                                         const FaceFiltering& filtering) {
    auto cached = textureCache.find(path);
    if (cached != textureCache.end()) return cached->second;
    // The chain is filtered now, while the image is at hand, and uploaded later
    // (advanceFaceChains) so that the first frame comes sooner.
    std::vector<TDecodedImage> chain;
    if (filtering.mipmapped) chain = boxFilteredChain(image, hardwareThreads());
    auto upload = std::make_unique<FaceUpload>(image, std::move(chain), filtering);
    while (!upload->baseUploaded()) upload->step();
    int texture = adoptFaceUpload(path, std::move(upload), filtering);
    // Left bound, as every texture the cache makes.
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glEnable(GL_TEXTURE_2D);
    return texture;
}

int TMaterialManager::adoptFaceUpload(const std::string& path, std::unique_ptr<FaceUpload> upload,
                                      const FaceFiltering& filtering) {
    if (!upload || !upload->baseUploaded()) throw std::logic_error("a face was cached before its base level was uploaded: " + path);
    auto cached = textureCache.find(path);
    // The upload deletes its texture as it goes.
    if (cached != textureCache.end()) return cached->second;
    int texture = upload->texture();
    textureCache[path] = texture;
    faceFilterings[path] = filtering;
    ++textureGeneration;
    if (upload->done()) {
        upload->finish();
        upload->release();
    } else {
        chainUploads[path] = std::move(upload);
        facesAwaitingChains.push_back(path);
    }
    return texture;
}

int TMaterialManager::makeFaceTexture(const TDecodedImage& image, const FaceFiltering& filtering) {
    FaceUpload upload(image, {}, filtering);
    while (upload.step() > 0) {
    }
    upload.finish();
    return upload.release();
}

int TMaterialManager::adoptPanoramaFace(const std::string& path, int texture, const FaceFiltering& filtering) {
    auto cached = textureCache.find(path);
    if (cached != textureCache.end()) {
        GLuint unused = GLuint(texture);
        glDeleteTextures(1, &unused);
        return cached->second;
    }
    textureCache[path] = texture;
    faceFilterings[path] = filtering;
    ++textureGeneration;
    return texture;
}

int TMaterialManager::largestTextureSide() const { return maxTextureSide(); }

bool TMaterialManager::advanceFaceChains(size_t bytes) {
    if (facesAwaitingChains.empty()) return false;
    size_t uploaded = 0;
    for (const std::string& key : facesAwaitingChains) {
        auto upload = chainUploads.find(key);
        if (upload == chainUploads.end()) {
            // A texture whose pixels are gone (a 360° picture's tile): the driver makes its
            // chain, in one call.
            auto cached = textureCache.find(key);
            // A face leaves the cache only through releaseTextures, which empties this list too.
            if (cached == textureCache.end()) throw std::logic_error("a face awaiting its mip chain is not cached: " + key);
            chainUploads[key] = nullptr;
            finishWithDriverChain(cached->second);
            continue;
        }
        if (!upload->second) continue;
        // At least one step in all, then as many as keep within `bytes`.
        while (!upload->second->done() && (uploaded == 0 || uploaded + upload->second->nextStepBytes() <= bytes))
            uploaded += upload->second->step();
        if (!upload->second->done()) break;
    }
    for (const std::string& key : facesAwaitingChains)
        if (chainUploads[key] && !chainUploads[key]->done()) return false;
    // Every chain is there: the faces switch to their final filtering together, so the picture
    // changes once.
    for (const std::string& key : facesAwaitingChains) {
        if (!chainUploads[key]) continue;
        chainUploads[key]->finish();
        chainUploads[key]->release();
    }
    chainUploads.clear();
    facesAwaitingChains.clear();
    ++textureGeneration;
    return true;
}

bool TMaterialManager::completeFaceChains() { return advanceFaceChains(SIZE_MAX); }

int TMaterialManager::loadTextureResource(std::string resourceName, bool withAlpha, bool clamp) {
    (void)clamp;  // resource textures always clamp to their edges
    if (resourceName.empty()) return -1;
    auto cached = textureCache.find(resourceName);
    if (cached != textureCache.end()) return cached->second;

    return cacheNewTexture(resourceName, [&] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        const platform::EmbeddedResource* resource = platform::findResource(resourceName);
        if (!resource) throw std::runtime_error("No image resource named " + resourceName);
        // Decoded bottom row first: the picture's top lies at t = 1.
        TDecodedImage image = decodePngMemory(resource->data, resource->size, resourceName, maxTextureSide(), true);
        if (!withAlpha) {
            dropAlpha(image);
        } else if (!image.hasTransparency) {
            addAlphaFromBrightness(image);
        }
        upload(image, true);
    });
}

int TMaterialManager::cacheNewTexture(const std::string& key, const std::function<void()>& fill) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    textureCache[key] = int(texture);
    ++textureGeneration;
    try {
        bindNewTexture(texture);
        fill();
    } catch (...) {
        textureCache.erase(key);
        glDeleteTextures(1, &texture);
        throw;
    }
    return int(texture);
}

void TMaterialManager::releaseTextures() {
    std::vector<GLuint> textures;
    textures.reserve(textureCache.size());
    for (const auto& entry : textureCache) textures.push_back(GLuint(entry.second));
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    // Their textures were deleted with the cache's.
    for (auto& upload : chainUploads)
        if (upload.second) upload.second->release();
    chainUploads.clear();
    textureCache.clear();
    faceFilterings.clear();
    facesAwaitingChains.clear();
    ++textureGeneration;
}

void TMaterialManager::reloadTextures() {
    std::vector<std::string> names;
    names.reserve(textureCache.size());
    for (const auto& entry : textureCache) names.push_back(entry.first);
    std::map<std::string, FaceFiltering> faces = faceFilterings;
    releaseTextures();
    for (const std::string& name : names) {
        // Faces come back as faces with their filtering, as a load makes them: with their base
        // level only and awaiting their chains (completeFaceChains), so that a reload costs
        // what an open costs. One whose file is gone fails below.
        auto face = faces.find(name);
        if (face != faces.end() && loadPanoramaFace(name, face->second) != -1) continue;
        // Files come back clamped and without alpha, resources with alpha, whatever
        // flags they were first loaded with.
        if (loadTextureFile(name, false, true) == -1) loadTextureResource(name, true, true);
    }
    // The reloaded faces shared the decode buffer; with all of them in OpenGL it goes.
    releaseDecodeBuffer();
    textureReloadTime = int(std::time(nullptr));
}
