// The client-area panel: size tracking and the link to its form.
#include "platform/desktop/panel.h"
#include "platform/desktop/form.h"

namespace platform {

Panel::Panel(Form* owner) : parent(owner) {
    // Copied straight from the form, which must not be null, so OnResize stays silent.
    width = owner->ClientWidth();
    height = owner->ClientHeight();
    owner->setClientPanel(this);
}

Panel::~Panel() {
    if (parent) parent->setClientPanel(nullptr);
}

void Panel::setVisible(bool value) {
    visible = value;
    // `visible` is already true if this fires OnResize.
    if (visible) updateSize(parent->ClientWidth(), parent->ClientHeight());
}

GLWindow* Panel::windowHandle() const { return parent->glWindow(); }

void Panel::updateSize(int clientWidth, int clientHeight) {
    if (clientWidth == width && clientHeight == height) return;
    // Stored before OnResize runs, so its handler reads the new size and a nested call with that
    // size returns at once.
    width = clientWidth;
    height = clientHeight;
    if (OnResize) OnResize();
}

}  // namespace platform
