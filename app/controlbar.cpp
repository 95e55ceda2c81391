// Owns the viewer's control bar: the popup bar, the arrow pad and the two corner buttons,
// their animated placement and the handlers that the buttons and the overlay manager call.
#include "app/controlbar.h"
#include <algorithm>
#include <string>
#include "app/mainform.h"
#include "app/sharedglobals.h"
#include "document/universe.h"
#include "gl/myopengl.h"
#include "materials/materialmanager.h"
#include "platform/shortcuttext.h"
#include "sgui/sgui.h"

namespace {

// Every length here is in design pixels (a 96-dpi screen's); the overlay's scale
// (TSimpleGUIElement::scale) turns them into pixels through px().
struct ButtonLayout {
    const char* name;
    const char* icon;
    int hAnchor, vAnchor;
    int x0, x1, y0, y1;  // home rectangle, relative to the anchor point
    double seconds;      // length of the move to the home rectangle
    sgEvent event;       // SGE_Click for a click handler, SGE_Tick for a hold-to-repeat one
    sgHandler handler;
};

enum ShownWhen { Always, BarNotPlaying, BarPlaying, BarArrowsHidden, BarArrowsShown, Bar, Arrows };

// The tooltip's key: none, or the shortcut of the window's open or full-screen action.
enum TooltipKey { NoShortcut, OpenShortcut, FullScreenShortcut };

struct ButtonRow {
    ButtonLayout layout;
    ShownWhen shown;
    const char* tooltip;  // with the key it names where one exists
    TooltipKey key;
};

const ButtonRow buttonTable[] = {
    {{"open_but", "folderopen", 2, 2, -70, -30, 30, 70, 0.5, SGE_Click, onOpenButton}, Bar, "Open a panorama",
     OpenShortcut},
    {{"play_but", "play_ico", 2, 2, -20, 20, 60, 100, 0.75, SGE_Click, togglePlay}, BarNotPlaying,
     "Turn the view on its own", NoShortcut},
    {{"play_stop_but", "stop_playing", 2, 2, -20, 20, 60, 100, 0.75, SGE_Click, togglePlay}, BarPlaying,
     "Stop turning", NoShortcut},
    {{"mover_but_show", "moving", 2, 2, 30, 70, 30, 70, 1.0, SGE_Click, toggleArrows}, BarArrowsHidden,
     "Show the arrow pad", NoShortcut},
    {{"mover_but_hide", "not_moving", 2, 2, 30, 70, 30, 70, 1.0, SGE_Click, toggleArrows}, BarArrowsShown,
     "Hide the arrow pad", NoShortcut},
    {{"fs_but", "full_screen", 1, 1, -60, -32, -30, -2, 0.75, SGE_Click, onFullScreenButton}, Always, "Full screen",
     FullScreenShortcut},
    {{"down_but", "down_ico", 2, 0, -32, 32, 4, 68, 1.0, SGE_Tick, onLookDown}, Arrows, "Look down (Down)",
     NoShortcut},
    {{"up_but", "up_ico", 2, 0, -32, 32, 70, 134, 0.5, SGE_Tick, onLookUp}, Arrows, "Look up (Up)", NoShortcut},
    {{"left_but", "left_ico", 2, 0, -98, -34, 4, 68, 0.75, SGE_Tick, onLookLeft}, Arrows, "Turn left (Left)",
     NoShortcut},
    {{"right_but", "right_ico", 2, 0, 34, 98, 4, 68, 1.25, SGE_Tick, onLookRight}, Arrows, "Turn right (Right)",
     NoShortcut},
    {{"zoomin_but", "zoomin", 2, 0, -70, -38, 74, 106, 0.4, SGE_Tick, onZoomIn}, Arrows, "Zoom in (+)", NoShortcut},
    {{"zoomout_but", "zoomout", 2, 0, 38, 70, 74, 106, 0.6, SGE_Tick, onZoomOut}, Arrows, "Zoom out (-)",
     NoShortcut},
    {{"close_but", "cross", 1, 1, -30, -2, -30, -2, 0.5, SGE_Click, onCloseButton}, Always, "Close (Escape)",
     NoShortcut},
};

// Design pixels to overlay pixels.
int px(int designPixels) { return TSimpleGUIElement::scaled(designPixels); }

// The tooltip of `row`, with the window's shortcut for it when it has one.
std::string tooltipOf(const ButtonRow& row, const TorbMain* window) {
    int shortcut = 0;
    if (window && row.key == OpenShortcut) shortcut = window->openCube.ShortCut;
    if (window && row.key == FullScreenShortcut) shortcut = window->fscrToggle.ShortCut;
    const std::string key = platform::shortCutText(shortcut);
    return key.empty() ? std::string(row.tooltip) : std::string(row.tooltip) + " (" + key + ")";
}

bool shownAtBuild(ShownWhen rule) {
    const TSharedGlobals* flags = sharedGlobals();
    switch (rule) {
        case Always: return true;
        case Bar: return flags->barShown;
        case BarNotPlaying: return flags->barShown && !flags->playing;
        case BarPlaying: return flags->barShown && flags->playing;
        case BarArrowsHidden: return flags->barShown && !flags->arrowsShown;
        case BarArrowsShown: return flags->barShown && flags->arrowsShown;
        case Arrows: return flags->arrowsShown;
    }
    return false;
}

const ButtonLayout* findLayout(const std::string& name) {
    for (const auto& row : buttonTable)
        if (name == row.layout.name) return &row.layout;
    return nullptr;
}

struct Rect {
    int x0, x1, y0, y1;
};

// The button's current rectangle, each edge truncated toward zero.
bool currentRect(const std::string& name, Rect& rect) {
    TSimpleGUIElementPtr element = guiManager()->findElement(name);
    if (!element) return false;
    rect = {int(element->x0), int(element->x1), int(element->y0), int(element->y1)};
    return true;
}

// Shrinks the button into the point (absolute overlay pixels) and hides it on arrival.
void foldInto(const std::string& name, int x, int y, double seconds) {
    guiManager()->animateNamed(name, x, x, y, y, true, seconds, 0, 0, SGA_Hide);
}

// Shows the button as a point at (x, y) and grows it to the absolute rectangle (pixels).
void unfold(const std::string& name, int x, int y, const Rect& to, double seconds) {
    TSimpleGUIElementPtr element = guiManager()->findElement(name);
    if (!element) return;
    element->setRect(x, x, y, y);
    element->visible = true;
    guiManager()->animateNamed(name, to.x0, to.x1, to.y0, to.y1, true, seconds, 0, 0, SGA_Done);
}

// Moves the button to its home rectangle, relative to its own anchors.
void sendHome(const std::string& name) {
    const ButtonLayout* layout = findLayout(name);
    if (!layout) return;
    guiManager()->animateNamed(name, px(layout->x0), px(layout->x1), px(layout->y0), px(layout->y1), true,
                               layout->seconds, -1, -1, SGA_Done);
}

// `value` moved just enough to lie in low..high; the middle of the two when they cross (a panel
// too small for what must fit).
int keepWithin(int value, int low, int high) {
    if (low > high) return (low + high) / 2;
    return value < low ? low : (value > high ? high : value);
}

// The point the bar opens around, moved just enough to keep every button of the bar inside
// the panel: around the point the open button reaches 70 pixels to the left, the mover 70 to
// the right, the play button 100 up and, with the pad hidden, the zoom buttons 50 down (with
// the pad shown the lowest buttons start 30 above the point).
// Nor does any of them cover the corner buttons at the top right: a bar opened near them
// moves down until its buttons under the corner's columns end a gap below them.
void keepBarInside(int& x, int& y, bool arrowsShown) {
    const TSimpleGUIManager* manager = guiManager();
    const int lowest = px(arrowsShown ? -30 : 50);
    x = keepWithin(x, px(70), manager->viewWidth - px(70));
    y = keepWithin(y, lowest, manager->viewHeight - px(100));
    // The corner buttons' area, from their rows of the table (anchored at the top right).
    int cornerLeft = 0, cornerBottom = 0;
    for (const ButtonRow& row : buttonTable) {
        if (row.layout.hAnchor != 1 || row.layout.vAnchor != 1) continue;
        cornerLeft = std::min(cornerLeft, row.layout.x0);
        cornerBottom = std::min(cornerBottom, row.layout.y0);
    }
    const int gap = px(2);
    for (const ButtonRow& row : buttonTable) {
        const bool inBar = row.shown == Bar || row.shown == BarNotPlaying || row.shown == BarPlaying ||
                           row.shown == BarArrowsHidden || row.shown == BarArrowsShown;
        if (!inBar) continue;
        if (x + px(row.layout.x1) + gap <= manager->viewWidth + px(cornerLeft)) continue;
        y = std::min(y, manager->viewHeight + px(cornerBottom) - gap - px(row.layout.y1));
    }
    y = std::max(y, std::min(lowest, manager->viewHeight - px(100)));
}

const char* const padButtons[] = {"down_but", "up_but", "left_but", "right_but", "zoomin_but", "zoomout_but"};

const char* moverShown() { return sharedGlobals()->arrowsShown ? "mover_but_hide" : "mover_but_show"; }

// Camera motion of the held pad buttons and keys; false when there is no camera to move. The
// turn follows the field of view (camera->turnScale()), so that a narrow view can be aimed.
bool turnCamera(double perSecondA, double perSecondB) {
    TCamera* camera = universe()->camera;
    if (!camera) return false;
    const double seconds = glOwner()->elapsedSeconds() * camera->turnScale();
    camera->turn(float(perSecondA * seconds), float(perSecondB * seconds));
    return true;
}

bool zoomCamera(double perSecond) {
    TCamera* camera = universe()->camera;
    if (!camera) return false;
    camera->zoom(float(perSecond * glOwner()->elapsedSeconds()));
    return true;
}

}  // namespace

