// A top-level window of the application: caption, client size, border style and window state
// mapped onto the desktop's window, the keyboard shortcuts of its actions, and the events it
// passes on (activation, closing, keys, wheel, paint, resize; mouse buttons and movement go to
// its client panel).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/keys.h"

namespace platform {

class Action;
class GLWindow;
class Panel;

// bsSizeToolWin and bsSizeable give a sizeable bordered window, bsSingle and bsDialog a fixed
// bordered one, bsNone no border. bsNone together with wsMaximized covers the whole screen.
enum BorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum WindowState { wsNormal, wsMinimized, wsMaximized };

class Form {
public:
    // Makes the window, hidden, with the given caption and client size (design pixels, scaled
    // by the desktop's scale: Application::Scale, and made smaller where that would not fit on
    // the screen: fitOnScreen), placed by the window manager when shown.
    // Throws FatalError when no window can be made.
    Form(const std::string& caption, int clientWidth, int clientHeight);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    std::string Caption() const { return caption; }
    void setCaption(const std::string& text);
    BorderStyle borderStyle() const { return border; }
    void setBorderStyle(BorderStyle style);
    WindowState windowState() const { return state; }
    void setWindowState(WindowState newState);
    void setClientSize(int width, int height);
    // In design pixels, scaled like the first size.
    void setMinimumSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    // Outer size, frame included where the desktop reports it.
    int Width() const;
    int Height() const;
    bool Visible() const;

    // Shows the window and reports its activation.
    void show();
    // The close sequence: OnCloseQuery may refuse; then OnClose, and the window is hidden.
    void close();
    // Puts the window behind every other window.
    void sendToBack();

    // Actions whose shortcut is checked on every key press in the window.
    void addAction(Action* action) { actions.push_back(action); }

    // Takes every pending keyboard and paint event of the application and handles it now, so
    // that a stream of mouse moves does not starve them.
    void processPendingKeysAndPaints();

    GLWindow* glWindow() const { return window.get(); }
    // The panel that covers the client area and receives mouse events; set by the panel.
    void setClientPanel(Panel* panel) { clientPanel = panel; }

    std::function<void()> OnActivate;
    // The window lost the keyboard focus: keys held now will not report their release.
    std::function<void()> OnDeactivate;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;
    std::function<void(int& key, int shift)> OnKeyDown;
    std::function<void(int& key, int shift)> OnKeyUp;
    std::function<void(int shift, int wheelDelta, int x, int y)> OnMouseWheel;
    std::function<void()> OnPaint;
    std::function<void()> OnResize;
    // A file or folder was dropped on the window (its local path, UTF-8).
    std::function<void(const std::string& path)> OnDropFile;

    // Handles one native event of this window; for the application's message loop only.
    void handleNativeEvent(const void* event);
    // The native window id that events carry.
    unsigned nativeId() const;

private:
    void applyBorderAndState();
    void keyPressed(int key, int shift, bool repeat);
    void activate();

    std::unique_ptr<GLWindow> window;
    std::string caption;
    BorderStyle border = bsSizeable;
    WindowState state = wsNormal;
    // A maximise or minimise asked of the window manager that it may not have confirmed yet:
    // the window's flags only change when it answers.
    bool stateRequested = false;
    // The window's size when it went full screen (0 while it is not): given back to it when it
    // is normal again, whatever size the window manager restored it to.
    int sizeBeforeFullScreenWidth = 0, sizeBeforeFullScreenHeight = 0;
    std::vector<Action*> actions;
    Panel* clientPanel = nullptr;
    bool closing = false;
};

}  // namespace platform
