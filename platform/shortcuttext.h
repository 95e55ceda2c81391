// Shortcut values written as text, as a person writes them in the INI file: modifiers and a
// key joined by '+', e.g. "Ctrl+Shift+A", "F2", "Alt+PageDown", without regard to case.
#pragma once
#include <string>

namespace platform {

// The shortcut value (platform/keys.h: key code plus scShift/scCtrl/scAlt) of `text`. Modifier
// names: Ctrl, Shift, Alt. Key names: A to Z, 0 to 9, F1 to F12, Space, Return, Tab, Escape,
// Backspace, Delete, Home, End, PageUp, PageDown, Left, Right, Up, Down, Plus, Minus. An empty
// text gives 0 (no shortcut). On a text it cannot use it returns false and says why in
// `problem`.
bool shortCutFromText(const std::string& text, int& value, std::string& problem);

// The text of the shortcut `value` as shortCutFromText reads it, modifiers in the order Ctrl,
// Shift, Alt ("Ctrl+F1", "F", "Escape"); empty for 0 and for a key without a name.
std::string shortCutText(int value);

}  // namespace platform
