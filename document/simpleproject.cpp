// The loaded panorama: checks a ".skl" file's size table, unpacks its six JPEG images into
// the face files "jjj0.jpg".."jjj5.jpg" of the private temporary directory, has each made
// into a texture, and draws them as the inside of a cube around the viewer.
#include "document/simpleproject.h"
#include <GL/gl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include "document/cubefaces.h"
#include "document/widepath.h"
#include "materials/materialmanager.h"
#include "platform/tempdir.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace {

constexpr int faceCount = 6;
constexpr int tableBytes = 4 * faceCount;

int32_t littleEndianInt32(const unsigned char* bytes) {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

SimpleProject::SimpleProject() { setClassName("SimpleProject"); }

SimpleProject::~SimpleProject() { clearFaces(); }

bool SimpleProject::loadPanorama(std::wstring path) {
    std::string panoramaPath = utf8FromWide(path);
    std::ifstream in(panoramaPath, std::ios::binary);
    if (!in) return false;

    // The size table must be complete, and every image must lie inside the file: a file that
    // does not back up its table is unreadable and leaves the current panorama as it is.
    in.seekg(0, std::ios::end);
    std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char table[tableBytes];
    if (!in || fileSize < tableBytes || !in.read(reinterpret_cast<char*>(table), tableBytes)) return false;
    int32_t sizes[faceCount];
    int64_t total = 0;
    int32_t maxSize = 0;
    for (int i = 0; i < faceCount; ++i) {
        sizes[i] = littleEndianInt32(table + 4 * i);
        if (sizes[i] < 0) return false;
        total += sizes[i];
        if (sizes[i] > maxSize) maxSize = sizes[i];
    }
    if (total > int64_t(fileSize) - tableBytes) return false;

    std::string directory = platform::privateTempDir();
    clearFaces();
    materialManager().releaseTextures();

    std::unique_ptr<char[]> buffer(new char[size_t(maxSize) > 0 ? size_t(maxSize) : 1]);
    for (int i = 0; i < faceCount; ++i) {
        std::string facePath = directory + "jjj" + std::to_string(i) + ".jpg";
        FILE* faceFile = std::fopen(facePath.c_str(), "wb");
        if (!faceFile)
            throw std::runtime_error("cannot create the face file " + facePath + ": " + std::strerror(errno));
        if (!in.read(buffer.get(), sizes[i])) {
            std::fclose(faceFile);
            throw std::runtime_error("cannot read image " + std::to_string(i) + " of " + panoramaPath);
        }
        bool written = std::fwrite(buffer.get(), 1, size_t(sizes[i]), faceFile) == size_t(sizes[i]);
        int writeError = written ? 0 : errno;
        if (std::fclose(faceFile) != 0 && written) {
            written = false;
            writeError = errno;
        }
        if (!written)
            throw std::runtime_error("cannot write the face file " + facePath + ": " + std::strerror(writeError));
        int textureName = materialManager().loadTextureFile(facePath, false, true);
        faces.emplace_back(wideFromUtf8(facePath), textureName);
    }
    fade = 1.0;
    return true;
}

void SimpleProject::clearFaces() {
    std::vector<GLuint> textureNames;
    textureNames.reserve(faces.size());
    for (const auto& face : faces) textureNames.push_back(GLuint(face.second));
    for (const auto& face : faces) {
        std::string facePath = utf8FromWide(face.first);
        if (fileExists(facePath)) std::remove(facePath.c_str());
    }
    glDeleteTextures(GLsizei(textureNames.size()), textureNames.data());
    faces.clear();
    fade = 0.0;
}

void SimpleProject::render(TRenderContext* /*context*/) {
    if (faces.size() != faceCount) return;
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // The cube writes no depth, so everything drawn later lies in front of it.
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_BACK, GL_FILL);
    // The textures are modulated by this grey: 0 is black, 1 shows the images as they are.
    glColor3d(fade, fade, fade);
    glDisable(GL_MULTISAMPLE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(10, 10, 10);
    for (int i = 0; i < faceCount; ++i) {
        glBindTexture(GL_TEXTURE_2D, GLuint(faces[i].second));
        // Edge clamping hides the seams between neighbouring faces.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBegin(GL_QUADS);
        for (const CubeCorner& corner : cubeFaceCorners[i]) {
            glTexCoord2d(corner.s, corner.t);
            glVertex3d(corner.x, corner.y, corner.z);
        }
        glEnd();
    }
    glPopMatrix();
}
