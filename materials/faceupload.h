// One panorama face made into a texture a slice at a time: its base level uploaded a band of
// rows per step, then each level of its mip chain (box-filtered on the CPU, see
// images/mipchain.h) the same way. A 64-megapixel face takes about a second to upload and longer
// to filter; done in steps of a few megabytes, the thread that owns the OpenGL context can keep
// answering the window between them.
#pragma once
#include <cstddef>
#include <vector>
#include "images/decodedimage.h"
#include "materials/materialmanager.h"

class FaceUpload {
public:
    // The bytes of pixels one step uploads (and filters, for a chain made here) at most: a few
    // milliseconds of work.
    static constexpr size_t sliceBytes = size_t(4) << 20;

    // Makes the texture: clamped to its edges, the unit's LOD bias set as `filtering` says, and
    // storage for its base level (with room for its whole chain when it gets one). `base` is
    // read by the steps until baseUploaded(), and beyond that until done() when `chain` is
    // empty and a chain is wanted: the steps then filter each level from the one above. A
    // `chain` given holds every level below the base (boxFilteredChain). Keeps the bound
    // texture. Until finish(), the texture is read from its base level alone, bilinearly.
    FaceUpload(const TDecodedImage& base, std::vector<TDecodedImage> chain, const FaceFiltering& filtering);
    // The same for a base it takes, whose chain the steps filter after the base level (so that
    // an open spends no time on the chain before its first frame). The base's pixels go once
    // they are uploaded, and come back from the texture when the first chain level is made:
    // a panorama's faces are then held once, in their textures, not a second time in memory
    // until every chain is done.
    FaceUpload(TDecodedImage&& base, const FaceFiltering& filtering);
    ~FaceUpload();
    FaceUpload(const FaceUpload&) = delete;
    FaceUpload& operator=(const FaceUpload&) = delete;

    // Uploads the next band of rows (of the base level, then of each chain level), at most
    // sliceBytes; returns the bytes it uploaded, 0 when everything is uploaded. Keeps the
    // bound texture and the unpack alignment.
    size_t step();
    // The bytes the next step uploads (0 when nothing is left).
    size_t nextStepBytes() const;
    // One step, then more as long as they keep within `bytes` in all; true when something is
    // left.
    bool advance(size_t bytes);
    bool baseUploaded() const { return level > 0; }
    bool done() const { return level >= levels; }
    // Switches the texture to its final filtering once done(): trilinear over every level and
    // the context's anisotropy (up to 16) when it has a chain. Keeps the bound texture.
    void finish();
    bool mipmapped() const { return levels > 1; }
    int texture() const { return int(name); }
    // Hands the texture to the caller, who deletes it; this no longer does.
    int release();

private:
    void makeTexture(const TDecodedImage& image, const FaceFiltering& filtering);
    // Reads the base level back from the texture into ownedBase.
    void readBaseBack();

    // The base taken by the second constructor, its pixels held while they are read.
    TDecodedImage ownedBase;
    // True once the base taken was uploaded and let go: it is read back from level 0 for the
    // first chain level.
    bool baseInTextureOnly = false;
    // Read only while the steps need it (see the constructor); its sizes are kept apart.
    const TDecodedImage* base;
    std::vector<TDecodedImage> chain;
    bool filterHere;
    int baseWidth, baseHeight, bytesPerPixel;
    unsigned name = 0;
    int levels = 1;
    int level = 0;
    int row = 0;
};

// Gives the texture `texture`, whose base level alone is uploaded, its mip chain made by the
// driver from that level, and the final filtering of a face (as FaceUpload::finish). For
// textures whose pixels are no longer at hand (a 360° picture uploaded in bands); a context
// without glGenerateMipmap (OpenGL 3.0) leaves the base level read linearly. Keeps the bound
// texture.
void finishWithDriverChain(int texture);
