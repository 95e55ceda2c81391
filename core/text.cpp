// Locale-independent text helpers. Not std::tolower: its answer depends on the process's
// locale, and names must match the same way whatever locale the program runs in.
#include "core/text.h"

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string asciiLower(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}
