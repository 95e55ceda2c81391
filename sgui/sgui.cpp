// Owns the overlay GUI manager: the element list, hover tracking, event dispatch, the
// per-frame animation tick, anchored placement and the 2D pass drawn over the scene.
#include "sgui/sgui.h"
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include "gl/myopengl.h"
#include "gl/viewparameters.h"
#include "materials/materialmanager.h"
#include "scene/gldrawer.h"
#include "sgui/sgui_button.h"

namespace {
TSimpleGUIManager* theManager = nullptr;

// The hint's text height and how far its baseline lies below the view's middle, in design
// pixels: the bar's lowest buttons end 50 pixels below its centre.
constexpr int hintSize = 18;
constexpr int hintBelowMiddle = 90;
// The tooltip's text height, its box's padding, its gap to the element and to the view's
// edges, in design pixels.
constexpr int tooltipSize = 13;
constexpr int tooltipPadding = 4;
constexpr int tooltipGap = 6;

// The hint's baseline in overlay pixels (y upwards) for a view `height` pixels high.
int hintBaseline(int height) {
    return std::max(height / 2 - TSimpleGUIElement::scaled(hintBelowMiddle), TSimpleGUIElement::scaled(hintSize) / 2);
}

// Offset that turns a coordinate relative to a window edge or centre into overlay pixels.
int anchorOffset(int anchor, int size) {
    switch (anchor) {
        case 1: return size;
        case 2: return size / 2;
        default: return 0;
    }
}

// A texture from the program's images, else from a file of that name; -1 when neither exists.
// At a scale of 1.5 and more the image drawn at twice the size is taken where there is one.
int loadOverlayTexture(const std::string& name) {
    const std::string atScale = TSimpleGUIElement::imageNameAtScale(name);
    int texture = -1;
    if (atScale != name) texture = materialManager().loadTextureResource(atScale, true, true);
    if (texture == -1) texture = materialManager().loadTextureResource(name, true, true);
    if (texture == -1) texture = materialManager().loadTextureFile(name, true, true);
    return texture;
}
}  // namespace

TSimpleGUIManager* guiManager() {
    if (!theManager) {
        theManager = new TSimpleGUIManager();
        // Every frame clock start ticks the overlay from here on, recreating the manager
        // if it was destroyed meanwhile.
        glOwner()->frameTick = [] { guiManager()->tick(); };
    }
    return theManager;
}

void destroyGuiManager() {
    delete theManager;
    theManager = nullptr;
}

bool TSimpleGUIManager::mouseMove(int x, int y) {
    pointerX = x;
    pointerY = viewHeight - y;
    if (!enabled) return false;

    const int count = int(elements.size());
    if (hoverIndex >= 0 && hoverIndex < count) {
        // The element under the pointer keeps the hover even where a later one overlaps it.
        if (elements[hoverIndex]->hitTest(x, pointerY)) return true;
        elements[hoverIndex]->handleEvent(SGE_Leave, x, pointerY);
    }
    for (int i = 0; i < count; ++i) {
        if (elements[i]->hitTest(x, pointerY)) {
            hoverIndex = i;
            tooltip.pointerOver(tooltipIndexFor(i), glOwner()->tickNow);
            elements[i]->handleEvent(SGE_Enter, x, pointerY);
            return true;
        }
    }
    hoverIndex = -1;
    tooltip.pointerOver(-1, glOwner()->tickNow);
    return false;
}

int TSimpleGUIManager::tooltipIndexFor(int index) const {
    if (index < 0 || index >= int(elements.size()) || elements[index]->hint.empty()) return -1;
    return index;
}

std::string TSimpleGUIManager::tooltipText() const {
    const int shown = tooltip.shownIndex();
    if (!enabled || shown < 0 || shown >= int(elements.size()) || !elements[shown]->visible) return std::string();
    return elements[shown]->hint;
}

