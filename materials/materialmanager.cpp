// The one material manager: flat-colour and textured materials by key, and the texture
// cache that turns image files (JPEG) and the program's PNG images into OpenGL textures.
#include "materials/materialmanager.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/stat.h>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>
#include "gl/glcapabilities.h"
#include "gl/glextensions.h"
#include "images/imagefile.h"
#include "images/pngimage.h"
#include "materials/materialambientdiffusespecular.h"
#include "materials/materialflatcolor.h"
#include "platform/glprocaddress.h"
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

// How the current context makes a mip chain: the driver's glGenerateMipmap (OpenGL 3.0 or
// GL_ARB_framebuffer_object), else the GL_GENERATE_MIPMAP parameter (OpenGL 1.4 or
// GL_SGIS_generate_mipmap), which makes the chain while the base level is uploaded. Both
// filter on the driver's side; the chain never goes through a software resize on the CPU.
enum class MipmapMaker { none, function, textureParameter };

using GenerateMipmapFunction = void (*)(GLenum target);

MipmapMaker mipmapMaker(GenerateMipmapFunction& generate) {
    generate = nullptr;
    if (glVersionAtLeast(3, 0) || hasGLExtension("GL_ARB_framebuffer_object")) {
        generate = reinterpret_cast<GenerateMipmapFunction>(platform::glProcAddress("glGenerateMipmap"));
        if (generate) return MipmapMaker::function;
    }
    if (glVersionAtLeast(1, 4) || hasGLExtension("GL_SGIS_generate_mipmap")) return MipmapMaker::textureParameter;
    return MipmapMaker::none;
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

// Uploads a face's image as the bound texture's base level, with a plain linear min filter.
// True when the face is to get a mip chain later (completeChain): asked for and the context
// can make one; until then the texture has only level 0 (max level 0), so it is complete and
// the first frame reads that one level.
bool uploadFaceBase(const TDecodedImage& image, const FaceFiltering& filtering) {
    GenerateMipmapFunction generate = nullptr;
    MipmapMaker maker = filtering.mipmapped ? mipmapMaker(generate) : MipmapMaker::none;
    if (filtering.mipmapped && maker == MipmapMaker::none) {
        static bool told = false;
        if (!told) {
            std::fprintf(stderr, "OpenGL %s makes no mip chains: panorama faces are filtered from their full images\n",
                         reinterpret_cast<const char*>(glGetString(GL_VERSION)));
            told = true;
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    bool chainLater = maker != MipmapMaker::none;
    if (chainLater) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    upload(image, false);
    return chainLater;
}

// The initial GL_TEXTURE_MAX_LEVEL of every texture: levels as far as the chain goes.
constexpr GLint allLevels = 1000;

// Makes the mip chain of the bound face texture from its base level, on the driver's side, and
// switches it to trilinear and anisotropic filtering.
void completeChain() {
    GenerateMipmapFunction generate = nullptr;
    MipmapMaker maker = mipmapMaker(generate);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, allLevels);
    if (maker == MipmapMaker::function) {
        generate(GL_TEXTURE_2D);
    } else if (maker == MipmapMaker::textureParameter) {
        // This way makes the chain only while level 0 is specified: the base level is read
        // back and given again, with the driver making the levels below it.
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
        GLint previousPack = 4, previousUnpack = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousUnpack);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
        glPixelStorei(GL_UNPACK_ALIGNMENT, previousUnpack);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    float anisotropy = faceAnisotropy();
    if (anisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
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
    decodeImageFile(path, maxTextureSide(), 3, decodeBuffer);
    return uploadPanoramaFace(path, decodeBuffer, filtering);
}

int TMaterialManager::uploadPanoramaFace(const std::string& path, const TDecodedImage& image,
                                         const FaceFiltering& filtering) {
    auto cached = textureCache.find(path);
    if (cached != textureCache.end()) return cached->second;
    bool chainLater = false;
    int texture = cacheNewTexture(path, [&] {
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, filtering.lodBias);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glEnable(GL_TEXTURE_2D);
        chainLater = uploadFaceBase(image, filtering);
    });
    faceFilterings[path] = filtering;
    if (chainLater) facesAwaitingChains.push_back(path);
    return texture;
}

int TMaterialManager::makeFaceTexture(const TDecodedImage& image, const FaceFiltering& filtering) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    try {
        bindNewTexture(texture);
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, filtering.lodBias);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (uploadFaceBase(image, filtering)) completeChain();
    } catch (...) {
        glDeleteTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        throw;
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return int(texture);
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

bool TMaterialManager::completeFaceChains() {
    if (facesAwaitingChains.empty()) return false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (const std::string& key : facesAwaitingChains) {
        auto cached = textureCache.find(key);
        // A face leaves the cache only through releaseTextures, which empties this list too.
        if (cached == textureCache.end()) throw std::logic_error("a face awaiting its mip chain is not cached: " + key);
        glBindTexture(GL_TEXTURE_2D, GLuint(cached->second));
        completeChain();
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    facesAwaitingChains.clear();
    ++textureGeneration;
    return true;
}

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
