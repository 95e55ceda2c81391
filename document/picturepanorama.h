// A 360° picture (an equirectangular JPEG, PNG or TIFF) shown as the panorama: decoded and
// uploaded as texture tiles, drawn on a sphere around the viewer where its coverage places it.
// Owns the choice of scale (the largest texture side and the texture budget), the coarse view
// first for a large picture, and the picture's start view.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "images/panoramapicture.h"
#include "materials/materialmanager.h"

// The texture memory a picture may take, with its mip chains: SKYLUMEN_TEXTURE_BUDGET_MB
// mebibytes when that is set to a whole number above 0, else 1 GiB. A picture above it is shown
// at a reduced scale.
unsigned long long pictureTextureBudget();

// The bytes a width x height picture's textures take in the driver (four bytes a texel, the
// mip chain a third more when `mipmapped`).
unsigned long long pictureTextureBytes(long long width, long long height, bool mipmapped);

// The reduced scale 1/d (d = 1, 2, 4 or 8) a width x height picture is shown at: the smallest d
// whose picture is at most `largestSide` high (it is split into tiles across, so its width may
// be larger) and whose textures fit `budget`. 0 when even 1/8 does not fit.
int pictureScaleDenominator(long long width, long long height, int largestSide, unsigned long long budget,
                            bool mipmapped);

// The reduced scale 1/d (d = 1, 2, 4 or 8) that still holds `pixelsPerDegree` pixels a degree
// across and down of a picture whose full panorama (the whole circle) is fullWidth x fullHeight
// pixels: the largest d that does, 1 when none does or `pixelsPerDegree` is 0.
int pictureDetailDenominator(long long fullWidth, long long fullHeight, double pixelsPerDegree);

class PicturePanorama {
public:
    // One texture of the picture: the columns [firstColumn, firstColumn + columns) of the shown
    // picture, held with `padLeft` and `padRight` extra columns of the neighbouring tiles (so
    // that filtering at a tile's edge reads the right neighbour, not its own edge again), and
    // the triangles that place it on the sphere.
    struct Tile {
        int texture = -1;
        std::string cacheKey;  // its name in the material manager's cache
        int firstColumn = 0, columns = 0, padLeft = 0, padRight = 0;
        bool wraps = false;    // the whole circle in one texture: repeats across its left/right edge
        std::vector<float> vertices;    // x, y, z per vertex
        std::vector<float> texture2d;   // s, t per vertex
        std::vector<unsigned> triangles;
    };

    PicturePanorama() = default;
    PicturePanorama(const PicturePanorama&) = delete;
    PicturePanorama& operator=(const PicturePanorama&) = delete;
    ~PicturePanorama();

    // What the load is told while it works; `answer` may throw to give the load up.
    struct Loading {
        int largestSide = 0;  // the context's GL_MAX_TEXTURE_SIZE
        unsigned long long budget = 0;
        // The memory its decoding may take (platform::memoryBudget); 0 for no limit.
        unsigned long long memoryBudget = 0;
        FaceFiltering filtering;
        // Called between steps (every band of rows uploaded) with the share done (0..1).
        std::function<void(double done)> answer;
        // Called once the coarse view of a large picture is uploaded, with it: the caller makes
        // it the shown panorama, and the frames drawn meanwhile show it. Without it no coarse
        // view is made.
        std::function<void(std::unique_ptr<PicturePanorama> coarse)> showCoarse;
        // Pictures above this many pixels show a coarse view first.
        long long coarseAbovePixels = 20000000;
        // The pixels a degree the drawing needs (0: all the display takes): a picture holding
        // more is decoded at the largest reduced scale that still holds them
        // (pictureDetailDenominator), which a drawing of one view of known size sets.
        double pixelsPerDegree = 0;
        // Called on the full decoding thread once its last band is decoded, before the
        // uploading thread hears that it is done: what must come first (a coarse view shown)
        // can be waited for there.
        std::function<void()> beforeFullEnds;
    };

    // Decodes the picture `path` (probed as `info`) and uploads it, on the OpenGL thread. A
    // JPEG is decoded in bands on a thread of its own while this thread uploads the bands done;
    // one above `coarseAbovePixels` (shown at full scale or 1/2..1/4) is also decoded at a reduced scale at the same time, which
    // finishes long before and is handed to showCoarse. Throws PanoramaError with one sentence
    // for a picture that cannot be shown; the textures made so far are deleted.
    void load(const std::string& path, const PanoramaPictureInfo& info, const Loading& loading);

    // Registers the tiles in the material manager's cache, with their mip chains awaited
    // (completeFaceChains makes them after the first frame) when `filtering` is mipmapped.
    void adoptIntoCache(const FaceFiltering& filtering);
    // Deletes the textures (and their cache entries).
    void clear();
    bool shown() const { return !tiles.empty(); }
    // Draws the tiles around the viewer, modulated by `fade` (0 black .. 1 as they are).
    void render(double fade) const;

    // The picture's size as shown (after any reduced scale) and as the file holds it.
    int width = 0, height = 0;
    int fileWidth = 0, fileHeight = 0;
    int scaleDenominator = 1;
    SphereCoverage coverage;
    PictureStartView startView;
    std::vector<Tile> tiles;

private:
    void makeTiles(int largestSide);
    void uploadRows(const unsigned char* pixels, int firstRow, int rowCount);
    void deleteTextures();
};
