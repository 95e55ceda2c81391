// The one material manager: flat-colour and textured materials by key, and the texture
// cache that turns image files and the program's PNG images into OpenGL textures.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "images/decodedimage.h"
#include "materials/material.h"

// How the panorama faces are sampled. The viewer's default is a mip chain read with trilinear
// filtering and, where the context offers it, anisotropic filtering (up to 16): at wide fields
// of view a face is drawn several times smaller than its image, and one level read bilinearly
// then skips texels and shimmers while the view turns. `mipmapped = false` gives that one
// bilinear level, for measurements against it. `lodBias` is the texture unit's level-of-detail
// bias, set when a face is loaded.
class FaceUpload;

struct FaceFiltering {
    bool mipmapped = true;
    float lodBias = -1.0f;
    bool operator==(const FaceFiltering& other) const { return mipmapped == other.mipmapped && lodBias == other.lodBias; }
};

class TMaterialManager {
public:
    TMaterialPtr flatColorMaterial(int packedColor);
    TMaterialPtr texturedMaterial(const std::string& textureName);
    int loadTextureFile(std::string path, bool withAlpha, bool clamp);
    int loadTextureResource(std::string resourceName, bool withAlpha, bool clamp);
    // A panorama face from a JPEG file: RGB, clamped to its edges (so that neighbouring faces
    // meet without a seam) and filtered as `filtering` says. Cached under `path` like
    // loadTextureFile; -1 for an empty name or a file that cannot be read, and throws what the
    // decoder throws. Only the base level is uploaded, read with a plain linear min filter (max
    // level 0): uploading the mip chain costs a third of the image again, so a mipmapped face
    // waits for advanceFaceChains, and the first frame comes that much sooner.
    int loadPanoramaFace(const std::string& path, const FaceFiltering& filtering);
    // The second half of loadPanoramaFace, for an image decoded elsewhere (on another thread)
    // from the file at `path`: the texture is made and cached under `path` exactly as
    // loadPanoramaFace makes it (its chain box-filtered here, see images/mipchain.h). An image
    // already cached under `path` is kept.
    int uploadPanoramaFace(const std::string& path, const TDecodedImage& image, const FaceFiltering& filtering);
    // Caches the texture of `upload` under `path` once its base level is uploaded (the load
    // uploads it in slices, see materials/faceupload.h): final at once when it has no chain
    // left to upload, else awaiting advanceFaceChains as a face of uploadPanoramaFace does. When
    // `path` is cached already, `upload` and its texture go and the cached one is returned.
    int adoptFaceUpload(const std::string& path, std::unique_ptr<FaceUpload> upload, const FaceFiltering& filtering);
    // A face texture made ahead of its panorama's load, outside the cache: made as
    // uploadPanoramaFace makes it, with its mip chain (when `filtering` has one) made at once,
    // so that it is final. The caller owns it until adoptPanoramaFace; the bound texture stays.
    int makeFaceTexture(const TDecodedImage& image, const FaceFiltering& filtering);
    // Caches a final face texture (makeFaceTexture, or a FaceUpload finished) under `path`, as
    // uploadPanoramaFace would have made it from that file. When `path` is cached already, the
    // texture given is deleted and the cached one returned.
    int adoptPanoramaFace(const std::string& path, int texture, const FaceFiltering& filtering);
    // The largest image side the current context takes as a texture (asked on the GL thread,
    // before decoding elsewhere).
    int largestTextureSide() const;
    // Uploads about `bytes` more of the mip chains of the faces loaded since they were last
    // completed, in load order, so that the frame routine makes them a slice per tick instead of
    // in one call that blocks for seconds with large faces. Once every chain is there, gives all
    // those faces their final filtering together (GL_LINEAR_MIPMAP_LINEAR over all levels and
    // the anisotropy): every change of filtering changes the picture and so costs a redrawn
    // frame, one redraw instead of six, and the picture changes once. Then counts as a change of
    // texture contents (textureGeneration) and returns true. Keeps the bound texture.
    bool advanceFaceChains(size_t bytes);
    // advanceFaceChains to the end: true when there was a face to complete.
    bool completeFaceChains();
    bool faceChainsPending() const { return !facesAwaitingChains.empty(); }
    void releaseTextures();
    void reloadTextures();
    // Frees the pixel buffer that loadTextureFile and loadPanoramaFace decode into; they keep
    // it from one image to the next, so that a reload of many images shares one buffer.
    // reloadTextures calls this at its end: then no image's pixels stay outside OpenGL.
    void releaseDecodeBuffer() { decodeBuffer = TDecodedImage(); }

    std::map<int, TMaterialPtr> colorMaterials;
    std::map<std::string, TMaterialPtr> textureMaterials;
    std::map<std::string, int> textureCache;
    // The filtering of each cached panorama face, so that a reload makes it the same way.
    std::map<std::string, FaceFiltering> faceFilterings;
    // Counts every change of texture contents (a load or a release): a texture name that
    // comes back after a release may hold another image, so names alone cannot tell.
    unsigned textureGeneration = 0;
    // The cache keys of the faces whose mip chain advanceFaceChains has yet to upload, in load
    // order.
    std::vector<std::string> facesAwaitingChains;
    // Their uploads, by cache key: each holds its chain's pixels until they are uploaded.
    std::map<std::string, std::unique_ptr<FaceUpload>> chainUploads;

private:
    // Makes a texture, keeps it in the cache under `key` and binds it, then has `fill` set its
    // parameters and image. When `fill` throws, the texture and its cache entry are removed
    // again, so that a later request fails the same way instead of getting an empty texture.
    int cacheNewTexture(const std::string& key, const std::function<void()>& fill);

    TDecodedImage decodeBuffer;
};

TMaterialManager& materialManager();

// Seconds (as time(NULL) gives them) of the last reloadTextures; 0 at start.
extern int textureReloadTime;
