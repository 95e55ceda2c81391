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

std::string displayName(std::string_view name) {
    bool plain = true;
    for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7F;
    if (plain) return std::string(name);
    std::string shown = "\"";
    for (unsigned char c : name) {
        if (c == '\n') shown += "\\n";
        else if (c == '\t') shown += "\\t";
        else if (c == '\r') shown += "\\r";
        else if (c == '"' || c == '\\') shown += std::string("\\") + char(c);
        else if (c < 0x20 || c == 0x7F) {
            const char* digits = "0123456789abcdef";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        } else {
            shown += char(c);
        }
    }
    return shown + "\"";
}
