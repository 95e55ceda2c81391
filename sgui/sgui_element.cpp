// Owns the overlay element: its nine-patch drawing, event handler table, click and the
// start of its rectangle animations; also the overlay-wide background names and textures.
#include "sgui/sgui_element.h"
#include <GL/gl.h>
#include <cmath>
#include "scene/gldrawer.h"

double TSimpleGUIElement::scale = 1;
std::string TSimpleGUIElement::backgroundName;
std::string TSimpleGUIElement::litBackgroundName;
int TSimpleGUIElement::backgroundTexture = -1;
int TSimpleGUIElement::litBackgroundTexture = -1;
TMaterialPtr TSimpleGUIElement::captionMaterial;

TSimpleGUIElement::TSimpleGUIElement() { setRect(0, 0, 0, 0); }

int TSimpleGUIElement::scaled(double designPixels) { return int(std::lround(designPixels * scale)); }

std::string TSimpleGUIElement::imageNameAtScale(const std::string& name) {
    return scale >= 1.5 && !name.empty() ? name + "_2x" : name;
}

TSimpleGUIElement::~TSimpleGUIElement() {
    for (auto& entry : animators) delete entry.first;
    animators.clear();
    handlers.clear();
}

void TSimpleGUIElement::setRect(int left, int right, int bottom, int top) {
    x0 = left;
    x1 = right;
    y0 = bottom;
    y1 = top;
}

void TSimpleGUIElement::setHandler(sgEvent event, sgHandler handler) {
    if (event == SGE_Click)
        clickHandler = handler;
    else
        handlers[event] = handler;
}

bool TSimpleGUIElement::click(int x, int y) {
    if (clickHandler && hitTest(x, y) && enabled) return clickHandler(x, y);
    return false;
}

bool TSimpleGUIElement::handleEvent(sgEvent event, int x, int y) {
    auto found = handlers.find(event);
    if (found == handlers.end() || !found->second) return false;
    return found->second(x, y);
}

bool TSimpleGUIElement::inOverlayPass = false;

namespace {
// A border of 4 design pixels, or a quarter of a side too short to hold two of them.
double borderFor(double size) {
    const double border = 4.0 * TSimpleGUIElement::scale;
    return size >= 4 * border ? border : size * 0.25;
}
}  // namespace

void TSimpleGUIElement::draw(bool lit) {
    if (!visible) return;
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const double borderX = borderFor(x1 - x0);
    const double borderY = borderFor(y1 - y0);
    const double columns[4] = {x0, x0 + borderX, x1 - borderX, x1};
    const double rows[4] = {y0, y0 + borderY, y1 - borderY, y1};
    // The outer quarter of the 16-texel background is its border; the middle half stretches.
    const double texels[4] = {0.0, 0.25, 0.75, 1.0};

    int background = -1;
    if (lit && litBackgroundTexture != -1)
        background = litBackgroundTexture;
    else if (backgroundTexture != -1)
        background = backgroundTexture;
    if (background != -1) {
        glBindTexture(GL_TEXTURE_2D, GLuint(background));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The nine quads in one primitive list: the same quads in the same order, one draw.
        glBegin(GL_QUADS);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                glTexCoord2d(texels[column], texels[row + 1]);
                glVertex2d(columns[column], rows[row + 1]);
                glTexCoord2d(texels[column], texels[row]);
                glVertex2d(columns[column], rows[row]);
                glTexCoord2d(texels[column + 1], texels[row]);
                glVertex2d(columns[column + 1], rows[row]);
                glTexCoord2d(texels[column + 1], texels[row + 1]);
                glVertex2d(columns[column + 1], rows[row + 1]);
            }
        }
        glEnd();
    }

    if (iconTexture != -1) {
        glBindTexture(GL_TEXTURE_2D, GLuint(iconTexture));
        glBegin(GL_QUADS);
        glTexCoord2d(0, 1);
        glVertex2d(columns[1], rows[2]);
        glTexCoord2d(0, 0);
        glVertex2d(columns[1], rows[1]);
        glTexCoord2d(1, 0);
        glVertex2d(columns[2], rows[1]);
        glTexCoord2d(1, 1);
        glVertex2d(columns[2], rows[2]);
        glEnd();
    }

    // Inside the overlay pass the next element enables the same states again: switching them
    // off in between would only split the pass into more draws. The pass switches them off
    // after its last element.
    if (!inOverlayPass || !caption.empty()) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }

    if (!caption.empty())
        drawText(caption, int((x0 + x1) / 2), int((y0 + y1) / 2), captionMaterial, true, scaled(16));
}

void TSimpleGUIElement::animateTo(int left, int right, int bottom, int top, bool eased, double seconds,
                                  SGA_EndAction endAction) {
    // A new movement replaces one that is running, so the two do not fight over the edges.
    if (!animators.empty()) {
        auto first = animators.begin();
        delete first->first;
        animators.erase(first);
    }
    if (!visible) return;
    const double from[4] = {x0, x1, y0, y1};
    const double to[4] = {left == keepEdge ? x0 : double(left), right == keepEdge ? x1 : double(right),
                          bottom == keepEdge ? y0 : double(bottom), top == keepEdge ? y1 : double(top)};
    animators[new TSimpleGUIAnimator(from, to, seconds, eased, endAction)] = SGA_Running;
}

void TSimpleGUIElement::expand() {
    if (!visible || hint.empty()) return;
    collapsedX1 = x1;
    const int width = int(textWidth(hint, scaled(14)));
    const double from[4] = {x0, x1, y0, y1};
    const double to[4] = {x0, x1 + width + scaled(4), y0, y1};
    animators[new TSimpleGUIAnimator(from, to, 1.0, true, SGA_Expanded)] = SGA_Running;
}

void TSimpleGUIElement::collapse() {
    if (!visible) return;
    const double from[4] = {x0, x1, y0, y1};
    const double to[4] = {x0, collapsedX1, y0, y1};
    animators[new TSimpleGUIAnimator(from, to, 1.0, true, SGA_Collapsed)] = SGA_Running;
}