void buildControlBar(TorbMain* window) {
    TSimpleGUIManager* manager = guiManager();
    // The window may be activated more than once; a second build would duplicate all thirteen
    // buttons and re-point their names, so a manager that already holds the bar is left alone.
    if (manager->findElement(buttonTable[0].layout.name)) return;

    TSimpleGUIElement::backgroundName = "SGUI_bkg";
    TSimpleGUIElement::litBackgroundName = "SGUI_bkg_lit";
    TSimpleGUIElement::captionMaterial = materialManager().flatColorMaterial(-1);
    manager->setHandler(SGE_Resize, layoutControlBar);

    // The animations below then count from the present tick, not from the last frame.
    glOwner()->startFrameClock();
    glOwner()->stopFrameClock();
    if (window) window->requestRepaint();
    manager->enabled = true;

    for (const auto& row : buttonTable) {
        const ButtonLayout& layout = row.layout;
        TSimpleGUIElementPtr button =
            manager->addButton(layout.name, layout.icon, 0, 0, 0, 0, layout.hAnchor, layout.vAnchor);
        button->visible = shownAtBuild(row.shown);
        button->enabled = true;
        manager->animateElement(button->index, px(layout.x0), px(layout.x1), px(layout.y0), px(layout.y1), true,
                                layout.seconds, -1, -1, SGA_Done);
        button->setHandler(layout.event, layout.handler);
        button->setHint(tooltipOf(row, window));
    }
    manager->setHandler(SGE_BackgroundClick, toggleBar);
    manager->resolveTextures();
}

