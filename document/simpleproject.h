// The loaded panorama: unpacks a ".skl" file into six face files and textures, draws the cube.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "materials/materialmanager.h"
#include "scene/tgrcontrolobject.h"

class SimpleProject : public TgrControlObject {
public:
    SimpleProject();
    ~SimpleProject() override;
    // Shows the panorama of the ".skl" file `path`. Throws PanoramaError (see
    // document/panoramaerror.h) when it cannot: a file refused by its size table leaves the
    // current panorama as it is; a face that cannot be unpacked or decoded leaves fewer than
    // six faces, which draw nothing.
    void loadPanorama(std::wstring path);
    void clearFaces();
    void render(TRenderContext* context) override;

    std::vector<std::pair<std::wstring, int>> faces;
    double fade = 0.0;
    // How the faces of the next loaded panorama are filtered; measurements set it to compare.
    FaceFiltering faceFiltering;
};
