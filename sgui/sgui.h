// The overlay GUI manager: elements, hover tracking, event dispatch, animation tick and the 2D pass.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "sgui/sgui_element.h"
#include "sgui/sgui_tooltip.h"

class TSimpleGUIManager {
public:
    bool mouseMove(int x, int y);
    bool fireEvent(sgEvent e);
    bool click();
    void tick();
    void render();
    void resize(int width, int height);
    void resolveTextures();
    void setHandler(sgEvent e, sgHandler h) { managerHandlers[e] = h; }
    TSimpleGUIElementPtr addButton(std::string name, std::string iconName, int x0, int x1, int y0, int y1,
                                   int hAnchor, int vAnchor);
    TSimpleGUIElementPtr findElement(std::string name);
    bool animateElement(int index, int x0, int x1, int y0, int y1, bool eased, double seconds, int hAnchor,
                        int vAnchor, SGA_EndAction endAction);
    bool animateNamed(std::string name, int x0, int x1, int y0, int y1, bool eased, double seconds, int hAnchor,
                      int vAnchor, SGA_EndAction endAction);

    int pointerX = 0;
    int pointerY = 0;
    int hoverIndex = -1;
    int viewWidth = 0;
    int viewHeight = 0;
    std::map<std::string, int> namedIndex;
    std::map<sgEvent, sgHandler> managerHandlers;
    std::vector<TSimpleGUIElementPtr> elements;
    bool enabled = false;
    // One line drawn in white, centred in the caption font below the middle of the view, under
    // the elements, where the control bar does not cover it; empty draws nothing. Drawn also
    // while the elements are off. Its size and place scale with TSimpleGUIElement::scale.
    std::string hint;
    // The pointer (overlay pixels, y downwards) is on the hint's line of text, with a margin
    // of half its height around it: a click there does what the hint says.
    bool hintContains(int x, int y) const;
    // The hovered element's hint, shown in a box beside it once the pointer rested on it for a
    // moment of the frame clock (sgui_tooltip.h); ticked by tick(), drawn by render().
    TSimpleGUITooltip tooltip;
    // The text of the tooltip shown, empty while none is.
    std::string tooltipText() const;
    // Where the tooltip's box lies (overlay pixels, y up); false while none is shown.
    bool tooltipBox(int& x0, int& x1, int& y0, int& y1) const;

private:
    // The hovered element's index for the tooltip: -1 when it has no hint.
    int tooltipIndexFor(int index) const;
    void drawTooltip() const;
};

TSimpleGUIManager* guiManager();
// Destroys the manager and clears the accessor's pointer; a later guiManager() makes a fresh one.
void destroyGuiManager();
