// A 360° picture shown as the panorama: the scale it is shown at, its decoding in bands on a
// thread of its own while this (the OpenGL) thread uploads the bands done into texture tiles, the
// coarse first view of a large picture decoded alongside, and the sphere the tiles are drawn on.
#include "document/picturepanorama.h"
#include <GL/gl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include "document/panoramaerror.h"
#include "gl/glextensions.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_TEXTURE_MAX_LEVEL
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

constexpr double pi = 3.14159265358979323846;
// The sphere's radius: inside the far plane, as the cube of a ".skl" panorama.
constexpr float radius = 10.0f;
// Segments of the whole circle and rings from pole to pole: about 1.4 degrees each, so the flat
// triangles stray from the picture's own mapping by far less than a pixel of the largest
// pictures shown.
constexpr int circleSegments = 256;
constexpr int poleToPoleRings = 128;
// The largest side any picture may declare: larger is refused before anything is allocated.
constexpr int largestDeclaredSide = 65500;
// The coarse view is decoded at this scale, or not at all when the picture is shown at it.
constexpr int coarseDenominator = 8;

unsigned nextCacheSerial() {
    static unsigned serial = 0;
    return ++serial;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the file cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoder's words without a leading "JPEG error in FILE: " (or PNG, TIFF, or the bare name),
// which names the file again.
std::string decoderWords(const std::string& message, const std::string& path) {
    // libtiff names the file again in its own message: every prefix goes.
    std::string words = message;
    for (bool found = true; found;) {
        found = false;
        for (const std::string& prefix : {"JPEG error in " + path + ": ", "PNG error in " + path + ": ",
                                          "TIFF error in " + path + ": ", path + ": "}) {
            if (words.compare(0, prefix.size(), prefix) == 0) {
                words = words.substr(prefix.size());
                found = true;
            }
        }
    }
    return words;
}

// Room for width x height RGB pixels, not cleared; a picture too large for the memory left is
// refused with a sentence instead of std::bad_alloc.
std::unique_ptr<unsigned char[]> allocateRows(int width, int height) {
    unsigned char* rows = new (std::nothrow) unsigned char[size_t(width) * size_t(height) * 3];
    if (!rows)
        throw std::runtime_error("there is no memory for its " + std::to_string(width) + " × " +
                                 std::to_string(height) + " pixels");
    return std::unique_ptr<unsigned char[]>(rows);
}

std::string sizeText(long long width, long long height) {
    return std::to_string(width) + " × " + std::to_string(height) + " pixels";
}

}  // namespace

unsigned long long pictureTextureBudget() {
    constexpr unsigned long long mebibyte = 1024ULL * 1024ULL;
    if (const char* text = std::getenv("SKYLUMEN_TEXTURE_BUDGET_MB")) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(text, &end, 10);
        if (*text && end && *end == '\0' && value > 0) return value * mebibyte;
        std::fprintf(stderr, "SKYLUMEN_TEXTURE_BUDGET_MB=\"%s\" is not a whole number of mebibytes above 0; the "
                     "texture budget stays 1024\n", text);
    }
    return 1024ULL * mebibyte;
}

unsigned long long pictureTextureBytes(long long width, long long height, bool mipmapped) {
    unsigned long long base = 4ULL * (unsigned long long)std::max(0LL, width) * (unsigned long long)std::max(0LL, height);
    return mipmapped ? base + base / 3 : base;
}

int pictureScaleDenominator(long long width, long long height, int largestSide, unsigned long long budget,
                            bool mipmapped) {
    for (int denominator : {1, 2, 4, 8}) {
        long long shownWidth = (width + denominator - 1) / denominator;
        long long shownHeight = (height + denominator - 1) / denominator;
        if (shownHeight <= largestSide && pictureTextureBytes(shownWidth, shownHeight, mipmapped) <= budget)
            return denominator;
    }
    return 0;
}

