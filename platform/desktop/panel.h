// A panel that covers its form's whole client area: it receives the form's mouse events in
// client pixels (y downwards) and follows the client size. Paint draws nothing of its own.
#pragma once
#include <functional>
#include "platform/keys.h"

namespace platform {

class Form;
class GLWindow;

class Panel {
public:
    // Places the panel over the whole client area of `parent`, hidden.
    explicit Panel(Form* parent);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    virtual void Paint() {}

    std::function<void(MouseButton button, int shift, int x, int y)> OnMouseDown;
    std::function<void(int shift, int x, int y)> OnMouseMove;
    std::function<void(MouseButton button, int shift, int x, int y)> OnMouseUp;
    std::function<void()> OnResize;

    bool Visible() const { return visible; }
    // Showing the panel brings its size up to date with the client area.
    void setVisible(bool value);
    int Width() const { return width; }
    int Height() const { return height; }
    void setFocus() { focused = true; }
    bool Focused() const { return focused; }
    Form* Parent() const { return parent; }
    // The window whose client area the panel covers: the surface OpenGL draws on.
    GLWindow* windowHandle() const;

    int Color = 0;  // packed 0x00BBGGRR; shown only where nothing is drawn
    bool Enabled = true;
    bool DoubleBuffered = true;

    // Called by the form when its client size may have changed: fires OnResize on a change.
    void updateSize(int clientWidth, int clientHeight);
    void loseFocus() { focused = false; }

private:
    Form* parent;
    bool visible = false;
    bool focused = false;
    int width = 0;
    int height = 0;
};

}  // namespace platform
