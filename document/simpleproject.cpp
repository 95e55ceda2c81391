// The loaded panorama: checks a ".skl" file's size table, unpacks its six JPEG images into
// the face files "jjj0.jpg".."jjj5.jpg" of the private temporary directory and decodes them
// on every core while uploading each as a texture, and draws them as the inside of a cube around
// the viewer.
#include "document/simpleproject.h"
#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>
#include "core/cubefaces.h"
#include "core/filebytes.h"
#include "core/panoramaface.h"
#include "core/panoramatable.h"
#include "core/parallel.h"
#include "core/widepath.h"
#include "document/panoramabudget.h"
#include "document/panoramaerror.h"
#include "gl/glextensions.h"
#include "images/imagefile.h"
#include "images/panoramapicture.h"
#include "materials/faceupload.h"
#include "materials/materialmanager.h"
#include "platform/memorypolicy.h"
#include "platform/tempdir.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
namespace {

constexpr int faceCount = panoramaFaceCount;
// Decoded faces that may wait beyond the one being uploaded.
constexpr int decodeAhead = 2;

void deleteTexture(int texture) {
    GLuint name = GLuint(texture);
    glDeleteTextures(1, &name);
}

// The largest texture side assumed before the OpenGL context exists; a face decoded larger than
// the context takes is decoded again by the load, which then refuses it.
constexpr int provisionalLargestSide = 16384;

}  // namespace

SimpleProject::SimpleProject() : prefetch(std::make_unique<PanoramaPrefetch>()) {
    setClassName("SimpleProject");
    prefetch->deleteTexture = deleteTexture;
}

std::unique_ptr<PanoramaPrefetch> SimpleProject::decodeAtStart(const std::string& path) {
    if (path.empty() || hasPictureExtension(path)) return nullptr;
    auto decoding = std::make_unique<PanoramaPrefetch>();
    decoding->start(path, provisionalLargestSide, false, decodeAhead + 1);
    // A file that cannot be looked at is left to the load, which says why.
    if (decoding->path().empty()) return nullptr;
    return decoding;
}

void SimpleProject::adoptPrefetch(std::unique_ptr<PanoramaPrefetch> decoding) {
    if (!decoding) return;
    dropUploadAhead();
    decoding->deleteTexture = deleteTexture;
    prefetch = std::move(decoding);
}

SimpleProject::~SimpleProject() {
    dropUploadAhead();
    clearFaces();
}

