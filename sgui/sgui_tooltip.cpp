// Owns the overlay's tooltip timing (see sgui_tooltip.h).
#include "sgui/sgui_tooltip.h"

void TSimpleGUITooltip::pointerOver(int element, uint32_t now) {
    if (element == index) return;
    index = element;
    since = now;
    shown = false;
    dismissed = false;
}

void TSimpleGUITooltip::dismiss() {
    shown = false;
    dismissed = index >= 0;
}

bool TSimpleGUITooltip::advance(uint32_t now) {
    // Unsigned subtraction keeps the wait right across a wrap of the tick counter.
    const bool due = pending() && now - since >= delayMilliseconds;
    if (due) shown = true;
    return due;
}
