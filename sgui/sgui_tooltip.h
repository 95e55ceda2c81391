// The overlay's tooltip timing: which element's hint is shown, and from which tick of the frame
// clock. The pointer resting on an element for delayMilliseconds shows its hint; moving to
// another element starts the wait again; a press hides it until the pointer leaves the element.
#pragma once
#include <cstdint>

class TSimpleGUITooltip {
public:
    static constexpr uint32_t delayMilliseconds = 600;

    // The pointer is over element `index` (-1: over none, or over one without a hint) at tick
    // `now` (milliseconds of the frame clock).
    void pointerOver(int index, uint32_t now);
    // A press on the element under the pointer: its tooltip goes and does not come back while
    // the pointer stays on it.
    void dismiss();
    // Brings the timing to tick `now`; true when the tooltip appeared just now.
    bool advance(uint32_t now);
    // The element whose hint is shown, -1 for none.
    int shownIndex() const { return shown ? index : -1; }
    // A tooltip will appear without further input.
    bool pending() const { return index >= 0 && !shown && !dismissed; }

private:
    int index = -1;
    uint32_t since = 0;
    bool shown = false;
    bool dismissed = false;
};