bool layoutControlBar(int width, int height) {
    (void)width;
    (void)height;
    TSimpleGUIManager* manager = guiManager();
    const TSharedGlobals* flags = sharedGlobals();
    if (flags->arrowsShown)
        for (const char* name : padButtons) sendHome(name);
    if (flags->barShown) {
        manager->animateNamed(moverShown(), px(30), px(70), px(30), px(70), true, 1.0, 2, 2, SGA_Done);
        manager->animateNamed("play_but", px(-20), px(20), px(60), px(100), true, 0.75, 2, 2, SGA_Done);
        manager->animateNamed("play_stop_but", px(-20), px(20), px(60), px(100), true, 0.75, 2, 2, SGA_Done);
        manager->animateNamed("open_but", px(-70), px(-30), px(30), px(70), true, 0.5, 2, 2, SGA_Done);
        if (!flags->arrowsShown) {
            manager->animateNamed("zoomin_but", px(-50), px(-10), px(-50), px(-10), true, 1.5, 2, 2, SGA_Done);
            manager->animateNamed("zoomout_but", px(10), px(50), px(-50), px(-10), true, 1.25, 2, 2, SGA_Done);
        }
    }
    sendHome("close_but");
    sendHome("fs_but");
    return true;
}

bool toggleBar(int x, int y) {
    TSharedGlobals* flags = sharedGlobals();
    if (flags->barShown) {
        foldInto("mover_but_show", x, y, 0.5);
        foldInto("mover_but_hide", x, y, 0.5);
        foldInto("play_but", x, y, 0.75);
        foldInto("play_stop_but", x, y, 0.75);
        foldInto("open_but", x, y, 1.0);
        if (!flags->arrowsShown) {
            foldInto("zoomin_but", x, y, 1.25);
            foldInto("zoomout_but", x, y, 1.5);
        }
    } else {
        keepBarInside(x, y, flags->arrowsShown);
        unfold(moverShown(), x, y, {x + px(30), x + px(70), y + px(30), y + px(70)}, 1.0);
        if (!flags->arrowsShown) {
            unfold("zoomin_but", x, y, {x - px(50), x - px(10), y - px(50), y - px(10)}, 1.5);
            unfold("zoomout_but", x, y, {x + px(10), x + px(50), y - px(50), y - px(10)}, 1.25);
        }
        TSimpleGUIManager* manager = guiManager();
        TSimpleGUIElementPtr play = manager->findElement("play_but");
        TSimpleGUIElementPtr stop = manager->findElement("play_stop_but");
        if (play) {
            play->setRect(x, x, y, y);
            play->visible = !flags->playing;
        }
        if (stop) {
            stop->setRect(x, x, y, y);
            stop->visible = flags->playing;
        }
        manager->animateNamed("play_but", x - px(20), x + px(20), y + px(60), y + px(100), true, 0.75, 0, 0, SGA_Done);
        manager->animateNamed("play_stop_but", x - px(20), x + px(20), y + px(60), y + px(100), true, 0.75, 0, 0,
                              SGA_Done);
        unfold("open_but", x, y, {x - px(70), x - px(30), y + px(30), y + px(70)}, 0.5);
    }
    flags->barShown = !flags->barShown;
    return true;
}

