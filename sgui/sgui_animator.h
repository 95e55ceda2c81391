// A timed, linear or sine-eased movement of an overlay element's four edges.
#pragma once
#include <cstdint>
#include <map>

enum SGA_EndAction { SGA_Running = 0, SGA_Done = 1, SGA_Hide = 2, SGA_Expanded = 3, SGA_Collapsed = 4 };

struct TSimpleGUIAnimator {
    TSimpleGUIAnimator(const double from[4], const double to[4], double duration, bool eased,
                       SGA_EndAction endAction);

    double from[4];
    double to[4];
    double duration;
    bool eased;
    uint32_t startTick;  // the GL owner's tickNow when the animator was made
    SGA_EndAction endAction;
};

// Owns the animators it points to.
typedef std::map<TSimpleGUIAnimator*, SGA_EndAction> animatorSetType;
