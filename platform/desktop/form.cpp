// Forms on SDL windows: border styles and window states become the desktop's bordered,
// sizeable, maximised and full-screen window states; SDL events become the form's events.
#include "platform/desktop/form.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cmath>
#include <cstdio>
#include "core/widepath.h"
#include "platform/action.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktopscale.h"
#include "platform/desktop/glwindow.h"
#include "platform/desktop/panel.h"

namespace platform {
namespace {

SDL_Window* sdlWindow(const std::unique_ptr<GLWindow>& window) {
    return static_cast<SDL_Window*>(window->nativeHandle());
}


int shiftFlags(Uint16 modifiers) {
    return ((modifiers & KMOD_SHIFT) ? ssShift : 0) | ((modifiers & KMOD_CTRL) ? ssCtrl : 0) |
           ((modifiers & KMOD_ALT) ? ssAlt : 0);
}

bool translateButton(Uint8 button, MouseButton& out) {
    switch (button) {
    case SDL_BUTTON_LEFT: out = mbLeft; return true;
    case SDL_BUTTON_RIGHT: out = mbRight; return true;
    case SDL_BUTTON_MIDDLE: out = mbMiddle; return true;
    default: return false;
    }
}

// Stores the caption where every X client can read it: WM_NAME and WM_ICON_NAME as STRING
// (or COMPOUND_TEXT when the text is not Latin-1), which older clients and title searches read,
// and _NET_WM_NAME as UTF8_STRING for current window managers. SDL stores WM_NAME as
// UTF8_STRING, a type that the ICCCM does not define.
void storeCaptionForX(SDL_Window* handle, const std::string& text) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(handle, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window window = info.info.x11.window;
    char* list[1] = {const_cast<char*>(text.c_str())};
    XTextProperty property{};
    // A positive result counts characters that had no equivalent; the property is still made.
    int result = Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property);
    if (result >= Success) {
        XSetWMName(display, window, &property);
        XSetWMIconName(display, window, &property);
        XFree(property.value);
    } else {
        std::fprintf(stderr, "skylumen: cannot store the window title \"%s\" as X text (error %d)\n", text.c_str(),
                     result);
    }
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace, bytes,
                    int(text.size()));
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON_NAME", False), utf8, 8, PropModeReplace,
                    bytes, int(text.size()));
    XFlush(display);
}

// A design size in pixels at the desktop's scale.
int scaledSize(int designPixels) { return int(std::lround(designPixels * application().Scale)); }

// The first client size: the design size at the scale, kept on the primary screen.
int firstClientSize(int designWidth, int designHeight, bool wantWidth) {
    int width = scaledSize(designWidth), height = scaledSize(designHeight);
    SDL_Rect usable{};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        fitOnScreen(width, height, usable.w, usable.h);
    return wantWidth ? width : height;
}

}  // namespace

int translateKey(int key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return keyF1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_RETURN: return keyReturn;
    case SDLK_KP_ENTER: return keyReturn;
    case SDLK_TAB: return keyTab;
    case SDLK_BACKSPACE: return keyBackspace;
    case SDLK_SPACE: return keySpace;
    case SDLK_DELETE: return keyDelete;
    case SDLK_LEFT: return keyLeft;
    case SDLK_UP: return keyUp;
    case SDLK_RIGHT: return keyRight;
    case SDLK_DOWN: return keyDown;
    case SDLK_PAGEUP: return keyPageUp;
    case SDLK_PAGEDOWN: return keyPageDown;
    case SDLK_HOME: return keyHome;
    case SDLK_END: return keyEnd;
    case SDLK_KP_PLUS: return keyAdd;
    case SDLK_KP_MINUS: return keySubtract;
    // Where + is the shifted = key, the key is reported as '='.
    case SDLK_PLUS:
    case SDLK_EQUALS: return keyPlus;
    case SDLK_MINUS: return keyMinus;
    default: return keyNone;
    }
}

Form::Form(const std::string& text, int clientWidth, int clientHeight)
    : window(std::make_unique<GLWindow>(text, firstClientSize(clientWidth, clientHeight, true),
                                        firstClientSize(clientWidth, clientHeight, false), true)),
      caption(text) {
    storeCaptionForX(sdlWindow(window), caption);
    application().registerForm(this);
}

Form::~Form() { application().unregisterForm(this); }

void Form::setCaption(const std::string& text) {
    // The window manager takes the title as UTF-8 text on one line.
    caption = displayableName(text);
    SDL_SetWindowTitle(sdlWindow(window), caption.c_str());
    storeCaptionForX(sdlWindow(window), caption);
}

void Form::setBorderStyle(BorderStyle style) {
    if (style == border) return;
    border = style;
    applyBorderAndState();
}

void Form::setWindowState(WindowState newState) {
    if (newState == state) return;
    state = newState;
    applyBorderAndState();
}