void SimpleProject::loadPanorama(std::wstring path) {
    // A picture goes to loadPicture; everything else is read as a ".skl" file.
    if (hasPictureExtension(utf8FromWide(path))) return loadPicture(utf8FromWide(path));
    const auto began = std::chrono::steady_clock::now();
    std::string panoramaPath = utf8FromWide(path);
    // Only a regular file is read: opened without blocking (a named pipe without a writer would
    // otherwise hang here) and looked at on its descriptor.
    std::unique_ptr<RegularFile> file;
    try {
        file = std::make_unique<RegularFile>(panoramaPath);
    } catch (const FileOpenError& error) {
        if (error.systemError) throw unreadablePanorama(panoramaPath, std::strerror(error.systemError));
        if (S_ISDIR(error.mode)) throw unreadablePanorama(panoramaPath, "it is a folder");
        throw PanoramaError(error.what(), panoramaPath, -1);
    }
    auto readFile = [&file](int64_t offset, char* into, size_t count) { return file->readAt(offset, into, count); };

    // A file that does not back up its size table is refused before anything is released, so
    // the current panorama stays as it is.
    unsigned char start[panoramaTableBytes] = {};
    size_t available = 0;
    try {
        available = readFile(0, reinterpret_cast<char*>(start), sizeof start);
    } catch (const std::exception& error) {
        throw PanoramaError(error.what(), panoramaPath, -1);
    }
    PanoramaTable table = panoramaTableOf(start, available, file->size());
    if (!table.valid()) throw refusedPanoramaTable(panoramaPath, table);
    const PanoramaSizes& sizes = table.sizes;
    // The faces' headers say what the panorama will take before anything of it is decoded.
    const unsigned long long budget = platform::memoryBudget();
    PanoramaBudgetCheck check = checkPanoramaBudget(readFile, table, budget);
    if (!check.fits()) throw PanoramaError(panoramaPath + ": " + check.problem, panoramaPath, check.face);

    // Set when the load is given up or a face fails: the decodes still running end at once
    // instead of finishing faces nobody will see.
    std::atomic<bool> stopDecoding{false};
    DecodeLimits limits;
    limits.memoryBytes = budget;
    limits.stop = &stopDecoding;

    // Gives the window its turn while this thread waits (see whileOpening); a throw from it
    // gives the load up.
    bool gaveUp = false;
    int uploaded = 0;
    std::function<void()> answer;
    if (whileOpening) {
        answer = [&] {
            std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
            try {
                whileOpening(uploaded, elapsed.count());
            } catch (...) {
                gaveUp = true;
                stopDecoding = true;
                throw;
            }
        };
    }
    // A texture half made ahead goes: its face's pixels are taken now.
    dropUploadAhead();
    // Faces the background decoding already made of this very file.
    PanoramaPrefetch::Faces ready = prefetch->take(panoramaPath, answer);
    // From the first face that cannot be used on, the faces are made anew: a face decoded
    // before the context told the largest side it takes and is larger, or a texture made ahead
    // with another filtering.
    const int largestSide = materialManager().largestTextureSide();
    for (int i = 0; i < ready.count; ++i) {
        const TDecodedImage& image = ready.images[size_t(i)];
        bool usable = ready.textures[size_t(i)] >= 0 ? filteringAhead == faceFiltering
                                                    : image.width <= largestSide && image.height <= largestSide;
        if (!usable) {
            ready.count = i;
            break;
        }
    }
    prefetchedFacesUsed = ready.count;
    // Textures made ahead that the load does not adopt (it failed before their turn) go.
    struct UnusedTextures {
        PanoramaPrefetch::Faces& faces;
        ~UnusedTextures() {
            for (int& texture : faces.textures)
                if (texture >= 0) deleteTexture(std::exchange(texture, -1));
        }
    } unused{ready};

    // The new panorama is made beside the current one, which stays whole (faces, textures, face
    // files) until every new face is uploaded: its face files are written under names of their
    // own and its textures stay outside the texture cache, and the swap at the end takes their
    // places. A load that fails or is given up deletes what it made and leaves the current
    // panorama as it was.
    std::string directory;
    try {
        directory = platform::privateTempDir();
    } catch (const platform::TemporaryFolderError& error) {
        throw PanoramaError(std::string(error.what()) + ": the faces of " + panoramaPath + " cannot be unpacked there",
                            panoramaPath, -1);
    }
    std::string faceNames[faceCount];
    std::string newNames[faceCount];
    std::string facePaths[faceCount];
    std::string newPaths[faceCount];
    // jjjN.jpg: the face files of the private temporary directory, face N's JPEG as the panorama
    // holds it; the name is fixed because platform/tempdir.cpp removes exactly these on any exit.
    // jjjN.new.jpg: the face files of a panorama being opened, renamed to jjjN.jpg once all six
    // are uploaded.
    for (int i = 0; i < faceCount; ++i) {
        faceNames[i] = "jjj" + std::to_string(i) + ".jpg";
        newNames[i] = "jjj" + std::to_string(i) + ".new.jpg";
        facePaths[i] = directory + faceNames[i];
        newPaths[i] = directory + newNames[i];
    }
    std::unique_ptr<FaceUpload> uploads[faceCount];
    struct Unfinished {
        std::string* names;
        std::unique_ptr<FaceUpload>* uploads;
        bool swapped = false;
        ~Unfinished() {
            if (swapped) return;
            for (int i = 0; i < faceCount; ++i) {
                uploads[i].reset();
                platform::removePrivateFile(names[i]);
            }
        }
    } unfinished{newNames, uploads};

    // Each face is unpacked into its new face file and decoded from it on a thread of its own
    // (every thread reads the panorama through its own stream, at the face's offset), while
    // this thread, which owns the OpenGL context, uploads the faces in order as they come, a
    // band of rows at a time with the window answered between bands. At most two decoded faces
    // wait beyond the one being uploaded. A face's pixels go once it is uploaded; after the first
    // frame its mip chain is box-filtered from its base level read back from the texture and
    // uploaded a slice per tick (TMaterialManager::advanceFaceChains), so the open itself spends
    // no time on chains.
    TDecodedImage images[faceCount];
    // Why a face failed, on the thread that unpacked or decoded it: read after the threads ended.
    enum class Failure { none, unpack, oversized, temporaryFolder, decode };
    FaceBytes oversized[faceCount];
    Failure failures[faceCount] = {};
    std::string reasons[faceCount];
    // The first two bytes of each face, which say what a face that does not decode holds.
    char firstBytes[faceCount][2] = {};
    size_t firstByteCounts[faceCount] = {};
    const FaceFiltering filtering = faceFiltering;
    auto lastAnswer = began;
    try {
        orderedPipeline(
            faceCount, hardwareThreads(), decodeAhead,
            [&](int i) {
                try {
                    // The face's bytes as far as its JPEG end marker; a size the face's pixels
                    // cannot need is refused before it is read.
                    FaceBytes face = readFaceBytes(table.offsets[size_t(i)], sizes[i], readFile);
                    if (face.oversized) {
                        failures[i] = Failure::oversized;
                        oversized[i] = std::move(face);
                        throw std::runtime_error("oversized face");
                    }
                    std::copy(face.bytes.begin(), face.bytes.begin() + std::min<size_t>(face.bytes.size(), 2),
                              firstBytes[i]);
                    firstByteCounts[i] = std::min<size_t>(face.bytes.size(), 2);
                    try {
                        platform::writePrivateFile(newNames[i], face.bytes.data(), face.bytes.size());
                    } catch (const platform::TemporaryFolderError& error) {
                        failures[i] = Failure::temporaryFolder;
                        reasons[i] = error.what();
                        throw;
                    }
                } catch (const std::exception& error) {
                    if (failures[i] == Failure::none) {
                        failures[i] = Failure::unpack;
                        reasons[i] = error.what();
                    }
                    stopDecoding = true;
                    throw;
                }
                if (i < ready.count) {
                    if (ready.textures[size_t(i)] >= 0) return;
                    images[i] = std::move(ready.images[size_t(i)]);
                } else {
                    try {
                        // RGBA rows: the driver copies them into the texture as they are.
                        decodeImageFile(newPaths[i], largestSide, 4, images[i], true, limits);
                    } catch (const DecodeStopped&) {
                        // Stopped because the load ends: the reason is elsewhere.
                        throw;
                    } catch (const std::exception& error) {
                        failures[i] = Failure::decode;
                        reasons[i] = error.what();
                        stopDecoding = true;
                        throw;
                    }
                }
            },
            [&](int i) {
                if (i >= ready.count || ready.textures[size_t(i)] < 0) {
                    // The chain is filtered from the base after the first frame, slice by slice
                    // (TMaterialManager::advanceFaceChains), so the open spends no time on it.
                    uploads[i] = std::make_unique<FaceUpload>(std::move(images[i]), filtering);
                    while (!uploads[i]->baseUploaded()) {
                        uploads[i]->step();
                        // As while waiting: every few tens of milliseconds, so that an open
                        // that is quick never turns to the window at all.
                        auto now = std::chrono::steady_clock::now();
                        if (answer && now - lastAnswer >= std::chrono::milliseconds(uploadAnswerMilliseconds)) {
                            lastAnswer = now;
                            answer();
                        }
                    }
                    images[i] = TDecodedImage();
                }
                ++uploaded;
            },
            answer);
    } catch (...) {
        // The first face that could not be unpacked or decoded, with every face before it
        // uploaded or stopped because of it, is the loader's refusal; anything else (an upload
        // that failed, a load given up) goes on as it is.
        int failed = uploaded;
        while (failed < faceCount && failures[failed] == Failure::none) ++failed;
        if (gaveUp || failed >= faceCount) throw;
        if (failures[failed] == Failure::oversized)
            throw oversizedPanoramaFace(panoramaPath, failed, sizes[failed], oversized[failed].width,
                                        oversized[failed].height);
        if (failures[failed] == Failure::temporaryFolder)
            throw PanoramaError(reasons[failed] + ": the faces of " + panoramaPath + " cannot be unpacked there",
                                panoramaPath, failed);
        if (failures[failed] == Failure::unpack) throw unpackFailed(panoramaPath, failed, reasons[failed]);
        throw refusedPanoramaFace(panoramaPath, failed, firstBytes[failed], firstByteCounts[failed],
                                  faceDecoderWords(reasons[failed], newPaths[failed]));
    }

    // The swap: the current panorama goes (its files, its textures and the rest of the texture
    // cache, which every new panorama starts without), and the new faces take the face files'
    // names.
    clearFaces();
    materialManager().releaseTextures();
    unfinished.swapped = true;
    for (int i = 0; i < faceCount; ++i) {
        try {
            platform::renamePrivateFile(newNames[i], faceNames[i]);
        } catch (const platform::TemporaryFolderError& error) {
            for (int j = i; j < faceCount; ++j) platform::removePrivateFile(newNames[j]);
            for (int j = 0; j < i; ++j) platform::removePrivateFile(faceNames[j]);
            unfinished.swapped = false;
            throw PanoramaError(std::string(error.what()) + ": the faces of " + panoramaPath + " cannot be unpacked there",
                                panoramaPath, i);
        }
    }
    for (int i = 0; i < faceCount; ++i) {
        int textureName = -1;
        if (uploads[i]) {
            textureName = materialManager().adoptFaceUpload(facePaths[i], std::move(uploads[i]), filtering);
        } else {
            textureName = materialManager().adoptPanoramaFace(facePaths[i], ready.textures[size_t(i)], filtering);
            ready.textures[size_t(i)] = -1;
        }
        faces.emplace_back(wideFromUtf8(facePaths[i]), textureName);
    }
    fade = 1.0;
}