bool TSimpleGUIManager::tooltipBox(int& left, int& right, int& bottom, int& top) const {
    const std::string text = tooltipText();
    if (text.empty()) return false;
    const TSimpleGUIElement& element = *elements[tooltip.shownIndex()];
    const int padding = TSimpleGUIElement::scaled(tooltipPadding), gap = TSimpleGUIElement::scaled(tooltipGap);
    const int width = int(std::ceil(drawnTextWidth(text, TSimpleGUIElement::scaled(tooltipSize)))) + 2 * padding;
    const int height = TSimpleGUIElement::scaled(tooltipSize) + 2 * padding;
    // Below the element, centred on it; above it where the view ends below (the arrow pad), and
    // always inside the view.
    left = int((element.x0 + element.x1) / 2) - width / 2;
    left = std::max(gap, std::min(left, viewWidth - gap - width));
    top = int(element.y0) - gap;
    if (top - height < gap) top = int(element.y1) + gap + height;
    top = std::min(top, viewHeight - gap);
    right = left + width;
    bottom = top - height;
    return true;
}

bool TSimpleGUIManager::fireEvent(sgEvent e) {
    // A press answers the element: its tooltip is not needed any more.
    if (e == SGE_MouseDown) tooltip.dismiss();
    if (e == SGE_BackgroundClick) {
        auto found = managerHandlers.find(e);
        if (found == managerHandlers.end() || !found->second) return false;
        return found->second(pointerX, pointerY);
    }
    if (hoverIndex < 0 || hoverIndex >= int(elements.size())) return false;
    // A handler may end the program; the copy keeps the element alive until it returns.
    TSimpleGUIElementPtr element = elements[hoverIndex];
    return element->handleEvent(e, pointerX, pointerY);
}

bool TSimpleGUIManager::click() {
    if (!enabled || hoverIndex < 0 || hoverIndex >= int(elements.size())) return false;
    TSimpleGUIElementPtr element = elements[hoverIndex];
    return element->click(pointerX, pointerY);
}

void TSimpleGUIManager::tick() {
    tooltip.advance(glOwner()->tickNow);
    for (size_t i = 0; i < elements.size(); ++i) {
        TSimpleGUIElementPtr element = elements[i];
        element->advanceAnimations();
        if (int(i) == hoverIndex) element->handleEvent(SGE_Tick, pointerX, pointerY);
    }
}

bool TSimpleGUIManager::hintContains(int x, int y) const {
    if (hint.empty()) return false;
    const ViewParameters* view = currentViewParameters ? currentViewParameters : viewParameters();
    const int width = view->pixelWidth;
    const int height = view->pixelHeight;
    const int size = TSimpleGUIElement::scaled(hintSize);
    const double textWidth = drawnTextWidth(hint, size);
    const double left = width / 2.0 - textWidth / 2 - size / 2.0;
    const double right = width / 2.0 + textWidth / 2 + size / 2.0;
    // From half a line below the baseline to half a line above the tallest glyphs.
    const int baselineY = height - hintBaseline(height);
    return x >= left && x <= right && y >= baselineY - 1.5 * size && y <= baselineY + 0.5 * size;
}

