// The one tool: drags turn, pan or zoom the camera; the wheel zooms.
#pragma once
#include <functional>
#include "camera/camera.h"
#include "camera/tool.h"

// Where a tool finds the camera it moves, asked at each input: the viewer's scene root makes a
// new camera for every panorama. The tool does nothing while it answers null.
using CameraSource = std::function<TCamera*()>;

class TToolArrow : public ITool {
public:
    explicit TToolArrow(CameraSource camera);
    std::string name() override { return "Arrow"; }
    // queryC (camera/tool.h): the arrow tool answers no; nothing in the viewer asks yet.
    bool queryC() override { return false; }
    // A left press grabs the direction of the panorama under the pointer.
    void leftDown(int x, int y) override;
    // With the left button and no modifier, the view turns so that the grabbed direction stays
    // under the pointer (in panorama mode; an object is orbited by the pointer's motion).
    void drag(int x, int y, int dx, int dy, int modifiers, int buttons) override;
    void wheel(int step) override;

private:
    CameraSource cameraSource;
    // The drag in progress: the camera it turns, what it holds and the direction it last gave
    // the camera. Anything else that turned the camera since (a key, the automatic rotation, a
    // new panorama) makes the drag grab again where the pointer was.
    bool holding = false;
    TCamera* heldCamera = nullptr;
    TDragHold hold;
    TCADVec3 directionGiven;
};
