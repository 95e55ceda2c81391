// The overlay's button: a real hit test and a pressed state that repeats SGE_Tick while held.
#pragma once
#include "sgui/sgui_element.h"

class TSimpleGUIButton : public TSimpleGUIElement {
public:
    TSimpleGUIButton(int x0, int x1, int y0, int y1, std::string caption, std::string hint, int iconTexture,
                     int hAnchor, int vAnchor);
    ~TSimpleGUIButton() override = default;
    bool hitTest(int x, int y) override;
    std::string typeName() override { return "SG_Button"; }
    bool handleEvent(sgEvent event, int x, int y) override;

    bool pressed = false;
};
