// Reading the desktop's scale from the environment and the X resources, and the rules that
// pick one of them.
#include "platform/desktop/desktopscale.h"
#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

// An override outside this range is refused, while an Xft.dpi ratio outside it is clamped: 480 dpi
// gives 5, which becomes 4.
const double smallestScale = 1, largestScale = 4;

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    // Blank text has to leave here, since substr throws when it starts at npos.
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The whole text as a finite number.
bool numberOf(const std::string& text, double& value) {
    std::string clean = trimmed(text);
    if (clean.empty()) return false;
    char* end = nullptr;
    value = std::strtod(clean.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" fails the end test; it also
    // accepts "inf" and "nan", which isfinite refuses. `value` is overwritten even when the result
    // is false.
    return end && *end == '\0' && std::isfinite(value);
}

// Halves round up for positive values: 108 dpi is 1.125, times 4 is 4.5, which rounds to 5 and
// gives 1.25.
double toQuarters(double value) { return std::round(value * 4) / 4; }

void addProblem(DesktopScale& result, const std::string& sentence) {
    if (!result.problem.empty()) result.problem += " ";
    result.problem += sentence;
}

}  // namespace

std::string resourceValue(const std::string& resources, const std::string& name) {
    std::istringstream lines(resources);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The name must match exactly, with no wildcard patterns, and the first match wins. Only
        // the first colon splits the line, so a value may contain more.
        if (trimmed(line.substr(0, colon)) == name) return trimmed(line.substr(colon + 1));
    }
    return std::string();
}

DesktopScale scaleFromSettings(const ScaleSettings& settings) {
    DesktopScale result;
    double dpi = 0;
    const std::string dpiText = resourceValue(settings.resources, "Xft.dpi");
    // Kept even when an override wins below, because Application::readScale divides the user's
    // scale by this ratio.
    if (!dpiText.empty() && numberOf(dpiText, dpi) && dpi > 0) result.xftDpi = dpi;

    double value = 0;
    if (!settings.skylumenScale.empty()) {
        // The range is tested before rounding, so 0.9 is refused although it would round to 1.
        if (numberOf(settings.skylumenScale, value) && value >= smallestScale && value <= largestScale) {
            result.scale = toQuarters(value);
            result.source = "SKYLUMEN_SCALE";
            return result;
        }
        addProblem(result, "SKYLUMEN_SCALE=\"" + settings.skylumenScale + "\" is not a number from 1 to 4 and is ignored.");
    }
    if (!settings.gdkScale.empty()) {
        // "2.0" passes as whole; "1.5" does not.
        if (numberOf(settings.gdkScale, value) && value == std::floor(value) && value >= smallestScale &&
            value <= largestScale) {
            result.scale = value;
            result.source = "GDK_SCALE";
            return result;
        }
        addProblem(result, "GDK_SCALE=\"" + settings.gdkScale + "\" is not a whole number from 1 to 4 and is ignored.");
    }
    if (!dpiText.empty()) {
        if (result.xftDpi > 0) {
            result.scale = std::min(largestScale, std::max(smallestScale, toQuarters(result.xftDpi / 96)));
            result.source = "Xft.dpi";
            return result;
        }
        addProblem(result, "The X resource Xft.dpi: \"" + dpiText + "\" is not a number of dots per inch and is ignored.");
    }
    return result;
}

void fitOnScreen(int& width, int& height, int areaWidth, int areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || width <= 0 || height <= 0) return;
    const double room = 0.9;
    // The tighter side decides for both: 2400 x 1200 in an area of 1600 x 1000 gives 0.6 and 0.75,
    // so the window becomes 1440 x 720.
    const double shrink = std::min({1.0, room * areaWidth / width, room * areaHeight / height});
    if (shrink >= 1) return;
    width = std::max(1, int(std::floor(width * shrink)));
    height = std::max(1, int(std::floor(height * shrink)));
}

ScaleSettings currentScaleSettings() {
    ScaleSettings settings;
    if (const char* value = std::getenv("SKYLUMEN_SCALE")) settings.skylumenScale = value;
    if (const char* value = std::getenv("GDK_SCALE")) settings.gdkScale = value;
    // A short connection of its own: the property is read once, before the first window.
    if (Display* display = XOpenDisplay(nullptr)) {
        // The text belongs to the display, so it is copied before the connection closes.
        if (const char* text = XResourceManagerString(display)) settings.resources = text;
        XCloseDisplay(display);
    }
    return settings;
}

}  // namespace platform
