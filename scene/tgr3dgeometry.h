// A drawable list of quadrilateral faces.
#pragma once
#include <memory>
#include <vector>
#include "core/cadtypes.h"
#include "gl/glrenderable.h"
#include "scene/tgrobject.h"

// Render reads the public face list afresh on every call, so edits show at the next draw; an empty
// list draws nothing.
class Tgr3dGeometry : public TgrObject, public IGLRenderable {
public:
    ~Tgr3dGeometry() override = default;
    void render(TRenderContext* context) override;

    std::vector<TCADFace> faces;
};

typedef std::shared_ptr<Tgr3dGeometry> Tgr3dGeometryPtr;
