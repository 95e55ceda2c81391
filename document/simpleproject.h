// The loaded panorama: unpacks a ".skl" file into six face files and textures, draws the cube.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "document/panoramaprefetch.h"
#include "document/picturepanorama.h"
#include "materials/faceupload.h"
#include "materials/materialmanager.h"
#include "scene/tgrcontrolobject.h"

class SimpleProject : public TgrControlObject {
public:
    SimpleProject();
    ~SimpleProject() override;
    // Shows the panorama of the ".skl" file `path`, or the 360° picture `path` (a JPEG, PNG or
    // TIFF file by its name: see document/picturepanorama.h). Throws PanoramaError (see
    // document/panoramaerror.h) when it cannot: a file refused by its size table leaves the
    // current panorama as it is; a face that cannot be unpacked or decoded leaves fewer than
    // six faces, which draw nothing.
    // Shows the panorama of the ".skl" file `path`. Throws PanoramaError (see
    // document/panoramaerror.h) when it cannot: a file refused by its size table, a face that
    // cannot be unpacked or decoded, and a load given up (whileOpening) all leave the current
    // panorama as it is: its faces, textures, face files and fade. The new faces are made beside
    // it and replace it only once all six are uploaded, so for a while both are held.
    void loadPanorama(std::wstring path);
    void clearFaces();
    // Starts decoding the panorama of the ".skl" file `path` in the background, at idle
    // priority, so that a loadPanorama of it that follows (the file unchanged) finds its faces
    // decoded and only unpacks and uploads them. One panorama is held at most; loading any other
    // file drops it.
    void prefetchPanorama(const std::wstring& path);
    // The decoding of the panorama the viewer opens at start-up, begun before there is a window
    // or an OpenGL context (so before the largest texture side is known): the first faces only,
    // as many as a load holds decoded at once, at the normal priority. adoptPrefetch hands it to
    // the project that opens that panorama. Null when there is nothing to decode.
    static std::unique_ptr<PanoramaPrefetch> decodeAtStart(const std::string& path);
    void adoptPrefetch(std::unique_ptr<PanoramaPrefetch> decoding);
    // The background decoding is still at work.
    bool prefetching() const { return prefetch->busy(); }
    // The faces of that panorama decoded so far.
    int facesDecodedAhead() const { return prefetch->facesDecoded(); }
    // The pixels held for it, in bytes: one panorama's at most.
    size_t bytesDecodedAhead() const { return prefetch->heldBytes(); }
    // On the OpenGL thread, while the view is at rest: makes one more slice (a few megabytes,
    // see materials/faceupload.h) of the textures of the faces decoded ahead (with their mip
    // chains, filtered as faceFiltering says), so that the load finds them made and their
    // pixels are freed. False when no face waits for one.
    bool makeTextureAhead();
    // The faces decoded ahead whose textures are made.
    int texturesMadeAhead() const { return prefetch->texturesMade(); }
    // How many faces the last loadPanorama took already decoded from the background decoding.
    int prefetchedFacesUsed = 0;
    void render(TRenderContext* context) override;

    // A panorama is shown: the six faces of a ".skl" file or a 360° picture.
    bool hasPanorama() const;
    // The start view of the panorama shown: a picture's from its metadata, else its centre
    // (the middle of the part of the sphere it covers), level; a ".skl" file's is ahead, level,
    // with the viewer's own field of view.
    PictureStartView startView() const;
    // Says so when the picture shown is shown at a reduced scale, e.g. "shown at 1/2 of its
    // 23808 × 11904 pixels" (above the largest texture side or the texture budget); empty when
    // it is shown at its own resolution or no picture is shown.
    std::string reducedScaleNote() const;
    // The 360° picture shown (null for a ".skl" file): its tiles, coverage and start view.
    std::unique_ptr<PicturePanorama> picture;
    // The picture shown is the coarse first view of one still being decoded.
    bool pictureIsCoarse = false;
    // Pictures above this many pixels show a coarse view first (about 20 megapixels; tests
    // lower it).
    long long pictureCoarseAbovePixels = 20000000;
    // The pixels a degree a drawing of the picture with this start view needs; a picture that
    // holds more is decoded at the largest reduced scale that still holds them. Unset (the
    // viewer, whose view zooms), the picture is shown at all the display takes. A drawing of
    // one view of known size (skl render, skl thumbnail) sets it.
    std::function<double(const PictureStartView& startView)> pictureDetail;
    // Called on the full decoding thread of a picture shown with a coarse view first, once its
    // last band is decoded and before it says so (PicturePanorama::Loading::beforeFullEnds).
    std::function<void()> pictureBeforeFullEnds;

    std::vector<std::pair<std::wstring, int>> faces;
    double fade = 0.0;
    // How the faces of the next loaded panorama are filtered; measurements set it to compare.
    FaceFiltering faceFiltering;
    // Runs on the loading thread while it waits for a face being decoded (every few tens of
    // milliseconds) and between the slices of each face's upload, with the faces uploaded so
    // far and the seconds since the load began, so that the window can keep answering. It may
    // throw to give the load up: the exception leaves loadPanorama as it is, and the current
    // panorama stays.
    std::function<void(int facesDone, double seconds)> whileOpening;
    // The least time between two calls of whileOpening from the slices of an upload (and from
    // the start of the load to the first): an open quicker than this does not turn to the
    // window at all. 0 calls it after every slice.
    int uploadAnswerMilliseconds = 40;

private:
    // Shows the 360° picture `path` (loadPanorama of a picture goes here).
    void loadPicture(const std::string& path);
    // Makes `shown` the panorama on screen in place of the one before.
    void showPicture(std::unique_ptr<PicturePanorama> shown, bool coarse);
    // Deletes the texture makeTextureAhead is making, before the pixels it reads go.
    void dropUploadAhead();

    std::unique_ptr<PanoramaPrefetch> prefetch;
    // The texture of a face decoded ahead being made, and that face.
    std::unique_ptr<FaceUpload> uploadAhead;
    int uploadAheadFace = -1;
    // The filtering of the textures made ahead.
    FaceFiltering filteringAhead;
};