int pictureDetailDenominator(long long fullWidth, long long fullHeight, double pixelsPerDegree) {
    if (!(pixelsPerDegree > 0)) return 1;
    for (int denominator : {8, 4, 2}) {
        double across = double(fullWidth) / denominator / 360.0, down = double(fullHeight) / denominator / 180.0;
        if (std::min(across, down) >= pixelsPerDegree) return denominator;
    }
    return 1;
}

PicturePanorama::~PicturePanorama() { clear(); }

void PicturePanorama::makeTiles(int largestSide) {
    deleteTextures();
    tiles.clear();
    const bool fullCircle = coverage.width >= coverage.fullWidth;
    // Tiles as few as the widest texture allows, each but one column at either side that its
    // neighbours hold.
    int count = width <= largestSide ? 1 : (width + (largestSide - 2) - 1) / (largestSide - 2);
    for (int i = 0; i < count; ++i) {
        Tile tile;
        tile.firstColumn = int((long long)width * i / count);
        tile.columns = int((long long)width * (i + 1) / count) - tile.firstColumn;
        tile.wraps = count == 1 && fullCircle;
        if (count > 1) {
            tile.padLeft = i > 0 || fullCircle ? 1 : 0;
            tile.padRight = i < count - 1 || fullCircle ? 1 : 0;
        }
        tiles.push_back(std::move(tile));
    }

    // The sphere: column u of the shown picture (0..width, pixel edges) lies at the longitude
    // clockwise from ahead, row v (0..height) at the latitude, as the coverage places them.
    auto longitude = [&](double u) {
        double column = coverage.left + u * coverage.width / width;
        return (column / coverage.fullWidth - 0.5) * 2.0 * pi;
    };
    auto latitude = [&](double v) {
        double row = coverage.top + v * coverage.height / height;
        return (0.5 - row / coverage.fullHeight) * pi;
    };
    const bool northPole = coverage.top == 0, southPole = coverage.top + coverage.height >= coverage.fullHeight;
    const int rings = std::max(2, int(std::ceil(double(poleToPoleRings) * coverage.height / coverage.fullHeight)));
    for (Tile& tile : tiles) {
        const int textureWidth = tile.columns + tile.padLeft + tile.padRight;
        const double tileShare = double(tile.columns) / width * coverage.width / coverage.fullWidth;
        const int segments = std::max(2, int(std::ceil(circleSegments * tileShare)));
        auto addVertex = [&](double u, double v) {
            double lon = longitude(u), lat = latitude(v);
            tile.vertices.push_back(radius * float(std::sin(lon) * std::cos(lat)));
            tile.vertices.push_back(radius * float(std::cos(lon) * std::cos(lat)));
            tile.vertices.push_back(radius * float(std::sin(lat)));
            tile.texture2d.push_back(float((u - tile.firstColumn + tile.padLeft) / textureWidth));
            tile.texture2d.push_back(float(v / height));
            return unsigned(tile.vertices.size() / 3 - 1);
        };
        std::vector<unsigned> grid;
        for (int j = 0; j <= rings; ++j)
            for (int i = 0; i <= segments; ++i)
                grid.push_back(addVertex(tile.firstColumn + double(tile.columns) * i / segments, double(height) * j / rings));
        auto at = [&](int i, int j) { return grid[size_t(j) * size_t(segments + 1) + size_t(i)]; };
        for (int j = 0; j < rings; ++j) {
            for (int i = 0; i < segments; ++i) {
                double middle = tile.firstColumn + tile.columns * (i + 0.5) / segments;
                if (j == 0 && northPole) {
                    // The top row is one point: one triangle to it, which takes the pole's texel
                    // at the segment's middle column, so the picture neither pinches nor twists.
                    unsigned pole = addVertex(middle, 0.0);
                    tile.triangles.insert(tile.triangles.end(), {pole, at(i, 1), at(i + 1, 1)});
                } else if (j == rings - 1 && southPole) {
                    unsigned pole = addVertex(middle, double(height));
                    tile.triangles.insert(tile.triangles.end(), {at(i, j), pole, at(i + 1, j)});
                } else {
                    tile.triangles.insert(tile.triangles.end(),
                                          {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
                }
            }
        }
    }
}

void PicturePanorama::uploadRows(const unsigned char* pixels, int firstRow, int rowCount) {
    if (rowCount <= 0) return;
    GLint previousAlignment = 4, previousRowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &previousRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    const unsigned char* rows = pixels + size_t(firstRow) * size_t(width) * 3;
    for (const Tile& tile : tiles) {
        glBindTexture(GL_TEXTURE_2D, GLuint(tile.texture));
        // The tile's own columns and the padding that lies beside them in the picture; padding
        // across the picture's left or right edge (the whole circle in tiles) comes from its
        // other side.
        int from = tile.firstColumn - tile.padLeft, to = tile.firstColumn + tile.columns + tile.padRight;
        int inside = std::max(from, 0), insideEnd = std::min(to, width);
        glTexSubImage2D(GL_TEXTURE_2D, 0, inside - from, firstRow, insideEnd - inside, rowCount, GL_RGB,
                        GL_UNSIGNED_BYTE, rows + size_t(inside) * 3);
        if (from < 0)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, 1, rowCount, GL_RGB, GL_UNSIGNED_BYTE,
                            rows + size_t(width - 1) * 3);
        if (to > width)
            glTexSubImage2D(GL_TEXTURE_2D, 0, to - from - 1, firstRow, 1, rowCount, GL_RGB, GL_UNSIGNED_BYTE, rows);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, previousRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

void PicturePanorama::load(const std::string& path, const PanoramaPictureInfo& info, const Loading& loading) {
    clear();
    fileWidth = info.width;
    fileHeight = info.height;
    coverage = info.coverage;
    startView = info.startView;
    if (coverage.fullWidth <= 0 || coverage.fullHeight <= 0 || coverage.width <= 0 || coverage.height <= 0)
        coverage = {fileWidth, fileHeight, 0, 0, fileWidth, fileHeight};
    if (fileWidth < 4 || fileHeight < 2)
        throw PanoramaError(path + ": a picture of " + sizeText(fileWidth, fileHeight) + " is too small to look around in", path, -1);
    if (fileWidth > largestDeclaredSide || fileHeight > largestDeclaredSide)
        throw PanoramaError(path + ": its header claims " + sizeText(fileWidth, fileHeight) + ", more than " +
                                std::to_string(largestDeclaredSide) + " on a side, which no picture has",
                            path, -1);
    const bool mipmapped = loading.filtering.mipmapped;
    scaleDenominator = pictureScaleDenominator(fileWidth, fileHeight, loading.largestSide, loading.budget, mipmapped);
    if (scaleDenominator == 0)
        throw PanoramaError(path + ": the picture of " + sizeText(fileWidth, fileHeight) +
                                " does not fit the textures of this display even at 1/8 of its size",
                            path, -1);
    // A drawing that needs less detail than the picture holds decodes less of it.
    scaleDenominator = std::max(scaleDenominator,
                                pictureDetailDenominator(coverage.fullWidth, coverage.fullHeight, loading.pixelsPerDegree));
    const bool jpeg = info.format == PictureFormat::Jpeg;
    width = (fileWidth + scaleDenominator - 1) / scaleDenominator;
    height = (fileHeight + scaleDenominator - 1) / scaleDenominator;

    auto makeTextures = [&](PicturePanorama& picture) {
        picture.makeTiles(loading.largestSide);
        for (Tile& tile : picture.tiles) {
            GLuint name = 0;
            glGenTextures(1, &name);
            tile.texture = int(name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, loading.filtering.lodBias);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, tile.wraps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // One level until the chain is made after the first frame (completeFaceChains).
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, tile.columns + tile.padLeft + tile.padRight, picture.height, 0,
                         GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        }
        if (glGetError() == GL_OUT_OF_MEMORY) {
            picture.deleteTextures();
            throw PanoramaError(path + ": the display has no room for the textures of the picture at " +
                                    sizeText(picture.width, picture.height),
                                path, -1);
        }
    };

    if (!jpeg) {
        // PNG and TIFF decode a row at a time on this thread, averaged down on the way as a JPEG
        // would be decoded at its reduced scale: what is held is the picture as shown.
        DecodeLimits limits;
        limits.memoryBytes = loading.memoryBudget;
        const unsigned long long shownBytes = 3ULL * (unsigned long long)width * (unsigned long long)height;
        if (limits.memoryBytes && shownBytes > limits.memoryBytes)
            throw PanoramaError(path + ": " + overBudgetText(width, height, shownBytes, limits.memoryBytes), path, -1);
        std::unique_ptr<unsigned char[]> shown;
        std::vector<unsigned> sums;
        auto lastAnswer = std::chrono::steady_clock::now();
        const int denominator = scaleDenominator;
        bool gaveUp = false;  // true while the window has its turn, which may throw
        try {
            decodeImageBytesInRows(
                readWholeFile(path), path, largestDeclaredSide, limits,
                [&](int decodedWidth, int decodedHeight) {
                    if (decodedWidth != fileWidth || decodedHeight != fileHeight)
                        throw std::runtime_error("it decodes to " + sizeText(decodedWidth, decodedHeight) +
                                                 ", not the " + sizeText(fileWidth, fileHeight) + " its header gives");
                    shown = allocateRows(width, height);
                    sums.assign(size_t(width) * 3, 0);
                },
                [&](int y, const unsigned char* rgb) {
                    if (denominator == 1) {
                        std::copy(rgb, rgb + size_t(width) * 3, shown.get() + size_t(y) * size_t(width) * 3);
                    } else {
                        for (int x = 0; x < fileWidth; ++x)
                            for (int c = 0; c < 3; ++c) sums[size_t(x / denominator) * 3 + size_t(c)] += rgb[size_t(x) * 3 + size_t(c)];
                        if ((y + 1) % denominator == 0 || y + 1 == fileHeight) {
                            // A partial block at the right or bottom edge averages the pixels it has.
                            const int shownRow = y / denominator, rowsIn = y - shownRow * denominator + 1;
                            unsigned char* out = shown.get() + size_t(shownRow) * size_t(width) * 3;
                            for (int x = 0; x < width; ++x) {
                                const unsigned count = unsigned(rowsIn * (std::min(fileWidth, (x + 1) * denominator) - x * denominator));
                                for (int c = 0; c < 3; ++c) {
                                    unsigned& sum = sums[size_t(x) * 3 + size_t(c)];
                                    out[size_t(x) * 3 + size_t(c)] = (unsigned char)((sum + count / 2) / count);
                                    sum = 0;
                                }
                            }
                        }
                    }
                    // The window's turn every few tens of milliseconds; it may give the load up.
                    auto now = std::chrono::steady_clock::now();
                    if (loading.answer && now - lastAnswer >= std::chrono::milliseconds(40)) {
                        lastAnswer = now;
                        gaveUp = true;
                        loading.answer(0.5 * (y + 1) / fileHeight);
                        gaveUp = false;
                    }
                });
        } catch (const PanoramaError&) {
            throw;
        } catch (const std::runtime_error& error) {
            // What the window's turn threw (the load given up) goes on as it is.
            if (gaveUp) throw;
            const std::string words = decoderWords(error.what(), path);
            // "is too large to decode (...)", "is not a TIFF file": a sentence about the file.
            if (words.rfind("is ", 0) == 0) throw PanoramaError(path + " " + words, path, -1);
            throw PanoramaError(path + ": the picture cannot be decoded (" + words + ")", path, -1);
        }
        makeTextures(*this);
        try {
            uploadRows(shown.get(), 0, height);
            if (loading.answer) loading.answer(1.0);
        } catch (...) {
            deleteTextures();
            throw;
        }
        return;
    }

    // A JPEG decodes in bands on a thread of its own; this thread uploads each band as it comes.
    // A large one is decoded at 1/8 at the same time on another thread: that view is whole long
    // before the full one, and is shown meanwhile.
    std::mutex mutex;
    std::condition_variable changed;
    // Left uninitialised: the decoder writes every byte, and clearing a picture of tens of
    // megapixels first would cost the decoding thread a pass over all of it.
    std::unique_ptr<unsigned char[]> pixels;
    std::atomic<int> rowsDecoded{0};
    std::atomic<bool> stop{false};
    bool fullDone = false, coarseDone = false;
    std::exception_ptr fullFailure, coarseFailure;
    const bool withCoarse = loading.showCoarse && (long long)fileWidth * fileHeight > loading.coarseAbovePixels &&
                            scaleDenominator < coarseDenominator;
    std::unique_ptr<unsigned char[]> coarsePixels;
    int coarseWidth = 0, coarseHeight = 0;

    auto stopIfAsked = [&](int) {
        if (stop.load()) throw std::runtime_error("the load was given up");
    };
    // The decoders look at `stop` between rows and while they read the scans, so that a load
    // given up ends at once even inside a long progressive file.
    DecodeLimits limits;
    limits.memoryBytes = loading.memoryBudget;
    limits.stop = &stop;
    std::thread full([&] {
        try {
            decodeJpegFileInBands(
                path, scaleDenominator, largestDeclaredSide,
                [&](int decodedWidth, int decodedHeight) {
                    if (decodedWidth != width || decodedHeight != height)
                        throw std::runtime_error("it decodes to " + sizeText(decodedWidth, decodedHeight) +
                                                 ", not the " + sizeText(width, height) + " its header gives");
                    pixels = allocateRows(width, height);
                    return pixels.get();
                },
                [&](int rows) {
                    stopIfAsked(rows);
                    rowsDecoded.store(rows);
                    changed.notify_one();
                },
                limits);
            if (loading.beforeFullEnds) loading.beforeFullEnds();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            fullFailure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        fullDone = true;
        changed.notify_one();
    });
    std::thread coarse;
    if (withCoarse) {
        coarse = std::thread([&] {
            try {
                decodeJpegFileInBands(
                    path, coarseDenominator, largestDeclaredSide,
                    [&](int decodedWidth, int decodedHeight) {
                        coarseWidth = decodedWidth;
                        coarseHeight = decodedHeight;
                        coarsePixels = allocateRows(decodedWidth, decodedHeight);
                        return coarsePixels.get();
                    },
                    stopIfAsked, limits);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                coarseFailure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            coarseDone = true;
            changed.notify_one();
        });
    }
    struct Join {
        std::thread& full;
        std::thread& coarse;
        std::atomic<bool>& stop;
        ~Join() {
            stop.store(true);
            if (full.joinable()) full.join();
            if (coarse.joinable()) coarse.join();
        }
    } join{full, coarse, stop};

    auto failed = [&](std::exception_ptr failure) {
        deleteTextures();
        try {
            std::rethrow_exception(failure);
        } catch (const PanoramaError&) {
            throw;
        } catch (const std::exception& error) {
            throw PanoramaError(path + ": the picture cannot be decoded (" + decoderWords(error.what(), path) + ")", path,
                                -1);
        }
    };
    try {
        // With a coarse view on its way, this thread makes the full picture's textures and
        // uploads its bands only once that view is shown: until then the two decoders have the
        // processor to themselves, and the coarse view (whose Huffman decoding reads the whole
        // file like the full one's) is not slowed by work the full view waits for anyway.
        bool coarseHandled = !withCoarse, texturesMade = false;
        if (coarseHandled) {
            makeTextures(*this);
            texturesMade = true;
        }
        // The window's turn at once, whatever the decoding does meanwhile.
        if (loading.answer) loading.answer(0.0);
        int uploaded = 0;
        for (;;) {
            bool done = false, coarseReady = false;
            std::exception_ptr failure;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(30), [&] {
                    return fullDone || (coarseHandled ? rowsDecoded.load() > uploaded : coarseDone);
                });
                done = fullDone;
                failure = fullFailure;
                coarseReady = !coarseHandled && coarseDone;
                if (coarseReady && coarseFailure && !failure) failure = coarseFailure;
            }
            if (failure) failed(failure);
            // The full picture decoded before the coarse one: there is no need for that any more.
            if (done && !coarseReady) coarseHandled = true;
            if (coarseReady) {
                coarseHandled = true;
                // The whole picture at 1/8 becomes the shown panorama while the rest decodes.
                auto view = std::make_unique<PicturePanorama>();
                view->fileWidth = fileWidth;
                view->fileHeight = fileHeight;
                view->coverage = coverage;
                view->startView = startView;
                view->scaleDenominator = coarseDenominator;
                view->width = coarseWidth;
                view->height = coarseHeight;
                makeTextures(*view);
                view->uploadRows(coarsePixels.get(), 0, coarseHeight);
                coarsePixels.reset();
                loading.showCoarse(std::move(view));
                // The window's turn at once, so that a frame shows the coarse view.
                if (loading.answer) loading.answer(double(uploaded) / height);
            }
            if (!coarseHandled) {
                if (loading.answer) loading.answer(0.0);
                continue;
            }
            if (!texturesMade) {
                makeTextures(*this);
                texturesMade = true;
            }
            int rows = rowsDecoded.load();
            if (rows > uploaded) {
                uploadRows(pixels.get(), uploaded, rows - uploaded);
                uploaded = rows;
            }
            if (done && uploaded >= height) break;
            if (done && uploaded < height) failed(std::make_exception_ptr(std::runtime_error("the picture ended early")));
            if (loading.answer) loading.answer(double(uploaded) / height);
        }
    } catch (...) {
        deleteTextures();
        throw;
    }
}

void PicturePanorama::adoptIntoCache(const FaceFiltering& filtering) {
    TMaterialManager& materials = materialManager();
    unsigned serial = nextCacheSerial();
    for (size_t i = 0; i < tiles.size(); ++i) {
        Tile& tile = tiles[i];
        tile.cacheKey = "panorama picture " + std::to_string(serial) + " tile " + std::to_string(i);
        materials.adoptPanoramaFace(tile.cacheKey, tile.texture, filtering);
        if (filtering.mipmapped) materials.facesAwaitingChains.push_back(tile.cacheKey);
    }
}

void PicturePanorama::deleteTextures() {
    TMaterialManager& materials = materialManager();
    for (Tile& tile : tiles) {
        if (!tile.cacheKey.empty()) {
            materials.textureCache.erase(tile.cacheKey);
            materials.faceFilterings.erase(tile.cacheKey);
            auto& awaiting = materials.facesAwaitingChains;
            awaiting.erase(std::remove(awaiting.begin(), awaiting.end(), tile.cacheKey), awaiting.end());
            tile.cacheKey.clear();
            ++materials.textureGeneration;
        }
        if (tile.texture >= 0) {
            GLuint name = GLuint(tile.texture);
            glDeleteTextures(1, &name);
            tile.texture = -1;
        }
    }
}

void PicturePanorama::clear() {
    deleteTextures();
    tiles.clear();
}

void PicturePanorama::render(double fade) const {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // As the cube: no depth written or tested, drawn first after the clear.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor3d(fade, fade, fade);
    glDisable(GL_MULTISAMPLE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const Tile& tile : tiles) {
        glBindTexture(GL_TEXTURE_2D, GLuint(tile.texture));
        glVertexPointer(3, GL_FLOAT, 0, tile.vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, tile.texture2d.data());
        glDrawElements(GL_TRIANGLES, GLsizei(tile.triangles.size()), GL_UNSIGNED_INT, tile.triangles.data());
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
