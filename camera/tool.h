// The interface of an input tool that turns mouse input over the view into camera motion.
#pragma once
#include <string>

class ITool {
public:
    virtual ~ITool() = default;
    virtual std::string name() = 0;
    // hookA: an empty slot of the interface; nothing in the viewer calls it, and no tool overrides it.
    virtual void hookA() {}
    // hookB: an empty slot like hookA; nothing calls it, and no tool overrides it.
    virtual void hookB() {}
    // queryC: a yes/no a tool answers about itself (the arrow tool: no); nothing in the viewer asks it.
    virtual bool queryC() { return true; }
    virtual void leftDown(int x, int y) { (void)x; (void)y; }
    virtual void rightDown(int x, int y) { (void)x; (void)y; }
    virtual void buttonUp(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void hover(int x, int y) { (void)x; (void)y; }
    virtual void drag(int x, int y, int dx, int dy, int modifiers, int buttons) {
        (void)x; (void)y; (void)dx; (void)dy; (void)modifiers; (void)buttons;
    }
    virtual void wheel(int step) { (void)step; }
    // hookD: an empty slot like hookA; nothing calls it, and no tool overrides it.
    virtual void hookD() {}
};