void Form::applyBorderAndState() {
    SDL_Window* handle = sdlWindow(window);
    if (border == bsNone && state == wsMaximized) {
        // A borderless maximised window covers the whole screen, task bar included.
        if (!(SDL_GetWindowFlags(handle) & SDL_WINDOW_FULLSCREEN))
            SDL_GetWindowSize(handle, &sizeBeforeFullScreenWidth, &sizeBeforeFullScreenHeight);
        SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (SDL_GetWindowFlags(handle) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(handle, 0);
    SDL_SetWindowBordered(handle, border == bsNone ? SDL_FALSE : SDL_TRUE);
    bool sizeable = border == bsSizeable || border == bsSizeToolWin;
    SDL_SetWindowResizable(handle, sizeable ? SDL_TRUE : SDL_FALSE);
    Uint32 flags = SDL_GetWindowFlags(handle);
    if (state == wsMaximized) {
        SDL_MaximizeWindow(handle);
        stateRequested = true;
    } else if (state == wsMinimized) {
        SDL_MinimizeWindow(handle);
        stateRequested = true;
    } else if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) || stateRequested) {
        // Also when the window manager has not yet confirmed a request: leaving full screen
        // passes through "sizeable and maximised" for a moment, and a maximise still on its way
        // would otherwise be carried out after the window was meant to be normal again.
        SDL_RestoreWindow(handle);
        stateRequested = false;
    }
    // Back from full screen (through "sizeable and maximised"), a window manager that saw the
    // maximise before the end of full screen restores the window at the screen's size: the size
    // it had is asked for again, after the restore, so that it comes last.
    if (state == wsNormal && sizeBeforeFullScreenWidth > 0) {
        SDL_SetWindowSize(handle, sizeBeforeFullScreenWidth, sizeBeforeFullScreenHeight);
        sizeBeforeFullScreenWidth = sizeBeforeFullScreenHeight = 0;
    }
}

void Form::setClientSize(int width, int height) { window->setClientSize(width, height); }

void Form::setMinimumSize(int width, int height) {
    SDL_SetWindowMinimumSize(sdlWindow(window), scaledSize(width), scaledSize(height));
}

int Form::ClientWidth() const {
    int width = 0, height = 0;
    window->clientSize(width, height);
    return width;
}

int Form::ClientHeight() const {
    int width = 0, height = 0;
    window->clientSize(width, height);
    return height;
}

int Form::Width() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(sdlWindow(window), &top, &left, &bottom, &right);
    return ClientWidth() + left + right;
}

int Form::Height() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(sdlWindow(window), &top, &left, &bottom, &right);
    return ClientHeight() + top + bottom;
}

bool Form::Visible() const { return (SDL_GetWindowFlags(sdlWindow(window)) & SDL_WINDOW_SHOWN) != 0; }

void Form::show() {
    SDL_ShowWindow(sdlWindow(window));
    SDL_RaiseWindow(sdlWindow(window));
    // A shown form is the application's active form at once, whether or not the desktop
    // reports the keyboard focus.
    activate();
}

void Form::activate() {
    if (OnActivate) OnActivate();
}

void Form::close() {
    if (closing) return;
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) return;
    closing = true;
    if (OnClose) OnClose();
    SDL_HideWindow(sdlWindow(window));
}

void Form::sendToBack() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow(window), &info) || info.subsystem != SDL_SYSWM_X11) return;
    XLowerWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

unsigned Form::nativeId() const { return SDL_GetWindowID(sdlWindow(window)); }

void Form::processPendingKeysAndPaints() {
    SDL_PumpEvents();
    SDL_Event events[32];
    int count;
    while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYMAPCHANGED)) > 0)
        for (int i = 0; i < count; ++i) application().dispatchNativeEvent(&events[i]);
    // Window events, exposures among them, keep their order among themselves.
    while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0)
        for (int i = 0; i < count; ++i) application().dispatchNativeEvent(&events[i]);
}

void Form::keyPressed(int key, int shift, bool repeat) {
    if (key != keyNone && !repeat) {
        int pressed = shortCut(key, shift);
        for (Action* action : actions)
            if (action->ShortCut == pressed) {
                action->Execute();
                return;
            }
    }
    if (OnKeyDown) OnKeyDown(key, shift);
}

void Form::handleNativeEvent(const void* nativeEvent) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(nativeEvent);
    Panel* panel = clientPanel && clientPanel->Visible() ? clientPanel : nullptr;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            if (OnPaint) OnPaint();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (panel) panel->updateSize(ClientWidth(), ClientHeight());
            if (OnResize) OnResize();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            activate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (clientPanel) clientPanel->loseFocus();
            if (OnDeactivate) OnDeactivate();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            close();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        keyPressed(translateKey(event.key.keysym.sym), shiftFlags(event.key.keysym.mod), event.key.repeat != 0);
        break;
    case SDL_KEYUP:
        if (OnKeyUp) {
            int key = translateKey(event.key.keysym.sym);
            OnKeyUp(key, shiftFlags(event.key.keysym.mod));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MouseButton button;
        if (!panel || !translateButton(event.button.button, button)) break;
        int shift = shiftFlags(SDL_GetModState());
        auto& handler = event.type == SDL_MOUSEBUTTONDOWN ? panel->OnMouseDown : panel->OnMouseUp;
        if (handler) handler(button, shift, event.button.x, event.button.y);
        break;
    }
    case SDL_MOUSEMOTION:
        if (panel && panel->OnMouseMove) panel->OnMouseMove(shiftFlags(SDL_GetModState()), event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEWHEEL: {
        if (!OnMouseWheel) break;
        int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // One notch is 120, as wheel deltas are usually counted.
        OnMouseWheel(shiftFlags(SDL_GetModState()), steps * 120, x, y);
        break;
    }
    case SDL_DROPFILE:
        if (OnDropFile && event.drop.file) OnDropFile(event.drop.file);
        break;
    default:
        break;
    }
}

}  // namespace platform
