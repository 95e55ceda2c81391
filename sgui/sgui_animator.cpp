// Owns the overlay animator: a timed movement of an element's four edges, timed by the
// GL owner's per-frame tick, and the element's per-frame step over its running animators.
#include "sgui/sgui_animator.h"
#include <cmath>
#include "gl/myopengl.h"
#include "sgui/sgui_element.h"

TSimpleGUIAnimator::TSimpleGUIAnimator(const double from[4], const double to[4], double duration, bool eased,
                                       SGA_EndAction endAction)
    : duration(duration), eased(eased), startTick(glOwner()->tickNow), endAction(endAction) {
    for (int k = 0; k < 4; ++k) {
        this->from[k] = from[k];
        this->to[k] = to[k];
    }
}

void TSimpleGUIElement::advanceAnimations() {
    if (animators.empty()) return;
    const uint32_t now = glOwner()->tickNow;
    double* edges[4] = {&x0, &x1, &y0, &y1};

    for (auto& entry : animators) {
        TSimpleGUIAnimator* animator = entry.first;
        // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
        const uint32_t elapsedTicks = now - animator->startTick;
        const double seconds = elapsedTicks * 0.001;
        SGA_EndAction state;
        if (seconds > animator->duration) {
            for (int k = 0; k < 4; ++k) *edges[k] = animator->to[k];
            state = animator->endAction;
        } else {
            double fraction = animator->duration == 0 ? 1.0 : seconds / animator->duration;
            if (fraction > 1) fraction = 1;
            const double progress = animator->eased ? (std::sin(M_PI * fraction - M_PI / 2) + 1) * 0.5 : fraction;
            for (int k = 0; k < 4; ++k)
                *edges[k] = animator->from[k] + (animator->to[k] - animator->from[k]) * progress;
            state = SGA_Running;
        }
        entry.second = state;
        // Hidden at once, so the overlay pass of this same frame no longer draws it.
        if (state == SGA_Hide) visible = false;
    }

    for (auto entry = animators.begin(); entry != animators.end();) {
        if (entry->second == SGA_Running) {
            ++entry;
            continue;
        }
        delete entry->first;
        entry = animators.erase(entry);
    }
}
