// Reading shortcut texts: split at '+', modifiers first, exactly one key last.
#include "platform/shortcuttext.h"
#include <vector>
#include "core/text.h"
#include "platform/keys.h"

namespace platform {
namespace {

// Strips spaces and tabs only. A text of nothing else must return early, because substr() throws
// when its start is npos.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The key code of a key name (lower case), or keyNone.
int keyNamed(const std::string& name) {
    // Single characters are settled first, so "f" is the letter key (70) and never reaches the
    // function-key branch below.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 'A' + (name[0] - 'a');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    // Every name of two or three characters starting with 'f' is decided here; none in the table
    // below starts that way. "f12" builds 1, then 12, and gives 112 + 12 - 1 = 123, while "f0" and
    // "f13" give keyNone.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return keyNone;
            number = number * 10 + (name[i] - '0');
        }
        return number >= 1 && number <= 12 ? keyF1 + number - 1 : keyNone;
    }
    struct Named {
        const char* name;
        int key;
    };
    static const Named names[] = {
        {"space", keySpace},       {"return", keyReturn},     {"enter", keyReturn}, {"tab", keyTab},
        {"escape", keyEscape},     {"esc", keyEscape},        {"backspace", keyBackspace},
        {"delete", keyDelete},     {"del", keyDelete},        {"home", keyHome},    {"end", keyEnd},
        {"pageup", keyPageUp},     {"pagedown", keyPageDown}, {"left", keyLeft},    {"right", keyRight},
        {"up", keyUp},             {"down", keyDown},         {"plus", keyPlus},    {"minus", keyMinus},
    };
    for (const Named& entry : names)
        if (name == entry.name) return entry.key;
    return keyNone;
}

}  // namespace

// `value` is cleared before anything is read, so it is 0 after a failure as well as for a blank
// text; `problem` is written only on failure.
bool shortCutFromText(const std::string& text, int& value, std::string& problem) {
    value = 0;
    std::string whole = trimmed(text);
    if (whole.empty()) return true;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t plus = whole.find('+', start);
        // Each part is trimmed, so "Ctrl + A" reads like "Ctrl+A". A trailing '+' leaves an empty
        // last part, which is refused below; the plus key has to be written as "Plus".
        parts.push_back(trimmed(whole.substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    int modifiers = 0;
    // Stops before the last part, which is the key. With a single part the loop does not run.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string name = asciiLower(parts[i]);
        int bit = name == "ctrl" ? scCtrl : name == "shift" ? scShift : name == "alt" ? scAlt : 0;
        if (bit == 0) {
            problem = parts[i].empty() ? "an empty name before '+'" : "\"" + parts[i] + "\" is not Ctrl, Shift or Alt";
            return false;
        }
        // A modifier named twice sets the same bit again and changes nothing.
        modifiers |= bit;
    }
    const std::string& last = parts.back();
    if (last.empty()) {
        problem = "no key after the last '+'";
        return false;
    }
    int key = keyNamed(asciiLower(last));
    if (key == keyNone) {
        problem = "\"" + last + "\" is not a key name";
        return false;
    }
    // Key codes lie below 0x2000, so they never overlap the modifier bits: "Ctrl+Shift+A" gives
    // 0x4000 | 0x2000 | 65 = 0x6041.
    value = key | modifiers;
    return true;
}

std::string shortCutText(int value) {
    // Bits other than the three modifiers stay in `key`, so a value with stray high bits matches
    // no name.
    const int key = value & ~(scShift | scCtrl | scAlt);
    std::string name;
    if (key >= 'A' && key <= 'Z') name = std::string(1, char(key));
    else if (key >= '0' && key <= '9') name = std::string(1, char(key));
    else if (key >= keyF1 && key < keyF1 + 12) name = "F" + std::to_string(key - keyF1 + 1);
    else {
        struct Named {
            int key;
            const char* name;
        };
        // One spelling for each key, so a shortcut read from "esc" is written back as "Escape".
        static const Named names[] = {
            {keySpace, "Space"}, {keyReturn, "Return"},     {keyTab, "Tab"},           {keyEscape, "Escape"},
            {keyBackspace, "Backspace"}, {keyDelete, "Delete"}, {keyHome, "Home"},     {keyEnd, "End"},
            {keyPageUp, "PageUp"}, {keyPageDown, "PageDown"}, {keyLeft, "Left"},       {keyRight, "Right"},
            {keyUp, "Up"},       {keyDown, "Down"},         {keyPlus, "Plus"},         {keyMinus, "Minus"},
        };
        for (const Named& entry : names)
            if (entry.key == key) name = entry.name;
    }
    // Checked before the modifiers are added, so modifiers without a named key do not yield a
    // dangling "Ctrl+".
    if (name.empty()) return std::string();
    return std::string((value & scCtrl) ? "Ctrl+" : "") + ((value & scShift) ? "Shift+" : "") +
           ((value & scAlt) ? "Alt+" : "") + name;
}

}  // namespace platform