bool toggleArrows(int x, int y) {
    TSharedGlobals* flags = sharedGlobals();
    TSimpleGUIManager* manager = guiManager();
    if (flags->arrowsShown) {
        Rect mover{0, 0, 0, 0};
        currentRect("mover_but_hide", mover);
        foldInto("mover_but_hide", x, y, 0.5);
        unfold("mover_but_show", x, y, mover, 0.5);
        const double foldSeconds[4] = {1.0, 0.5, 0.75, 1.25};
        for (int i = 0; i < 4; ++i)
            manager->animateNamed(padButtons[i], 0, 0, 0, 0, true, foldSeconds[i], -1, -1, SGA_Hide);
        // With the mover at its place in the bar these are the bar's two zoom places.
        manager->animateNamed("zoomout_but", mover.x0 - px(20), mover.x1 - px(20), mover.y0 - px(80),
                              mover.y1 - px(80), true, 0.6, 0, 0, SGA_Done);
        manager->animateNamed("zoomin_but", mover.x0 - px(80), mover.x1 - px(80), mover.y0 - px(80),
                              mover.y1 - px(80), true, 0.4, 0, 0, SGA_Done);
    } else {
        Rect mover{0, 0, 0, 0};
        currentRect("mover_but_show", mover);
        foldInto("mover_but_show", x, y, 0.5);
        unfold("mover_but_hide", x, y, mover, 0.5);
        for (const char* name : padButtons) {
            if (TSimpleGUIElementPtr element = manager->findElement(name)) element->visible = true;
            sendHome(name);
        }
    }
    flags->arrowsShown = !flags->arrowsShown;
    return true;
}

bool togglePlay(int x, int y) {
    TSharedGlobals* flags = sharedGlobals();
    const std::string shown = flags->playing ? "play_stop_but" : "play_but";
    const std::string other = flags->playing ? "play_but" : "play_stop_but";
    Rect place{0, 0, 0, 0};
    currentRect(shown, place);
    foldInto(shown, x, y, 0.5);
    unfold(other, x, y, place, 0.5);
    flags->playing = !flags->playing;
    return true;
}

bool onLookUp(int, int) { return turnCamera(0, -500); }
bool onLookDown(int, int) { return turnCamera(0, 500); }
bool onLookLeft(int, int) { return turnCamera(-500, 0); }
bool onLookRight(int, int) { return turnCamera(500, 0); }
bool onZoomIn(int, int) { return zoomCamera(10); }
bool onZoomOut(int, int) { return zoomCamera(-10); }
