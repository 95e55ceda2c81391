// The drawing panel: covers the main window's client area, draws nothing of its own and hands
// every paint to its OnPaint handler, where OpenGL draws the frame.
#pragma once
#include <functional>
#include "platform/desktop/panel.h"

namespace platform { class Form; }

class TPaintablePanel : public platform::Panel {
public:
    typedef std::function<void(TPaintablePanel* sender)> TPaintEvent;

    // Hidden, parented to and filling `owner`, black, double-buffered, with `handler` as OnPaint.
    TPaintablePanel(platform::Form* owner, TPaintEvent handler);

    // Calls OnPaint when a handler is set; no bevel, no caption.
    void Paint() override;

    TPaintEvent OnPaint;
};
