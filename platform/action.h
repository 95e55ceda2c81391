// An action: a command with a keyboard shortcut, run when its form sees the shortcut pressed.
#pragma once
#include <functional>

namespace platform {

class Action {
public:
    // The shortcut value (see shortCut in keys.h); 0 for none.
    int ShortCut = 0;
    std::function<void()> OnExecute;

    void Execute() {
        if (OnExecute) OnExecute();
    }
};

}  // namespace platform
