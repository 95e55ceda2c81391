// The drawing panel of the main window.
#include "app/paintablepanel.h"
#include <utility>

TPaintablePanel::TPaintablePanel(platform::Form* owner, TPaintEvent handler)
    : platform::Panel(owner), OnPaint(std::move(handler)) {
    setVisible(false);
    Color = 0x000000;
    DoubleBuffered = true;
}

void TPaintablePanel::Paint() {
    if (OnPaint) OnPaint(this);
}