void TSimpleGUIManager::render() {
    // The hint is no element: it is drawn even before the elements are switched on (while the
    // first panorama opens at start-up, the bar is not built yet).
    if (!enabled && hint.empty()) return;
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);

    const ViewParameters* view = currentViewParameters ? currentViewParameters : viewParameters();
    viewWidth = view->pixelWidth;
    viewHeight = view->pixelHeight;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewWidth, 0, viewHeight, 0, 1);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    if (!hint.empty()) {
        // Centred by the width the glyphs cover, below the bar's zoom buttons when the bar
        // stands in the middle, and with its descenders above the view's bottom edge.
        const int size = TSimpleGUIElement::scaled(hintSize);
        int x = int(viewWidth / 2 - drawnTextWidth(hint, size) / 2);
        int baseline = hintBaseline(viewHeight);
        drawText(hint, x, baseline, materialManager().flatColorMaterial(-1), false, size);
    }

    const int count = enabled ? int(elements.size()) : 0;
    TSimpleGUIElement::inOverlayPass = true;
    for (int i = 0; i < count; ++i)
        if (i != hoverIndex) elements[i]->draw(false);
    // The hovered element goes last, on top of its neighbours, with the lit background.
    if (hoverIndex >= 0 && hoverIndex < count) elements[hoverIndex]->draw(true);
    TSimpleGUIElement::inOverlayPass = false;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    drawTooltip();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void TSimpleGUIManager::drawTooltip() const {
    int left = 0, right = 0, bottom = 0, top = 0;
    if (!tooltipBox(left, right, bottom, top)) return;
    // A dark, nearly opaque box inside a light rim one design pixel wide, the text in white
    // over it.
    const int rim = std::max(1, TSimpleGUIElement::scaled(1));
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glColor4f(0.85f, 0.85f, 0.85f, 1.0f);
    glVertex2i(left, bottom);
    glVertex2i(right, bottom);
    glVertex2i(right, top);
    glVertex2i(left, top);
    glColor4f(0.08f, 0.08f, 0.1f, 0.92f);
    glVertex2i(left + rim, bottom + rim);
    glVertex2i(right - rim, bottom + rim);
    glVertex2i(right - rim, top - rim);
    glVertex2i(left + rim, top - rim);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    const int padding = TSimpleGUIElement::scaled(tooltipPadding);
    const int size = TSimpleGUIElement::scaled(tooltipSize);
    // The baseline leaves room for the descenders under it.
    drawText(tooltipText(), left + padding, bottom + padding + size / 4, materialManager().flatColorMaterial(-1),
             false, size);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void TSimpleGUIManager::resize(int width, int height) {
    viewWidth = width;
    viewHeight = height;
    auto found = managerHandlers.find(SGE_Resize);
    if (found != managerHandlers.end() && found->second) found->second(width, height);
}

void TSimpleGUIManager::resolveTextures() {
    TSimpleGUIElement::backgroundTexture = loadOverlayTexture(TSimpleGUIElement::backgroundName);
    TSimpleGUIElement::litBackgroundTexture = loadOverlayTexture(TSimpleGUIElement::litBackgroundName);
    for (auto& element : elements) element->setIconTexture(loadOverlayTexture(element->getIconName()));
}

TSimpleGUIElementPtr TSimpleGUIManager::addButton(std::string name, std::string iconName, int x0, int x1, int y0,
                                                  int y1, int hAnchor, int vAnchor) {
    namedIndex[name] = int(elements.size());
    glOwner()->surfaceSize(viewWidth, viewHeight);
    const int dx = anchorOffset(hAnchor, viewWidth);
    const int dy = anchorOffset(vAnchor, viewHeight);
    TSimpleGUIElementPtr button =
        std::make_shared<TSimpleGUIButton>(x0 + dx, x1 + dx, y0 + dy, y1 + dy, "", "", -1, hAnchor, vAnchor);
    button->index = int(elements.size());
    elements.push_back(button);
    button->setIconName(iconName);
    return button;
}

TSimpleGUIElementPtr TSimpleGUIManager::findElement(std::string name) {
    auto found = namedIndex.find(name);
    if (found == namedIndex.end() || found->second < 0 || found->second >= int(elements.size())) return {};
    return elements[found->second];
}

bool TSimpleGUIManager::animateElement(int index, int x0, int x1, int y0, int y1, bool eased, double seconds,
                                       int hAnchor, int vAnchor, SGA_EndAction endAction) {
    if (index < 0 || index >= int(elements.size())) return false;
    glOwner()->surfaceSize(viewWidth, viewHeight);
    const TSimpleGUIElementPtr& element = elements[index];
    if (hAnchor == -1) hAnchor = element->hAnchor;
    if (vAnchor == -1) vAnchor = element->vAnchor;
    const int dx = anchorOffset(hAnchor, viewWidth);
    const int dy = anchorOffset(vAnchor, viewHeight);
    auto shift = [](int edge, int offset) { return edge == keepEdge ? edge : edge + offset; };
    element->animateTo(shift(x0, dx), shift(x1, dx), shift(y0, dy), shift(y1, dy), eased, seconds, endAction);
    return true;
}

bool TSimpleGUIManager::animateNamed(std::string name, int x0, int x1, int y0, int y1, bool eased, double seconds,
                                     int hAnchor, int vAnchor, SGA_EndAction endAction) {
    auto found = namedIndex.find(name);
    if (found == namedIndex.end()) return false;
    return animateElement(found->second, x0, x1, y0, y1, eased, seconds, hAnchor, vAnchor, endAction);
}
