// The main window's keys beyond the actions' shortcuts: arrows and + / - act as the arrow pad's
// buttons for as long as they are held (the pad handlers run on every frame, scaled by the
// frame's time, so the smoothing is the same), Home goes back to the start view, Page Down /
// Space and Page Up / Backspace step through the folder, and the tools' INI shortcuts select
// their tool. Automatic repeats of a held key are ignored: holding is what counts.
#pragma once
#include <set>

class ViewKeys {
public:
    // What a key press asks of the window.
    enum Command { None, StepNext, StepPrevious, StartView, Hold };

    // A key went down with the modifiers `shift` (platform::ssShift...).
    Command press(int key, int shift);
    void release(int key) { down.erase(key); }
    // Keys believed held are released: after the focus went away or a modal window dropped
    // their releases.
    void forget() { down.clear(); }
    // An arrow or zoom key is held: its pad handler runs on every frame.
    bool held() const;
    // Runs the pad handler of every held arrow or zoom key once (one frame's worth).
    void drive() const;

private:
    // Keys pressed and not yet released; a key already in it is an automatic repeat.
    std::set<int> down;
};
