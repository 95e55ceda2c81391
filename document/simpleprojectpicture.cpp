// The project's side of a 360° picture: probing it, loading it through PicturePanorama (the
// coarse view first for a large one), replacing the panorama shown, and what the viewer asks of
// it (its start view, the reduced scale it is shown at).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include "core/widepath.h"
#include "document/panoramaerror.h"
#include "document/simpleproject.h"
#include "images/panoramapicture.h"
#include "materials/materialmanager.h"
#include "platform/memorypolicy.h"

void SimpleProject::loadPicture(const std::string& path) {
    const auto began = std::chrono::steady_clock::now();
    PanoramaPictureInfo info;
    try {
        info = probePanoramaPicture(path);
    } catch (const std::exception& error) {
        // The probe's sentence names the file itself.
        throw PanoramaError(error.what(), path, -1);
    }
    if (!info.isPanorama) throw PanoramaError(path + " is not a 360° panorama: " + info.reason, path, -1);
    for (const std::string& warning : info.warnings) std::fprintf(stderr, "%s: %s\n", path.c_str(), warning.c_str());

    PicturePanorama::Loading loading;
    loading.largestSide = materialManager().largestTextureSide();
    loading.budget = pictureTextureBudget();
    loading.memoryBudget = platform::memoryBudget();
    loading.filtering = faceFiltering;
    loading.coarseAbovePixels = pictureCoarseAbovePixels;
    if (pictureDetail) loading.pixelsPerDegree = pictureDetail(info.startView);
    loading.beforeFullEnds = pictureBeforeFullEnds;
    if (whileOpening) {
        // The window's turn, with the share decoded and uploaded told as sixths, the steps in
        // which a ".skl" file's opening is told.
        loading.answer = [&](double done) {
            std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
            whileOpening(int(done * panoramaFaceCount), elapsed.count());
        };
    }
    loading.showCoarse = [this](std::unique_ptr<PicturePanorama> coarse) { showPicture(std::move(coarse), true); };
    auto next = std::make_unique<PicturePanorama>();
    try {
        next->load(path, info, loading);
    } catch (...) {
        // A load given up or failed after its coarse view was shown leaves nothing half shown.
        if (pictureIsCoarse) clearFaces();
        throw;
    }
    showPicture(std::move(next), false);
}

void SimpleProject::showPicture(std::unique_ptr<PicturePanorama> shown, bool coarse) {
    if (!pictureIsCoarse) {
        // The panorama before goes: its textures out of the cache (the overlay's stay, so the
        // frames drawn while the rest loads keep them), its face files and textures.
        TMaterialManager& materials = materialManager();
        for (const auto& face : faces) {
            std::string key = utf8FromWide(face.first);
            materials.textureCache.erase(key);
            materials.faceFilterings.erase(key);
            auto& awaiting = materials.facesAwaitingChains;
            awaiting.erase(std::remove(awaiting.begin(), awaiting.end(), key), awaiting.end());
        }
        ++materials.textureGeneration;
        clearFaces();
    }
    // A coarse view shown so far goes with its textures (PicturePanorama's destructor).
    shown->adoptIntoCache(faceFiltering);
    picture = std::move(shown);
    pictureIsCoarse = coarse;
    fade = 1.0;
}

bool SimpleProject::hasPanorama() const { return faces.size() == size_t(panoramaFaceCount) || (picture && picture->shown()); }

PictureStartView SimpleProject::startView() const {
    if (!picture) return PictureStartView();
    if (picture->startView.fromMetadata) return picture->startView;
    // The picture's centre: the middle of the part of the sphere it covers, level.
    const SphereCoverage& covered = picture->coverage;
    PictureStartView view;
    if (covered.fullWidth > 0)
        view.heading = ((covered.left + covered.width / 2.0) / covered.fullWidth - 0.5) * 360.0;
    return view;
}

std::string SimpleProject::reducedScaleNote() const {
    if (!picture || pictureIsCoarse || picture->scaleDenominator <= 1) return std::string();
    return "shown at 1/" + std::to_string(picture->scaleDenominator) + " of its " + std::to_string(picture->fileWidth) +
           " × " + std::to_string(picture->fileHeight) + " pixels";
}
