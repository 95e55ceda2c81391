// The one tool: drags turn, pan or zoom the camera; the wheel zooms.
#pragma once
#include "camera/tool.h"

class TToolArrow : public ITool {
public:
    std::string name() override { return "Arrow"; }
    bool queryC() override { return false; }
    void drag(int x, int y, int dx, int dy, int modifiers, int buttons) override;
    void wheel(int step) override;
};
