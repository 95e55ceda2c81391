// Owns the overlay button: its hit test and the pressed state behind repeat-while-held actions.
#include "sgui/sgui_button.h"

TSimpleGUIButton::TSimpleGUIButton(int x0, int x1, int y0, int y1, std::string caption, std::string hint,
                                   int iconTexture, int hAnchor, int vAnchor) {
    setRect(x0, x1, y0, y1);
    this->caption = std::move(caption);
    this->hint = std::move(hint);
    this->iconTexture = iconTexture;
    this->hAnchor = hAnchor;
    this->vAnchor = vAnchor;
    visible = true;
    enabled = true;
    index = -1;
    clickHandler = nullptr;
    pressed = false;
}

bool TSimpleGUIButton::hitTest(int x, int y) {
    // Left and bottom edges belong to the button, right and top edges to its neighbour.
    const double px = x, py = y;
    return visible && enabled && x0 <= px && px < x1 && y0 <= py && py < y1;
}

bool TSimpleGUIButton::handleEvent(sgEvent event, int x, int y) {
    switch (event) {
        case SGE_MouseDown:
            pressed = true;
            break;
        case SGE_MouseUp:
        case SGE_Leave:
            pressed = false;
            break;
        case SGE_Tick:
            // Only a held button repeats its action.
            if (!pressed) return false;
            break;
        default:
            break;
    }
    return TSimpleGUIElement::handleEvent(event, x, y);
}
