// One overlay rectangle: nine-patch background, icon, caption, event handlers and animations.
#pragma once
#include <climits>
#include <map>
#include <memory>
#include <string>
#include "materials/material.h"
#include "sgui/sgui_animator.h"

enum sgEvent {
    SGE_Click = 0,
    SGE_Resize = 1,
    SGE_MouseDown = 2,
    SGE_MouseUp = 3,
    SGE_Tick = 4,
    SGE_Enter = 5,
    SGE_Leave = 6,
    SGE_BackgroundClick = 7
};

typedef bool (*sgHandler)(int x, int y);

// An edge given as keepEdge to animateTo keeps its current value.
const int keepEdge = INT_MAX;

class TSimpleGUIElement {
public:
    TSimpleGUIElement();
    virtual void setIconName(const std::string& name) { iconName = name; }
    virtual std::string getIconName() { return iconName; }
    virtual ~TSimpleGUIElement();
    virtual void expand();
    virtual void collapse();
    virtual void draw(bool lit);
    virtual bool hitTest(int x, int y) { (void)x; (void)y; return false; }
    virtual std::string typeName() { return "SG_Nothing"; }
    virtual std::string getHint() { return hint; }
    virtual void setIconTexture(int texture) { iconTexture = texture; }
    virtual void setCaption(const std::string& text) { caption = text; }
    virtual void setHint(const std::string& text) { hint = text; }
    virtual void setRect(int x0, int x1, int y0, int y1);
    virtual void setHandler(sgEvent event, sgHandler handler);
    virtual bool click(int x, int y);
    virtual bool handleEvent(sgEvent event, int x, int y);

    void animateTo(int x0, int x1, int y0, int y1, bool eased, double seconds, SGA_EndAction endAction);
    void advanceAnimations();

    std::string caption;
    std::string hint;
    std::string iconName;
    int iconTexture = -1;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    sgHandler clickHandler = nullptr;
    std::map<sgEvent, sgHandler> handlers;
    animatorSetType animators;
    double collapsedX1 = 0;
    bool visible = false;
    bool enabled = false;
    int index = -1;
    int hAnchor = 0;
    int vAnchor = 0;

    // Overlay-wide values shared by every element's drawing.
    // The desktop's scale: pixels per design pixel. Borders, text and the layouts built on
    // the overlay are that many times their design size, and at 1.5 and more the images'
    // versions drawn at twice the size ("<name>_2x") are used where they exist.
    static double scale;
    // `designPixels` at the scale, rounded to whole pixels.
    static int scaled(double designPixels);
    // The image name to load for `name` at the scale.
    static std::string imageNameAtScale(const std::string& name);
    static std::string backgroundName;
    static std::string litBackgroundName;
    static int backgroundTexture;
    static int litBackgroundTexture;
    static TMaterialPtr captionMaterial;
    // Set by the overlay manager while it draws all elements: an element then leaves
    // texturing and blending on for the next one.
    static bool inOverlayPass;
};

typedef std::shared_ptr<TSimpleGUIElement> TSimpleGUIElementPtr;
