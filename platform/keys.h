// Plain key codes, modifier flags, mouse buttons and shortcut values of the platform layer.
// Key codes follow the classic virtual-key numbering (letters are their upper-case ASCII
// codes, Escape 27, F1 112) so that shortcut values keep their familiar numbers.
#pragma once

namespace platform {

enum KeyCode {
    keyNone = 0,
    keyBackspace = 8,
    keyTab = 9,
    keyReturn = 13,
    keyEscape = 27,
    keySpace = 32,
    keyPageUp = 33,
    keyPageDown = 34,
    keyEnd = 35,
    keyHome = 36,
    keyLeft = 37,
    keyUp = 38,
    keyRight = 39,
    keyDown = 40,
    keyDelete = 46,
    keyF = 70,
    keyAdd = 107,       // + of the keypad
    keySubtract = 109,  // - of the keypad
    keyF1 = 112,
    keyPlus = 187,      // the main keyboard's + (or the = key that carries it)
    keyMinus = 189,     // the main keyboard's -
};

// The key code of a key of the display system's keyboard events (its key symbol); keyNone
// for a key the viewer does not know.
int translateKey(int nativeKey);

// Modifier flags of keyboard and mouse events.
enum ShiftFlag { ssShift = 1, ssCtrl = 2, ssAlt = 4 };

enum MouseButton { mbLeft, mbRight, mbMiddle };

// Shortcut values: the key code plus these bits for the modifiers held.
enum ShortCutBit { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };

// The shortcut value of `key` pressed with the modifier flags `shift` (ssShift, ssCtrl, ssAlt).
inline int shortCut(int key, int shift) {
    return key | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) |
           ((shift & ssAlt) ? scAlt : 0);
}

}  // namespace platform
