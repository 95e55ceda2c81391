// The one tool: drags turn, pan or zoom the camera; the wheel zooms.
#pragma once
#include "camera/tool.h"

class TCamera;

// Where the tools find the camera they move; the viewer hands down its scene root's camera.
// Tools do nothing while no source is set or the source answers null.
using ToolCameraSource = TCamera* (*)();
void setToolCameraSource(ToolCameraSource source);

class TToolArrow : public ITool {
public:
    std::string name() override { return "Arrow"; }
    // queryC (camera/tool.h): the arrow tool answers no; nothing in the viewer asks yet.
    bool queryC() override { return false; }
    void drag(int x, int y, int dx, int dy, int modifiers, int buttons) override;
    void wheel(int step) override;
};