void SimpleProject::prefetchPanorama(const std::wstring& path) {
    dropUploadAhead();
    // Pictures are not decoded ahead.
    if (hasPictureExtension(utf8FromWide(path))) return;
    prefetch->start(utf8FromWide(path), materialManager().largestTextureSide());
    filteringAhead = faceFiltering;
}

void SimpleProject::dropUploadAhead() { uploadAhead.reset(); }

bool SimpleProject::makeTextureAhead() {
    try {
        if (!uploadAhead) {
            uploadAheadFace = prefetch->nextFaceWithoutTexture();
            if (uploadAheadFace < 0) return false;
            uploadAhead = std::make_unique<FaceUpload>(prefetch->decodedFace(uploadAheadFace),
                                                       std::vector<TDecodedImage>(), filteringAhead);
        }
        // One slice per tick: a large face takes many ticks, each of them short.
        if (!uploadAhead->advance(FaceUpload::sliceBytes)) {
            uploadAhead->finish();
            prefetch->textureMade(uploadAheadFace, uploadAhead->release());
            uploadAhead.reset();
        }
        return true;
    } catch (const std::exception& error) {
        // Nothing is lost: the load of that panorama decodes and uploads the face itself, and
        // reports the failure if it fails again.
        std::fprintf(stderr, "The texture of a face decoded ahead of \"%s\" cannot be made (%s); it is made when "
                     "the panorama opens.\n", prefetch->path().c_str(), error.what());
        dropUploadAhead();
        prefetch->drop();
        return false;
    }
}

void SimpleProject::clearFaces() {
    std::vector<GLuint> textureNames;
    textureNames.reserve(faces.size());
    for (const auto& face : faces) textureNames.push_back(GLuint(face.second));
    for (const auto& face : faces)
        platform::removePrivateFile(std::filesystem::path(utf8FromWide(face.first)).filename().string());
    glDeleteTextures(GLsizei(textureNames.size()), textureNames.data());
    faces.clear();
    picture.reset();
    pictureIsCoarse = false;
    fade = 0.0;
}

void SimpleProject::render(TRenderContext* /*context*/) {
    if (picture && picture->shown()) return picture->render(fade);
    if (faces.size() != faceCount) return;
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // The cube writes no depth, so everything drawn later lies in front of it. It is drawn
    // first after the clear, inside the far plane, so every fragment would pass the depth test
    // anyway: testing is switched off, which spares reading the depth buffer at every pixel.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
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
