// The scene root: owns the camera and the panorama project, sets the lights, draws the frame's scene.
#pragma once
#include "camera/camera.h"
#include "document/simpleproject.h"
#include "gl/glrenderable.h"

class TUniverse : public IGLRenderable {
public:
    TUniverse();
    ~TUniverse() override;
    SimpleProject* currentProject();
    void newProject();
    void render(TRenderContext* context) override;

    SimpleProject* project = nullptr;
    TCamera* camera = nullptr;
};

TUniverse* universe();
void destroyUniverse();
