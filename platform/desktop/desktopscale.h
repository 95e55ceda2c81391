// The desktop's scale: how many pixels one design pixel (one pixel of a 96-dpi screen) covers.
// Read from the user's override SKYLUMEN_SCALE, else GDK_SCALE, else the X resource Xft.dpi
// (divided by 96), else 1. The layers above receive the number.
#pragma once
#include <string>

namespace platform {

// What the scale is read from, as text: the two environment variables (empty when unset) and
// the X resource database of the display (the RESOURCE_MANAGER property, "name:\tvalue" lines).
struct ScaleSettings {
    std::string skylumenScale;
    std::string gdkScale;
    std::string resources;
};

struct DesktopScale {
    // From 1 to 4, in quarters.
    double scale = 1;
    // Where it came from: "SKYLUMEN_SCALE", "GDK_SCALE", "Xft.dpi" or "default".
    std::string source = "default";
    // The Xft.dpi value the resources hold, 0 when none (the dialog program's text follows it).
    double xftDpi = 0;
    // One sentence for each setting that was set but could not be used (and was passed over).
    std::string problem;
};

// The scale the settings give (see the top of this file). SKYLUMEN_SCALE is a number from 1 to
// 4; GDK_SCALE a whole number from 1 to 4; Xft.dpi a number of dots per inch, whose ratio to
// 96 is rounded to quarters and kept within 1 to 4.
DesktopScale scaleFromSettings(const ScaleSettings& settings);

// The value of resource `name` ("Xft.dpi") in the resource text, empty when absent.
std::string resourceValue(const std::string& resources, const std::string& name);

// A window's first client size: `width` x `height` made smaller, keeping its proportions, where
// it would not fit in nine tenths of the screen's usable area (`areaWidth` x `areaHeight`; 0 for
// unknown), which leaves room for the window manager's frame. A high scale on a small screen
// then still opens a window that is whole on the screen.
void fitOnScreen(int& width, int& height, int areaWidth, int areaHeight);

// The settings of this process: its environment and the resources of the display DISPLAY names
// (no resources when it cannot be opened).
ScaleSettings currentScaleSettings();

}  // namespace platform
