// The one material manager: flat-colour and textured materials by key, and the texture
// cache that turns image files and the program's PNG images into OpenGL textures.
#pragma once
#include <map>
#include <string>
#include "materials/material.h"

class TMaterialManager {
public:
    TMaterialPtr flatColorMaterial(int packedColor);
    TMaterialPtr texturedMaterial(const std::string& textureName);
    int loadTextureFile(std::string path, bool withAlpha, bool clamp);
    int loadTextureResource(std::string resourceName, bool withAlpha, bool clamp);
    void releaseTextures();
    void reloadTextures();

    std::map<int, TMaterialPtr> colorMaterials;
    std::map<std::string, TMaterialPtr> textureMaterials;
    std::map<std::string, int> textureCache;
};

TMaterialManager& materialManager();

// Seconds (as time(NULL) gives them) of the last reloadTextures; 0 at start.
extern int textureReloadTime;
